#pragma once

#include "Database.h"
#include "KimlikTable.h"
#include "app/Reading.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesikon {

// The criteria of the search panel above the register grid.
struct SearchCriteria {
    QDate first;                 // dtp1 "Kayıt İlk"
    QDate last;                  // dtp2 "Kayıt Son"
    QString ad;                  // AraEditAd "Adı"       -> ADI
    QString soyad;               // AraEditSoyad "Soyadı" -> SOYADI
    QString odaNo;               // AraEditOdaNo "Oda No" -> ODANO
    QString tcNo;                // AraEditTCNo "TC No"   -> TCNO
    QString passNo;              // AraEditPassNo "Belge No" -> PASS_NO
    bool onlyToTransfer = false; // CBAKTAR "Sadece Aktarılacaklar"
    bool showRemoved = false;    // CBEKSIK "Silinenleri Göster"
    bool operator==(const SearchCriteria&) const = default;

    // The search text for the KIMLIK column `column` (col::ADI ...); empty
    // for a column that is not searched.
    const QString& searchText(int column) const;
};

// One entry of the register: the values of the KIMLIK columns in table order.
// Texts are QString, date-times QDateTime, the removal mark and the numbers
// integers; an empty value is a null QVariant.
using RegisterRow = std::array<QVariant, kKimlikColumnCount>;

// The register: the connection to the register database (DB), the list
// dataset over KIMLIK (TKIMLIK) with its criteria, and its current row, which
// is the current entry of the whole program: saving writes into it while it
// matches EDIT_KIMLIKID, both transfers count up its AKTARILDI, and the guest
// profile transfer reads its stored columns.
//
// The list holds the numbers of the matching entries in KIMLIKID order (so the
// last row is the newest entry) and fetches the rows themselves on demand,
// so that a search over a large register costs little memory.
//
// All calls run on the GUI thread. Failures are EException (Turkish).
class Register : public QObject {
    Q_OBJECT
public:
    explicit Register(QObject* parent = nullptr);
    ~Register() override;

    // --- the connection -------------------------------------------------
    // The open connection; connects first when there is none (DBBeforeConnect:
    // the connection string of the settings). A new SQLite file or a
    // PostgreSQL database without the table gets the KIMLIK table. Closing
    // the list ends the connection as far as the program is concerned: the
    // next use connects again and reads the connection string anew (an
    // unchanged string finds its open connection again). The reference is
    // good until disconnect() or a connection under another string.
    Database& database();
    bool isConnected() const { return connected_; }
    // Closes the list and really closes the connection (the backup does
    // this before copying the file).
    void disconnect();

    // Creation step 2: the one-off column change while the "Reserved" flag is
    // "0"; the flag becomes "1" once the statement has run.
    void runOneOffColumnChange();
    // Adds to KIMLIK every column of the list that the table lacks, then opens
    // the list ("Alter table yapılamadı !" when the table cannot be read).
    void AlterTable();
    // Showing the main window: opens the list; when that fails, AlterTable().
    void openListOrRepair();

    // --- criteria -------------------------------------------------------
    const SearchCriteria& criteria() const { return criteria_; }
    // Takes new criteria; they apply at the next opening.
    void setCriteria(const SearchCriteria& criteria);
    // CBAKTARClick / CBEKSIKClick: the box changes and the list reloads.
    void setOnlyToTransfer(bool on);
    void setShowRemoved(bool on);
    // SBAraTemizleClick: empties the search texts, clears both boxes (a box
    // that was ticked reloads the list, as its click does) and sets both
    // dates to today.
    void SBAraTemizleClick();

    // --- the list dataset (TKIMLIK) --------------------------------------
    // Builds the list query from the criteria, runs it and stands on the last
    // row. Fails when the table lacks one of the list's columns.
    void open();
    // Closes the list and, with it, the connection.
    void close();
    bool isOpen() const { return open_; }
    // SBAraClick: close and open.
    void reload();

    int rowCount() const { return int(ids_.size()); }
    qint64 idAt(int row) const { return ids_[size_t(row)]; }
    // The stored values of a row, fetched when first needed.
    const RegisterRow& rowAt(int row);
    QVariant value(int row, int column) { return rowAt(row)[size_t(column)]; }

    int currentRow() const { return current_; }
    void setCurrentRow(int row);
    bool hasCurrent() const { return open_ && current_ >= 0 && current_ < rowCount(); }
    std::optional<qint64> currentId() const;
    // The stored values of the current entry (all null without one).
    RegisterRow currentValues();

    // --- commands on the current entry -----------------------------------
    // SBGosterClick: copies the current entry into the bound reading fields
    // (EDIT_KIMLIKID included), then emits entryShown() so that the window
    // loads the images named by EDIT_ONYUZ and EDIT_ARKAYUZ.
    void SBGosterClick(Reading& reading);
    // SBKayitSilClick: asks, then sets or takes back the removal mark and
    // reloads. Nothing is ever deleted.
    void SBKayitSilClick();
    // SilinenleriDzelt1Click: gives every empty removal mark the value false.
    void SilinenleriDzelt1Click();
    // The current entry has been transferred once more (AKTARILDI + 1), in one
    // statement so that two desks never lose a count. With no current entry a
    // new entry holding the count alone is added and becomes current.
    void countTransfer();

    // --- saving (SBKaydetClick = TableInsertOrEdit + EditleriKaydet) -------
    void SBKaydetClick(Reading& reading);
    void TableInsertOrEdit(Reading& reading);
    void EditleriKaydet(Reading& reading);
    // Whether any field that EditleriKaydet would write holds a text.
    static bool hasValuesToSave(const Reading& reading);

    // The clock for new entries (KAYITZAMANI, TARIH, SAAT) and "today".
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const { return clock_(); }

    // A reading field's text for a stored value: dates in the short date
    // format, date-times with the time, times of day alone.
    static QString valueText(const QVariant& value);
    // A reading field's text as a date, the way the desks type it
    // (d.M.yyyy or d.M.yy); nullopt when it is not one.
    static std::optional<QDate> parseShortDate(const QString& text, const QDate& today);

signals:
    // The list opened, closed or reloaded: rows changed wholesale.
    void listReset();
    // A new entry was appended at `row` (it becomes the current row).
    void rowInserted(int row);
    // The stored values of `row` changed.
    void rowChanged(int row);
    void currentRowChanged(int row);
    // The criteria changed by the register itself (reset, duplicate search).
    void criteriaChanged();
    // The show command filled the reading fields.
    void entryShown();

private:
    enum class EditState { Browse, Insert, Edit };

    void ensureColumns();
    void fillSearchColumnOnOpen();
    std::vector<qint64> queryIds();
    void fetchAround(int row);
    RegisterRow readRow(const class QSqlQuery& q) const;
    RegisterRow fetchRow(qint64 id);
    void executeCommand(const QString& statement);
    void beginInsert();
    void beginEdit();
    qint64 post();
    QString searchValue() const;
    void putValue(int column, const QVariant& value);
    QVariant bindValue(int column, const QVariant& value);
    void takeStoredIntoReading(Reading& reading);
    QDate today() const { return clock_().date(); }

    std::unique_ptr<Database> db_;
    bool connected_ = false;
    // The connection's table has the folded search column, filled.
    bool searchColumn_ = false;
    bool columnsChecked_ = false;
    SearchCriteria criteria_;
    bool open_ = false;
    std::vector<qint64> ids_;
    QHash<qint64, RegisterRow> cache_;
    int current_ = -1;
    std::function<QDateTime()> clock_;

    EditState state_ = EditState::Browse;
    RegisterRow pending_{};
    std::array<bool, kKimlikColumnCount> modified_{};
    qint64 editId_ = 0;
};

} // namespace vesikon

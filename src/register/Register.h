// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Database.h"
#include "KimlikTable.h"
#include "app/Reading.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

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

// What the register is told by the settings, read at the edge (the windows
// and the tools) when they start and after the settings window saves.
struct RegisterOptions {
    // "Connection String" of "Kimlik Veritabani"; empty: the built-in string.
    QString connectionString;
    // Set when that setting cannot be used (its line in the settings file
    // cannot be read): the register then refuses to connect with this
    // message rather than file guests into another register.
    QString connectionProblem;
    // "Aynı KimlikNosu Varsa Uyar": a save whose document number is stored
    // already asks whether that entry is updated.
    bool askWhenNumberStored = false;
};

// The answer a save may need from the clerk.
enum class StoredNumberAnswer {
    NotAsked,     // first attempt: a question is returned when one is due
    UpdateStored, // update the entry already holding the number
    AddNew,       // add a new entry all the same
};

// What a save did, or the question it waits for.
struct SaveResult {
    // Set when nothing was saved yet: the question for the clerk; the save
    // is made by calling save() again with the answer.
    QString question;
    // The saved entry's number (0 while a question waits).
    qint64 id = 0;
    bool needsAnswer() const { return !question.isEmpty(); }
};

// A removal mark to set or take back, with the question that confirms it.
struct RemovalRequest {
    qint64 id = 0;
    bool removed = false; // the entry is removed now: the command restores it
    QString question;
};

// The register: the connection to the register database (DB), the list
// dataset over KIMLIK (TKIMLIK) with its criteria, and its current row, which
// is the current entry of the whole program: saving writes into it while it
// matches EDIT_KIMLIKID, both transfers count up its AKTARILDI, and the guest
// profile transfer reads its stored columns.
//
// The list holds the numbers of the matching entries in KIMLIKID order (so the
// last row is the newest entry) and fetches the rows themselves on demand,
// so that a search over a large register costs little memory. An opening
// finds the newest matches only, as many as fill a screen several times
// over; the older ones are found a page at a time as the clerk scrolls up
// to them (fetchOlderRows), and the number of all matches is counted apart,
// in steps between events, so that a short search text over a large register
// shows its first rows at once.
//
// All calls run on the GUI thread. Failures are EException (Turkish).
class Register : public QObject {
    Q_OBJECT
public:
    explicit Register(QObject* parent = nullptr);
    ~Register() override;

    // --- the connection -------------------------------------------------
    // The options in use; new ones apply at the next connection.
    void setOptions(const RegisterOptions& options);
    const RegisterOptions& options() const { return options_; }
    // The connection string the next connection uses: the option, or the
    // built-in string; empty when the options have a problem.
    QString connectionString() const;

    // The open connection; connects first when there is none, with the
    // options' connection string (refused with the options' problem when
    // it has one). A new SQLite file (also one of 0 bytes) or a PostgreSQL
    // database without the table gets the KIMLIK table; a file that holds
    // other tables or a newer register is refused. Closing the list ends the
    // connection as far as the program is concerned: the next use connects
    // again (an unchanged string finds its open connection again). The
    // reference is good until disconnect() or a connection under another
    // string.
    Database& database();
    bool isConnected() const { return connected_; }
    // Closes the list and really closes the connection (the backup does
    // this before copying the file).
    void disconnect();

    // The one-off change of AKTARILDI to an integer column, run once for a
    // register (the caller keeps the "Reserved" flag that says it has run).
    void changeTransferCountColumn();
    // Adds to KIMLIK every column of the list that the table lacks, then
    // opens the list. Throws "Alter table yapılamadı !" when the table
    // cannot be read; returns the columns that could not be added.
    QStringList repairTable();
    // Showing the main window: opens the list; when that fails, repairTable().
    QStringList openOrRepair();

    // --- criteria -------------------------------------------------------
    const SearchCriteria& criteria() const { return criteria_; }
    // Takes new criteria; they apply at the next opening.
    void setCriteria(const SearchCriteria& criteria);
    // CBAKTARClick / CBEKSIKClick: the box changes and the list reloads.
    void setOnlyToTransfer(bool on);
    void setShowRemoved(bool on);
    // Empties the search texts, clears both boxes (a box that was ticked
    // reloads the list, as its click does) and sets both dates to today.
    void clearSearch();

    // --- the list dataset (TKIMLIK) --------------------------------------
    // Builds the list query from the criteria, runs it and stands on the last
    // row. Fails when the table lacks one of the list's columns.
    void open();
    // Closes the list and, with it, the connection.
    void close();
    bool isOpen() const { return open_; }
    // The search: close and open with the criteria.
    void search() { reload(); }
    void reload();

    // The rows found so far: the newest matches.
    int rowCount() const { return int(ids_.size()); }
    qint64 idAt(int row) const { return ids_[size_t(row)]; }
    // Whether older matches than the first row are still to be found.
    bool hasOlderRows() const { return open_ && !complete_; }
    // Finds the next page of older matches and puts them before the first
    // row (the current row moves with its entry); emits rowsPrepended().
    // Returns how many were found.
    int fetchOlderRows();
    // The number of all matches when it is known: at once for a list found
    // whole, else once countMatches() has finished.
    std::optional<qint64> matchCount() const;
    // Starts counting the matches not found yet, a block of entries at a
    // time between events; emits matchesCounted() when done (at once when
    // the number is known). A reload or a closing drops a count under way.
    void countMatches();
    // Counts the matches to the end now and returns their number.
    qint64 countMatchesNow();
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
    // Copies the current entry into the bound reading fields (EDIT_KIMLIKID
    // included), then emits entryShown() so that the window loads the
    // images named by EDIT_ONYUZ and EDIT_ARKAYUZ.
    void show(Reading& reading);
    // The removal mark the current entry's command would set or take back,
    // with its question; nullopt without a current entry.
    std::optional<RemovalRequest> removalOfCurrent();
    // Sets (remove) or takes back (restore) the removal mark of entry `id`
    // and reloads. Nothing is ever deleted.
    void remove(qint64 id);
    void restore(qint64 id);
    // Gives every empty removal mark the value false.
    void repairRemovalMarks();
    // The current entry has been transferred once more (AKTARILDI + 1), in one
    // statement so that two desks never lose a count. With no current entry a
    // new entry holding the count alone is added and becomes current.
    void countTransfer();

    // --- saving ----------------------------------------------------------
    // Stores the reading: into the entry named by EDIT_KIMLIKID when the
    // list stands on it, else as a new entry; EDIT_KIMLIKID then names the
    // saved entry. With askWhenNumberStored and the document number already
    // stored, the first call saves nothing and returns the question; the
    // second call, with the clerk's answer, saves (updating the stored entry
    // fills the reading's empty fields from it). Failures are EException.
    SaveResult save(Reading& reading, StoredNumberAnswer answer = StoredNumberAnswer::NotAsked);
    // Whether any field that a save would write holds a text.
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
    // `count` older entries were put before the first row.
    void rowsPrepended(int count);
    // The number of all matches of the list is known.
    void matchesCounted(qint64 count);
    // The stored values of `row` changed.
    void rowChanged(int row);
    void currentRowChanged(int row);
    // The criteria changed by the register itself (reset, duplicate search).
    void criteriaChanged();
    // The show command filled the reading fields.
    void entryShown();

private:
    enum class EditState { Browse, Insert, Edit };

    void setMarkAndReload(qint64 id, bool removed);
    bool beginSave(Reading& reading, StoredNumberAnswer answer, QString* question);
    qint64 writeReading(Reading& reading);
    void ensureColumns();
    void fillSearchColumnOnOpen();
    // The list query of the criteria: its FROM clause, conditions and their
    // values, and how its matches are best counted.
    struct ListQuery {
        QString from;
        QStringList where;
        QVariantList values;
        // An index finds the matches (few entries in the date range, a
        // trigram phrase): they are counted in one statement; otherwise
        // the table is read, and counted a block of entries at a time.
        bool indexed = false;
    };
    ListQuery listQuery();
    // Up to `limit` matches below entry `below` (all when 0), newest first
    // from the database, returned in KIMLIKID order; `more` tells whether
    // there were further ones.
    std::vector<qint64> queryIds(qint64 below, int limit, bool* more);
    qint64 countBelow(qint64 below, qint64 from);
    bool countStep();
    void stopCounting();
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

    RegisterOptions options_;
    std::unique_ptr<Database> db_;
    bool connected_ = false;
    // The connection's table has the folded search column, filled.
    bool searchColumn_ = false;
    bool columnsChecked_ = false;
    SearchCriteria criteria_;
    bool open_ = false;
    std::vector<qint64> ids_;
    ListQuery query_;
    bool complete_ = true; // ids_ holds every match
    QHash<qint64, RegisterRow> cache_;
    // The count of the matches under way: those below `floor` (the first
    // row's entry when it started) counted down to `next`.
    struct MatchCount {
        bool running = false;
        bool done = false;
        qint64 floor = 0;
        qint64 next = 0;
        qint64 lowest = 0; // the lowest entry number of the table
        qint64 older = 0;  // matches counted below `floor`
        qint64 block = 0;  // entry numbers per step
    } count_;
    QTimer* countTimer_ = nullptr;
    int current_ = -1;
    std::function<QDateTime()> clock_;

    EditState state_ = EditState::Browse;
    RegisterRow pending_{};
    std::array<bool, kKimlikColumnCount> modified_{};
    qint64 editId_ = 0;
};

} // namespace vesikon

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "GuestList.h"
#include "HotelConnection.h"

#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesikon {

class Database;
class Register;

inline constexpr QStringView kProfileTransferred = u"Profil Bilgileri Aktarıldı";
inline constexpr QStringView kListReadOnly = u"Değiştirilemez";
inline constexpr QStringView kListNoDelete = u"Silinemez";

// The hotel guest desk behind the window "Profile Aktar": the connection
// dbKavanta, the guest list with its last query and current row, and the
// commands on the selected guest. No widgets; every command runs to its end
// or throws EException with a Turkish message.
class GuestDesk {
public:
    GuestDesk();
    ~GuestDesk();
    GuestDesk(const GuestDesk&) = delete;
    GuestDesk& operator=(const GuestDesk&) = delete;

    // Closes any connection, then connects with `connectionString` (read
    // from the settings by the caller just before). Throws when the hotel
    // database cannot be reached; the desk then stays closed.
    void connect(const QString& connectionString);
    // Closes the list and the connection.
    void disconnect();
    bool isConnected() const { return db_ != nullptr; }
    Database& database();

    // SBOkuClick: closes the list and opens it for `filter`. A failing
    // query leaves the list closed and throws.
    void list(const GuestFilter& filter);
    // Reopens the list with its last query.
    void refresh();
    bool isListOpen() const { return open_; }
    const GuestFilter& lastFilter() const { return filter_; }
    const std::vector<GuestRow>& rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }
    // The selected row; -1 when the list is empty or closed.
    int currentRow() const { return current_; }
    void setCurrentRow(int row);
    const GuestRow* currentGuest() const;

    // Enter in a filter field: moves to the first row whose `column` begins
    // with `text` (Turkish case-insensitive) without querying again. Returns
    // false, leaving the position, when no row does.
    bool locate(GuestColumn column, QStringView text);

    // SBAktarClick: the current entry of `identityRegister` into the
    // selected guest's profile; then the list is read again and stands on
    // the same reservation guest and the entry's transfer count rises by
    // one. Returns what the clerk is told.
    QString transfer(Register& identityRegister, const HotelOptions& options);
    // SBCInClick: checks the selected guest's reservation in; nothing on
    // an empty list. Returns what the clerk is told (empty: nothing done).
    QString checkIn();

    // Called whenever the list has been opened, read again or closed, and
    // when a command moved its current row: a window shows the rows at once,
    // before any message of the command that changed them.
    void setListObserver(std::function<void()> observer) { observer_ = std::move(observer); }

    // Changing or deleting rows of the list is refused.
    [[noreturn]] static void refuseChange();
    [[noreturn]] static void refuseDelete();

private:
    void closeList();
    void listChanged();

    std::unique_ptr<Database> db_;
    GuestFilter filter_;
    bool open_ = false;
    std::vector<GuestRow> rows_;
    int current_ = -1;
    std::function<void()> observer_;
};

} // namespace vesikon

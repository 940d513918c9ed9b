// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "register/Database.h"

#include <QString>
#include <functional>
#include <memory>

namespace vesikon {

// How the transfer asks the clerk: true only for Yes.
using AskClerk = std::function<bool(const QString& question)>;

// The switches of a guest profile transfer, read from the settings by the
// window at each transfer, and how it asks.
struct HotelOptions {
    // "Profilleri açtıktan sonra rezervasyondaki MADI alanını değiştir"
    bool rewriteReservationNames = true;
    // "MADI Soyad Ad Seklinde Olussun": surname before given name.
    bool surnameFirst = true;
    // The window's question box; unset: every question is answered No, so
    // that nothing is written unasked.
    AskClerk ask;
};

// Where the hotel connection string is kept, for messages that say what
// to correct.
inline constexpr QStringView kHotelSettingName =
    u"[Kavanta Otel] bölümündeki \"ConnectionStr\" ayarını";

// Waits of the hotel connection: a desk must not hang on an unreachable
// server, and the hotel's statements are short.
inline constexpr int kHotelLoginTimeoutSeconds = 5;
inline constexpr int kHotelStatementTimeoutSeconds = 15;

// dbKavanta: connects to the hotel database named by `connectionString`
// (SQL Server through FreeTDS, PostgreSQL, or an SQLite file, which must
// exist). Throws EException with the reason, the password hidden.
std::unique_ptr<Database> connectHotelDatabase(const QString& connectionString);

// The outcome of trying a connection string.
struct ConnectionCheck {
    bool ok = false;
    QString message; // Turkish, the password hidden
};

// Connects with `connectionString` (login and statements bounded by
// `timeoutSeconds`) and reads the hotel tables the desk works on. Never
// throws; safe to call on a worker thread.
ConnectionCheck checkHotelConnection(const QString& connectionString, int timeoutSeconds);

} // namespace vesikon

#pragma once

#include "register/Database.h"

#include <QString>
#include <memory>

namespace vesikon {

// The switches of a guest profile transfer, read from the settings at each
// transfer.
struct HotelOptions {
    // "Profilleri açtıktan sonra rezervasyondaki MADI alanını değiştir"
    bool rewriteReservationNames = true;
    // "MADI Soyad Ad Seklinde Olussun": surname before given name.
    bool surnameFirst = true;
};
HotelOptions readHotelOptions();

// "ConnectionStr" of "Kavanta Otel", read anew at every connect so that a
// changed setting applies at the next one (dbKavantaBeforeConnect).
QString hotelConnectionString();
// True when a hotel connection string is set.
bool hotelDatabaseConfigured();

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

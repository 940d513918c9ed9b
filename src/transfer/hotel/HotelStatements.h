// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "register/SqlDialect.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <vector>

namespace vesikon {

class Database;
struct GuestFilter;

// One statement for the hotel database: its text in the engine's own
// dialect and the values bound to its "?" marks, in order. Date-time values
// stand as QDateTime (a null QDateTime for an empty date) and are turned
// into what the engine takes when bound.
struct HotelStatement {
    QString text;
    QVariantList values;
};

// A key number taken from the guest list as text ("0" + text in the hotel's
// statements): an empty text, or one that is not a whole number, is 0.
qint64 keyNumber(QStringView text);

// One profile column and the value it receives.
struct ProfileValue {
    QStringView column;
    QVariant value;
};

// The statements the desk sends to the hotel database, written as the hotel
// system (SQL Server) speaks and adapted to `kind`. Every typed or read value
// is bound; only the program's own constants stand in the text.
namespace hotelsql {

// The guests arriving on the filter's day: every arrival in [day, day + 1),
// the room, given name and surname as prefixes ("%" and "_" keep their LIKE
// meaning), the status exactly; ordered by room, given name and surname.
HotelStatement guestList(const GuestFilter& filter, DatabaseKind kind);

// The profile with number `mid`.
HotelStatement profileByNumber(qint64 mid, DatabaseKind kind);

// Takes the next profile number and advances the counter in one statement,
// so that no other desk can take the same number between the two: the row
// yields the number taken (the counter's former value, null counting as 0).
HotelStatement takeProfileNumber(DatabaseKind kind);

// Widens one of the two image path columns of the profile table.
HotelStatement widenProfileColumn(QStringView column, DatabaseKind kind);

// A new profile with number `mid`, and the columns of an existing one.
HotelStatement insertProfile(qint64 mid, const std::vector<ProfileValue>& values,
                             DatabaseKind kind);
HotelStatement updateProfile(qint64 mid, const std::vector<ProfileValue>& values,
                             DatabaseKind kind);

// Links the reservation guest `rezkisiid` to profile `mid` under the
// document's names.
HotelStatement linkGuest(qint64 rezkisiid, qint64 mid, const QString& ad, const QString& soyad,
                         DatabaseKind kind);

// The guests of reservation `kno`, in the order of their numbers.
HotelStatement reservationGuests(qint64 kno, DatabaseKind kind);

// The reservation's name field.
HotelStatement rewriteReservationName(qint64 kno, const QString& names, DatabaseKind kind);

// The hotel's working date.
HotelStatement workingDate(DatabaseKind kind);

// Reservation `kno` checked in, only while it is still a reservation with a
// room: a reservation another desk has checked in meanwhile stays as it is.
HotelStatement checkIn(qint64 kno, DatabaseKind kind);

} // namespace hotelsql

// Binds `values` for `db`: date-times as the engine takes them.
QVariantList bindableValues(const Database& db, const QVariantList& values);

} // namespace vesikon

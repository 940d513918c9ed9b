// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

namespace vesikon {

class Database;

// The hotel tables the desk works on, made by the program itself for a demo
// hotel, for the tests and for the benchmarks: RES, REZKISI, MISAFIR,
// SAYACLAR and PTARIH with the columns the desk reads and writes, plus a
// MISAFIR column of the hotel's own (NOTLAR) that the desk never touches.
// The image path columns start 100 wide, as in the hotel system, so that
// the widening question can be met.

// Creates the tables in an empty database; throws EException when one of
// them exists already (a real hotel database is never touched).
void createHotelTables(Database& db);

struct DemoGuest {
    QString ad;
    QString soyad;
    QVariant mid; // profile number, null when none
};

struct DemoReservation {
    qint64 kno = 0;
    QVariant room; // null: no room assigned
    QString status = QStringLiteral("R");
    QDateTime arrival;
    QDateTime departure;
    std::vector<DemoGuest> guests;
};

// Adds a reservation with its guests (SIRA 1, 2, ...); returns the
// guests' REZKISIID in order. MADI1 starts as the guests' names.
std::vector<qint64> addReservation(Database& db, const DemoReservation& reservation);
// Adds a profile with its names and a note.
void addProfile(Database& db, qint64 mid, const QString& ad, const QString& soyad,
                const QString& note);
// The MISAFIR counter (the next free profile number; null allowed).
void setProfileCounter(Database& db, const QVariant& next);
// The hotel's working date (PTARIH holds one row).
void setWorkingDate(Database& db, const QDateTime& date);

// A small hotel for trying the desk: reservations arriving on `today` (with
// and without a room, one checked in, guests with and without a profile, a
// surname with an apostrophe, Turkish letters), one arriving the next day,
// the counter and the working date.
void fillDemoHotel(Database& db, const QDate& today);

// `count` one-guest reservations arriving on `day` in rooms "1".."count",
// numbered from `firstKno`, none with a profile; in one transaction.
void addBulkReservations(Database& db, const QDate& day, int count, qint64 firstKno);

} // namespace vesikon

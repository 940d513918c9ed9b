// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

namespace vesikon {

class Database;

// The fields of the guest list, in the list's own order.
enum class GuestColumn {
    ODANO,      // room, text up to 15
    SIRA,       // the guest's place in the reservation
    AD,         // given name
    SOYAD,      // surname
    KNO,        // reservation number
    DURUM,      // "R" reservation, "I" checked in
    CITARIHI,   // arrival
    COUTTARIHI, // departure
    REZKISIID,  // the reservation guest's own number
    MID,        // the guest's profile, empty when none
};
inline constexpr int kGuestColumnCount = 10;

// The column's name as the hotel database spells it.
QStringView guestColumnName(GuestColumn column);

// One guest of the list: numbers as qint64, texts as QString, the two dates
// as QDateTime; an empty value is a null QVariant.
struct GuestRow {
    std::array<QVariant, kGuestColumnCount> values;

    const QVariant& value(GuestColumn c) const { return values[size_t(c)]; }
    QVariant& value(GuestColumn c) { return values[size_t(c)]; }
    // The value as text; an empty value gives empty text.
    QString text(GuestColumn c) const;
    QDateTime dateTime(GuestColumn c) const { return value(c).toDateTime(); }
};

// What the clerk asks the list for: the arrival day and the four filter
// texts (empty: no condition).
struct GuestFilter {
    QDate day;
    QString room;
    QString name;
    QString surname;
    QString status;
};

// Runs the list query; throws EException with the database's text.
std::vector<GuestRow> listGuests(Database& db, const GuestFilter& filter);

// The first row whose `column` begins with `text`, without regard to case
// (Turkish casing: İ/i and I/ı alike); nullopt when none does or the text is
// empty.
std::optional<int> locateGuest(const std::vector<GuestRow>& rows, GuestColumn column,
                               QStringView text);

// The row whose REZKISIID is `rezkisiid`, exactly.
std::optional<int> findReservationGuest(const std::vector<GuestRow>& rows, qint64 rezkisiid);

} // namespace vesikon

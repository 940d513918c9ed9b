// SPDX-License-Identifier: Apache-2.0
#include "GuestList.h"

#include "HotelStatements.h"
#include "register/Database.h"
#include "register/TurkishText.h"

#include <QHash>
#include <QSqlQuery>
#include <array>

namespace vesikon {
namespace {

constexpr std::array<QStringView, kGuestColumnCount> names{
    u"ODANO", u"SIRA", u"AD", u"SOYAD", u"KNO", u"DURUM", u"CITARIHI", u"COUTTARIHI",
    u"REZKISIID", u"MID"};

// Where each list field stands in the select list of the list query.
constexpr std::array<GuestColumn, kGuestColumnCount> selectOrder{
    GuestColumn::ODANO,      GuestColumn::AD,        GuestColumn::SOYAD,    GuestColumn::SIRA,
    GuestColumn::KNO,        GuestColumn::DURUM,     GuestColumn::CITARIHI, GuestColumn::COUTTARIHI,
    GuestColumn::REZKISIID, GuestColumn::MID};

enum class Kind { Number, Text, DateTime };

Kind kindOf(GuestColumn c)
{
    switch (c) {
    case GuestColumn::SIRA:
    case GuestColumn::KNO:
    case GuestColumn::REZKISIID:
    case GuestColumn::MID:
        return Kind::Number;
    case GuestColumn::CITARIHI:
    case GuestColumn::COUTTARIHI:
        return Kind::DateTime;
    default:
        return Kind::Text;
    }
}

// Turns the list's date-times into local ones. A day's arrivals share a
// handful of values, and every local time costs the C library a look at the
// zone file: each distinct value is turned once.
class DateTimes {
public:
    explicit DateTimes(const Database& db) : db_(db) {}
    QVariant operator()(const QVariant& raw)
    {
        const QString key = raw.toString();
        auto it = seen_.constFind(key);
        if (it == seen_.constEnd()) {
            const QDateTime dt = db_.fromDbDateTime(raw);
            it = seen_.insert(key, dt.isValid() ? QVariant(dt) : QVariant());
        }
        return *it;
    }

private:
    const Database& db_;
    QHash<QString, QVariant> seen_;
};

QVariant readValue(DateTimes& dateTimes, const QVariant& raw, GuestColumn c)
{
    if (raw.isNull())
        return {};
    switch (kindOf(c)) {
    case Kind::Number: {
        bool ok = false;
        const qint64 n = raw.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(raw.toString());
    }
    case Kind::DateTime:
        return dateTimes(raw);
    case Kind::Text:
        break;
    }
    return raw.toString();
}

} // namespace

QStringView guestColumnName(GuestColumn column)
{
    return names[size_t(column)];
}

QString GuestRow::text(GuestColumn c) const
{
    const QVariant& v = value(c);
    if (v.isNull())
        return QString();
    if (v.metaType() == QMetaType::fromType<QDateTime>()) {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    return v.toString();
}

std::vector<GuestRow> listGuests(Database& db, const GuestFilter& filter)
{
    const HotelStatement st = hotelsql::guestList(filter, db.kind());
    QSqlQuery q = db.selectNative(st.text, bindableValues(db, st.values));
    std::vector<GuestRow> rows;
    DateTimes dateTimes(db);
    while (q.next()) {
        GuestRow row;
        for (int i = 0; i < kGuestColumnCount; ++i) {
            const GuestColumn c = selectOrder[size_t(i)];
            row.value(c) = readValue(dateTimes, q.value(i), c);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<int> locateGuest(const std::vector<GuestRow>& rows, GuestColumn column,
                               QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QString wanted = foldForSearch(text);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (foldForSearch(rows[i].text(column)).startsWith(wanted))
            return int(i);
    }
    return std::nullopt;
}

std::optional<int> findReservationGuest(const std::vector<GuestRow>& rows, qint64 rezkisiid)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const QVariant& v = rows[i].value(GuestColumn::REZKISIID);
        if (!v.isNull() && v.toLongLong() == rezkisiid)
            return int(i);
    }
    return std::nullopt;
}

} // namespace vesikon

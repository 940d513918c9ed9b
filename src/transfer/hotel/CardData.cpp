// SPDX-License-Identifier: Apache-2.0
#include "CardData.h"

#include "HotelStatements.h"
#include "ProfileTransfer.h"
#include "register/Database.h"
#include "register/KimlikTable.h"
#include "register/TurkishText.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace vesikon {

bool entryIsGuests(const RegisterRow& entry, const GuestRow& guest)
{
    auto same = [](const QVariant& a, const QString& b) {
        const QString folded = foldForSearch(Register::valueText(a).trimmed());
        return !folded.isEmpty() && folded == foldForSearch(b.trimmed());
    };
    const int soyadi = kimlikColumnIndex(u"SOYADI");
    const int adi = kimlikColumnIndex(u"ADI");
    return same(entry[size_t(soyadi)], guest.text(GuestColumn::SOYAD)) &&
           same(entry[size_t(adi)], guest.text(GuestColumn::AD));
}

QHash<QString, QString> cardValues(const GuestRow& guest, const QHash<QString, QVariant>& profile,
                                   const RegisterRow* entry)
{
    QHash<QString, QString> values;
    if (entry && entryIsGuests(*entry, guest)) {
        const auto& columns = kimlikColumns();
        for (size_t i = 0; i < columns.size(); ++i)
            values.insert(columns[i].name.toString().toUpper(), Register::valueText((*entry)[i]));
    } else {
        values.insert(QStringLiteral("SOYADI"), guest.text(GuestColumn::SOYAD));
        values.insert(QStringLiteral("ADI"), guest.text(GuestColumn::AD));
    }
    for (auto it = profile.cbegin(); it != profile.cend(); ++it) {
        const QString text = Register::valueText(it.value());
        // An empty profile column leaves what the document gave.
        if (!text.isEmpty() || !values.contains(it.key().toUpper()))
            values.insert(it.key().toUpper(), text);
    }
    return values;
}

QStringList cardColumns()
{
    QStringList columns;
    for (const KimlikColumn& c : kimlikColumns())
        columns << c.name.toString().toUpper();
    for (const ProfileValue& v : profileValues(RegisterRow{}))
        columns << v.column.toString();
    columns.removeDuplicates();
    columns.sort();
    return columns;
}

QHash<QString, QVariant> readProfile(Database& hotel, const GuestRow& guest)
{
    QHash<QString, QVariant> profile;
    const QVariant mid = guest.value(GuestColumn::MID);
    if (mid.isNull() || mid.toLongLong() <= 0)
        return profile;
    const HotelStatement st = hotelsql::profileByNumber(mid.toLongLong(), hotel.kind());
    QSqlQuery q = hotel.selectNative(st.text, bindableValues(hotel, st.values));
    if (q.next()) {
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i).toUpper();
            QVariant value = q.value(i);
            // The profile's one date is stored the engine's way (text in
            // SQLite); the card prints it as a date.
            if (name == u"DOGUMTARIHI" && !value.isNull()) {
                const QDateTime dt = hotel.fromDbDateTime(value);
                value = dt.isValid() ? QVariant(dt) : QVariant();
            }
            profile.insert(name, value);
        }
    }
    q.finish();
    return profile;
}

} // namespace vesikon

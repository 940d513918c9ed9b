// SPDX-License-Identifier: Apache-2.0
#include "CheckIn.h"

#include "HotelStatements.h"
#include "app/Errors.h"
#include "register/Database.h"

#include <QSqlQuery>

namespace vesikon {

QDateTime hotelWorkingDate(Database& hotel)
{
    const HotelStatement st = hotelsql::workingDate(hotel.kind());
    QSqlQuery q = hotel.selectNative(st.text, bindableValues(hotel, st.values));
    QDateTime date;
    if (q.next())
        date = hotel.fromDbDateTime(q.value(0));
    q.finish();
    return date;
}

bool checkInReservation(Database& hotel, const GuestRow& guest)
{
    if (guest.text(GuestColumn::ODANO).isEmpty())
        throw EException(kNoRoomForCheckIn.toString());
    if (guest.text(GuestColumn::DURUM) != u"R")
        throw EException(kNotReservedForCheckIn.toString());
    const QDateTime workingDate = hotelWorkingDate(hotel);
    const QDateTime arrival = guest.dateTime(GuestColumn::CITARIHI);
    if (!workingDate.isValid() || !arrival.isValid() || arrival != workingDate)
        throw EException(kOtherDayForCheckIn.toString());
    const HotelStatement st =
        hotelsql::checkIn(keyNumber(guest.text(GuestColumn::KNO)), hotel.kind());
    return hotel.executeNative(st.text, bindableValues(hotel, st.values)) == 1;
}

} // namespace vesikon

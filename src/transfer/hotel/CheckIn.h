// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "GuestList.h"

#include <QStringView>

namespace vesikon {

class Database;

inline constexpr QStringView kNoRoomForCheckIn = u"Oda Tanımlı Olmadığı İçin CheckIn Yapılamaz !";
inline constexpr QStringView kNotReservedForCheckIn =
    u"Rezervasyon Durumu R Olmadan CheckIn Yapılamaz  !";
inline constexpr QStringView kOtherDayForCheckIn = u"Program Tarihi CheckIn Tarihinden Farklıdır !";
inline constexpr QStringView kCheckedIn = u"Oda CheckIn Yapıldı";

// The hotel's working date: TARIH of the first row of PTARIH; invalid when
// the table is empty.
QDateTime hotelWorkingDate(Database& hotel);

// Checks in the reservation of `guest`: a room must be assigned, the status
// must be exactly "R" and the arrival must be the hotel's working date (time
// of day included); otherwise EException with the reason and nothing
// written. The update repeats the status and room conditions, so that a
// reservation another desk has checked in meanwhile is left as it is.
// Returns true when exactly one reservation was checked in.
bool checkInReservation(Database& hotel, const GuestRow& guest);

} // namespace vesikon

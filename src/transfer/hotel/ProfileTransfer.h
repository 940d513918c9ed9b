// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "GuestList.h"
#include "HotelConnection.h"
#include "HotelStatements.h"
#include "register/Register.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace vesikon {

class Database;

// The texts of the transfer's questions and stops.
inline constexpr QStringView kProfileFoundQuestion =
    u" ait misafir kartı bulundu ; Kimlik Bilgilieri Üzerine yazılacak ?";
inline constexpr QStringView kProfileCreateQuestion =
    u" ait misafir kartı yaratılıp kimlik bilgileri aktarılacak ?";
// Asked in place of the profile question when the reservation guest's name
// is not the document's: %1 the reservation's name, %2 the document's.
inline constexpr QStringView kOtherGuestQuestion =
    u"Rezervasyon: %1 — Belge: %2. Bu misafire aktarılsın mı?";
inline constexpr QStringView kTransferCancelled = u"Aktarım İptal Edildi";
inline constexpr QStringView kWidenQuestion =
    u"Misafir Tablosunda KIMLIKON alanı kısa geldi ;uzunluğu artırılsın mı  ? ";
inline constexpr QStringView kTableWidened =
    u"Misafir Tablosu Update Edildi Aktarma İşlemini Tekrar Deneyiniz";

// The width the two image path columns are widened to.
inline constexpr int kWidenedPathWidth = 250;

// The profile columns filled from a register entry, in the order they are
// set: texts as text (empty, never null), the date of birth as a date-time
// (null when the register holds none), the sex as the hotel writes it
// (M -> E, F -> K).
std::vector<ProfileValue> profileValues(const RegisterRow& entry);

// The reservation's name field from its guests (given name, surname), in
// their order: "SOYAD AD / SOYAD AD", or given names first.
QString reservationNames(const std::vector<std::pair<QString, QString>>& guests,
                         bool surnameFirst);

// Whether two guest names (given names and surname in one text) name the
// same person as far as the desk can tell: case and the Turkish letters
// folded (İ/I/ı/i, Ş/S, Ç/C ...), apostrophes dropped, hyphens and other
// marks taken as gaps, and the order of the words ignored. A passport zone
// writes "O'BRIEN" as "OBRIEN" or "O BRIEN": the names also match when
// their letters agree in the same order with the gaps left out.
bool sameGuestName(QStringView a, QStringView b);

// The question of the transfer when the names differ; nullopt when
// the reservation guest and the document name the same person.
std::optional<QString> otherGuestQuestion(const GuestRow& guest, const RegisterRow& entry);

// The next profile number, taken and counted up in one step. Throws
// EException when the hotel keeps no counter for profiles.
qint64 takeProfileNumber(Database& hotel);

// The width of a text column of the profile table; nullopt when the engine
// sets no bound (SQLite keeps any length, "MAX" and unbounded types).
std::optional<int> profileColumnWidth(Database& hotel, QStringView column);

struct ProfileTransferResult {
    qint64 profileNumber = 0;
    bool created = false; // a new profile; false: an existing one overwritten
};

// Writes the register entry into the profile of the reservation guest
// `guest`: asks first, finds the profile or creates one with the next
// number, widens the image path columns on request, stores the profile,
// links the guest to it under the document's names and rewrites the
// reservation's name field. The profile, the link and the name field are
// written in one transaction, so that a failure leaves none of them; the
// number taken for a new profile is committed at once and is skipped when
// the transfer stops after it.
//
// When the reservation guest's name is not the document's, the question
// names both, so that a wrong row picked in the list is noticed.
// Questions go through options.ask. Throws EException: "Aktarım İptal Edildi",
// the widening notice, or the database's error.
ProfileTransferResult transferProfile(Database& hotel, const GuestRow& guest,
                                      const RegisterRow& entry, const HotelOptions& options);

} // namespace vesikon

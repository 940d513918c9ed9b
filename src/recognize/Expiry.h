// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Fields.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

namespace vesikon {

class Reading;

// The expiry date as the zone readers write it: day, month and a four-digit
// year, apart by the date separator of the settings (whatever it is);
// nullopt for anything else, a misread digit included.
std::optional<QDate> ParseExpiryDate(QStringView text);

// Whether a document whose last valid day is `expiry` has expired on
// `today`. An expiry date that cannot be read is not taken for expired: the
// zone check marks it as doubtful instead.
bool IsExpired(QStringView expiry, const QDate& today);

// What the expiry rule finds on a reading.
struct ExpiryFinding {
    Field field = Field::EDIT_PASS_EXPIRE; // the field to mark
    QString status;                        // the text the status line adds
};

inline constexpr QStringView kExpiredStatus = u"Belgenin geçerlilik süresi dolmuş";

// The finding for a document that has expired on `today`, nullopt for one
// that has not (or carries no expiry date).
std::optional<ExpiryFinding> CheckExpiry(const Reading& reading, const QDate& today);

} // namespace vesikon

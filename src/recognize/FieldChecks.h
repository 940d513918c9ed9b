// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Fields.h"

#include <QDate>
#include <QObject>
#include <QStringView>
#include <functional>
#include <set>
#include <vector>

namespace vesikon {

class Reading;
struct PlausibilityMark;

// Shapes of the fields that have a fixed character shape on the Turkish
// identity card. An empty text always fits.

// Every character a digit "0".."9" (true for the empty text).
bool IsAllDigits(QStringView text);
// Empty, or ten characters with "." at positions 3 and 6 and digits
// elsewhere. The full stop is fixed whatever the date separator setting;
// day and month are not checked against the calendar.
bool IsDateShape(QStringView text);
// Empty, or an upper-case ASCII letter followed by two digits.
bool IsSeriesShape(QStringView text);
// Empty, or a valid Turkish identity number: eleven digits, the first not
// 0, the tenth = (7 x (1st + 3rd + 5th + 7th + 9th) - (2nd + 4th + 6th +
// 8th)) mod 10, the eleventh = (sum of the first ten) mod 10.
bool IsTcNumber(QStringView text);

// Whether `field`, as the reading stands, fits its shape. Fields without a
// check always fit; the identity number is checked only on a reading whose
// document type is a Turkish card's ("NÜFUS CUZDANI", "T.C. KİMLİK KARTI").
bool FieldFits(const Reading& reading, Field field);

// The field entry checks: whenever the text of a checked field changes,
// whoever changed it (a reader, the clerk, the register), its mark is set
// when the text does not fit its shape and cleared when it fits or is
// empty. The checks never change a text and never stop saving. A change of
// a field cut from a zone (the document number, expiry date, names,
// nationality, sex, personal number) lifts the doubt the zone put on it (see
// MarkDoubtfulZoneFields). An expiry date in the past is marked as well
// (IsExpired), so that an expired document stands out whether it was read,
// typed or shown from the register. The plausibility rules over the whole
// reading (PlausibilityRules.h) mark the fields they doubt in the same way.
class FieldChecks : public QObject {
    Q_OBJECT
public:
    // Attaches to `reading` for the lifetime of this object and marks its
    // present texts at once. `today` is the clock of the expiry check.
    explicit FieldChecks(Reading& reading, QObject* parent = nullptr,
                         std::function<QDate()> today = &QDate::currentDate);

    // change_seri, change_serino, change_ciltno, change_ailesirano,
    // change_sirano, change_dt and the identity number: re-marks `field`.
    void check(Field field);

    // The plausibility rules' marks on the reading as it stands, with
    // their reasons.
    std::vector<PlausibilityMark> plausibilityMarks() const;

private:
    void onTextChanged(Field field);
    bool ownCheckMarks(Field field) const;
    void recheckPlausibility();

    Reading& reading_;
    std::function<QDate()> today_;
    // The fields the plausibility rules mark now.
    std::set<Field> doubted_;
};

} // namespace vesikon

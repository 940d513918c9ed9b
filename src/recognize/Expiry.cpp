// SPDX-License-Identifier: Apache-2.0
#include "Expiry.h"

#include "app/Reading.h"

#include <QRegularExpression>

namespace vesikon {

std::optional<QDate> ParseExpiryDate(QStringView text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{1,2})[^\p{L}\p{N}]+(\d{1,2})[^\p{L}\p{N}]+(\d{4})\s*$)"));
    const QRegularExpressionMatch m = re.match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.capturedView(3).toInt(), m.capturedView(2).toInt(),
                     m.capturedView(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool IsExpired(QStringView expiry, const QDate& today)
{
    const std::optional<QDate> date = ParseExpiryDate(expiry);
    return date && *date < today;
}

std::optional<ExpiryFinding> CheckExpiry(const Reading& reading, const QDate& today)
{
    ExpiryFinding finding;
    if (!IsExpired(reading.text(finding.field), today))
        return std::nullopt;
    finding.status = kExpiredStatus.toString();
    return finding;
}

} // namespace vesikon

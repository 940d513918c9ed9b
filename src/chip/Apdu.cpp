// SPDX-License-Identifier: Apache-2.0
#include "Apdu.h"

namespace vesikon::chip {

bool needsExtendedLength(const CommandApdu& apdu)
{
    return apdu.data.size() > 255 || apdu.ne > 256;
}

QByteArray encodeApdu(const CommandApdu& apdu)
{
    const bool extended = apdu.forceExtended || needsExtendedLength(apdu);
    QByteArray out;
    out.append(char(apdu.cla)).append(char(apdu.ins)).append(char(apdu.p1)).append(char(apdu.p2));
    const auto nc = quint32(apdu.data.size());
    if (nc > 0) {
        if (extended)
            out.append('\0').append(char(nc >> 8)).append(char(nc & 0xFF));
        else
            out.append(char(nc));
        out.append(apdu.data);
    }
    if (apdu.ne > 0) {
        if (extended) {
            // Without data, extended Le is three bytes beginning with 00.
            if (nc == 0)
                out.append('\0');
            const int le = apdu.ne >= 65536 ? 0 : apdu.ne;
            out.append(char(le >> 8)).append(char(le & 0xFF));
        } else {
            out.append(char(apdu.ne >= 256 ? 0 : apdu.ne));
        }
    }
    return out;
}

ResponseApdu splitResponse(QByteArrayView raw)
{
    ResponseApdu r;
    if (raw.size() < 2)
        return r;
    r.data = raw.first(raw.size() - 2).toByteArray();
    r.sw = quint16((quint8(raw[raw.size() - 2]) << 8) | quint8(raw[raw.size() - 1]));
    return r;
}

QString statusText(quint16 sw)
{
    return QStringLiteral("%1").arg(sw, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace vesikon::chip

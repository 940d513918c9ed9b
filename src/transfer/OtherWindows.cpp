// SPDX-License-Identifier: Apache-2.0
#include "OtherWindows.h"

#include <QStringList>

namespace vesikon {

std::vector<int> controlPathParts(QStringView path)
{
    std::vector<int> parts;
    for (const QStringView part : path.split(u';')) {
        // Decimal digits only: no sign, no blanks, nothing else.
        bool digits = !part.isEmpty();
        for (const QChar ch : part)
            digits = digits && ch >= u'0' && ch <= u'9';
        bool ok = false;
        const int n = digits ? part.toInt(&ok) : 0;
        parts.push_back(ok ? n : 0);
    }
    return parts;
}

QString controlPathText(const std::vector<int>& parts)
{
    QStringList texts;
    for (const int n : parts)
        texts << QString::number(n);
    return texts.join(u';');
}

std::unique_ptr<OtherControl> YoldanPencereBul(OtherControl& top, QStringView path)
{
    std::unique_ptr<OtherControl> current;
    OtherControl* at = &top;
    for (const int n : controlPathParts(path)) {
        const int index = n <= 1 ? 0 : n - 1;
        if (index >= at->childCount())
            return nullptr;
        current = at->child(index);
        if (!current)
            return nullptr;
        at = current.get();
    }
    return current;
}

} // namespace vesikon

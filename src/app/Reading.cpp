// SPDX-License-Identifier: Apache-2.0
#include "Reading.h"

namespace vesikon {

Reading::Reading(QObject* parent) : QObject(parent)
{
    // The sink of template entries whose value nobody wants.
    values_[size_t(Field::EDIT_NULL)] = QStringLiteral("Silmeyin!");
}

void Reading::setText(Field field, const QString& text)
{
    QString& slot = values_[size_t(field)];
    if (slot == text)
        return;
    slot = text;
    emit textChanged(field, text);
}

void Reading::setMarked(Field field, bool marked)
{
    bool& slot = marks_[size_t(field)];
    if (slot == marked)
        return;
    slot = marked;
    emit markChanged(field, marked);
}

void Reading::clear()
{
    for (const FieldInfo& info : readingFields())
        setText(info.field, QString());
}

void Reading::setValues(const ReadingValues& values)
{
    for (const FieldInfo& info : readingFields())
        setText(info.field, values[size_t(info.field)]);
}

} // namespace vesikon

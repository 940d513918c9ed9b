// SPDX-License-Identifier: Apache-2.0
#include "FieldReading.h"

#include "FieldChecks.h"
#include "app/Reading.h"

namespace vesikon {

FieldValue* FieldReading::find(Field field)
{
    for (FieldValue& v : values_)
        if (v.field == field)
            return &v;
    return nullptr;
}

const FieldValue* FieldReading::find(Field field) const
{
    for (const FieldValue& v : values_)
        if (v.field == field)
            return &v;
    return nullptr;
}

void FieldReading::set(Field field, const QString& text, bool marked)
{
    if (FieldValue* v = find(field)) {
        v->text = text;
        v->marked = marked;
        return;
    }
    values_.push_back({field, text, marked});
}

void FieldReading::mark(Field field, bool marked)
{
    if (FieldValue* v = find(field))
        v->marked = marked;
}

bool FieldReading::has(Field field) const
{
    return find(field) != nullptr;
}

QString FieldReading::text(Field field) const
{
    const FieldValue* v = find(field);
    return v ? v->text : QString();
}

bool FieldReading::isMarked(Field field) const
{
    const FieldValue* v = find(field);
    return v && v->marked;
}

void applyFieldReading(Reading& reading, const FieldReading& fields)
{
    for (const FieldValue& v : fields.values())
        reading.setText(v.field, v.text);
    for (const FieldValue& v : fields.values())
        reading.setMarked(v.field, v.marked || !FieldFits(reading, v.field));
}

FieldReading snapshotOf(const Reading& reading, const std::vector<Field>& fields)
{
    FieldReading out;
    for (Field f : fields)
        out.set(f, reading.text(f), reading.isMarked(f));
    return out;
}

} // namespace vesikon

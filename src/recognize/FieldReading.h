// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Fields.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vesikon {

class Reading;

// One field as a reader found it: its text, and whether the reader doubts
// it (the field is painted light red until the clerk changes it).
struct FieldValue {
    Field field = Field::EDIT_NULL;
    QString text;
    bool marked = false;

    friend bool operator==(const FieldValue&, const FieldValue&) = default;
};

// What a reader made of a side, as a value: the fields it fills, in the
// order it sets them, with their marks. The pipeline applies it to the
// reading.
class FieldReading {
public:
    // Sets `field`, in place when it is there already, else at the end.
    void set(Field field, const QString& text, bool marked = false);
    void mark(Field field, bool marked = true);

    bool has(Field field) const;
    QString text(Field field) const;
    bool isMarked(Field field) const;
    const std::vector<FieldValue>& values() const { return values_; }

    // What was put right in the values and why, for the read's listing.
    void addNote(const QString& note) { notes_.append(note); }
    const QStringList& notes() const { return notes_; }

private:
    FieldValue* find(Field field);
    const FieldValue* find(Field field) const;

    std::vector<FieldValue> values_;
    QStringList notes_;
};

// Writes the texts into the reading in their order, then the marks: a field
// is marked when the reader doubts it or when its text does not fit its
// shape (FieldFits), so that the reader's doubt survives the field checks
// that each text change runs.
void applyFieldReading(Reading& reading, const FieldReading& fields);

// The fields of `fields` as the reading holds them now (texts and marks).
FieldReading snapshotOf(const Reading& reading, const std::vector<Field>& fields);

} // namespace vesikon

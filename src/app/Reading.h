// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Fields.h"

#include <QObject>
#include <QString>
#include <array>

namespace vesikon {

// The texts of the 37 reading fields, as a plain value.
using ReadingValues = std::array<QString, kFieldCount>;

// The reading on the screen: the texts of the reading fields and their
// marks (a field painted light red because its text does not fit its
// shape). Readers, the clerk's edits and the register all write here; the
// main window's edits and the field checks listen.
class Reading : public QObject {
    Q_OBJECT
public:
    explicit Reading(QObject* parent = nullptr);

    QString text(Field field) const { return values_[size_t(field)]; }
    // Emits textChanged when the text differs from the present one.
    void setText(Field field, const QString& text);

    bool isMarked(Field field) const { return marks_[size_t(field)]; }
    void setMarked(Field field, bool marked);

    // Empties every field in catalogue order, hidden ones included.
    void clear();

    const ReadingValues& values() const { return values_; }
    void setValues(const ReadingValues& values);

signals:
    void textChanged(vesikon::Field field, const QString& text);
    void markChanged(vesikon::Field field, bool marked);

private:
    ReadingValues values_;
    std::array<bool, kFieldCount> marks_{};
};

} // namespace vesikon

Q_DECLARE_METATYPE(vesikon::Field)

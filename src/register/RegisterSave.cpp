// SPDX-License-Identifier: Apache-2.0
// Saving a reading into the register: the list is put into insert or edit
// state on the right entry, then the reading fields are copied into it and
// posted.
#include "Register.h"
#include "RegisterSetup.h"
#include "app/Errors.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcSave, "vesikon.register.save")

bool hasColumn(const QString& name)
{
    return isKimlikColumn(name);
}

} // namespace

std::optional<QDate> Register::parseShortDate(const QString& text, const QDate& today)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{4}|\d{2})\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2) {
        // Two-digit years fall within the fifty years before today and the
        // years after it.
        const int base = today.year() - 50;
        year += base / 100 * 100;
        if (year < base)
            year += 100;
    }
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

SaveResult Register::save(Reading& reading, StoredNumberAnswer answer)
{
    SaveResult result;
    if (!beginSave(reading, answer, &result.question))
        return result;
    result.id = writeReading(reading);
    return result;
}

void Register::beginInsert()
{
    // TKIMLIKNewRecord: the values every new entry starts with.
    const QDateTime now = clock_();
    pending_ = RegisterRow{};
    modified_ = {};
    putValue(col::KAYITZAMANI, now);
    putValue(col::TARIH, QDateTime(now.date(), QTime(0, 0)));
    putValue(col::SAAT, QDateTime(QDate(1899, 12, 30), now.time()));
    putValue(col::SILINDI, 0);
    putValue(col::AKTARILDI, 0);
    editId_ = 0;
    state_ = EditState::Insert;
}

void Register::beginEdit()
{
    editId_ = *currentId();
    pending_ = fetchRow(editId_);
    modified_ = {};
    state_ = EditState::Edit;
}

void Register::putValue(int column, const QVariant& value)
{
    // A value equal to the stored one is not written again: an edit then
    // touches only what changed (and the search index only when it must).
    QVariant& slot = pending_[size_t(column)];
    if (!slot.isNull() && slot == value)
        return;
    slot = value;
    modified_[size_t(column)] = true;
}

// Puts the list into insert or edit state for `reading`; false, with the
// question, when the clerk must answer first.
bool Register::beginSave(Reading& reading, StoredNumberAnswer answer, QString* question)
{
    state_ = EditState::Browse;
    if (!options_.askWhenNumberStored) {
        try {
            if (!open_)
                open();
            // Empty EDIT_KIMLIKID differs from every number: a new reading
            // makes a new entry; a list moved to another row does too.
            const std::optional<qint64> id = currentId();
            if (!id || reading.text(Field::EDIT_KIMLIKID) != QString::number(*id))
                beginInsert();
            else
                beginEdit();
        } catch (const std::exception& e) {
            qCWarning(lcSave) << "list not ready, reopening:" << e.what();
            close();
            open();
            beginInsert();
        }
        return true;
    }

    // The duplicate question: list the entries with the same passport (or
    // identity) number over all dates, removed ones excluded.
    clearSearch();
    criteria_.first = QDate(1999, 1, 1);
    criteria_.last = QDate(2099, 1, 1);
    const QString passNo = reading.text(Field::EDIT_PASS_NO);
    const QString tcNo = reading.text(Field::EDIT_TCNO);
    if (!passNo.isEmpty())
        criteria_.passNo = passNo;
    else if (!tcNo.isEmpty())
        criteria_.tcNo = tcNo;
    emit criteriaChanged();
    reload();
    if ((passNo.isEmpty() && tcNo.isEmpty()) || rowCount() == 0) {
        beginInsert();
        return true;
    }
    switch (answer) {
    case StoredNumberAnswer::NotAsked:
        *question = QStringLiteral("Bu TCKimlik Nosunda Bir Kayıt Zaten Var Güncellensin mi ?");
        return false;
    case StoredNumberAnswer::UpdateStored:
        beginEdit();
        takeStoredIntoReading(reading);
        return true;
    case StoredNumberAnswer::AddNew:
        beginInsert();
        return true;
    }
    return false;
}

void Register::takeStoredIntoReading(Reading& reading)
{
    // The clerk agreed to update the stored entry with this reading: what was
    // just read wins, and the stored values fill the fields the reading left
    // empty, so the screen shows the whole entry and nothing just read is lost.
    for (const FieldInfo& info : readingFields()) {
        const auto column = boundColumn(info.field, hasColumn);
        if (!column)
            continue;
        const int index = kimlikColumnIndex(*column);
        if (info.field == Field::EDIT_KIMLIKID || reading.text(info.field).isEmpty())
            reading.setText(info.field, valueText(pending_[size_t(index)]));
    }
    emit entryShown();
}

qint64 Register::writeReading(Reading& reading)
{
    if (state_ == EditState::Browse)
        throw EException(
            QStringLiteral("Kimlik kaydı düzenleme durumunda değil; önce kaydı seçiniz."));
    for (const FieldInfo& info : readingFields()) {
        const QString text = reading.text(info.field);
        if (text.isEmpty())
            continue; // an emptied field keeps its stored value
        const auto column = boundColumn(info.field, hasColumn);
        if (!column)
            continue;
        const int index = kimlikColumnIndex(*column);
        const KimlikColumn& c = kimlikColumns()[size_t(index)];
        switch (c.kind) {
        case ColumnKind::AutoNumber:
        case ColumnKind::Boolean:
            break; // the entry's number is shown, never written; the mark is not the reading's
        case ColumnKind::Text:
            putValue(index, text.left(c.size));
            break;
        case ColumnKind::Integer: {
            bool ok = false;
            const qlonglong n = text.trimmed().toLongLong(&ok);
            putValue(index, ok ? n : 0);
            break;
        }
        case ColumnKind::DateTime:
            // A text that is not a date leaves the column as it was.
            if (const auto date = parseShortDate(text, today()))
                putValue(index, date->startOfDay());
            break;
        }
    }
    qint64 id = 0;
    try {
        id = post();
    } catch (const EException&) {
        // The list is opened again so that it shows what the register holds;
        // the failure itself goes to the caller.
        state_ = EditState::Browse;
        try {
            reload();
        } catch (const std::exception& reopen) {
            qCWarning(lcSave) << "reopening after a failed save failed:" << reopen.what();
        }
        throw;
    }
    reading.setText(Field::EDIT_KIMLIKID, QString::number(id));
    return id;
}

bool Register::hasValuesToSave(const Reading& reading)
{
    for (const FieldInfo& info : readingFields()) {
        if (info.field == Field::EDIT_KIMLIKID || reading.text(info.field).isEmpty())
            continue;
        if (boundColumn(info.field, hasColumn))
            return true;
    }
    return false;
}

QVariant Register::bindValue(int column, const QVariant& value)
{
    const KimlikColumn& c = kimlikColumns()[size_t(column)];
    switch (c.kind) {
    case ColumnKind::DateTime:
        return db_->toDbDateTime(value.toDateTime());
    case ColumnKind::Text:
        return value.isNull() ? QVariant(QMetaType::fromType<QString>())
                              : QVariant(value.toString());
    case ColumnKind::Boolean:
    case ColumnKind::Integer:
    case ColumnKind::AutoNumber:
        return value.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(value.toLongLong());
    }
    return value;
}

QString Register::searchValue() const
{
    std::array<QString, 5> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = pending_[size_t(searchColumns()[i])].toString();
    return searchColumnValue(texts);
}

qint64 Register::post()
{
    Database& db = database();
    QStringList names;
    QVariantList values;
    for (int i = 0; i < kKimlikColumnCount; ++i) {
        if (!modified_[size_t(i)] || kimlikColumns()[size_t(i)].kind == ColumnKind::AutoNumber)
            continue;
        names << kimlikColumns()[size_t(i)].name.toString();
        values << bindValue(i, pending_[size_t(i)]);
    }
    // The folded search column follows the searched columns it is made of.
    const bool searchedChanged = std::any_of(searchColumns().cbegin(), searchColumns().cend(),
                                             [this](int c) { return modified_[size_t(c)]; });
    if (searchColumn_ && (state_ == EditState::Insert || searchedChanged)) {
        names << kSearchColumn.toString();
        values << searchValue();
    }

    if (state_ == EditState::Insert) {
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        const QString cols = names.join(QStringLiteral(", "));
        QString sql;
        if (db.kind() == DatabaseKind::SqlServer)
            sql = QStringLiteral("INSERT INTO KIMLIK (%1) OUTPUT INSERTED.KIMLIKID VALUES (%2)")
                      .arg(cols, marks.join(QStringLiteral(", ")));
        else
            sql = QStringLiteral("INSERT INTO KIMLIK (%1) VALUES (%2) RETURNING KIMLIKID")
                      .arg(cols, marks.join(QStringLiteral(", ")));
        QSqlQuery q = db.selectNative(sql, values);
        if (!q.next())
            throw EException(QStringLiteral("Yeni kimlik kaydının numarası alınamadı."));
        const qint64 id = q.value(0).toLongLong();
        q.finish();
        state_ = EditState::Browse;
        fetchRow(id);
        // The new entry joins the list at its end and becomes the current row.
        ids_.push_back(id);
        current_ = int(ids_.size()) - 1;
        emit rowInserted(current_);
        emit currentRowChanged(current_);
        return id;
    }

    const qint64 id = editId_;
    if (!names.isEmpty()) {
        QStringList sets;
        for (const QString& n : std::as_const(names))
            sets << n + QStringLiteral(" = ?");
        values << id;
        const int changed =
            db.executeNative(QStringLiteral("UPDATE KIMLIK SET %1 WHERE KIMLIKID = ?")
                                 .arg(sets.join(QStringLiteral(", "))),
                             values);
        if (changed == 0)
            throw EException(
                QStringLiteral("%1 numaralı kimlik kaydı güncellenemedi; kayıt bulunamadı.")
                    .arg(id));
    }
    state_ = EditState::Browse;
    fetchRow(id);
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it != ids_.end()) {
        current_ = int(it - ids_.begin());
        emit rowChanged(current_);
    }
    return id;
}

} // namespace vesikon

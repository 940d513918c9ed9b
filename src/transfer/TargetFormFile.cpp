// SPDX-License-Identifier: Apache-2.0
#include "TargetFormFile.h"

#include "app/BoundedFile.h"
#include "app/Errors.h"
#include "app/Fields.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace vesikon {
namespace {

QString decode(const QByteArray& bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QString::fromUtf8(bytes.mid(3));
    case TextEncoding::Utf16LeBom: {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return decoder(bytes.mid(2));
    }
    case TextEncoding::Utf16BeBom: {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    case TextEncoding::Windows1254:
        break;
    }
    return fromWindows1254(bytes);
}

QByteArray encode(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LeBom: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(encoder(text));
    }
    case TextEncoding::Utf16BeBom: {
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(encoder(text));
    }
    case TextEncoding::Windows1254:
        break;
    }
    return toWindows1254(text);
}

TextEncoding detectEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8Bom;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LeBom;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BeBom;
    return TextEncoding::Windows1254;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (ch != u'\r' && ch != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

} // namespace

TargetFormDefinition parseTargetForm(const QByteArray& bytes)
{
    TargetFormDefinition definition;
    definition.encoding = detectEncoding(bytes);
    for (const QString& line : splitLines(decode(bytes, definition.encoding))) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            definition.rows.push_back({line, QString(), false});
        else
            definition.rows.push_back({line.left(eq), line.mid(eq + 1), true});
    }
    return definition;
}

QByteArray formatTargetForm(const TargetFormDefinition& definition)
{
    QString text;
    for (const TargetFormRow& row : definition.rows) {
        text += row.key;
        if (row.separator) {
            text += u'=';
            text += row.target;
        }
        text += QStringLiteral("\r\n");
    }
    return encode(text, definition.encoding);
}

std::optional<TargetFormDefinition> readTargetFormFile(const QString& path)
{
    const BoundedFile file = readBoundedFile(path, kMaxTargetFormFileBytes);
    switch (file.outcome) {
    case BoundedFile::Outcome::Read:
        return parseTargetForm(file.bytes);
    case BoundedFile::Outcome::Missing:
        return std::nullopt;
    case BoundedFile::Outcome::NotAFile:
        HataVer(QStringLiteral("Form tanım dosyası bir dosya değil: %1. Onu kaldırıp formu "
                               "\"Form Ayarla\" ile yeniden tanımlayınız.")
                    .arg(path));
    case BoundedFile::Outcome::TooLarge:
        HataVer(QStringLiteral("Form tanım dosyası çok büyük (%2 KB; en çok %3 KB): %1. Onu "
                               "kaldırıp formu \"Form Ayarla\" ile yeniden tanımlayınız.")
                    .arg(path)
                    .arg((file.size + 1023) / 1024)
                    .arg(kMaxTargetFormFileBytes / 1024));
    case BoundedFile::Outcome::Failed:
        break;
    }
    HataVer(QStringLiteral("Form tanım dosyası okunamıyor: %1 (%2)").arg(path, file.errorText()));
}

void writeTargetFormFile(const QString& path, const TargetFormDefinition& definition)
{
    const QByteArray bytes = formatTargetForm(definition);
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    const bool opened = file.open(QIODevice::WriteOnly);
    // Like everything the program makes in its folder, a new file is the
    // user's only; an existing one keeps its rights.
    if (opened && isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!opened || file.write(bytes) != bytes.size() || !file.commit())
        HataVer(QStringLiteral("Form tanım dosyası yazılamıyor: %1 (%2)")
                    .arg(path, file.errorString()));
}

const TargetFormRow* findRow(const TargetFormRows& rows, QStringView key)
{
    for (const TargetFormRow& row : rows) {
        if (row.separator && row.key.compare(key, Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

void appendMissingFieldRows(TargetFormRows& rows)
{
    for (const FieldInfo& info : readingFields()) {
        const QString key = fieldKey(info.field);
        if (!findRow(rows, key))
            rows.push_back({key, QString(), true});
    }
}

TargetFormDefinition initialDefinition(std::optional<TargetFormDefinition> file)
{
    TargetFormDefinition definition;
    if (file)
        definition = std::move(*file);
    else
        definition.rows.push_back({QString(), QString(), true});
    appendMissingFieldRows(definition.rows);
    return definition;
}

QString makeTarget(const QString& controlClass, const QString& path)
{
    QString cls = controlClass.trimmed();
    cls.replace(u' ', u'_');
    return cls + u' ' + path;
}

QString targetPath(const QString& target)
{
    const qsizetype blank = target.indexOf(u' ');
    return blank < 0 ? QString() : target.mid(blank + 1);
}

} // namespace vesikon

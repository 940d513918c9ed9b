// SPDX-License-Identifier: Apache-2.0
#include "CardTemplate.h"

#include "acquire/FileWrite.h"
#include "acquire/ImageFiles.h"
#include "app/CodePage1254.h"
#include "app/Errors.h"
#include "app/Fields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <memory>
#include <vector>

namespace vesikon {
namespace {

// A list holds a few dozen short rows; anything far larger is not a list.
constexpr qint64 kMaxListBytes = 1 << 20;

// Characters no file name may hold: the path separator and NUL here, and
// what the desks' Windows file names refuse, so that a template can be
// copied from one desk to another.
constexpr QStringView kForbidden = u"/\\:*?\"<>|";

// The longest file name the file systems take, in bytes.
constexpr qsizetype kMaxNameBytes = 255;

bool hasRow(const TemplateRows& rows, const QString& key)
{
    for (const TemplateRow& row : rows)
        if (row.key == key)
            return true;
    return false;
}

QString folderWithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

TemplateRows initialTemplateRows()
{
    TemplateRows rows{TemplateRow{}};
    appendMissingFieldRows(rows);
    return rows;
}

void appendMissingFieldRows(TemplateRows& rows)
{
    for (const FieldInfo& info : readingFields()) {
        const QString key = fieldKey(info.field);
        if (!hasRow(rows, key))
            rows.append({key, QString()});
    }
}

QByteArray encodeTemplateList(const TemplateRows& rows)
{
    QString text;
    for (const TemplateRow& row : rows)
        text += row.key + u'=' + row.value + QStringLiteral("\r\n");
    return toWindows1254(text);
}

TemplateRows decodeTemplateList(const QByteArray& bytes)
{
    QString text = fromWindows1254(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // The break after the last line ends it; it starts no further row.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    TemplateRows rows;
    rows.reserve(lines.size());
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            rows.append({line, QString()});
        else
            rows.append({line.left(eq), line.mid(eq + 1)});
    }
    return rows;
}

QString templateBase(const QString& chosenPath)
{
    const qsizetype at = chosenPath.indexOf(kTemplateListEnding, 0, Qt::CaseSensitive);
    return at < 0 ? QString() : chosenPath.left(at);
}

QString formNameProblem(const QString& formName)
{
    if (formName.isEmpty())
        return kFormNameMissing.toString();
    for (const QChar c : formName) {
        if (kForbidden.contains(c))
            return QStringLiteral("Form Adı \"%1\" karakterini içeremez; bu karakter dosya "
                                  "adlarında kullanılamaz. Lütfen başka bir ad giriniz.")
                .arg(c);
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("Form Adı kontrol karakteri içeremez. Lütfen başka bir ad "
                                  "giriniz.");
    }
    if (QFile::encodeName(formName + kTemplateBackEnding.toString()).size() > kMaxNameBytes)
        return QStringLiteral("Form Adı çok uzun. Lütfen daha kısa bir ad giriniz.");
    return {};
}

void saveCardTemplate(const QString& configFolder, const QString& formName,
                      const TemplateRows& rows, const QImage& front, const QImage& back)
{
    if (const QString problem = formNameProblem(formName); !problem.isEmpty())
        throw EException(problem);
    const QString folder = folderWithSlash(configFolder);
    if (!QDir().mkpath(folder))
        throw EException(QStringLiteral("Ayar klasörü oluşturulamadı: %1").arg(folder));

    struct Part {
        QString ending;
        QByteArray bytes; // empty: no file
    };
    const std::vector<Part> parts{
        {kTemplateListEnding.toString(), encodeTemplateList(rows)},
        {kTemplateFrontEnding.toString(), front.isNull() ? QByteArray() : encodeJpeg(front)},
        {kTemplateBackEnding.toString(), back.isNull() ? QByteArray() : encodeJpeg(back)},
    };
    // Every file is written whole under a temporary name first; only then
    // do they take their places, so a full disk or a folder that cannot be
    // written leaves the template as it was.
    std::vector<std::unique_ptr<detail::TempFile>> written;
    for (const Part& part : parts) {
        if (part.bytes.isEmpty()) {
            written.push_back(nullptr);
            continue;
        }
        written.push_back(std::make_unique<detail::TempFile>(
            folder, part.bytes, QStringLiteral("Kart şablonu \"%1\"").arg(formName + part.ending)));
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const QString target = folder + formName + parts[i].ending;
        if (!written[i]) {
            QFile::remove(target);
            continue;
        }
        if (!written[i]->renameTo(target))
            throw EException(QStringLiteral("Kart şablonu yazılamadı: %1 (%2)")
                                 .arg(target, detail::errnoText(errno)));
    }
}

TemplateRows loadTemplateList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EException(
            QStringLiteral("Şablon dosyası okunamadı: %1 (%2)").arg(path, file.errorString()));
    if (file.size() > kMaxListBytes)
        throw EException(QStringLiteral("Şablon dosyası çok büyük: %1").arg(path));
    const QByteArray bytes = file.read(kMaxListBytes + 1);
    if (bytes.size() > kMaxListBytes)
        throw EException(QStringLiteral("Şablon dosyası çok büyük: %1").arg(path));
    return decodeTemplateList(bytes);
}

TemplateImages loadTemplateImages(const QString& base)
{
    TemplateImages images;
    auto load = [&](const QStringView ending, QImage& into) {
        try {
            into = loadImageFile(base + ending.toString());
        } catch (const EException& e) {
            images.problems << e.message();
        }
    };
    load(kTemplateFrontEnding, images.front);
    load(kTemplateBackEnding, images.back);
    return images;
}

} // namespace vesikon

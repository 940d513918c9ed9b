// SPDX-License-Identifier: Apache-2.0
// vesikon-manual: renders a Markdown manual to an A4 PDF.
//
//   vesikon-manual SOURCE.md OUT.pdf
//
// Pictures named in the source are read relative to its folder and scaled to
// the width of the text; the first heading becomes the document's title, and
// every page carries its number. Runs headless (QT_QPA_PLATFORM=offscreen).
#include "ToolCommandLine.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimeZone>
#include <QUrl>
#include <cstdio>

namespace {

constexpr int kResolution = 300;

// The document lays out in the screen's pixels (fonts in points at the
// screen's dots per inch); the painter scales them to the writer's dots.
qreal screenDpi()
{
    return QGuiApplication::primaryScreen()->logicalDotsPerInchY();
}
qreal point()
{
    return screenDpi() / 72.0;
}

void fail(const QString& message)
{
    std::fprintf(stderr, "vesikon-manual: %s\n", qPrintable(message));
    std::exit(1);
}

// Headings in the manual's own sizes; Markdown gives them only a level.
void styleHeadings(QTextDocument& doc)
{
    static const qreal sizes[] = {0, 20, 15, 12, 11, 10, 10};
    QTextCursor cursor(&doc);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1 || level > 6)
            continue;
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat chars;
        chars.setFontPointSize(sizes[level]);
        chars.setFontWeight(QFont::Bold);
        chars.setForeground(QColor(level == 1 ? 0x1f3a5f : 0x23466e));
        cursor.mergeCharFormat(chars);
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin((level <= 2 ? 14 : 8) * point());
        format.setBottomMargin(6 * point());
        // Chapters start on a new page, the title page stays whole.
        if (level == 2)
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }
}

// Pictures at their screen size (screenshots), but at most as wide as the
// text and as tall as half a page.
void fitPictures(QTextDocument& doc, const QString& folder, qreal textWidth, qreal textHeight)
{
    QTextCursor cursor(&doc);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QString path = folder + u'/' + image.name();
            const QImage picture(path);
            if (picture.isNull())
                fail(QStringLiteral("resim okunamadı: %1").arg(path));
            doc.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
            const qreal scale = std::min(
                    {1.0, textWidth / picture.width(), 0.5 * textHeight / picture.height()});
            image.setWidth(picture.width() * scale);
            image.setHeight(picture.height() * scale);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

QString title(const QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() == 1)
            return block.text();
    return {};
}

// Qt stamps the PDF with the moment it was written. A build that names its
// moment in SOURCE_DATE_EPOCH gets that date instead, so that the same
// sources give the same manual byte for byte. The stamp keeps its length, so
// the offsets of the file's cross-reference table stay right.
void settleCreationDate(QByteArray& pdf)
{
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (!ok)
        return;
    static const QByteArray key = "/CreationDate (D:";
    const qsizetype at = pdf.indexOf(key);
    if (at < 0)
        return;
    const QByteArray stamp =
        QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc()).toString(u"yyyyMMddHHmmss").toLatin1();
    const qsizetype from = at + key.size();
    if (from + stamp.size() <= pdf.size())
        pdf.replace(from, stamp.size(), stamp);
}

// Lays the document out on the writer's pages and paints them, each with
// its number at the foot.
void printPages(QTextDocument& doc, QPdfWriter& pdf)
{
    const qreal toDots = pdf.resolution() / screenDpi();
    const QRectF body = pdf.pageLayout().paintRectPixels(pdf.resolution());
    const qreal footer = 14 * point();
    doc.setPageSize(QSizeF(body.width() / toDots, body.height() / toDots - footer));
    const QSizeF page = doc.pageSize();
    QPainter painter(&pdf);
    painter.scale(toDots, toDots);
    QFont numberFont = doc.defaultFont();
    numberFont.setPixelSize(qRound(9 * point()));
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0)
            pdf.newPage();
        painter.save();
        painter.translate(0, -i * page.height());
        doc.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
        painter.restore();
        painter.setFont(numberFont);
        painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignCenter,
                         QString::number(i + 1));
    }
}

constexpr const char* kUsage =
    "usage: vesikon-manual SOURCE.md OUT.pdf\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv, {"vesikon-manual", kUsage, {}, {}}))
        return *done;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    QFile source(args[0]);
    if (!source.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1 okunamadı: %2").arg(args[0], source.errorString()));

    // Written to memory first: the date is settled there, and a failed run
    // leaves the last manual whole.
    QBuffer rendered;
    rendered.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&rendered);
    pdf.setResolution(kResolution);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter);
    pdf.setCreator(QStringLiteral("Vesikon"));

    QTextDocument doc;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setMarkdown(QString::fromUtf8(source.readAll()), QTextDocument::MarkdownDialectGitHub);
    styleHeadings(doc);
    const QRectF area = pdf.pageLayout().paintRectPixels(pdf.resolution());
    const qreal toDots = pdf.resolution() / screenDpi();
    fitPictures(doc, QFileInfo(args[0]).absolutePath(), area.width() / toDots,
                area.height() / toDots);
    pdf.setTitle(title(doc));
    printPages(doc, pdf);
    QByteArray bytes = rendered.data();
    settleCreationDate(bytes);

    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        fail(QStringLiteral("%1 yazılamadı: %2").arg(args[1], out.errorString()));
    if (!out.commit())
        fail(QStringLiteral("%1 yazılamadı: %2").arg(args[1], out.errorString()));
    return 0;
}

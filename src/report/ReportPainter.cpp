// SPDX-License-Identifier: Apache-2.0
#include "ReportPainter.h"

#include "CardPictures.h"
#include "ReportFile.h"
#include "app/Errors.h"

#include <QBuffer>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace vesikon {
namespace {

// Lengths are kept in millimetres and font sizes in pixels of a 96 dpi
// screen; the device's own resolution turns both into its dots.
struct DeviceScale {
    double dpiX;
    double dpiY;

    double x(double mm) const { return mm * dpiX / 25.4; }
    double y(double mm) const { return mm * dpiY / 25.4; }
    QRectF rect(const QRectF& mm) const
    {
        return QRectF(x(mm.x()), y(mm.y()), x(mm.width()), y(mm.height()));
    }
    int fontPixels(int designPixels) const
    {
        return std::max(1, int(std::lround(designPixels * dpiY / 96.0)));
    }
    double pen(double mm) const { return std::max(1.0, y(mm)); }
};

void paintText(QPainter& p, const DeviceScale& s, const ReportObject& o, const QRectF& box,
               const CardValues& values)
{
    QFont font(o.fontFamily);
    font.setPixelSize(s.fontPixels(o.fontPixels));
    font.setBold(o.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(box, int(o.alignment) | Qt::TextSingleLine, filledText(o.text, values));
    if (o.frame == 0)
        return;
    p.setPen(QPen(Qt::black, s.pen(o.lineWidth), Qt::SolidLine, Qt::FlatCap));
    if (o.frame & FrameLeft)
        p.drawLine(box.topLeft(), box.bottomLeft());
    if (o.frame & FrameTop)
        p.drawLine(box.topLeft(), box.topRight());
    if (o.frame & FrameRight)
        p.drawLine(box.topRight(), box.bottomRight());
    if (o.frame & FrameBottom)
        p.drawLine(box.bottomLeft(), box.bottomRight());
}

void paintImage(QPainter& p, const ReportObject& o, const QRectF& box)
{
    // Only from the program folder, and only a regular file of a bounded
    // size (see CardPictures.h); the card was checked before it was shown.
    const QImage image = readCardPicture(o.imageFile).image;
    if (image.isNull()) {
        // A picture that cannot be read leaves its place marked, not blank.
        p.setPen(QPen(Qt::gray, 0, Qt::DashLine));
        p.drawRect(box);
        return;
    }
    QSizeF size = image.size();
    size.scale(box.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(box.center());
    p.drawImage(target, image);
}

} // namespace

QPageLayout pageLayout(const ReportPage& page)
{
    const QPageSize size(QSizeF(page.width, page.height), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    QPageLayout layout(size, page.orientation,
                       QMarginsF(page.marginLeft, page.marginTop, page.marginRight,
                                 page.marginBottom),
                       QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

void paintPage(QPainter& painter, const ReportPage& page, const CardValues& values)
{
    const QPaintDevice* device = painter.device();
    const DeviceScale s{double(device->logicalDpiX()), double(device->logicalDpiY())};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const ReportBand& band : page.bands) {
        const QPointF origin(page.marginLeft, page.marginTop + band.top);
        for (const ReportObject& o : band.objects) {
            const QRectF box = s.rect(o.box.translated(origin));
            switch (o.kind) {
            case ObjectKind::Text:
                paintText(painter, s, o, box, values);
                break;
            case ObjectKind::Line:
                painter.setPen(QPen(Qt::black, s.pen(o.lineWidth), Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(box.topLeft(), box.bottomRight());
                break;
            case ObjectKind::Image:
                paintImage(painter, o, box);
                break;
            }
        }
    }
    painter.restore();
}

void paintReport(QPagedPaintDevice& device, const Report& report, const CardValues& values,
                 bool useReportLayout)
{
    if (report.pages.empty())
        return;
    auto layoutFor = [&](const ReportPage& page) {
        if (useReportLayout)
            return pageLayout(page);
        QPageLayout chosen = device.pageLayout();
        chosen.setMode(QPageLayout::FullPageMode);
        return chosen;
    };
    device.setPageLayout(layoutFor(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&device))
        throw EException(QStringLiteral("Kayıt kartı yazdırılamıyor: yazıcı açılamadı."));
    for (size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            device.setPageLayout(layoutFor(report.pages[i]));
            device.newPage();
        }
        paintPage(painter, report.pages[i], values);
    }
    painter.end();
}

QByteArray reportPdf(const Report& report, const CardValues& values)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setTitle(QStringLiteral("Registration Card"));
        writer.setCreator(QStringLiteral("Vesikon"));
        paintReport(writer, report, values);
    }
    return bytes;
}

void writeReportPdf(const Report& report, const CardValues& values, const QString& path)
{
    writeReportBytes(path, reportPdf(report, values));
}

QImage pageImage(const ReportPage& page, const CardValues& values, int dotsPerInch)
{
    // The paper's own millimetres: a named size would be rounded to points.
    QSizeF paper(page.width, page.height);
    if (page.orientation == QPageLayout::Landscape)
        paper.transpose();
    QImage image(int(std::lround(paper.width() / 25.4 * dotsPerInch)),
                 int(std::lround(paper.height() / 25.4 * dotsPerInch)), QImage::Format_RGB32);
    const int dotsPerMetre = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, values);
    return image;
}

} // namespace vesikon

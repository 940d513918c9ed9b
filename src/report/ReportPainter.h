// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Report.h"

#include <QImage>
#include <QPageLayout>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace vesikon {

// The page's paper, orientation and margins; full-page mode, so that a
// painter's origin is the paper's top-left corner.
QPageLayout pageLayout(const ReportPage& page);

// Paints one page of the card on `painter`, whose origin is the paper's
// top-left corner and whose device gives the resolution. The screen
// preview, the printer and PDF all paint through here.
void paintPage(QPainter& painter, const ReportPage& page, const CardValues& values);

// Paints every page on `device`, which has not been painted on yet. With
// `useReportLayout` each page takes the paper of its report page; without
// it the device keeps the paper the clerk chose and only its full-page mode
// is set.
void paintReport(QPagedPaintDevice& device, const Report& report, const CardValues& values,
                 bool useReportLayout = true);

// The card as PDF bytes (QPdfWriter).
QByteArray reportPdf(const Report& report, const CardValues& values);

// Writes the card as a PDF file, atomically. Throws EException naming the
// file when it cannot be written.
void writeReportPdf(const Report& report, const CardValues& values, const QString& path);

// One page as a white picture at `dotsPerInch`, for a look without a printer.
QImage pageImage(const ReportPage& page, const CardValues& values, int dotsPerInch);

} // namespace vesikon

// SPDX-License-Identifier: Apache-2.0
#include "CardPreview.h"

#include "Application.h"
#include "DeskButtons.h"
#include "app/Messages.h"
#include "report/CardPictures.h"
#include "report/ReportPainter.h"

#include <QAction>
#include <QPrinter>
#include <QToolBar>

namespace vesikon {
namespace {

// The dialog paints on this printer: high resolution, the card's paper and
// margins, drawn from the sheet's corner.
void setUpPrinter(QPrinter& printer, const Report& report)
{
    if (!report.pages.empty())
        printer.setPageLayout(pageLayout(report.pages.front()));
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Registration Card"));
    printer.setCreator(QStringLiteral("Vesikon"));
}

} // namespace

CardPreview::CardPreview(QPrinter* printer, Report report, CardValues values, QWidget* parent)
    : QPrintPreviewDialog(printer, parent), report_(std::move(report)), values_(std::move(values))
{
    setUpPrinter(*printer, report_);
    setObjectName(QStringLiteral("KartOnizleme"));
    setWindowTitle(QStringLiteral("Kayıt Kartı"));
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        try {
            // The clerk may have chosen another paper in the page setup.
            paintReport(*printer, report_, values_, false);
        } catch (...) {
            showCurrentException();
        }
    });
    if (auto* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* pdf = bar->addAction(deskIcon(u"document-save"),
                                      QStringLiteral("PDF Olarak Kaydet"));
        pdf->setObjectName(QStringLiteral("PdfKaydet"));
        pdf->setToolTip(QStringLiteral("Kartı PDF dosyası olarak kaydet"));
        connect(pdf, &QAction::triggered, this, [this] {
            try {
                exportPdf();
            } catch (...) {
                showCurrentException();
            }
        });
    }
    resize(900, 700);
}

CardPreview::~CardPreview() = default;

void CardPreview::exportPdf()
{
    const QString path = dialogs().saveFile(QStringLiteral("PDF Olarak Kaydet"),
                                      QStringLiteral("PDF dosyaları (*.pdf)"));
    if (path.isEmpty())
        return;
    writeReportPdf(report_, values_, path);
    StatuYaz(QStringLiteral("Kayıt kartı kaydedildi: %1").arg(path));
}

void showCardPreview(QWidget* parent, const Report& report, const CardValues& values)
{
    // A picture the card may not take is told before anything is shown.
    checkCardPictures(report);
    QPrinter printer(QPrinter::HighResolution);
    CardPreview preview(&printer, report, values, parent);
    preview.exec();
}

} // namespace vesikon

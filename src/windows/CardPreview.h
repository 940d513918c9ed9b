// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "report/Report.h"

#include <QPrintPreviewDialog>

namespace vesikon {

// The registration card's preview: Qt's print preview (print on the default
// or a chosen printer, page setup, zoom) with "PDF Olarak Kaydet" added to
// its tool bar. The pages are painted by the report module, the same for
// the screen, the printer and the PDF file.
class CardPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    // `printer` (set up here for the card) outlives the dialog.
    CardPreview(QPrinter* printer, Report report, CardValues values, QWidget* parent = nullptr);
    ~CardPreview() override;

    // "PDF Olarak Kaydet": asks for a file name and writes the card there.
    void exportPdf();

private:
    Report report_;
    CardValues values_;
};

// Shows the card modally in the preview, on a printer of its own.
void showCardPreview(QWidget* parent, const Report& report, const CardValues& values);

} // namespace vesikon

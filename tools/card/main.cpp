// SPDX-License-Identifier: Apache-2.0
// vesikon-card: prints the registration card to a PDF file, filled with a
// sample guest or with the values given.
//
//   vesikon-card [--card FILE.frx] [--png FILE.png] OUT.pdf [COLUMN=VALUE ...]
//
// Without --card the built-in card is printed (the one written to
// Forms/RegCard.frx when it is missing); without COLUMN=VALUE pairs, a
// sample guest. --png also writes the first page as a 150 dpi picture.
// Runs headless: QT_QPA_PLATFORM=offscreen is taken when no display is set.
#include "ToolCommandLine.h"
#include "app/Errors.h"
#include "report/CardPictures.h"
#include "report/ReportFile.h"
#include "report/ReportPainter.h"

#include <QGuiApplication>
#include <cstdio>

using namespace vesikon;

namespace {

CardValues sampleGuest()
{
    return {
        {QStringLiteral("KIMLIKTURU"), QStringLiteral("PASAPORT")},
        {QStringLiteral("SERINO"), QStringLiteral("U12345678")},
        {QStringLiteral("SOYADI"), QStringLiteral("ÖZTÜRK")},
        {QStringLiteral("ADI"), QStringLiteral("MEHMET")},
        {QStringLiteral("DOGUMYERI"), QStringLiteral("İSTANBUL")},
        {QStringLiteral("DOGUMTARIHI"), QStringLiteral("01.02.1980")},
    };
}

constexpr const char* kUsage =
    "usage: vesikon-card [--card FILE.frx] [--png FILE.png] OUT.pdf [COLUMN=VALUE ...]\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv, {"vesikon-card", kUsage, {"--card", "--png"}, {}}))
        return *done;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString card, png, pdf;
    CardValues values;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--card" && i + 1 < args.size())
            card = args[++i];
        else if (a == u"--png" && i + 1 < args.size())
            png = args[++i];
        else if (a.startsWith(u"--"))
            return usage();
        else if (pdf.isEmpty())
            pdf = a;
        else if (const qsizetype eq = a.indexOf(u'='); eq > 0)
            values.insert(a.left(eq).toUpper(), a.mid(eq + 1));
        else
            return usage();
    }
    if (pdf.isEmpty())
        return usage();
    if (values.isEmpty())
        values = sampleGuest();
    try {
        const Report report = card.isEmpty() ? builtInCard() : readReport(card);
        checkCardPictures(report);
        writeReportPdf(report, values, pdf);
        if (!png.isEmpty() && !pageImage(report.pages.front(), values, 150).save(png))
            throw EException(QStringLiteral("Resim yazılamadı: %1").arg(png));
    } catch (const EException& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

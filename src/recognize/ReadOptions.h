// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QMap>
#include <QString>

namespace vesikon {

// Where the resolution a side is read at came from.
enum class ResolutionSource {
    Scan,     // the resolution the scanner was set to
    File,     // the density the image file records
    Measured, // the document's own size on the image
    Setting,  // "Default Resolution", when nothing else tells
};

// The image of one side as the read gets it: its pixels, the resolution
// they are taken at and where that came from.
struct SideImage {
    QImage pixels;
    double resolution = 300.0; // dots per inch
    ResolutionSource source = ResolutionSource::Setting;
};

// Everything a read takes from the settings, as plain values: filled once
// at the edge (the window's start and its settings window, vesikon-read's
// start) and handed down, so that a read depends on nothing else.
struct ReadOptions {
    // "Tarih Ayiraci": the separator of the dates the readers compose.
    QString dateSeparator = QStringLiteral(".");
    // "Pasaportta Uyrugu Dogum Yerine de Yaz".
    bool nationalityIntoBirthplace = true;
    // The section "EDIT_PASS_UYRUK Aktariminda Degistir": a nationality as
    // read (its name folded as the settings file compares names) to the text
    // that goes into the place of birth.
    QMap<QString, QString> nationalityNames;
    // "Onyuz ise Once Temizle": a front side starts a new reading.
    bool frontClearsFirst = true;
    // "Default Resolution": the resolution of an image nothing else tells.
    double defaultResolution = 300.0;
    // "Orjinal Resmi Goster": the side views show the colour copy.
    bool showOriginal = false;
};

// The place of birth a passport's nationality gives: its translation from
// `names`, the nationality itself when it has none yet.
QString birthplaceOfNationality(const ReadOptions& options, const QString& nationality);

// Whether `nationality` has a line in the options' translation section.
bool knowsNationality(const ReadOptions& options, const QString& nationality);

// The text of a resolution source, for the read's notes.
QString resolutionSourceText(ResolutionSource source);

} // namespace vesikon

// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Desk.h"
#include "acquire/Archive.h"

#include <QDate>
#include <QImage>
#include <QMap>
#include <QString>
#include <optional>

namespace vesikon {

// The settings the read follows, read from Vesikon.Ini at the edge: when the
// window starts and after its settings window saved, when vesikon-read
// starts. Missing keys are written with their defaults, as the settings
// file's rules say; the translation section is only read.
ReadOptions readReadOptions();

// The archive's settings ("ArchivePath", the day sub-folder switch), with
// their defaults written as the settings file's rules say; a line that
// cannot be read is named in `unreadable`.
ArchiveSettings readArchiveSettings();

// The archive folder of the run from the settings (readArchiveSettings).
PreparedArchive prepareArchiveFolder(const QDate& day = QDate::currentDate());

// The OCR engine library: the setting "Sistem" / "FREngine.DLL Path", used
// unchanged whether or not its file exists; when the key is missing, the
// first of the usual locations that exists is written there and used.
QString configuredOcrLibraryPath();

// The keys and values of `section` of the settings file, each key folded as
// the file compares names; the first of a key stands. Writes nothing.
QMap<QString, QString> readSettingSection(const QString& section);

// The density an image file records (JFIF, PNG pHYs, TIFF tags), when it is
// one a scanner gives: the 72 and 96 dpi that programs write without
// knowing, and anything outside 100-1200 dpi, tell nothing.
std::optional<double> plausibleFileResolution(const QImage& image);

// The side image of a picture: at `stated` when the scan or the caller
// names its resolution, else at the file's plausible density, else at the
// setting's.
SideImage sideImageOf(const QImage& image, std::optional<double> stated,
                      const ReadOptions& options);

} // namespace vesikon

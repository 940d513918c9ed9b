// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace vesikon {

// Process-wide values the original kept in globals of the main window's
// unit. Set during the program body and the main window's creation (and
// again after the settings window); read by the layers that need them.
struct ProgramState {
    QString dateSeparator = QStringLiteral(".");
    // Dots per inch of the last scan (or the configured value), as the
    // window's status line shows it and its region read uses it; a side's
    // read takes its resolution with its image.
    double scanResolution = 300.0;
    QString chosenScanner;
    QString workingFolder;  // program folder + "temp/"
    QString archiveFolder;  // fixed at creation for the whole run
    QString configFolder;   // program folder + "Config/"
    QString targetFormFile; // configFolder + "PostInfo2.cfg"
    bool showOriginal = false;
    bool autoSend = false;
    bool nationalityIntoBirthplace = true;
};

ProgramState& programState();

// The short date and time formats of the Turkish desks the program was made
// for, whatever the process locale.
inline constexpr QStringView kShortDateFormat = u"dd.MM.yyyy";
inline constexpr QStringView kTimeFormat = u"HH:mm:ss";

} // namespace vesikon

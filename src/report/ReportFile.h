// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Report.h"

#include <QByteArray>
#include <QString>

namespace vesikon {

// The report file "Forms/RegCard.frx": readable XML,
//
//   <report version="1">
//     <script/>
//     <page width="210" height="297" orientation="portrait"
//           left="10" top="10" right="10" bottom="10">
//       <band name="ReportTitle1" top="0" height="64">
//         <text name="Memo1" x="0" y="5" width="190" height="8" font="Arial"
//               size="24" bold="false" align="center" valign="top"
//               frame="bottom" framewidth="0.26">Registration Card</text>
//         <line name="Line1" x="0" y="70" width="190" height="0" linewidth="0.26"/>
//         <image name="Picture1" x="150" y="0" width="40" height="30" file="Forms/logo.png"/>
//       </band>
//     </page>
//   </report>
//
// Lengths in millimetres, sizes in pixels of a 96 dpi screen. The version
// attribute is the format's: a later program reads every earlier version;
// this one reads a later file as far as it knows it and keeps attributes it
// does not know when it writes the card again. Elements it does not know are
// passed over.

// The largest card file and the most objects a card may hold: a card of a
// few hundred objects is a few hundred kilobytes; beyond these a card that
// is no card would take the memory and the time of the desk.
inline constexpr qint64 kMaxCardFileBytes = qint64(4) << 20;
inline constexpr int kMaxCardObjects = 10'000;

// "Forms/RegCard.frx" under the program folder.
QString reportFilePath();

// Reads a report file. Throws EException naming the file, and for a broken
// document the line, when it cannot be read; the file is left as it is.
// Only a regular file of at most kMaxCardFileBytes is read.
Report readReport(const QString& path);
Report parseReport(const QByteArray& xml, const QString& fileName);

// The report as XML text.
QByteArray reportXml(const Report& report);

// Writes the report to `path` atomically (a complete file or the old one):
// a new file is private to the user, an existing one keeps its rights.
// Throws EException naming the file.
void writeReport(const Report& report, const QString& path);

// `bytes` as the file `path`, complete or not at all; private when new.
void writeReportBytes(const QString& path, const QByteArray& bytes);

// The card to print: read from the report file; when the file is missing,
// the folder "Forms" is created and the built-in card is written there
// first and read back. Throws EException as readReport and writeReport do.
Report loadCard();

} // namespace vesikon

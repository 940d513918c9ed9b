// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QUrl>
#include <functional>

namespace vesikon {

// Hands a document, a web page or a mail link to the desktop's own program
// for it (xdg-open) and does not wait for it. True when the desktop took it;
// the desktop's own opener says later, in the status line, when it found no
// program for the target.
using DesktopOpener = std::function<bool(const QUrl&)>;

// Installs the opener in use; an empty one restores the desktop's
// (QDesktopServices). Tests record what would have been opened.
void setDesktopOpener(DesktopOpener opener);

// Opens `target`; when the desktop cannot, the status line says so.
bool openOnDesktop(const QUrl& target);

// "PDF Klavuz ": the clerk's manual (manualFile()); when it is missing or
// cannot be opened, the status line says so.
bool openManual();

} // namespace vesikon

#pragma once

#include <QString>

namespace vesikon {

// The folder every relative path of the program hangs below: the folder named
// by VESIKON_HOME when set, else the folder of the executable. Always ends
// with '/'.
QString programFolder();

// programFolder() + relative ("temp/lastimage", "Config/PostInfo2.cfg", ...).
QString programPath(const QString& relative);

// Tests and tools point the program at a folder of their own.
void setProgramFolderOverride(const QString& folder);

} // namespace vesikon

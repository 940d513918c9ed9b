// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace vesikon {

// The folder every relative path of the program hangs below: the folder named
// by VESIKON_HOME when set, else defaultProgramFolder() of the executable's
// folder. Always ends with '/'.
QString programFolder();

// Without VESIKON_HOME: the executable's own folder (a build tree, a copy
// unpacked somewhere), unless the executable was installed as a desktop
// program, with our desktop entry at ../share/applications/example.vesikon.Vesikon.desktop
// beside its bin folder. Installed, the program folder is the user's data
// folder, $XDG_DATA_HOME/vesikon (~/.local/share/vesikon): /usr/bin is no
// place for settings, the register and the archive, and every user of the
// machine gets registers of their own.
QString defaultProgramFolder(const QString& executableFolder);

// programFolder() + relative ("temp/lastimage", "Config/PostInfo2.cfg", ...).
QString programPath(const QString& relative);

// The clerk's manual: Klavuz/Klavuz.PDF in the program folder, else beside
// the executable (a build tree, an unpacked copy, when VESIKON_HOME names
// another program folder), else the one installed with the program in its
// documentation folder (../share/doc/vesikon/Klavuz/ beside the bin folder);
// the program folder's path when there is none, for the message.
QString manualFile();

// Tests and tools point the program at a folder of their own.
void setProgramFolderOverride(const QString& folder);

} // namespace vesikon

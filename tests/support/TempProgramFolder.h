// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/ProgramFolder.h"

#include <QTemporaryDir>

namespace vesikon::test {

// A fresh, empty program folder for one test; restored when it goes.
class TempProgramFolder {
public:
    TempProgramFolder()
    {
        setProgramFolderOverride(dir_.path());
        qputenv("VESIKON_HOME", dir_.path().toLocal8Bit());
    }
    ~TempProgramFolder()
    {
        setProgramFolderOverride(QString());
        qunsetenv("VESIKON_HOME");
    }
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
};

} // namespace vesikon::test

// SPDX-License-Identifier: Apache-2.0
#pragma once

// Reads through the whole pipeline with the real engine: the engine started
// for each test and released after it, the settings a read takes from the
// program's start, and an archive of the test's own.

#include "app/ProgramState.h"
#include "ocr/EngineHost.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vesikon::test {

class EngineReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ocrEngineHost().start();
        ASSERT_NE(ocrEngineHost().engine(), nullptr)
            << dialogs.messages.join(QLatin1Char('\n')).toStdString();
        ProgramState& state = programState();
        state.dateSeparator = QStringLiteral(".");
        state.showOriginal = false;
        state.archiveFolder = home.file(QStringLiteral("Archive/"));
        QDir().mkpath(state.archiveFolder);
    }
    void TearDown() override { ocrEngineHost().release(); }

    TempProgramFolder home;
    ScriptedDialogs dialogs;
};

} // namespace vesikon::test

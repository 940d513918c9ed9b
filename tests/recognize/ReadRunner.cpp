// SPDX-License-Identifier: Apache-2.0
// Reads marked sides one after another in the program folder named by
// VESIKON_HOME and stores each reading in its register, as a desk does:
//   vesikon_read_runner DESK COUNT
// prints "<number> <KIMLIKID>" after each stored reading. Two of them on one
// folder are two desks reading at the same time. Afterwards
//   vesikon_read_runner check
// prints "rows R mixed M unreadable U": the stored rows, those whose name
// belongs to another picture, and those whose picture is not a marked side.
#include "MarkedSides.h"

#include "acquire/Archive.h"
#include "desk/DeskSettings.h"
#include "app/Errors.h"
#include "app/Reading.h"
#include "register/Register.h"
#include "options/RegisterSettings.h"

#include <QCoreApplication>
#include <cstdio>

using namespace vesikon;

namespace {

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QStringLiteral("check")) {
        const test::StoredSides stored = test::checkStoredSides();
        std::printf("rows %d mixed %d unreadable %d\n", stored.rows, stored.mixed,
                    stored.unreadable);
        return 0;
    }
    const int desk = args.value(1).toInt();
    const int count = args.value(2, QStringLiteral("1")).toInt();
    try {
        DeskOptions options;
        options.archiveFolder = prepareArchiveFolder().folder;
        Register reg;
        reg.setOptions(registerOptionsFromSettings());
        runOneOffColumnChange(reg);
        test::MarkReadingOcr ocr;
        for (int n = 0; n < count; ++n) {
            Reading reading;
            HeadlessReadViews views;
            RegisterStore store(reg);
            Desk reader(reading, views, &store, ocr);
            reader.setOptions(options);
            const DeskOutcome outcome =
                reader.read({test::markedSide(desk, n), 300, ResolutionSource::Scan});
            if (outcome.step != DeskStep::Stored)
                HataVer(outcome.error);
            std::printf("%d %s\n", n, qPrintable(reading.text(Field::EDIT_KIMLIKID)));
            std::fflush(stdout);
        }
    } catch (const EException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

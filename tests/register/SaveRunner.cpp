// SPDX-License-Identifier: Apache-2.0
// Saves readings into the register of the program folder named by
// VESIKON_HOME, one after another, and prints "<n> <KIMLIKID>" after each
// save has returned. The durability test kills it in the middle.
#include "app/Errors.h"
#include "register/Register.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int first = args.value(1).toInt();
    const int count = args.value(2, QStringLiteral("1000000")).toInt();
    try {
        vesikon::Register reg;
        for (int n = first; n < first + count; ++n) {
            vesikon::Reading reading;
            reading.setText(vesikon::Field::EDIT_SOYADI, QStringLiteral("KAYIT%1").arg(n));
            reading.setText(vesikon::Field::EDIT_TCNO,
                            QStringLiteral("%1").arg(n, 11, 10, QChar(u'0')));
            reading.setText(vesikon::Field::EDIT_ADRES, QString(150, QChar(u'a' + n % 26)));
            reg.save(reading);
            std::printf("%d %s\n", n, qPrintable(reading.text(vesikon::Field::EDIT_KIMLIKID)));
            std::fflush(stdout);
        }
    } catch (const vesikon::EException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// SPDX-License-Identifier: Apache-2.0
// A stand-in for the running instance in the hand-off tests: takes hand-offs,
// "reads" each for the given time, then records the argument in a file.
// Usage: vesikon_instance_peer RECORD_FILE READ_MS COUNT
#include "app/InstanceLink.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString record = QString::fromLocal8Bit(argv[1]);
    const int readMs = QByteArray(argv[2]).toInt();
    int left = QByteArray(argv[3]).toInt();
    vesikon::InstanceServer server([&](const QString& argument) {
        QThread::msleep(static_cast<unsigned long>(readMs));
        QFile f(record);
        f.open(QIODevice::Append);
        f.write(argument.toUtf8() + '\n');
        f.close();
        if (--left == 0)
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    if (!server.listen())
        return 3;
    QFile ready(record + QStringLiteral(".ready"));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    return app.exec();
}

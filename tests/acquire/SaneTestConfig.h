// SPDX-License-Identifier: Apache-2.0
#pragma once

// SANE's `test` backend for tests: a configuration folder of our own (so no
// network backend is probed) with two identical virtual flatbeds,
// "Noname frontend-tester" and "Noname frontend-tester (2)" in our names,
// showing a 10 mm black-and-white grid over 20 x 30 mm, resolutions 100..600
// by 100. SANE reads its configuration once per process, at the first call:
// call useSaneTestBackend() before anything touches the scanner.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <dlfcn.h>

namespace vesikon::test {

inline const QString kSaneTestFirst = QStringLiteral("Noname frontend-tester");
inline const QString kSaneTestSecond = QStringLiteral("Noname frontend-tester (2)");

inline void useSaneTestBackend()
{
    static QTemporaryDir dir;
    static const bool ready = [] {
        auto write = [&](const QString& name, const QByteArray& text) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::WriteOnly))
                f.write(text);
        };
        write(QStringLiteral("dll.conf"), "test\n");
        write(QStringLiteral("test.conf"), "number_of_devices 2\n"
                                           "mode Gray\n"
                                           "depth 8\n"
                                           "resolution_min 100.0\n"
                                           "resolution_max 600.0\n"
                                           "resolution_quant 100.0\n"
                                           "resolution 100.0\n"
                                           "test-picture \"Grid\"\n"
                                           "geometry_min 0.0\n"
                                           "geometry_max 200.0\n"
                                           "geometry_quant 1.0\n"
                                           "tl_x 0.0\n"
                                           "tl_y 0.0\n"
                                           "br_x 20.0\n"
                                           "br_y 30.0\n");
        qputenv("SANE_CONFIG_DIR", dir.path().toLocal8Bit());
        // The backend's reader thread can lose its buffer when a scan ends
        // (its own leak, suppressed in lsan.supp by the library's name): keep
        // the library mapped after sane_exit so that the name is known.
        dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
        return true;
    }();
    (void)ready;
}

} // namespace vesikon::test

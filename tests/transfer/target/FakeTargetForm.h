// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "support/FakeOtherWindows.h"

namespace vesikon::test {

// The guest form of the fake desktop, shaped like the real test targets:
// edits on the window, two nested panels, a combo box.
//   1 soyadi, 2 adi, 3 panel (1 babaadi, 2 panel (1 dogumyeri, 2 uyruk)),
//   4 cinsiyet (combo), 5 dogumtarihi
struct FakeTargetForm {
    explicit FakeTargetForm(FakeOtherWindows& desktop,
                            const QString& title = QStringLiteral("Misafir Kaydı"),
                            const QString& windowClass = QStringLiteral("OtelProgrami"))
        : window(desktop.addWindow(title, windowClass, {0, 0, 400, 300}).info)
    {
        auto& root = desktop.windows.back().root;
        soyadi = root->add(FakeOtherWindows::edit({10, 10, 200, 20}, QStringLiteral("eski")));
        adi = root->add(FakeOtherWindows::edit({10, 40, 200, 20}));
        auto panel = root->add(FakeOtherWindows::panel({10, 70, 380, 100}));
        babaadi = panel->add(FakeOtherWindows::edit({20, 80, 200, 20}));
        auto inner = panel->add(FakeOtherWindows::panel({20, 110, 360, 50}));
        dogumyeri = inner->add(FakeOtherWindows::edit({30, 115, 150, 20}));
        uyruk = inner->add(FakeOtherWindows::edit({200, 115, 150, 20}));
        cinsiyet = root->add(FakeOtherWindows::combo(
            {QStringLiteral("Seçiniz"), QStringLiteral("Erkek"), QStringLiteral("Kadın")},
            {10, 180, 200, 20}));
        dogumtarihi = root->add(FakeOtherWindows::edit({10, 210, 200, 20}));
    }

    OtherWindow window;
    FakeOtherWindows::NodePtr soyadi, adi, babaadi, dogumyeri, uyruk, cinsiyet, dogumtarihi;
};

} // namespace vesikon::test

// SPDX-License-Identifier: Apache-2.0
#include "windows/RegionDrag.h"

#include "acquire/ImageFiles.h"
#include "app/Reading.h"
#include "ocr/EngineHost.h"
#include "support/FakeOcrEngine.h"
#include "support/FakeOtherWindows.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "transfer/DesktopThread.h"
#include "windows/FrameOverlay.h"
#include "windows/ImageView.h"
#include "windows/MainWindow.h"
#include "windows/ReadingPanel.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

class RegionDragTest : public ::testing::Test {
protected:
    RegionDragTest()
    {
        setDesktopThread(&desktop);
        ocrEngineHost().setEngineOverride(&engine);
        // Three phrases, one a line: only the first is taken.
        engine.setDefaultPage({fakeLayout({{{u"ÖZTÜRK"_s, QRect(10, 10, 200, 40)}},
                                           {{u"ÇAĞRI"_s, QRect(10, 100, 200, 40)}},
                                           {{u"İĞDIR"_s, QRect(10, 200, 200, 40)}}}),
                               0,
                               {}});
        window.show();
        QImage side(600, 400, QImage::Format_RGB32);
        side.fill(Qt::white);
        front()->setImage(side);
        window.panel()->back()->setImage(side);
    }
    ~RegionDragTest() override
    {
        ocrEngineHost().setEngineOverride(nullptr);
        setDesktopThread(nullptr);
    }
    ImageView* front() { return window.panel()->front(); }
    RegionDrag* drag() { return window.findChild<RegionDrag*>(); }
    QPoint centreOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }
    QString fakeText(const FakeOtherWindows::NodePtr& node)
    {
        return desktop.run([&](OtherWindows&) { return node->text; });
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    FakeOcrEngine engine;
    FakeOtherWindows::NodePtr otherEdit, otherCombo;
    DesktopThread desktop{[this] {
        auto fake = std::make_unique<FakeOtherWindows>();
        auto& w = fake->addWindow(u"Misafir Kaydı"_s, u"OtelProgrami"_s, {2000, 2000, 400, 300});
        otherEdit = w.root->add(FakeOtherWindows::edit({2010, 2010, 200, 20}, u"eski"_s));
        otherCombo = w.root->add(FakeOtherWindows::combo({u"a"_s, u"b"_s}, {2010, 2050, 200, 20}));
        return fake;
    }};
    MainWindow window;
};

TEST_F(RegionDragTest, ASelectionIsWrittenToTheRegionFile)
{
    window.panel()->back()->setSelection(QRect(0, 0, 50, 50));
    front()->setSelection(QRect(20, 30, 100, 40));
    EXPECT_EQ(loadImageFile(RegionDrag::regionFile()).size(), QSize(100, 40));
    EXPECT_EQ(window.panel()->working()->image().size(), QSize(100, 40));
    EXPECT_TRUE(window.panel()->back()->selection().isEmpty()) << "the other side's selection goes";

    QFile::remove(RegionDrag::regionFile());
    front()->clearSelection();
    front()->setSelection(QRect(0, 0, 1, 1)); // right and bottom edge 0
    EXPECT_FALSE(QFile::exists(RegionDrag::regionFile()));
}

TEST_F(RegionDragTest, ARegionDroppedOnOurFieldReplacesItsTextWithTheFirstPhrase)
{
    window.reading().setText(Field::EDIT_SOYADI, u"OZTURK"_s);
    front()->setSelection(QRect(20, 30, 100, 40));
    auto* soyadi = window.panel()->edit(Field::EDIT_SOYADI);
    drag()->pressed(front(), Qt::LeftButton);
    ASSERT_TRUE(drag()->dragging());
    drag()->moved(centreOf(soyadi));
    EXPECT_EQ(frameOverlay().marked(), QRect(soyadi->mapToGlobal(QPoint(0, 0)), soyadi->size()));
    drag()->released(centreOf(soyadi));
    EXPECT_TRUE(frameOverlay().marked().isEmpty());
    EXPECT_EQ(window.reading().text(Field::EDIT_SOYADI), u"ÖZTÜRK"_s);
    EXPECT_EQ(soyadi->text(), u"ÖZTÜRK"_s);
    EXPECT_EQ(engine.pathsRead, QStringList{RegionDrag::regionFile()});
    EXPECT_TRUE(front()->selection().isEmpty());
}

// The region file is a crop of a guest's document: it stays only while a
// drag may still read it.
TEST_F(RegionDragTest, TheRegionFileGoesWhenTheDragEnds)
{
    ImageView* back = window.panel()->back();
    auto* soyadi = window.panel()->edit(Field::EDIT_SOYADI);
    back->setSelection(QRect(20, 30, 100, 40));
    ASSERT_TRUE(QFile::exists(RegionDrag::regionFile()));

    drag()->pressed(back, Qt::LeftButton);
    drag()->released(centreOf(soyadi));
    EXPECT_EQ(window.reading().text(Field::EDIT_SOYADI), u"ÖZTÜRK"_s);
    EXPECT_FALSE(QFile::exists(RegionDrag::regionFile())) << "after its read";

    // The back side's selection stays: a drop that reads nothing takes the
    // file as well, and the next drop of the same selection reads it again.
    ASSERT_FALSE(back->selection().isEmpty());
    drag()->pressed(back, Qt::LeftButton);
    drag()->released(centreOf(window.findChild<QToolButton*>(u"SBTara"_s)));
    EXPECT_FALSE(QFile::exists(RegionDrag::regionFile())) << "after a drop on a button";
    window.reading().setText(Field::EDIT_SOYADI, u"OZTURK"_s);
    drag()->pressed(back, Qt::LeftButton);
    drag()->released(centreOf(soyadi));
    EXPECT_EQ(window.reading().text(Field::EDIT_SOYADI), u"ÖZTÜRK"_s);
    EXPECT_EQ(engine.pathsRead.size(), 2);
    EXPECT_FALSE(QFile::exists(RegionDrag::regionFile()));
}

TEST_F(RegionDragTest, NothingReadSaysSoAndLeavesTheField)
{
    engine.setDefaultPage({OcrLayout{}, 0, {}});
    window.reading().setText(Field::EDIT_ADI, u"ALİ"_s);
    front()->setSelection(QRect(20, 30, 100, 40));
    drag()->pressed(front(), Qt::LeftButton);
    drag()->released(centreOf(window.panel()->edit(Field::EDIT_ADI)));
    EXPECT_EQ(dialogs.messages, QStringList{u"Kelime Algılanamadı"_s});
    EXPECT_EQ(window.reading().text(Field::EDIT_ADI), u"ALİ"_s);
}

TEST_F(RegionDragTest, OnlyTextBoxesTakeARegion)
{
    front()->setSelection(QRect(20, 30, 100, 40));
    drag()->pressed(front(), Qt::LeftButton);
    drag()->released(centreOf(window.findChild<QToolButton*>(u"SBTara"_s)));
    drag()->pressed(front(), Qt::LeftButton); // the selection is gone: no drag
    EXPECT_FALSE(drag()->dragging());
    front()->setSelection(QRect(20, 30, 100, 40));
    drag()->pressed(front(), Qt::LeftButton);
    drag()->released(desktop.run([&](OtherWindows&) { return otherCombo->frame.center(); }));
    EXPECT_TRUE(engine.pathsRead.isEmpty()) << "nothing is read for a button or a list";
    EXPECT_EQ(fakeText(otherCombo), u"a"_s);
}

TEST_F(RegionDragTest, ARegionDroppedOnAnotherProgramsEditReplacesItsText)
{
    front()->setSelection(QRect(20, 30, 100, 40));
    drag()->pressed(front(), Qt::LeftButton);
    const QPoint there = desktop.run([&](OtherWindows&) { return otherEdit->frame.center(); });
    drag()->moved(there);
    QTRY_COMPARE_WITH_TIMEOUT(frameOverlay().marked(), QRect(2010, 2010, 200, 20), 2000);
    drag()->released(there);
    EXPECT_EQ(fakeText(otherEdit), u"ÖZTÜRK"_s);
}

TEST_F(RegionDragTest, RightButtonClearsTheSelectionAndAReleaseWithoutADragDoesNothing)
{
    front()->setSelection(QRect(20, 30, 100, 40));
    drag()->pressed(front(), Qt::RightButton);
    EXPECT_TRUE(front()->selection().isEmpty());
    EXPECT_FALSE(drag()->dragging());
    drag()->released(centreOf(window.panel()->edit(Field::EDIT_ADI)));
    EXPECT_TRUE(frameOverlay().marked().isEmpty());
    EXPECT_TRUE(engine.pathsRead.isEmpty());
}

} // namespace

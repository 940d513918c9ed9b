// SPDX-License-Identifier: Apache-2.0
#include "report/ReportDesign.h"
#include "report/ReportFile.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

// Places on the built-in card's paper: 10 mm margins, the heading at
// 0/5 190x8 mm, the rows from 16 mm, captions at 1 mm, values at 38 mm.
constexpr double kTolerance = 1.0;

QString nameAt(const ReportDesign& design, QPointF point)
{
    const ReportObject* o = design.object(design.objectAt(point, kTolerance));
    return o ? o->name : QString();
}

ObjectRef refNamed(const ReportDesign& design, const QString& name)
{
    const auto& bands = design.page().bands;
    for (size_t b = 0; b < bands.size(); ++b)
        for (size_t i = 0; i < bands[b].objects.size(); ++i)
            if (bands[b].objects[i].name == name)
                return {int(b), int(i)};
    return {};
}

} // namespace

TEST(ReportDesign, FindsTheObjectAndTheHandleUnderThePointer)
{
    ReportDesign design(builtInCard());
    struct Case {
        QPointF point;
        const char16_t* name;
    };
    const Case objects[] = {
        {{105, 19}, u"Memo1"},     // the heading's middle
        {{20, 28}, u"Memo2"},      // the first caption
        {{60, 28}, u"Memo3"},      // the first value
        {{60, 36}, u"Memo5"},      // the second value
        {{60, 30.5}, u"Memo3"},    // within a millimetre below the first value
        {{150, 200}, u""},         // empty paper
        {{5, 5}, u""},             // the margin
    };
    for (const Case& c : objects)
        EXPECT_EQ(nameAt(design, c.point), QString::fromUtf16(c.name))
            << c.point.x() << "," << c.point.y();

    design.select(refNamed(design, u"Memo3"_s)); // paper box 48/26 .. 80/31
    struct HandleCase {
        QPointF point;
        DragHandle handle;
    };
    const HandleCase handles[] = {
        {{48, 26}, DragHandle::TopLeft},    {{80, 31}, DragHandle::BottomRight},
        {{80.3, 28.5}, DragHandle::Right},  {{60, 25.8}, DragHandle::Top},
        {{60, 28.5}, DragHandle::Move},     {{120, 28.5}, DragHandle::None},
    };
    for (const HandleCase& c : handles)
        EXPECT_EQ(design.handleAt(c.point, kTolerance), c.handle) << c.point.x() << "," << c.point.y();

    // A line is found along its length and held by its ends.
    design.addLine({10, 100}); // 10/100 .. 60/100
    EXPECT_EQ(nameAt(design, {35, 100.5}), u"Line1"_s);
    EXPECT_EQ(nameAt(design, {35, 102}), QString());
    EXPECT_EQ(design.handleAt({60, 100}, kTolerance), DragHandle::BottomRight);
    EXPECT_EQ(design.handleAt({35, 100}, kTolerance), DragHandle::Move);
}

TEST(ReportDesign, DraggedBoxKeepsAUsableSize)
{
    const QRectF box(10, 20, 30, 5);
    struct Case {
        const char* name;
        ObjectKind kind;
        DragHandle handle;
        QPointF delta;
        QRectF expected;
    };
    const Case cases[] = {
        {"move", ObjectKind::Text, DragHandle::Move, {5, -2}, {15, 18, 30, 5}},
        {"right edge", ObjectKind::Text, DragHandle::Right, {4, 9}, {10, 20, 34, 5}},
        {"left edge past the right", ObjectKind::Text, DragHandle::Left, {50, 0}, {39, 20, 1, 5}},
        {"bottom edge above the top", ObjectKind::Image, DragHandle::Bottom, {0, -10}, {10, 20, 30, 1}},
        {"top-left corner", ObjectKind::Text, DragHandle::TopLeft, {-2, -3}, {8, 17, 32, 8}},
        {"line's end", ObjectKind::Line, DragHandle::BottomRight, {-40, 10}, {10, 20, -10, 15}},
        {"line's start", ObjectKind::Line, DragHandle::TopLeft, {0, 5}, {10, 25, 30, 0}},
        {"line moved", ObjectKind::Line, DragHandle::Move, {1, 1}, {11, 21, 30, 5}},
        {"nothing held", ObjectKind::Text, DragHandle::None, {9, 9}, box},
    };
    for (const Case& c : cases)
        EXPECT_EQ(draggedBox(box, c.kind, c.handle, c.delta), c.expected) << c.name;
}

// Every change is one step back; a drag is one step however far it went;
// a change that changes nothing is no step.
TEST(ReportDesign, EveryChangeIsOneStepOfUndo)
{
    const Report card = builtInCard();
    ReportDesign design(card);
    EXPECT_FALSE(design.isModified());
    EXPECT_FALSE(design.moveBy({1, 0})) << "nothing selected";
    EXPECT_FALSE(design.undo());

    design.select(refNamed(design, u"Memo1"_s));
    EXPECT_TRUE(design.moveBy({0, 5}));
    EXPECT_TRUE(design.setText(u"Kayıt Kartı"_s));
    EXPECT_FALSE(design.setText(u"Kayıt Kartı"_s));
    EXPECT_TRUE(design.setBold(true));
    EXPECT_TRUE(design.setFontPixels(20));
    EXPECT_TRUE(design.setFontFamily(u"Liberation Serif"_s));
    EXPECT_TRUE(design.setAlignment(Qt::AlignRight));
    EXPECT_TRUE(design.resizeBy({-100, 2}));
    const ReportObject& heading = *design.selectedObject();
    EXPECT_EQ(heading.box, QRectF(0, 10, 90, 10));
    EXPECT_EQ(heading.text, u"Kayıt Kartı"_s);
    EXPECT_EQ(heading.alignment, Qt::AlignRight | Qt::AlignTop);
    EXPECT_TRUE(design.isModified());

    design.beginDrag(DragHandle::Move);
    for (double x = 0.5; x <= 10; x += 0.5)
        design.dragTo({x, 0});
    design.endDrag();
    EXPECT_EQ(design.selectedObject()->box.x(), 10);
    ASSERT_TRUE(design.undo());
    EXPECT_EQ(design.selectedObject()->box.x(), 0) << "the drag went back at once";

    EXPECT_TRUE(design.removeSelected());
    EXPECT_EQ(design.object(refNamed(design, u"Memo1"_s)), nullptr);
    ASSERT_TRUE(design.undo());
    EXPECT_EQ(design.selectedObject()->name, u"Memo1"_s) << "the deleted object comes back selected";

    for (int step = 0; step < 7; ++step)
        ASSERT_TRUE(design.undo()) << step;
    EXPECT_EQ(design.report(), card);
    EXPECT_FALSE(design.isModified());
    EXPECT_FALSE(design.canUndo());
}

TEST(ReportDesign, NewObjectsGoWhereTheyArePutWithTheDefaults)
{
    ReportDesign design(builtInCard());
    const ObjectRef field = design.addField({48, 75}, u"uyruk"_s);
    const ReportObject& o = *design.object(field);
    EXPECT_EQ(design.selected(), field);
    EXPECT_EQ(o.name, u"Memo14"_s);
    EXPECT_EQ(o.text, u"[frDB.\"UYRUK\"]"_s);
    EXPECT_EQ(o.fontFamily, u"Arial"_s);
    EXPECT_EQ(o.fontPixels, 13);
    EXPECT_FALSE(o.bold);
    EXPECT_EQ(design.paperBox(field).topLeft(), QPointF(48, 75));
    EXPECT_EQ(o.box.topLeft(), QPointF(38, 65)) << "relative to the band";
    EXPECT_EQ(placeholderColumns(design.report()).last(), u"UYRUK"_s);
    EXPECT_EQ(placeholderValues(design.report()).value(u"UYRUK"_s), u"[frDB.\"UYRUK\"]"_s);

    EXPECT_EQ(design.object(design.addText({20, 90}, u"Oda"_s))->name, u"Memo15"_s);
    EXPECT_EQ(design.object(design.addImage({150, 20}, u"Forms/logo.png"_s))->imageFile,
              u"Forms/logo.png"_s);
    EXPECT_EQ(design.selectedObject()->name, u"Picture1"_s);

    design.addPage();
    EXPECT_EQ(design.pageIndex(), 1);
    const ReportPage& page = design.page();
    EXPECT_EQ(page.width, 210);
    EXPECT_EQ(page.height, 297);
    EXPECT_EQ(page.orientation, QPageLayout::Portrait);
    EXPECT_EQ(page.marginLeft, 10);
    EXPECT_EQ(page.marginBottom, 10);
    ASSERT_EQ(page.bands.size(), 1u);
    EXPECT_EQ(page.bands[0].height, 277);
    EXPECT_EQ(design.object(design.addLine({10, 200}))->box, QRectF(0, 190, 50, 0));
    EXPECT_EQ(design.selectedObject()->name, u"Line1"_s);
    ASSERT_TRUE(design.undo());
    ASSERT_TRUE(design.undo());
    EXPECT_EQ(design.pageIndex(), 0);
    EXPECT_EQ(design.report().pages.size(), 1u);
}

TEST(ReportDesign, SavedCardIsTheFileAndNoLongerModified)
{
    TempProgramFolder home;
    const QString path = home.file(u"RegCard.frx"_s);
    ReportDesign design(builtInCard());
    design.select(refNamed(design, u"Memo2"_s));
    design.setText(u"BELGE TÜRÜ"_s);
    design.save(path);
    EXPECT_FALSE(design.isModified());
    EXPECT_EQ(readReport(path), design.report());
    EXPECT_TRUE(design.canUndo()) << "saving keeps the steps";
    design.undo();
    EXPECT_TRUE(design.isModified());
}

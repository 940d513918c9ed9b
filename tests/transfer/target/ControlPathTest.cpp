// SPDX-License-Identifier: Apache-2.0
#include "Printers.h"
#include "support/FakeOtherWindows.h"
#include "transfer/OtherWindows.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

TEST(ControlPathTest, PartsOfAPath)
{
    struct Case {
        QString path;
        std::vector<int> parts;
    };
    const Case cases[] = {
        {u"3;1"_s, {3, 1}},
        {u"2"_s, {2}},
        {u""_s, {0}},
        {u"3;"_s, {3, 0}},
        {u";2"_s, {0, 2}},
        {u"x;2"_s, {0, 2}},
        {u"-1;+2; 3"_s, {0, 0, 0}},
        {u"99999999999999"_s, {0}},
        {u"0;1"_s, {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controlPathParts(c.path), c.parts) << c.path.toStdString();
    EXPECT_EQ(controlPathText({5, 3, 1}), u"5;3;1"_s);
}

class YoldanPencereBulTest : public ::testing::Test {
protected:
    YoldanPencereBulTest()
    {
        // frame: edit, panel(edit, panel(edit, edit)), edit
        auto& w = fake.addWindow(u"Misafir"_s, u"Otel"_s);
        root = w.root;
        names.push_back(root->add(FakeOtherWindows::edit({}, u"1"_s)));
        auto panel = root->add(FakeOtherWindows::panel());
        names.push_back(panel->add(FakeOtherWindows::edit({}, u"2;1"_s)));
        auto inner = panel->add(FakeOtherWindows::panel());
        names.push_back(inner->add(FakeOtherWindows::edit({}, u"2;2;1"_s)));
        names.push_back(inner->add(FakeOtherWindows::edit({}, u"2;2;2"_s)));
        names.push_back(root->add(FakeOtherWindows::edit({}, u"3"_s)));
    }
    QString textAt(const QString& path)
    {
        auto top = fake.rootOf(fake.windows[0].info);
        auto found = YoldanPencereBul(*top, path);
        return found ? found->text() : u"<none>"_s;
    }
    FakeOtherWindows fake;
    FakeOtherWindows::NodePtr root;
    std::vector<FakeOtherWindows::NodePtr> names;
};

TEST_F(YoldanPencereBulTest, PathsLeadToTheirControls)
{
    struct Case {
        QString path;
        QString found;
    };
    const Case cases[] = {
        {u"1"_s, u"1"_s},
        {u"3"_s, u"3"_s},
        {u"2;1"_s, u"2;1"_s},
        {u"2;2;2"_s, u"2;2;2"_s},
        // n of 1 or less, or no number at all, takes the first child.
        {u"0"_s, u"1"_s},
        {u"x"_s, u"1"_s},
        {u""_s, u"1"_s},
        {u"2;0"_s, u"2;1"_s},
        {u"2;-5"_s, u"2;1"_s},
        // A path that stops early leads to the panel on the way.
        {u"2;2"_s, QString()},
        // Too far: no such sibling, or a control without children.
        {u"4"_s, u"<none>"_s},
        {u"2;3"_s, u"<none>"_s},
        {u"1;1"_s, u"<none>"_s},
        {u"2;2;2;"_s, u"<none>"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textAt(c.path), c.found) << c.path.toStdString();
}

} // namespace

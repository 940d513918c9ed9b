// SPDX-License-Identifier: Apache-2.0
#include "transfer/FormDefinition.h"

#include "FakeTargetForm.h"
#include "Printers.h"
#include "app/Errors.h"
#include "app/Fields.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "transfer/TargetFormFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

class FormDefinitionTest : public ::testing::Test {
protected:
    FormDefinitionTest() { QDir().mkpath(home.file(u"Config"_s)); }
    QString file() const { return home.file(u"Config/PostInfo2.cfg"_s); }
    QByteArray fileBytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The definition as the window starts it: the stored title and class.
    FormDefinition fresh() const { return FormDefinition(storedTitle, storedClass, file()); }
    // "Kaydet" as the window does it: the title and class into the
    // settings, then the file.
    void saveAll(FormDefinition& definition)
    {
        storedTitle = definition.title();
        storedClass = definition.windowClass();
        definition.save();
    }
    // A drop at the middle of a fake control.
    std::optional<ControlHit> at(const FakeOtherWindows::NodePtr& node)
    {
        return desktop.controlAt(node->frame.center());
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    FakeOtherWindows desktop;
    test::FakeTargetForm form{desktop};
    QString storedTitle;
    QString storedClass;
};

TEST_F(FormDefinitionTest, FirstDefinitionNamesTheWindowAndWritesEveryRow)
{
    FormDefinition definition = fresh();
    EXPECT_EQ(definition.message(), FormDefinition::initialMessage());
    ASSERT_EQ(definition.rows().size(), size_t(kFieldCount + 1));
    EXPECT_EQ(definition.selectedRow(), 0);

    definition.selectRow(5); // SOYADI
    EXPECT_EQ(definition.message(), u"SOYADI Eşleştirmek için hedefi sürükleyip bırakınız"_s);
    EXPECT_EQ(definition.drop(at(form.soyadi)), FormDefinition::Drop::Stored);
    EXPECT_EQ(definition.title(), u"Misafir Kaydı"_s);
    EXPECT_EQ(definition.windowClass(), u"OtelProgrami"_s);
    EXPECT_EQ(definition.rows()[5].target, u"text 1"_s) << "directly on the window: one number";
    EXPECT_EQ(definition.selectedRow(), 6) << "the selection moves on";
    EXPECT_EQ(definition.message(), u"ADI Eşleştirmek için hedefi sürükleyip bırakınız"_s);
    definition.drop(at(form.dogumyeri));
    EXPECT_EQ(definition.rows()[6].target, u"text 3;2;1"_s) << "inside two panels: three numbers";

    saveAll(definition);
    EXPECT_EQ(storedTitle, u"Misafir Kaydı"_s);
    EXPECT_EQ(storedClass, u"OtelProgrami"_s);
    const QByteArray bytes = fileBytes();
    EXPECT_EQ(bytes.count("\r\n"), kFieldCount + 1);
    EXPECT_TRUE(bytes.startsWith("=\r\nTCNO=\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nSOYADI=text 1\r\nADI=text 3;2;1\r\n"));
}

TEST_F(FormDefinitionTest, ADropOnTheLastRowWrapsToTheFirst)
{
    FormDefinition definition = fresh();
    const int last = int(definition.rows().size()) - 1;
    definition.selectRow(last);
    definition.drop(at(form.cinsiyet));
    EXPECT_EQ(definition.rows()[size_t(last)].target, u"combo_box 4"_s);
    EXPECT_EQ(definition.selectedRow(), 0);
}

TEST_F(FormDefinitionTest, TwoRowsOnOneControlGetEqualTargets)
{
    FormDefinition definition = fresh();
    definition.selectRow(5);
    definition.drop(at(form.soyadi));
    definition.drop(at(form.soyadi));
    EXPECT_EQ(definition.rows()[5].target, definition.rows()[6].target);
}

TEST_F(FormDefinitionTest, AWindowOfAnotherClassIsRefused)
{
    FormDefinition definition = fresh();
    definition.selectRow(5);
    definition.drop(at(form.soyadi));
    auto& other = desktop.addWindow(u"Not Defteri"_s, u"Editor"_s, {500, 0, 200, 200});
    auto edit = other.root->add(FakeOtherWindows::edit({510, 10, 100, 20}));
    EXPECT_EQ(definition.drop(at(edit)), FormDefinition::Drop::OtherWindow);
    EXPECT_EQ(FormDefinition::otherWindowMessage(), u"Farklı pencere seçtiniz."_s);
    EXPECT_EQ(definition.selectedRow(), 6);
    EXPECT_EQ(definition.rows()[6].target, QString());
    EXPECT_EQ(definition.title(), u"Misafir Kaydı"_s);

    // Another title of the same class keeps the shown one.
    auto& again = desktop.addWindow(u"Misafir Kaydı - 2"_s, u"OtelProgrami"_s, {0, 400, 300, 100});
    auto second = again.root->add(FakeOtherWindows::edit({10, 410, 100, 20}));
    EXPECT_EQ(definition.drop(at(second)), FormDefinition::Drop::Stored);
    EXPECT_EQ(definition.title(), u"Misafir Kaydı"_s);
}

TEST_F(FormDefinitionTest, NothingReachableChangesNothing)
{
    FormDefinition definition = fresh();
    definition.selectRow(5);
    EXPECT_EQ(definition.drop(std::nullopt), FormDefinition::Drop::NoControl);
    EXPECT_EQ(definition.drop(desktop.controlAt({395, 295})), FormDefinition::Drop::NoControl)
        << "the window's own background";
    desktop.windows.back().inTree = false;
    EXPECT_EQ(definition.drop(at(form.soyadi)), FormDefinition::Drop::Unreachable);
    EXPECT_EQ(definition.selectedRow(), 5);
    EXPECT_EQ(definition.title(), QString());
}

TEST_F(FormDefinitionTest, ClearThenSaveRemovesTheDefinition)
{
    {
        FormDefinition definition = fresh();
        definition.selectRow(5);
        definition.drop(at(form.soyadi));
        saveAll(definition);
    }
    FormDefinition definition = fresh();
    EXPECT_EQ(definition.rows()[5].target, u"text 1"_s) << "read back from the file";
    definition.clear();
    EXPECT_EQ(definition.title(), QString());
    ASSERT_EQ(definition.rows().size(), size_t(kFieldCount)) << "no empty first row";
    saveAll(definition);
    EXPECT_EQ(storedTitle, QString());
    EXPECT_EQ(storedClass, QString());
    const QByteArray bytes = fileBytes();
    EXPECT_EQ(bytes.count("\r\n"), kFieldCount);
    EXPECT_TRUE(bytes.startsWith("TCNO=\r\n"));
    EXPECT_FALSE(bytes.contains("text"));
}

TEST_F(FormDefinitionTest, LeavingWithoutSavingStoresNothing)
{
    {
        FormDefinition definition = fresh();
        definition.selectRow(5);
        definition.drop(at(form.soyadi));
    }
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_EQ(storedClass, QString());
}

TEST_F(FormDefinitionTest, AFileThatCannotBeWrittenIsAnError)
{
    FormDefinition definition = fresh();
    definition.selectRow(5);
    definition.drop(at(form.soyadi));
    QDir(home.file(u"Config"_s)).removeRecursively();
    QFile blocker(home.file(u"Config"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_THROW(definition.save(), EException);
}

} // namespace

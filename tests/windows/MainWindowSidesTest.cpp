// SPDX-License-Identifier: Apache-2.0
// Sides read one after another in the real window, with an engine that
// gives scripted pages: which side joins which register entry, what a blank
// page and an expired document do, and that no stored entry loses a picture
// or a value the clerk did not agree to give up.
#include "app/Settings.h"
#include "ocr/EngineHost.h"
#include "support/FakeOcrEngine.h"
#include "register/Register.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "windows/ImageView.h"
#include "windows/MainWindow.h"
#include "windows/ReadingPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>
#include <set>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

using Answer = UserDialogs::Answer;

enum class Page { Passport, ExpiredPassport, CardFront, CardBack, Unknown, Blank };

// A phrase of the page centred on (x, y); the resolution is set to 150 dpi,
// so engine pixels are the readers' units.
FakeWord at(const QString& text, int x, int y)
{
    return {text, QRect(x - 40, y - 10, 80, 20)};
}

FakeOcrEngine::Page page(Page kind)
{
    std::vector<std::vector<FakeWord>> lines;
    switch (kind) {
    case Page::Passport:
    case Page::ExpiredPassport:
        lines = {{{u"P<TURORNEK<<BIRINCI<IKINCI<<<<<<<<<<<<<<<<<<"_s, QRect(100, 490, 800, 20)}},
                 {{kind == Page::Passport ? u"U554233916TUR6602211F3204119<<64363226316<24"_s
                                          : u"U554233916TUR6602211F0104115<<64363226316<24"_s,
                   QRect(100, 512, 800, 20)}}};
        break;
    case Page::CardFront:
        lines = {{at(u"TÜRKİYE CUMHURİYETİ NÜFUS CÜZDANI"_s, 600, 250)},
                 {at(u"U28"_s, 567, 361), at(u"13276"_s, 730, 361)},
                 {at(u"78633538610"_s, 600, 400)},
                 {at(u"DOĞAN"_s, 606, 442)},
                 {at(u"EMİNE"_s, 606, 482)},
                 {at(u"ŞEREF"_s, 606, 522)},
                 {at(u"ÖZLEM"_s, 606, 564)},
                 {at(u"ÜSKÜDAR"_s, 510, 603), at(u"07.02.1970"_s, 702, 603)}};
        break;
    case Page::CardBack:
        lines = {{at(u"EVLİ"_s, 658, 554), at(u"İSLAM"_s, 789, 552), at(u"AB RH-"_s, 920, 553)},
                 {at(u"DİYARBAKIR"_s, 703, 604), at(u"SUR"_s, 886, 606)},
                 {at(u"CEVATPAŞA"_s, 797, 652)},
                 {at(u"9095"_s, 671, 701), at(u"196"_s, 795, 705), at(u"7031"_s, 920, 700)},
                 {at(u"SUR"_s, 704, 745), at(u"KAYIP"_s, 887, 749)},
                 {at(u"831887"_s, 703, 796)}};
        break;
    case Page::Unknown:
        lines = {{at(u"hello"_s, 100, 100)}};
        break;
    case Page::Blank:
        break;
    }
    FakeOcrEngine::Page p;
    p.layout = fakeLayout(lines);
    return p;
}

class MainWindowSides : public ::testing::Test {
protected:
    void SetUp() override
    {
        AyarYaz(keys::OtomatikYedekleme, u"0"_s);
        AyarYaz(keys::DefaultResolution, u"150"_s);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        imagePath = home.file(u"sayfa.png"_s);
        ASSERT_TRUE(image.save(imagePath));
        ocrEngineHost().setEngineOverride(&engine);
        window = std::make_unique<MainWindow>();
        window->show();
        window->findChild<QCheckBox*>(u"DEBUG"_s)->setChecked(true);
    }
    void TearDown() override
    {
        window.reset();
        ocrEngineHost().setEngineOverride(nullptr);
    }

    // "&Tara" with "Dosyadan Seç" ticked, on a page of `kind`.
    void read(Page kind, std::optional<Answer> answer = std::nullopt)
    {
        engine.setDefaultPage(page(kind));
        if (answer)
            dialogs.queueAnswer(*answer);
        dialogs.queueFile(imagePath);
        click("SBTara");
    }
    void click(const char* name)
    {
        auto* button = window->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // "&Temizle", then the entry chosen in the list and "Kaydı Seç".
    void showEntry(qint64 id)
    {
        click("SBTemizle");
        Register& reg = window->identityRegister();
        auto* grid = window->findChild<QTableView*>(u"DBG"_s);
        for (int row = 0; row < reg.rowCount(); ++row)
            if (reg.idAt(row) == id)
                grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                                        QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
        click("SBEdit");
        ASSERT_EQ(shownId(), id);
    }
    QString shown(Field field) const { return window->reading().text(field); }
    qint64 shownId() const { return shown(Field::EDIT_KIMLIKID).toLongLong(); }
    QString status() const { return window->findChild<QLabel*>(u"LStatu"_s)->text(); }

    QString stored(qint64 id, const char* column)
    {
        QSqlQuery q = window->identityRegister().database().selectNative(
            u"SELECT %1 FROM KIMLIK WHERE KIMLIKID = ?"_s.arg(QLatin1String(column)), {id});
        return q.next() ? q.value(0).toString() : u"<no entry>"_s;
    }
    qint64 entryCount()
    {
        QSqlQuery q = window->identityRegister().database().selectNative(
            u"SELECT count(*) FROM KIMLIK"_s);
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    // Every archived picture is named by an entry, and every name exists.
    void expectNoOrphanPictures()
    {
        std::set<QString> named;
        QSqlQuery q = window->identityRegister().database().selectNative(
            u"SELECT ONYUZ, ARKAYUZ FROM KIMLIK"_s);
        while (q.next())
            for (int i = 0; i < 2; ++i)
                if (!q.value(i).toString().isEmpty()) {
                    const QString path = q.value(i).toString();
                    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
                    named.insert(QFileInfo(path).canonicalFilePath());
                }
        const QDir archive(home.file(u"Archive"_s));
        for (const QFileInfo& f : archive.entryInfoList(QDir::Files))
            EXPECT_TRUE(named.count(f.canonicalFilePath())) << "orphan " << f.fileName().toStdString();
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    FakeOcrEngine engine;
    QString imagePath;
    std::unique_ptr<MainWindow> window;
};

const QString kQuestion = u"Gösterilen kayda eklensin mi?"_s;

struct Step {
    Page page;
    std::optional<Answer> answer = std::nullopt;
    bool showFirstEntry = false; // "Kaydı Seç" on the first entry before the read
};

// A sequence of reads and what it leaves in the register.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    int questions;
    int entries;
    const char* firstType; // of the first entry afterwards
    bool firstHasBack;
};

const Sequence kSequences[] = {
    {"PassportThenCardBackNotAdded",
     {{Page::Passport}, {Page::CardBack, Answer::No}}, 1, 2, "PASAPORT", false},
    {"PassportThenCardBackAddedByTheClerk",
     {{Page::Passport}, {Page::CardBack, Answer::Yes}}, 1, 1, "NÜFUS CUZDANI", true},
    {"CardFrontThenItsBack", {{Page::CardFront}, {Page::CardBack}}, 0, 1, "NÜFUS CUZDANI", true},
    {"CardFrontAndBackThenAnotherBack",
     {{Page::CardFront}, {Page::CardBack}, {Page::CardBack, Answer::Cancel}}, 1, 2,
     "NÜFUS CUZDANI", true},
    {"ShownEntryThenUnknownSideNotAdded",
     {{Page::Passport}, {Page::Unknown, Answer::No, true}}, 1, 2, "PASAPORT", false},
    {"ShownEntryThenUnknownSideAddedByTheClerk",
     {{Page::Passport}, {Page::Unknown, Answer::Yes, true}}, 1, 1, "PASAPORT", true},
    {"ShownCardFrontThenItsBack",
     {{Page::CardFront}, {Page::CardBack, std::nullopt, true}}, 0, 1, "NÜFUS CUZDANI", true},
    {"BlankPageOnAShownEntry", {{Page::CardFront}, {Page::Blank}}, 0, 1, "NÜFUS CUZDANI", false},
    {"PassportAfterPassport", {{Page::Passport}, {Page::Passport}}, 0, 2, "PASAPORT", false},
};

class MainWindowSequence : public MainWindowSides,
                           public ::testing::WithParamInterface<Sequence> {};

TEST_P(MainWindowSequence, NoStoredEntryLosesWhatTheClerkDidNotGive)
{
    const Sequence& c = GetParam();
    qint64 first = 0;
    QString firstFront;
    QString firstTcNo;
    for (const Step& step : c.steps) {
        if (step.showFirstEntry)
            showEntry(first);
        read(step.page, step.answer);
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
        if (first == 0) {
            first = shownId();
            ASSERT_GT(first, 0);
            firstFront = stored(first, "ONYUZ");
            firstTcNo = stored(first, "TCNO");
        }
    }
    EXPECT_EQ(dialogs.questions.count(kQuestion), c.questions);
    EXPECT_EQ(entryCount(), c.entries);
    EXPECT_EQ(stored(first, "BELGETIPI"), QString::fromUtf8(c.firstType));
    EXPECT_EQ(stored(first, "ONYUZ"), firstFront) << "the first side is never replaced";
    EXPECT_EQ(stored(first, "TCNO"), firstTcNo);
    EXPECT_EQ(!stored(first, "ARKAYUZ").isEmpty(), c.firstHasBack);
    expectNoOrphanPictures();
}

INSTANTIATE_TEST_SUITE_P(Sides, MainWindowSequence, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainWindowSides, BlankPageIsNotStoredAndASecondStartStillScans)
{
    read(Page::Blank);
    EXPECT_EQ(status(), u"Resimde okunacak yazı bulunamadı; kayıt yapılmadı.");
    EXPECT_EQ(entryCount(), 0);
    EXPECT_TRUE(window->panel()->front()->hasImage()) << "the clerk sees what was scanned";
    EXPECT_TRUE(shown(Field::EDIT_KIMLIKID).isEmpty());

    // A second start without a path acquires as "&Tara" does.
    engine.setDefaultPage(page(Page::Blank));
    dialogs.queueFile(imagePath);
    window->receiveHandOff(QString());
    EXPECT_TRUE(dialogs.files.empty()) << "the picture dialog was shown";
    EXPECT_EQ(entryCount(), 0);
    EXPECT_TRUE(QDir(home.file(u"Archive"_s)).isEmpty(QDir::Files));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
}

// The archive folder gone while the window runs: the read says it failed,
// stores nothing, and never says it went through.
TEST_F(MainWindowSides, AReadWhoseArchiveCopyFailedSaysSo)
{
    ASSERT_TRUE(QDir(home.file(u"Archive"_s)).removeRecursively());
    read(Page::Passport);
    EXPECT_EQ(status(), u"Resim arşivlenemedi; okuma kaydedilmedi ..."_s);
    EXPECT_FALSE(status().startsWith(u"Okuma Tamamlandı"_s));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(u"Arşiv klasörü bulunamadı"_s))
        << dialogs.messages[0].toStdString();
    EXPECT_EQ(entryCount(), 0);
    EXPECT_TRUE(shown(Field::EDIT_ONYUZ).isEmpty());
}

TEST_F(MainWindowSides, ExpiredDocumentIsMarkedAndSaid)
{
    read(Page::ExpiredPassport);
    auto* expiry = window->findChild<QLineEdit*>(u"EDIT_PASS_EXPIRE"_s);
    EXPECT_EQ(expiry->text(), u"11.04.2001");
    EXPECT_TRUE(window->reading().isMarked(Field::EDIT_PASS_EXPIRE));
    EXPECT_TRUE(expiry->styleSheet().contains(u"background-color"_s));
    EXPECT_TRUE(status().startsWith(u"Okuma Tamamlandı ve kaydedildi ..."_s)) << status().toStdString();
    EXPECT_TRUE(status().endsWith(u"Belgenin geçerlilik süresi dolmuş"_s)) << status().toStdString();

    read(Page::Passport);
    EXPECT_EQ(expiry->text(), u"11.04.2032");
    EXPECT_FALSE(window->reading().isMarked(Field::EDIT_PASS_EXPIRE));
    EXPECT_FALSE(status().contains(u"dolmuş"_s));

    // The stored expired entry shown again from the register is marked too.
    showEntry(1);
    EXPECT_TRUE(window->reading().isMarked(Field::EDIT_PASS_EXPIRE));
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
#include "windows/CardDesigner.h"

#include "report/ReportFile.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

using Answer = UserDialogs::Answer;

// A folder that refuses new files. Root writes into a folder without
// write rights all the same; for root no file may grow instead, which
// stops the save at the same place: the new card cannot be written.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : folder_(QFile::encodeName(folder))
    {
        ::chmod(folder_.constData(), 0555);
        if (::access(folder_.constData(), W_OK) == 0) {
            ::getrlimit(RLIMIT_FSIZE, &old_);
            rlimit none = old_;
            none.rlim_cur = 0;
            oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
            limited_ = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
        }
    }
    ~ReadOnlyFolder()
    {
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &old_);
            std::signal(SIGXFSZ, oldSignal_);
        }
        ::chmod(folder_.constData(), 0700);
    }

private:
    QByteArray folder_;
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
    bool limited_ = false;
};

// The designer on the card of a fresh installation.
class CardDesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadCard(); // writes the built-in card
        original = fileBytes();
        designer = std::make_unique<CardDesigner>(readReport(path), path,
                                                  QStringList{u"ADI"_s, u"SOYADI"_s, u"UYRUK"_s});
        designer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
        page = child<DesignPage>("Sayfa");
    }

    template <typename T> T* child(const char* name)
    {
        T* w = designer->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void trigger(const char* name) { child<QAction>(name)->trigger(); }
    // Clicks the page at a place on the paper (mm).
    void clickAt(QPointF paper)
    {
        QTest::mouseClick(page, Qt::LeftButton, {}, page->widgetPoint(paper));
    }
    QString selectedName() const
    {
        const ReportObject* o = designer->design().selectedObject();
        return o ? o->name : QString();
    }
    QByteArray fileBytes() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static const ReportObject* named(const Report& report, const QString& name)
    {
        for (const ReportBand& band : report.pages[0].bands)
            for (const ReportObject& o : band.objects)
                if (o.name == name)
                    return &o;
        return nullptr;
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    QString path = home.file(u"Forms/RegCard.frx"_s);
    QByteArray original;
    std::unique_ptr<CardDesigner> designer;
    DesignPage* page = nullptr;
};

} // namespace

TEST_F(CardDesignerTest, MovesEditsSavesAndUndoes)
{
    EXPECT_EQ(designer->windowTitle(), u"Kayıt Kartı Tasarımı"_s);
    EXPECT_EQ(designer->objectName(), u"frDesign"_s);
    EXPECT_TRUE(designer->isModal());

    // The first value (paper 48/26, 32x5 mm) is picked by the mouse and
    // moved 5 mm to the right with the arrow key.
    clickAt({64, 28.5});
    ASSERT_EQ(selectedName(), u"Memo3"_s);
    EXPECT_EQ(child<QLineEdit>("Metin")->text(), u"[frDB.\"KIMLIKTURU\"]"_s);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(page, Qt::Key_Right);
    EXPECT_EQ(child<QLabel>("Konum")->text(), u"Memo3  X 53 mm, Y 26 mm, 32 × 5 mm"_s);

    // The heading gets a Turkish text, bold, left.
    clickAt({105, 19});
    ASSERT_EQ(selectedName(), u"Memo1"_s);
    QLineEdit* text = child<QLineEdit>("Metin");
    text->selectAll();
    // Typed as a Turkish keyboard sends it: the letters as text.
    for (const QChar letter : u"Kayıt Kartı"_s)
        QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    QTest::keyClick(text, Qt::Key_Return);
    child<QCheckBox>("Kalin")->click();
    QComboBox* align = child<QComboBox>("Hizalama");
    align->setCurrentIndex(0);
    emit align->activated(0);
    EXPECT_EQ(designer->windowTitle(), u"Kayıt Kartı Tasarımı *"_s);

    trigger("Kaydet");
    EXPECT_EQ(designer->windowTitle(), u"Kayıt Kartı Tasarımı"_s);
    const Report saved = readReport(path);
    EXPECT_EQ(named(saved, u"Memo3"_s)->box, QRectF(43, 16, 32, 5)) << "in the band: 38 + 5 mm";
    const ReportObject& heading = *named(saved, u"Memo1"_s);
    EXPECT_EQ(heading.text, u"Kayıt Kartı"_s);
    EXPECT_TRUE(heading.bold);
    EXPECT_EQ(heading.alignment, Qt::AlignLeft | Qt::AlignTop);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'\n').toStdString();

    // Undo takes back the last step, then the one before.
    trigger("GeriAl");
    EXPECT_EQ(named(designer->design().report(), u"Memo1"_s)->alignment,
              Qt::AlignHCenter | Qt::AlignTop);
    trigger("GeriAl");
    EXPECT_FALSE(named(designer->design().report(), u"Memo1"_s)->bold);
    trigger("GeriAl");
    EXPECT_EQ(named(designer->design().report(), u"Memo1"_s)->text, u"Registration Card"_s);
    EXPECT_EQ(child<QLineEdit>("Metin")->text(), u"Registration Card"_s);
}

TEST_F(CardDesignerTest, AddsAFieldALineAndDeletes)
{
    clickAt({20, 68}); // the last caption, DOGUMTARIHI
    ASSERT_EQ(selectedName(), u"Memo12"_s);
    child<QComboBox>("Alanlar")->setCurrentText(u"UYRUK"_s);
    trigger("AlanEkle");
    const ReportObject* field = designer->design().selectedObject();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, u"[frDB.\"UYRUK\"]"_s);
    EXPECT_EQ(designer->design().paperBox(designer->design().selected()).topLeft(),
              QPointF(11, 74)) << "below the selected caption";
    trigger("CizgiEkle");
    EXPECT_EQ(selectedName(), u"Line1"_s);
    QTest::keyClick(page, Qt::Key_Delete);
    EXPECT_EQ(selectedName(), QString());
    trigger("Kaydet");
    const Report saved = readReport(path);
    EXPECT_NE(named(saved, u"Memo14"_s), nullptr);
    EXPECT_EQ(named(saved, u"Line1"_s), nullptr);
}

// Closing with changes asks; Cancel stays, No leaves the file, Yes saves.
TEST_F(CardDesignerTest, ClosingWithChangesAsksFirst)
{
    designer->reject();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "nothing changed, nothing asked";
    struct Case {
        const char* name;
        Answer answer;
        bool stillOpen;
        bool written;
    };
    const Case cases[] = {
        {"Vazgeç", Answer::Cancel, true, false},
        {"Hayır", Answer::No, false, false},
        {"Evet", Answer::Yes, false, true},
    };
    for (const Case& c : cases) {
        designer = std::make_unique<CardDesigner>(readReport(path), path, QStringList{});
        designer->show();
        page = child<DesignPage>("Sayfa");
        clickAt({20, 28});
        QTest::keyClick(page, Qt::Key_Down);
        dialogs.queueAnswer(c.answer);
        designer->reject();
        EXPECT_EQ(dialogs.questions.last(), u"Kayıt kartındaki değişiklikler kaydedilsin mi?"_s);
        EXPECT_EQ(designer->isVisible(), c.stillOpen) << c.name;
        EXPECT_EQ(fileBytes() != original, c.written) << c.name;
    }
}

TEST_F(CardDesignerTest, CardThatCannotBeSavedIsNamedAndTheFileKept)
{
    clickAt({20, 28});
    QTest::keyClick(page, Qt::Key_Right);
    {
        ReadOnlyFolder readOnly(home.file(u"Forms"_s));
        trigger("Kaydet");
    }
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(
        u"Kayıt kartı kaydedilemedi; dosyadaki kart olduğu gibi duruyor.\nKayıt kartı dosyasına yazılamıyor: %1"_s
            .arg(path)))
        << dialogs.messages[0].toStdString();
    EXPECT_EQ(fileBytes(), original);
    EXPECT_EQ(QDir(home.file(u"Forms"_s)).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(designer->windowTitle(), u"Kayıt Kartı Tasarımı *"_s) << "still to be saved";

    // Closing asks; a save that fails again keeps the window open.
    ReadOnlyFolder readOnly(home.file(u"Forms"_s));
    dialogs.queueAnswer(Answer::Yes);
    designer->reject();
    EXPECT_TRUE(designer->isVisible());
    EXPECT_EQ(dialogs.messages.size(), 2);
}

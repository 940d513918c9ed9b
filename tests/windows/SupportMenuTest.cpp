// SPDX-License-Identifier: Apache-2.0
#include "app/Support.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "windows/DesktopOpener.h"
#include "windows/MainWindow.h"
#include "windows/SupportWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// Records what the desktop would have been asked to open.
class SupportMenuTest : public ::testing::Test {
protected:
    SupportMenuTest()
    {
        setDesktopOpener([this](const QUrl& url) {
            opened << url;
            return desktopTakes;
        });
    }
    ~SupportMenuTest() override { setDesktopOpener({}); }

    static QString status(MainWindow& w) { return w.findChild<QLabel*>(u"LStatu"_s)->text(); }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    QList<QUrl> opened;
    bool desktopTakes = true;
};

} // namespace

TEST_F(SupportMenuTest, EachMenuItemOpensItsAddress)
{
    QDir().mkpath(home.file(u"Klavuz"_s));
    QFile manual(home.file(u"Klavuz/Klavuz.PDF"_s));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.write("%PDF-1.4\n");
    manual.close();

    MainWindow main;
    main.show();
    const SupportInfo& info = supportInfo();
    const std::pair<const char*, QUrl> cases[] = {
        {"PDFKlavuz1", QUrl::fromLocalFile(home.path() + u"/Klavuz/Klavuz.PDF"_s)},
        {"OnlineKlavuz1", QUrl(info.onlineManual)},
        {"EgitimFilmi1", QUrl(info.trainingVideo)},
        {"SonGuncellemeler1", QUrl(info.updates + u"?q_PROGADI=Vesikon"_s)},
        {"OnlineDestek1", QUrl(info.supportSite)},
        {"Dusunceler1", QUrl(feedbackMailLink())},
    };
    for (const auto& [name, url] : cases) {
        SCOPED_TRACE(name);
        opened.clear();
        main.findChild<QAction*>(QLatin1String(name))->trigger();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0], url) << opened[0].toString().toStdString();
    }
    EXPECT_EQ(main.findChild<QAction*>(u"PDFKlavuz1"_s)->text(), u"PDF Klavuz ");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
}

TEST_F(SupportMenuTest, WhatCannotBeOpenedIsSaidInTheStatusLine)
{
    MainWindow main;
    main.show();
    main.findChild<QAction*>(u"PDFKlavuz1"_s)->trigger();
    EXPECT_TRUE(opened.isEmpty()) << "a missing manual is not handed on";
    EXPECT_EQ(status(main),
              u"Kullanım klavuzu bulunamadı: "_s + home.path() + u"/Klavuz/Klavuz.PDF"_s);

    desktopTakes = false;
    main.findChild<QAction*>(u"OnlineDestek1"_s)->trigger();
    EXPECT_EQ(status(main), cannotOpenMessage(QUrl(supportInfo().supportSite)));
    main.findChild<QAction*>(u"Dusunceler1"_s)->trigger();
    EXPECT_EQ(status(main), u"E-posta programı açılamadı. Lütfen "_s + supportInfo().feedbackMail +
                                u" adresine yazınız."_s);
}

TEST_F(SupportMenuTest, SupportWindowShowsTheMakerAndOpensItsLinks)
{
    MainWindow main;
    main.show();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<SupportWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        seen = true;
        const SupportInfo& info = supportInfo();
        EXPECT_EQ(w->windowTitle(), u"Tanitim ve Destek");
        EXPECT_EQ(w->size(), QSize(261, 259));
        EXPECT_EQ(w->findChild<QLabel*>(u"LFirma"_s)->text(), info.makerName);
        EXPECT_EQ(w->findChild<QGroupBox*>(u"GBOfisler"_s)->title(), u"Bölge Ofisleri");
        EXPECT_EQ(w->findChild<QGroupBox*>(u"GBWeb"_s)->title(), u"Web");
        QStringList officeTexts;
        for (const QLabel* l : w->findChild<QGroupBox*>(u"GBOfisler"_s)->findChildren<QLabel*>())
            officeTexts << l->text();
        EXPECT_EQ(officeTexts.size(), info.offices.size() * 2);
        EXPECT_TRUE(officeTexts.contains(u"Çağrı Merkezi"_s))
            << officeTexts.join(u'|').toStdString();

        for (const char* name : {"LWeb", "LMail"}) {
            auto* link = w->findChild<QLabel*>(QLatin1String(name));
            EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
            QTest::mouseClick(link, Qt::LeftButton);
        }
        EXPECT_EQ(w->findChild<QLabel*>(u"LMail"_s)->text(), info.supportMail);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    main.findChild<QAction*>(u"BizeUlasin1"_s)->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(QApplication::activeModalWidget()) << "Escape closes the window";
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(supportInfo().webSite));
    EXPECT_EQ(opened[1], QUrl(supportMailLink()));
    EXPECT_EQ(QUrlQuery(opened[1]).queryItemValue(u"subject"_s, QUrl::FullyDecoded),
              u"Vesikon V1.3 Destek Talebi");
}

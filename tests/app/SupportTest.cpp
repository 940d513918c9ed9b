// SPDX-License-Identifier: Apache-2.0
#include "app/Support.h"

#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

// A mail link must be a valid URI: a mail program that parses it strictly
// gets back exactly the subject and body, blanks, CR LF and Turkish letters
// included.
TEST(SupportLinks, MailLinksCarryTheirTextsEncoded)
{
    struct Case {
        QString link;
        QString address;
        QString subject;
        QString body;
    };
    const Case cases[] = {
        {feedbackMailLink(), supportInfo().feedbackMail,
         u"Vesikon V1.3 İle İlgili Kullanıcı Yorumu"_s,
         u"Sayın Yetkili \r\nVesikon programı ile ilgili istek ve yorumlarım ..."_s},
        {supportMailLink(), supportInfo().supportMail, u"Vesikon V1.3 Destek Talebi"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        for (const QChar ch : c.link)
            EXPECT_TRUE(ch.unicode() > 0x20 && ch.unicode() < 0x7f)
                << "raw character " << int(ch.unicode());
        const QUrl url(c.link, QUrl::StrictMode);
        ASSERT_TRUE(url.isValid()) << url.errorString().toStdString();
        EXPECT_EQ(url.scheme(), u"mailto");
        EXPECT_EQ(url.path(), c.address);
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItemValue(u"subject"_s, QUrl::FullyDecoded), c.subject);
        EXPECT_EQ(query.hasQueryItem(u"body"_s), !c.body.isEmpty());
        EXPECT_EQ(query.queryItemValue(u"body"_s, QUrl::FullyDecoded), c.body);
    }
}

TEST(SupportLinks, UpdatePageNamesTheProgram)
{
    const QUrl url(updatesAddress());
    EXPECT_EQ(QUrlQuery(url).queryItemValue(u"q_PROGADI"_s), u"Vesikon");
    EXPECT_TRUE(updatesAddress().startsWith(supportInfo().updates));
}

TEST(SupportLinks, WhatTheStatusLineSaysWhenATargetCannotBeOpened)
{
    EXPECT_EQ(cannotOpenMessage(QUrl(u"mailto:destek@x.example?subject=a"_s)),
              u"E-posta programı açılamadı. Lütfen destek@x.example adresine yazınız.");
    EXPECT_EQ(cannotOpenMessage(QUrl::fromLocalFile(u"/p/Klavuz/Klavuz.PDF"_s)),
              u"/p/Klavuz/Klavuz.PDF açılamadı: bu dosyayı açacak bir program bulunamadı.");
    EXPECT_EQ(cannotOpenMessage(QUrl(u"https://x.example/destek"_s)),
              u"https://x.example/destek açılamadı: bu adresi açacak bir internet tarayıcısı "
              u"bulunamadı.");
}

// SPDX-License-Identifier: Apache-2.0
#include "app/Messages.h"

#include "app/Errors.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

TEST(Messages, OnlyYesIsTrue)
{
    test::ScriptedDialogs dialogs;
    dialogs.queueAnswer(UserDialogs::Answer::Yes);
    dialogs.queueAnswer(UserDialogs::Answer::No);
    dialogs.queueAnswer(UserDialogs::Answer::Cancel);
    EXPECT_TRUE(SoruSor(u"Emin misiniz ?"_s));
    EXPECT_FALSE(SoruSor(u"Emin misiniz ?"_s));
    EXPECT_FALSE(SoruSor(u"Emin misiniz ?"_s));
    EXPECT_EQ(dialogs.questions.size(), 3);
}

TEST(Messages, HeadlessQuestionIsNotYes)
{
    EXPECT_FALSE(SoruSor(u"Program kapatılacak ; Emin misiniz ?"_s));
}

TEST(Messages, StatusBeforeTheWindowExistsDoesNothing)
{
    EXPECT_NO_THROW(StatuYaz(u"Kimlik Taranıyor..."_s));
    QStringList written;
    setStatusSink([&](const QString& t) { written << t; });
    StatuYaz(u"Resim Yüklendi..."_s);
    setStatusSink({});
    StatuYaz(u"after"_s);
    EXPECT_EQ(written, QStringList{u"Resim Yüklendi..."_s});
}

TEST(Messages, ProgramErrorCarriesTurkishText)
{
    try {
        HataVer(u"Bağlı Tarayıcı Bulunamadı!"_s);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Bağlı Tarayıcı Bulunamadı!");
        EXPECT_EQ(dynamic_cast<const EException&>(e).message(), u"Bağlı Tarayıcı Bulunamadı!");
    }
}

} // namespace

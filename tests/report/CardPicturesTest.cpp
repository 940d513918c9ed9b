// SPDX-License-Identifier: Apache-2.0
#include "report/CardPictures.h"

#include "app/Errors.h"
#include "report/ReportFile.h"
#include "support/FileBytes.h"
#include "support/TempProgramFolder.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

QByteArray pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

QString errorOf(auto&& work)
{
    try {
        work();
    } catch (const EException& e) {
        return e.message();
    }
    return {};
}

Report cardWithPicture(const QString& file)
{
    Report card = builtInCard();
    ReportObject picture;
    picture.kind = ObjectKind::Image;
    picture.name = u"Picture1"_s;
    picture.box = QRectF(150, 0, 40, 30);
    picture.imageFile = file;
    card.pages[0].bands[0].objects.push_back(picture);
    return card;
}

} // namespace

// A card's pictures come from inside the program folder, from regular files
// of a bounded size; what a card names outside it is never opened, and a
// pipe in a picture's place is refused at once instead of hanging "Yazdır".
TEST(CardPictures, OnlyRegularFilesInsideTheProgramFolder)
{
    TempProgramFolder home;
    QTemporaryDir outside;
    QDir().mkpath(home.file(u"Forms/sub"_s));
    writeBytes(home.file(u"Forms/logo.png"_s), pngOf(40, 30));
    writeBytes(outside.filePath(u"elsewhere.png"_s), pngOf(40, 30));
    writeBytes(home.file(u"Forms/notes.txt"_s), "not a picture");
    ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath(u"elsewhere.png"_s)).constData(),
                        QFile::encodeName(home.file(u"Forms/link.png"_s)).constData()),
              0);
    ASSERT_EQ(
        ::symlink("../logo.png", QFile::encodeName(home.file(u"Forms/sub/up.png"_s)).constData()),
        0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file(u"Forms/fifo.png"_s)).constData(), 0600), 0);
    {
        QFile big(home.file(u"Forms/big.png"_s));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(pngOf(40, 30));
        ASSERT_TRUE(big.resize(kMaxCardPictureBytes + 1));
    }
    const QString outsideFile =
        QDir(home.path()).relativeFilePath(outside.filePath(u"elsewhere.png"_s));
    ASSERT_TRUE(outsideFile.startsWith(u"../"_s));

    enum Expect { Picture, Marked, Outside, NotAFile, TooLarge };
    struct Case {
        QString file;
        Expect expect;
    };
    const Case cases[] = {
        {u"Forms/logo.png"_s, Picture},
        {u"Forms/sub/up.png"_s, Picture}, // a link that stays inside
        {u"Forms/missing.png"_s, Marked},
        {u"Forms/notes.txt"_s, Marked},
        {u"/etc/passwd"_s, Outside},
        {outside.filePath(u"elsewhere.png"_s), Outside},
        {outsideFile, Outside},
        {u"Forms/../../etc/passwd"_s, Outside},
        {u"Forms/link.png"_s, Outside},
        {u"Forms/fifo.png"_s, NotAFile},
        {u"Forms"_s, NotAFile},
        {u"Forms/big.png"_s, TooLarge},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const CardPicture picture = readCardPicture(c.file);
        EXPECT_LT(clock.elapsed(), 2000) << c.file.toStdString();
        EXPECT_EQ(!picture.image.isNull(), c.expect == Picture) << c.file.toStdString();
        const char* start =
            c.expect == Outside    ? "Kayıt kartının resmi program klasörünün dışında: "
            : c.expect == NotAFile ? "Kayıt kartının resmi bir dosya değil: "
            : c.expect == TooLarge ? "Kayıt kartının resmi çok büyük (17 MB; en çok 16 MB): "
                                   : "";
        if (*start == '\0')
            EXPECT_TRUE(picture.problem.isEmpty())
                << c.file.toStdString() << ": " << picture.problem.toStdString();
        else
            EXPECT_TRUE(picture.problem.startsWith(QString::fromUtf8(start) + c.file))
                << c.file.toStdString() << ": " << picture.problem.toStdString();
    }

    // Before a card is shown, the first such picture is the error.
    EXPECT_TRUE(errorOf([] {
                    checkCardPictures(cardWithPicture(u"/etc/passwd"_s));
                }).startsWith(u"Kayıt kartının resmi program klasörünün dışında: /etc/passwd"_s));
    EXPECT_TRUE(errorOf([] {
                    checkCardPictures(cardWithPicture(u"Forms/fifo.png"_s));
                }).startsWith(u"Kayıt kartının resmi bir dosya değil: Forms/fifo.png"_s));
    EXPECT_TRUE(errorOf([] { checkCardPictures(cardWithPicture(u"Forms/logo.png"_s)); }).isEmpty());
    EXPECT_TRUE(
        errorOf([] { checkCardPictures(cardWithPicture(u"Forms/missing.png"_s)); }).isEmpty());
}

// The designer keeps a picture by its place in the program folder; one
// chosen elsewhere is copied into "Forms" first.
TEST(CardPictures, APictureChosenInTheDesignerIsKeptInTheProgramFolder)
{
    TempProgramFolder home;
    QTemporaryDir outside;
    QDir().mkpath(home.file(u"Config"_s));
    writeBytes(home.file(u"Config/logo.png"_s), pngOf(40, 30));
    EXPECT_EQ(adoptCardPicture(home.file(u"Config/logo.png"_s)), u"Config/logo.png"_s);

    const QByteArray stamp = pngOf(20, 10);
    writeBytes(outside.filePath(u"otel.png"_s), stamp);
    EXPECT_EQ(adoptCardPicture(outside.filePath(u"otel.png"_s)), u"Forms/otel.png"_s);
    EXPECT_EQ(fileBytes(home.file(u"Forms/otel.png"_s)), stamp);
    EXPECT_EQ(adoptCardPicture(outside.filePath(u"otel.png"_s)), u"Forms/otel.png"_s)
        << "the same picture again: its copy";
    QDir().mkpath(outside.filePath(u"other"_s));
    writeBytes(outside.filePath(u"other/otel.png"_s), pngOf(30, 30));
    EXPECT_EQ(adoptCardPicture(outside.filePath(u"other/otel.png"_s)), u"Forms/otel_2.png"_s);
    EXPECT_EQ(fileBytes(home.file(u"Forms/otel.png"_s)), stamp) << "the first copy stays";

    ASSERT_EQ(::mkfifo(QFile::encodeName(outside.filePath(u"pipe.png"_s)).constData(), 0600), 0);
    EXPECT_TRUE(errorOf([&] {
                    adoptCardPicture(outside.filePath(u"pipe.png"_s));
                }).startsWith(u"Kayıt kartının resmi bir dosya değil: "_s));
    writeBytes(outside.filePath(u"notes.png"_s), "text");
    EXPECT_TRUE(errorOf([&] {
                    adoptCardPicture(outside.filePath(u"notes.png"_s));
                }).startsWith(u"Resim dosyası okunamadı: "_s));
}

// The card file itself is read only as a regular file of a bounded size,
// holding a bounded number of objects; a card that big is no card.
TEST(ReportFile, TheCardFileIsBounded)
{
    TempProgramFolder home;
    QDir().mkpath(home.file(u"Forms"_s));
    const QString path = home.file(u"Forms/RegCard.frx"_s);

    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(errorOf([] { loadCard(); }),
              u"Kayıt kartı dosyası bir dosya değil: %1. Onu kaldırınız; program yerleşik kartı "
              "yeniden yazar."_s.arg(path));
    EXPECT_LT(clock.elapsed(), 2000);
    ASSERT_TRUE(QFile::remove(path));

    // Objects up to the limit load; one more is refused.
    const auto cardOf = [](int objects) {
        Report card = builtInCard();
        auto& list = card.pages[0].bands[0].objects;
        list.resize(1);
        list[0].kind = ObjectKind::Line;
        list.resize(size_t(objects), list[0]);
        return card;
    };
    writeReport(cardOf(kMaxCardObjects), path);
    EXPECT_LT(QFileInfo(path).size(), kMaxCardFileBytes);
    EXPECT_EQ(loadCard().pages[0].bands[0].objects.size(), size_t(kMaxCardObjects));
    writeReport(cardOf(kMaxCardObjects + 1), path);
    const QString tooMany = errorOf([] { loadCard(); });
    EXPECT_TRUE(tooMany.startsWith(u"Kayıt kartı okunamadı: %1, satır "_s.arg(path)));
    EXPECT_TRUE(tooMany.endsWith(u"kartta 10000 öğeden fazlası var; kartı tasarım penceresinde "
                                 "sadeleştiriniz"_s))
        << tooMany.toStdString();

    // A file above the limit is refused unread.
    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("<report version=\"1\">");
        ASSERT_TRUE(big.resize(qint64(52) << 20));
    }
    clock.restart();
    EXPECT_EQ(errorOf([] { loadCard(); }),
              u"Kayıt kartı dosyası çok büyük (52 MB; en çok 4 MB): %1. Dosyayı kaldırırsanız "
              "program yerleşik kartı yeniden yazar."_s.arg(path));
    EXPECT_LT(clock.elapsed(), 2000);
}

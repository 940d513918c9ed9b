// SPDX-License-Identifier: Apache-2.0
#include "desk/Desk.h"

#include "acquire/ImageOps.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "ocr/WordReading.h"
#include "recognize/FieldChecks.h"
#include "recognize/MarkedSides.h"
#include "recognize/Printers.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

QByteArray head(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}

// An OCR that gives scripted phrases and notes the file it was handed.
class ScriptedOcr final : public SideOcr {
public:
    SWords phrases;
    QString listing;
    int rotation = 0;
    std::function<void()> fault;
    std::vector<QImage> pages; // the pixels each read was handed
    std::vector<double> resolutions;
    QStringList tempFiles; // what temp/ held while the engine read

    QString tempFolder;

    int read(const QImage& grey, double dpi, SWords& out, QString& listingOut) override
    {
        pages.push_back(grey);
        resolutions.push_back(dpi);
        tempFiles = QDir(tempFolder).entryList(QDir::Files);
        if (fault)
            fault();
        out.insert(out.end(), phrases.begin(), phrases.end());
        listingOut = listing;
        return rotation;
    }

    // The second pass over the same page, telling print from paper locally.
    std::optional<SWords> secondPhrases;
    QString secondListing;
    int secondReads = 0;

    std::optional<int> readBinarisedLocally(const QImage& grey, double, std::optional<int> turn,
                                            SWords& out, QString& listingOut) override
    {
        ++secondReads;
        EXPECT_EQ(grey, pages.back()) << "the page the first pass read";
        if (!secondPhrases)
            return std::nullopt;
        out = *secondPhrases;
        listingOut = secondListing;
        return turn.value_or(rotation);
    }

    // What a field's second look reads in a strip of the page; nothing
    // where not scripted.
    std::function<std::optional<QString>(const SWord& strip)> strip;
    std::optional<QString> readStrip(const SWord& box, int, const QString&, bool) override
    {
        return strip ? strip(box) : std::nullopt;
    }
};

class CountingSaver final : public ReadingStore {
public:
    int saves = 0;
    std::function<void()> onSave;
    void save(Reading&) override
    {
        ++saves;
        if (onSave)
            onSave();
    }
};

SWord at(const QString& text, int x, int y)
{
    return {text, x - 40, y - 10, x + 40, y + 10};
}

class DeskRead : public ::testing::Test {
public:
    DeskRead()
    {
        options.archiveFolder = home.file(u"Archive/"_s);
        QDir().mkpath(options.archiveFolder);
        ocr.tempFolder = home.file(u"temp"_s);
        // A colour image, wider than high, with a red corner.
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        views.working = image;
    }
    // The read as the window runs it: a question answered by the clerk, the
    // words of the status line in order, a failure raised as the window
    // raises it.
    DeskOutcome read(SideSource source = SideSource::NewImage)
    {
        Desk desk(reading, views, &saver, ocr);
        desk.setOptions(options);
        DeskOutcome outcome = desk.read({views.working, 300, ResolutionSource::Scan}, source);
        if (outcome.step == DeskStep::Asks)
            outcome = desk.answer(SoruSor(outcome.question));
        options = desk.options();
        statuses << views.progress;
        views.progress.clear();
        if (!outcome.status.isEmpty())
            statuses << outcome.status;
        if (outcome.step == DeskStep::Failed)
            HataVer(outcome.error);
        return outcome;
    }

    // A passport valid until 11.04.2032, or one that expired on 11.04.2001.
    void scriptPassport(bool expired = false)
    {
        ocr.phrases = {{u"P<TURORNEK<<BIRINCI<IKINCI<<<<<<<<<<<<<<<<<<"_s, 100, 490, 900, 510},
                       {expired ? u"U554233916TUR6602211F0104115<<64363226316<24"_s
                                : u"U554233916TUR6602211F3204119<<64363226316<24"_s,
                        100, 512, 900, 532}};
        ocr.listing = u"1. P<TURORNEK...\n"_s;
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    Reading reading;
    HeadlessReadViews views;
    CountingSaver saver;
    ScriptedOcr ocr;
    DeskOptions options;
    QStringList statuses;
};

TEST_F(DeskRead, PassportRunsThroughEveryStepAndIsSaved)
{
    scriptPassport();
    ocr.rotation = 3; // 180 degrees
    const DeskOutcome report = read();

    // The engine gets the grey pixels at the side's resolution; no file of
    // the guest's document is written for it.
    ASSERT_EQ(ocr.pages.size(), 1u);
    EXPECT_TRUE(ocr.pages[0].isGrayscale());
    EXPECT_EQ(ocr.pages[0].size(), QSize(60, 40));
    EXPECT_EQ(ocr.resolutions[0], 300);
    EXPECT_TRUE(ocr.tempFiles.isEmpty());

    // Both images turned; the colour copy archived; the grey one shown.
    EXPECT_TRUE(views.working.isGrayscale());
    EXPECT_EQ(views.original.pixel(59, 39), qRgb(255, 0, 0)) << "turned by 180 degrees";
    EXPECT_TRUE(QFileInfo(report.archiveName).isFile());
    EXPECT_TRUE(report.archiveName.startsWith(options.archiveFolder));
    EXPECT_TRUE(QFileInfo(report.archiveName).fileName().startsWith(u"kimlik"));
    EXPECT_EQ(head(report.archiveName, 2), QByteArray("\xFF\xD8"));
    EXPECT_EQ(views.front, views.working);
    EXPECT_FALSE(views.busy);

    EXPECT_EQ(report.side.decision.kind, DocumentKind::Passport);
    EXPECT_EQ(report.side.rotation, 3);
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"PASAPORT");
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"ORNEK");
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), report.archiveName);
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMYERI), u"TUR");
    const QDate today = QDate::currentDate();
    EXPECT_EQ(reading.text(Field::EDIT_CITARIHI), today.toString(u"dd.MM.yyyy"_s));
    EXPECT_EQ(reading.text(Field::EDIT_COUTTARIHI), today.addDays(1).toString(u"dd.MM.yyyy"_s));
    EXPECT_EQ(saver.saves, 1);
    EXPECT_EQ(views.listing, ocr.listing);

    ASSERT_GE(statuses.size(), 5);
    EXPECT_EQ(statuses[0], u"Resim İşleniyor...");
    EXPECT_TRUE(statuses[1].startsWith(u"Karekterler Okunuyor (OCR) ..."));
    EXPECT_TRUE(statuses[1].contains(today.toString(u"dd.MM.yyyy"_s)));
    EXPECT_TRUE(statuses[2].startsWith(u"Okuma Tamamlandı ...00:00:"));
    EXPECT_TRUE(statuses.contains(u"Pasaport Formatında Yerleştiriliyor..."_s));
    EXPECT_EQ(statuses.last(), u"Okuma Tamamlandı ve kaydedildi ..."_s + statuses[2].mid(20));
    EXPECT_FALSE(report.expired);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_PASS_EXPIRE));
}

// "Tararken JPEG olarak kaydet" decides how the archive copy is kept, not
// what the engine reads: the engine gets the lossless pixels either way.
TEST_F(DeskRead, EngineReadsThePixelsAndOriginalShownWhenAsked)
{
    AyarYaz(keys::TararkenJpeg, u"1"_s);
    options.read.showOriginal = true;
    scriptPassport();
    ocr.rotation = 1;
    const QImage input = views.working;
    read();
    ASSERT_EQ(ocr.pages.size(), 1u);
    EXPECT_EQ(ocr.pages[0], image::toGrey(input)) << "the grey pixels themselves, unblurred";
    EXPECT_FALSE(views.front.isGrayscale());
    EXPECT_EQ(views.front.size(), QSize(40, 60)) << "a quarter turn swaps the sides";
}

TEST_F(DeskRead, TurkishFrontThenBackMakeOneReading)
{
    // Front: the identity number centred on (600, 400).
    ocr.phrases = {at(u"TÜRKİYE CUMHURİYETİ NÜFUS CÜZDANI"_s, 600, 250),
                   at(u"78633538610"_s, 600, 400),
                   at(u"DOĞAN"_s, 606, 442),
                   at(u"EMINE"_s, 606, 482), // its dot lost
                   at(u"ŞEREF"_s, 606, 522),
                   at(u"ÖZLEM"_s, 606, 564),
                   at(u"ÜSKÜDAR"_s, 510, 603),
                   at(u"07.02.1970"_s, 702, 603),
                   at(u"U28"_s, 567, 361),
                   at(u"13276"_s, 730, 361)};
    ocr.listing = u"1. TÜRKİYE CUMHURİYETİ NÜFUS CÜZDANI\n"_s;
    const DeskOutcome front = read();
    EXPECT_EQ(front.side.decision.kind, DocumentKind::CardFront);
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"EMİNE");
    EXPECT_TRUE(views.listing.endsWith(u"\nDüzeltmeler:\nAdı: EMINE → EMİNE (ad listesi)\n"))
        << views.listing.toStdString() << "the debug listing shows why";
    EXPECT_FALSE(views.front.isNull());
    EXPECT_TRUE(views.frontTab);

    ocr.phrases = {
        at(u"EVLİ"_s, 658, 554),       at(u"İSLAM"_s, 789, 552), at(u"ABRH-"_s, 920, 553),
        at(u"DİYARBAKIR"_s, 703, 604), at(u"SUR"_s, 886, 606),   at(u"CEVATPAŞA"_s, 797, 652),
        at(u"9095"_s, 671, 701),       at(u"196"_s, 795, 705),   at(u"7031"_s, 920, 700),
        at(u"SUR"_s, 704, 745),        at(u"KAYIP"_s, 887, 749), at(u"831887"_s, 703, 796)};
    ocr.listing = u"1. MEDENİ HALİ DİNİ KAN GRUBU\n2. EVLİ İSLAM ABRH-\n"_s;
    const DeskOutcome back = read();
    EXPECT_EQ(reading.text(Field::EDIT_KANGRUBU), u"AB RH-");
    EXPECT_TRUE(views.listing.endsWith(u"Kan: ABRH- → AB RH- (kan grupları)\n"))
        << views.listing.toStdString();
    EXPECT_EQ(back.side.decision.kind, DocumentKind::CardBack);
    EXPECT_FALSE(views.front.isNull()) << "the back does not clear the front";
    EXPECT_FALSE(views.back.isNull());
    EXPECT_FALSE(views.frontTab);

    EXPECT_EQ(reading.text(Field::EDIT_TCNO), u"78633538610");
    EXPECT_EQ(reading.text(Field::EDIT_NKO_IL), u"DİYARBAKIR");
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), front.archiveName);
    EXPECT_EQ(reading.text(Field::EDIT_ARKAYUZ), back.archiveName);
    EXPECT_NE(front.archiveName, back.archiveName) << "two sides in one step keep both files";
    EXPECT_TRUE(QFileInfo(front.archiveName).isFile());
    EXPECT_TRUE(QFileInfo(back.archiveName).isFile());
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMYERI), u"ÜSKÜDAR") << "no nationality step for cards";
    EXPECT_EQ(saver.saves, 2);
}

// A side the first pass made nothing of, or read as the new card's front
// in part, is read a second time; the second reading is taken only when it
// is that front with more of its fields, never for a kind of its own.
TEST_F(DeskRead, PoorSideIsReadAgainAndTakenOnlyAsTheNewCardsFront)
{
    const SWords front = {
        {u"TÜRKİYE CUMHURİYETİ KİMLİK KARTI"_s, 60, 20, 440, 40},
        {u"T.C. Kimlik No / Identity No"_s, 200, 60, 380, 72},
        {u"12345678950"_s, 200, 76, 330, 94},
        {u"Soyadı / Surname"_s, 200, 100, 300, 112},
        {u"ÖZTÜRK"_s, 200, 116, 290, 134},
        {u"Adı / Name(s)"_s, 200, 140, 320, 152},
        {u"AYŞE GÜL"_s, 200, 156, 300, 174},
        {u"Doğum Tarihi / Date of Birth Cinsiyeti / Gender"_s, 200, 180, 480, 192},
        {u"01.01.1990"_s, 200, 196, 300, 214},
        {u"K / F"_s, 380, 196, 420, 214},
        {u"Seri No / Document No"_s, 200, 220, 330, 232},
        {u"Son Geçerlilik / Valid Until"_s, 380, 220, 520, 232},
        {u"A01B23456"_s, 200, 236, 310, 254},
        {u"01.01.2030"_s, 380, 236, 480, 254},
    };
    const QString frontListing = u"Soyadı / Surname\nDate of Birth\nSeri No\n"_s;
    const SWords partFront(front.begin(), front.begin() + 7); // no dates, sex or serial
    const SWords junk = {at(u"Kazaya"_s, 100, 100), at(u"KIMLIK"_s, 300, 100)};
    // Known by its title and nationality; nothing on it read unmarked.
    const SWords frontInDoubt = {
        front[0], {u"T.C./TUR"_s, 380, 156, 460, 174}, {u"£01B23456"_s, 200, 236, 310, 254}};
    struct Case {
        const char* name;
        SWords first;
        std::optional<SWords> second;
        int secondReads;
        bool front; // read as the new card's front
        QString serial;
    };
    const Case cases[] = {
        {"nothing, then the front", {}, front, 1, true, u"A01B23456"_s},
        {"junk, then junk: no kind made", junk, junk, 1, false, u""_s},
        {"front in part, then whole", partFront, front, 1, true, u"A01B23456"_s},
        {"front in part, then less", partFront, junk, 1, true, u""_s},
        {"junk, then a front read in doubt", junk, frontInDoubt, 1, true, u"E01B23456"_s},
        {"whole front: no second pass", front, junk, 0, true, u"A01B23456"_s},
        {"no second pass to be had", junk, std::nullopt, 1, false, u""_s},
    };
    for (const Case& c : cases) {
        reading.clear();
        ocr.phrases = c.first;
        ocr.listing = c.first.size() > 2 ? frontListing : QString();
        ocr.secondPhrases = c.second;
        ocr.secondListing = c.second ? phraseListing(*c.second) : QString();
        ocr.secondReads = 0;
        const DeskOutcome report = read();
        EXPECT_EQ(ocr.secondReads, c.secondReads) << c.name;
        EXPECT_EQ(report.side.decision.kind == DocumentKind::TurkishIdFront, c.front) << c.name;
        EXPECT_EQ(reading.text(Field::EDIT_PASS_NO), c.serial) << c.name;
    }
}

// A front whose first column the page pass lost whole: each of its fields
// is looked at where its row stands, and a date read so is marked, nothing
// on the page vouching for its digits.
TEST_F(DeskRead, FrontsLostColumnIsReadRowByRowItsDatesMarked)
{
    ocr.phrases = {
        {u"Uyu. Nabonee,"_s, 365, 193, 462, 208},  {u"T.C./TUR"_s, 366, 209, 444, 225},
        {u"Cariye; Gender"_s, 363, 230, 450, 246}, {u"E/M"_s, 365, 247, 409, 262},
        {u"Sor Ger ertem"_s, 362, 269, 427, 285},  {u"15.11.2030"_s, 365, 286, 466, 303},
    };
    ocr.listing = u"T.C./TUR\nE/M\n"_s;
    // The card prints the first column's values one row apart from y 134.
    const QStringList printed = {u"78932524000"_s, u"TÜRKMEN"_s, u"HÜSEYİN"_s, u"09.08.1930"_s,
                                 u"L44P52500"_s};
    QList<int> looked;
    ocr.strip = [&](const SWord& box) -> std::optional<QString> {
        if (box.x2 > 360)
            return std::nullopt; // no look reaches into the second column
        const int row = int(std::lround(((box.y1 + box.y2) / 2.0 - 134) / 38));
        looked << row;
        return row >= 0 && row < printed.size() ? std::optional(printed[row]) : std::nullopt;
    };
    read();
    EXPECT_EQ(reading.text(Field::EDIT_TCNO), printed[0]);
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), printed[1]);
    EXPECT_EQ(reading.text(Field::EDIT_ADI), printed[2]);
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), printed[3]);
    EXPECT_EQ(reading.text(Field::EDIT_PASS_NO), printed[4]);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_TCNO));
    EXPECT_TRUE(reading.isMarked(Field::EDIT_DOGUMTARIHI));
    EXPECT_EQ(reading.text(Field::EDIT_PASS_EXPIRE), u"15.11.2030"_s);
    // A field is looked at once more at most, after the first looks placed
    // the rows better.
    for (int row = 0; row < printed.size(); ++row)
        EXPECT_LE(looked.count(row), 2) << row;
}

TEST_F(DeskRead, UnknownLayoutFollowsTheActiveTab)
{
    ocr.phrases = {at(u"hello"_s, 100, 100)};
    views.frontTab = false;
    reading.setText(Field::EDIT_TCNO, u"78633538610"_s);
    const DeskOutcome report = read();
    EXPECT_EQ(report.side.decision.kind, DocumentKind::Unknown);
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"KIMLIK");
    EXPECT_EQ(reading.text(Field::EDIT_ARKAYUZ), report.archiveName);
    EXPECT_EQ(reading.text(Field::EDIT_TCNO), u"78633538610");
    EXPECT_FALSE(views.back.isNull());
    EXPECT_TRUE(views.front.isNull());
    EXPECT_FALSE(views.frontTab);
    EXPECT_TRUE(statuses.contains(u"Bilinmeyen Kimlik Formati ..."_s));
    EXPECT_EQ(saver.saves, 1);
}

TEST_F(DeskRead, FailuresEndTheReadWithoutSaving)
{
    // The OCR fails: the error reaches the caller, nothing is archived or
    // saved, and the reading is untouched.
    ocr.fault = [] { HataVer(u"OCR motoru kullanılamıyor."_s); };
    reading.setText(Field::EDIT_SOYADI, u"ÖNCEKİ"_s);
    EXPECT_THROW(read(), EException);
    EXPECT_EQ(saver.saves, 0);
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"ÖNCEKİ");
    EXPECT_TRUE(QDir(options.archiveFolder).isEmpty());
    EXPECT_TRUE(views.busy) << "the read command restores the cursor, not the pipeline";

    // No image to read.
    ocr.fault = nullptr;
    views.working = QImage();
    EXPECT_THROW(read(), EException);

    // The archive folder cannot be written: the read stops before the reader.
    views.working = QImage(10, 10, QImage::Format_RGB32);
    options.archiveFolder = home.file(u"missing/deeper/"_s);
    QFile blocker(home.file(u"missing"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    scriptPassport();
    EXPECT_THROW(read(), EException);
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), QString());
    EXPECT_EQ(saver.saves, 0);
}

TEST_F(DeskRead, FieldChecksSeeWhatTheReadersWrite)
{
    FieldChecks checks(reading);
    options.read.dateSeparator = u"/"_s;
    ocr.phrases = {at(u"NÜFUS"_s, 600, 250),      at(u"78633538611"_s, 600, 400),
                   at(u"DOĞAN"_s, 606, 442),      at(u"EMİNE"_s, 606, 482),
                   at(u"07.02.1970"_s, 702, 603), at(u"U2"_s, 567, 361),
                   at(u"13276"_s, 730, 361)};
    ocr.listing = u"1. NÜFUS CÜZDANI\n"_s;
    read();
    EXPECT_TRUE(reading.isMarked(Field::EDIT_DOGUMTARIHI))
        << reading.text(Field::EDIT_DOGUMTARIHI).toStdString();
    EXPECT_TRUE(reading.isMarked(Field::EDIT_SERI)) << reading.text(Field::EDIT_SERI).toStdString();
    EXPECT_TRUE(reading.isMarked(Field::EDIT_TCNO));
    EXPECT_FALSE(reading.isMarked(Field::EDIT_SERINO));
}

// Two reads at once: a second read runs to its end while the first one has
// written its working file and not yet read it (what a second desk on the
// same folder does). Each reading keeps its own picture and its own name.
TEST_F(DeskRead, InterleavedReadsKeepTheirOwnImages)
{
    test::MarkReadingOcr firstOcr;
    test::MarkReadingOcr secondOcr;
    Reading second;
    HeadlessReadViews secondViews;
    CountingSaver secondSaver;
    firstOcr.beforeReading = [&] {
        Desk desk(second, secondViews, &secondSaver, secondOcr);
        desk.setOptions(options);
        desk.read({test::markedSide(2, 7), 300, ResolutionSource::Scan});
    };
    Desk desk(reading, views, &saver, firstOcr);
    desk.setOptions(options);
    desk.read({test::markedSide(1, 5), 300, ResolutionSource::Scan});

    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), test::surnameFor(1, 5));
    EXPECT_EQ(second.text(Field::EDIT_SOYADI), test::surnameFor(2, 7));
    EXPECT_EQ(test::readMark(QImage(reading.text(Field::EDIT_ONYUZ))), std::pair(1, 5));
    EXPECT_EQ(test::readMark(QImage(second.text(Field::EDIT_ONYUZ))), std::pair(2, 7));
    EXPECT_TRUE(QDir(home.file(u"temp"_s)).isEmpty());
}

// Two desks on one program folder, each a process of its own reading and
// storing marked sides: every stored name belongs to the stored picture.
TEST(DeskProcesses, TwoDesksOnOneFolderStoreNoMixedRows)
{
    test::TempProgramFolder home;
    constexpr int kReads = 25;
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int desk = 1; desk <= 2; ++desk) {
        auto& p = desks.emplace_back(std::make_unique<QProcess>());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(VESIKON_READ_RUNNER),
                 {QString::number(desk), QString::number(kReads)});
    }
    for (auto& p : desks) {
        ASSERT_TRUE(p->waitForFinished(300'000));
        ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(p->exitCode(), 0);
    }

    const test::StoredSides stored = test::checkStoredSides();
    EXPECT_EQ(stored.rows, 2 * kReads);
    EXPECT_EQ(stored.mixed, 0);
    EXPECT_EQ(stored.unreadable, 0);
    EXPECT_EQ(stored.distinctNames, 2 * kReads);
    EXPECT_TRUE(QDir(home.file(u"temp"_s)).isEmpty());
}

TEST_F(DeskRead, ExpiredDocumentIsMarkedAndSaidBesideTheOutcome)
{
    scriptPassport(true);
    const DeskOutcome report = read();
    EXPECT_TRUE(report.expired);
    EXPECT_EQ(reading.text(Field::EDIT_PASS_EXPIRE), u"11.04.2001");
    EXPECT_TRUE(reading.isMarked(Field::EDIT_PASS_EXPIRE));
    EXPECT_TRUE(statuses.last().startsWith(u"Okuma Tamamlandı ve kaydedildi ...00:00:"))
        << statuses.last().toStdString();
    EXPECT_TRUE(statuses.last().endsWith(u" - Belgenin geçerlilik süresi dolmuş"))
        << statuses.last().toStdString();
    EXPECT_EQ(saver.saves, 1) << "stored all the same: the clerk decides";
}

TEST_F(DeskRead, SideWithoutAWordIsNotStored)
{
    // A blank page, and a black one on which the engine finds only specks.
    const SWords pages[] = {{}, {{u"."_s, 10, 10, 12, 12}, {u"~ |"_s, 30, 40, 50, 44}}};
    for (const SWords& page : pages) {
        ocr.phrases = page;
        reading.setText(Field::EDIT_SOYADI, u"ÖNCEKİ"_s);
        statuses.clear();
        const DeskOutcome report = read();
        EXPECT_EQ(report.step, DeskStep::NothingRead);
        EXPECT_EQ(saver.saves, 0);
        EXPECT_TRUE(QDir(options.archiveFolder).isEmpty()) << "nothing archived";
        EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"ÖNCEKİ");
        EXPECT_TRUE(reading.text(Field::EDIT_ONYUZ).isEmpty());
        EXPECT_FALSE(views.working.isNull()) << "the clerk sees the image";
        EXPECT_FALSE(views.busy);
        EXPECT_EQ(statuses.last(), u"Resimde okunacak yazı bulunamadı; kayıt yapılmadı.");
        EXPECT_FALSE(statuses.join(u'|').contains(u"kaydedildi"));
    }
}

TEST_F(DeskRead, FailedSaveLeavesNoPictureAndNoSuccess)
{
    // A register that cannot be written (a read-only file).
    saver.onSave = [] { HataVer(u"attempt to write a readonly database"_s); };
    scriptPassport();
    EXPECT_THROW(read(), EException);
    EXPECT_TRUE(QDir(options.archiveFolder).isEmpty()) << "no picture without an entry";
    EXPECT_TRUE(reading.text(Field::EDIT_ONYUZ).isEmpty()) << "no link to a removed picture";
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"ORNEK") << "what was read stays on the screen";
    EXPECT_EQ(statuses.last(), u"Okuma kaydedilemedi ...");
}

// A reading stored earlier and shown on the screen.
class ReadOntoShownEntry : public DeskRead {
public:
    void showStored(const QString& type, const QString& front, const QString& back)
    {
        reading.setText(Field::EDIT_KIMLIKID, u"41"_s);
        reading.setText(Field::EDIT_BELGETIPI, type);
        reading.setText(Field::EDIT_TCNO, u"78633538610"_s);
        reading.setText(Field::EDIT_ONYUZ, front);
        reading.setText(Field::EDIT_ARKAYUZ, back);
        views.front = QImage(8, 8, QImage::Format_RGB32);
        views.back = back.isEmpty() ? QImage() : QImage(8, 8, QImage::Format_RGB32);
    }
    void scriptUnknown() { ocr.phrases = {at(u"hello"_s, 100, 100)}; }
    void scriptCardBack()
    {
        ocr.phrases = {at(u"EVLİ"_s, 658, 554),       at(u"İSLAM"_s, 789, 552),
                       at(u"DİYARBAKIR"_s, 703, 604), at(u"SUR"_s, 886, 606),
                       at(u"9095"_s, 671, 701),       at(u"196"_s, 795, 705),
                       at(u"7031"_s, 920, 700)};
        ocr.listing = u"1. MEDENİ HALİ DİNİ KAN GRUBU\n"_s;
    }
    const QString question = u"Gösterilen kayda eklensin mi?"_s;
};

TEST_F(ReadOntoShownEntry, UnknownSideAsksAndNoStartsANewReading)
{
    showStored(u"PASAPORT"_s, u"/arsiv/kimlik1.jpg"_s, QString());
    views.frontTab = false;
    scriptUnknown();
    dialogs.queueAnswer(UserDialogs::Answer::No);
    const DeskOutcome report = read();
    EXPECT_EQ(dialogs.questions, QStringList{question});
    EXPECT_EQ(report.join, SideJoin::NewReading);
    EXPECT_TRUE(reading.text(Field::EDIT_KIMLIKID).isEmpty()) << "saved as a new entry";
    EXPECT_TRUE(reading.text(Field::EDIT_TCNO).isEmpty());
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), report.archiveName) << "a new reading's front";
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"KIMLIK");
    EXPECT_TRUE(views.frontTab);
    EXPECT_EQ(saver.saves, 1);
}

TEST_F(ReadOntoShownEntry, UnknownSideAddedWithConsentTakesTheFreeSide)
{
    showStored(u"PASAPORT"_s, u"/arsiv/kimlik1.jpg"_s, QString());
    views.frontTab = true;
    scriptUnknown();
    dialogs.queueAnswer(UserDialogs::Answer::Yes);
    const DeskOutcome report = read();
    EXPECT_EQ(report.join, SideJoin::AddToShown);
    EXPECT_EQ(reading.text(Field::EDIT_KIMLIKID), u"41");
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"/arsiv/kimlik1.jpg") << "the front stays";
    EXPECT_EQ(reading.text(Field::EDIT_ARKAYUZ), report.archiveName);
    EXPECT_EQ(reading.text(Field::EDIT_TCNO), u"78633538610");
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"PASAPORT") << "the type is not taken away";
}

TEST_F(ReadOntoShownEntry, CardBackCompletesItsFrontWithoutAQuestion)
{
    showStored(u"NÜFUS CUZDANI"_s, u"/arsiv/kimlik1.jpg"_s, QString());
    scriptCardBack();
    const DeskOutcome report = read();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(report.join, SideJoin::AddToShown);
    EXPECT_EQ(reading.text(Field::EDIT_KIMLIKID), u"41");
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"/arsiv/kimlik1.jpg");
    EXPECT_EQ(reading.text(Field::EDIT_ARKAYUZ), report.archiveName);
    EXPECT_EQ(reading.text(Field::EDIT_NKO_IL), u"DİYARBAKIR");
}

TEST_F(ReadOntoShownEntry, RereadingTheShownSidesAsksNothing)
{
    showStored(u"KIMLIK"_s, u"/arsiv/kimlik1.jpg"_s, u"/arsiv/kimlik2.jpg"_s);
    views.frontTab = false;
    scriptUnknown();
    const DeskOutcome report = read(SideSource::ShownImage);
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(report.join, SideJoin::AsRead);
    EXPECT_EQ(reading.text(Field::EDIT_ARKAYUZ), report.archiveName);
    EXPECT_EQ(reading.text(Field::EDIT_KIMLIKID), u"41");
}

} // namespace

namespace {

// What a side at the desk leaves behind: the step, the pictures in the
// archive, the entries stored and what the status line says.
TEST_F(ReadOntoShownEntry, EachKindOfSideArchivesStoresAndSaysItsOwn)
{
    enum class Before { Nothing, StoredFront, StoredEntry };
    struct Case {
        const char* name;
        Before before;
        std::function<void(ReadOntoShownEntry&)> script;
        DeskStep step;
        int archived;
        int stores;
        QString status; // the beginning of the status line's last text
    };
    const QString done = u"Okuma Tamamlandı ve kaydedildi ..."_s;
    const std::vector<Case> cases = {
        {"first side", Before::Nothing, [](ReadOntoShownEntry& t) { t.scriptPassport(); },
         DeskStep::Stored, 1, 1, done},
        {"completing side", Before::StoredFront, [](ReadOntoShownEntry& t) { t.scriptCardBack(); },
         DeskStep::Stored, 1, 1, done},
        {"side that asks", Before::StoredEntry, [](ReadOntoShownEntry& t) { t.scriptUnknown(); },
         DeskStep::Asks, 0, 0, QString()},
        {"blank side", Before::Nothing, [](ReadOntoShownEntry& t) { t.ocr.phrases = {}; },
         DeskStep::NothingRead, 0, 0, kNothingReadStatus.toString()},
        {"failed save", Before::Nothing,
         [](ReadOntoShownEntry& t) {
             t.scriptPassport();
             t.saver.onSave = [] { HataVer(u"attempt to write a readonly database"_s); };
         },
         DeskStep::Failed, 0, 1, kNotSavedStatus.toString()},
        {"failed archive copy", Before::Nothing,
         [](ReadOntoShownEntry& t) {
             t.scriptPassport();
             t.options.archiveFolder = t.home.file(u"Archive/gone/"_s);
         },
         DeskStep::Failed, 0, 0, kNotArchivedStatus.toString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reading.clear();
        views = HeadlessReadViews{};
        views.working = QImage(60, 40, QImage::Format_RGB32);
        views.working.fill(Qt::white);
        saver = CountingSaver{};
        ocr.listing.clear();
        options.archiveFolder = home.file(u"Archive/"_s);
        QDir(options.archiveFolder).removeRecursively();
        QDir().mkpath(options.archiveFolder);
        if (c.before == Before::StoredFront) {
            showStored(kTypeTurkishCard.toString(), u"/arsiv/kimlik1.jpg"_s, QString());
            views.back = QImage();
        } else if (c.before == Before::StoredEntry) {
            showStored(u"KIMLIK"_s, u"/arsiv/kimlik1.jpg"_s, QString());
        }
        c.script(*this);

        Desk desk(reading, views, &saver, ocr);
        desk.setOptions(options);
        const DeskOutcome outcome = desk.read({views.working, 300, ResolutionSource::Scan});
        EXPECT_EQ(outcome.step, c.step) << outcome.error.toStdString();
        EXPECT_EQ(QDir(home.file(u"Archive/"_s)).entryList(QDir::Files).size(), c.archived);
        EXPECT_EQ(saver.saves, c.stores);
        EXPECT_TRUE(outcome.status.startsWith(c.status)) << outcome.status.toStdString();
        // A read that did not go through never says it did.
        if (c.step == DeskStep::Failed) {
            EXPECT_FALSE(outcome.status.startsWith(u"Okuma Tamamlandı"_s));
            EXPECT_FALSE(outcome.error.isEmpty());
            EXPECT_TRUE(reading.text(Field::EDIT_ONYUZ).isEmpty()) << "no link to no picture";
        }
        if (c.step == DeskStep::Asks) {
            // The clerk's answer goes on with the same side, unread again.
            EXPECT_EQ(outcome.question, question);
            const size_t reads = ocr.pages.size();
            const DeskOutcome answered = desk.answer(false);
            EXPECT_EQ(answered.step, DeskStep::Stored);
            EXPECT_EQ(answered.join, SideJoin::NewReading);
            EXPECT_EQ(ocr.pages.size(), reads);
            EXPECT_EQ(saver.saves, 1);
            EXPECT_EQ(QDir(home.file(u"Archive/"_s)).entryList(QDir::Files).size(), 1);
        }
    }
}

// The desk adds a nationality's line to the translation section only when
// the reading is kept, and only once.
TEST_F(DeskRead, ANewNationalityAddsItsOneLineWhenStored)
{
    AyarYaz(keys::TarihAyiraci, u"."_s);
    scriptPassport();
    const QString before = readSettingsText();
    {
        Reading unkept;
        HeadlessReadViews headless;
        Desk desk(unkept, headless, nullptr, ocr);
        desk.setOptions(options);
        const DeskOutcome outcome = desk.read({views.working, 300, ResolutionSource::Scan});
        EXPECT_EQ(outcome.step, DeskStep::Read);
        EXPECT_TRUE(outcome.archiveName.isEmpty());
        EXPECT_TRUE(unkept.text(Field::EDIT_ONYUZ).isEmpty());
        EXPECT_EQ(readSettingsText(), before) << "nothing kept, nothing written";
    }
    read();
    QStringList added = readSettingsText().split(u'\n');
    for (const QString& line : before.split(u'\n'))
        added.removeOne(line);
    added.removeAll(QString());
    EXPECT_EQ(added, (QStringList{u"[EDIT_PASS_UYRUK Aktariminda Degistir]"_s, u"TUR=TUR"_s}));
    const QString once = readSettingsText();
    read();
    EXPECT_EQ(readSettingsText(), once) << "a nationality it knows adds nothing";
}

} // namespace

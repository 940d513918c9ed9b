// SPDX-License-Identifier: Apache-2.0
// The read as a value: its inputs in its arguments, its result in its
// return value. Options differ from call to call without leaking; the
// resolution a side comes with is checked against the document's own size;
// the headless reader keeps nothing and writes nothing it was not asked to.
#include "acquire/ImageFiles.h"
#include "app/Errors.h"
#include "app/Fields.h"
#include "app/IniDocument.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "desk/DeskSettings.h"
#include "ocr/EngineHost.h"
#include "recognize/ReadSide.h"
#include "support/SampleSets.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// Gives a passport's zone as the side's phrases, whatever the pixels.
class PassportOcr final : public SideOcr {
public:
    int read(const QImage&, double, SWords& phrases, QString& listing) override
    {
        phrases.push_back({u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"_s, 100, 490, 900, 510});
        phrases.push_back({u"L898902C36UTO7408122F1204159ZE184226B<<<<<10"_s, 100, 512, 900, 532});
        listing = u"1. P<UTOERIKSSON\n"_s;
        return 0;
    }
};

QString fieldOf(const SideResult& r, Field f)
{
    return r.fields[size_t(f)];
}

TEST(ReadSide, EachCallFollowsItsOwnOptions)
{
    test::TempProgramFolder home;
    // What the program-wide state says is no input of the read.
    programState().dateSeparator = u"-"_s;
    programState().nationalityIntoBirthplace = false;
    const QString settingsBefore = readSettingsText();

    QImage page(200, 140, QImage::Format_RGB32);
    page.fill(Qt::white);
    const SideImage side{page, 300, ResolutionSource::Scan};
    ReadOptions dotted;
    dotted.nationalityNames.insert(foldSettingName(u"UTO"_s), u"UTOPYA"_s);
    ReadOptions slashed;
    slashed.dateSeparator = u"/"_s;
    slashed.nationalityIntoBirthplace = false;

    PassportOcr ocr;
    const SideResult first = readSide(side, dotted, ocr);
    const SideResult second = readSide(side, slashed, ocr);
    const SideResult again = readSide(side, dotted, ocr);

    EXPECT_EQ(first.decision.kind, DocumentKind::Passport);
    EXPECT_EQ(fieldOf(first, Field::EDIT_DOGUMTARIHI), u"12.08.1974");
    EXPECT_EQ(fieldOf(first, Field::EDIT_DOGUMYERI), u"UTOPYA");
    EXPECT_TRUE(first.newNationality.isEmpty());
    EXPECT_EQ(fieldOf(second, Field::EDIT_DOGUMTARIHI), u"12/08/1974");
    EXPECT_EQ(fieldOf(second, Field::EDIT_DOGUMYERI), QString());
    EXPECT_EQ(again.fields, first.fields) << "nothing of the second call stays behind";
    EXPECT_EQ(readSettingsText(), settingsBefore) << "the read writes no setting";
    programState().dateSeparator = u"."_s;
    programState().nationalityIntoBirthplace = true;
}

// A side read at a resolution the document's size contradicts has every
// field it filled marked, so that the clerk looks before storing it.
TEST(ReadSide, FieldsReadUnderAContradictedResolutionAreMarked)
{
    QImage page(200, 140, QImage::Format_RGB32);
    page.fill(Qt::white);
    PassportOcr ocr;
    SideResult side = readSide({page, 300, ResolutionSource::Scan}, ReadOptions{}, ocr);
    ASSERT_EQ(side.decision.kind, DocumentKind::Passport);
    {
        Reading reading;
        applySide(side, ReadOptions{}, reading, u"p.jpg"_s, true);
        EXPECT_FALSE(reading.isMarked(Field::EDIT_SOYADI));
    }
    side.resolutionContradicted = true;
    Reading reading;
    applySide(side, ReadOptions{}, reading, u"p.jpg"_s, true);
    for (Field f :
         {Field::EDIT_SOYADI, Field::EDIT_ADI, Field::EDIT_PASS_NO, Field::EDIT_DOGUMTARIHI})
        EXPECT_TRUE(reading.isMarked(f)) << fieldInfo(f).name.toString().toStdString();
    EXPECT_FALSE(reading.isMarked(Field::EDIT_BELGETIPI)) << "no print behind the kind";
    EXPECT_FALSE(reading.isMarked(Field::EDIT_ONYUZ));
}

// Every repository sample read with its resolution stated right, stated
// two thirds and half again too high, and not stated with "Default
// Resolution" at 200: each field reads as at the right resolution, or is
// marked, or is missing; never another value unmarked.
class ResolutionTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ocrEngineHost().start();
        ASSERT_NE(ocrEngineHost().engine(), nullptr) << dialogs.messages.join(u'\n').toStdString();
        prepareReaders();
    }
    void TearDown() override { ocrEngineHost().release(); }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
};

TEST_F(ResolutionTable, NoFieldShiftsSilently)
{
    struct Variant {
        const char* name;
        double factor; // of the right resolution; 0: not stated
    };
    const Variant variants[] = {{"stated right", 1.0},
                                {"stated 0.66x", 0.66},
                                {"stated 1.5x", 1.5},
                                {"not stated, setting 200", 0}};
    int samples = 0;
    for (const QString& set : {u"zone"_s, u"tr-card"_s}) {
        for (const test::Sample& sample : test::sampleSet(test::testData(set))) {
            if (sample.unreadable || sample.fields.isEmpty())
                continue;
            ++samples;
            const QImage image = loadImageFile(sample.path);
            ASSERT_FALSE(image.isNull()) << sample.path.toStdString();
            ReadOptions options;
            options.defaultResolution = 200;
            std::optional<SideResult> right;
            for (const Variant& v : variants) {
                SCOPED_TRACE(sample.name.toStdString() + " " + v.name);
                const std::optional<double> stated =
                    v.factor > 0 ? std::optional(sample.dpi * v.factor) : std::nullopt;
                const SideResult r = readSide(sideImageOf(image, stated, options), options,
                                              *ocrEngineHost().engine());
                if (!right)
                    right = r;
                for (auto it = sample.fields.begin(); it != sample.fields.end(); ++it) {
                    const Field field = *fieldByName(it.key());
                    const QString truth = it.value().toString();
                    // A field the right read misses is no shift of this one.
                    if (fieldOf(*right, field) != truth)
                        continue;
                    const QString got = fieldOf(r, field);
                    const bool marked =
                        std::find(r.marked.begin(), r.marked.end(), field) != r.marked.end();
                    EXPECT_TRUE(got == truth || got.isEmpty() || marked)
                        << it.key().toStdString() << ": \"" << truth.toStdString() << "\" -> \""
                        << got.toStdString() << "\" unmarked, read at " << r.resolution
                        << " dpi; notes: " << r.notes.join(u"; "_s).toStdString();
                }
                if (v.factor != 1.0 && r.resolutionSource == ResolutionSource::Measured) {
                    EXPECT_FALSE(r.notes.isEmpty()) << "a measure that wins says so";
                }
            }
        }
    }
    EXPECT_GE(samples, 8);
}

// The old Turkish card's front at 300 dpi read as 200: every field in its
// place, the measure noted (the fault this mends: the names one row off,
// nothing marked).
TEST_F(ResolutionTable, OldCardFrontAtAWrongSettingReadsRight)
{
    const test::Sample sample = test::sampleOf(test::testData(u"tr-card"_s), u"card01_front.png"_s);
    ASSERT_FALSE(sample.path.isEmpty());
    ReadOptions options;
    options.defaultResolution = 200;
    const SideResult r = readSide(sideImageOf(loadImageFile(sample.path), std::nullopt, options),
                                  options, *ocrEngineHost().engine());
    EXPECT_EQ(r.resolutionSource, ResolutionSource::Measured);
    EXPECT_NEAR(r.resolution, 300, 15);
    ASSERT_FALSE(r.notes.isEmpty());
    for (auto it = sample.fields.begin(); it != sample.fields.end(); ++it)
        EXPECT_EQ(fieldOf(r, *fieldByName(it.key())), it.value().toString())
            << it.key().toStdString();
}

TEST(FileResolution, OnlyAScannersDensityIsTaken)
{
    QImage image(10, 10, QImage::Format_RGB32);
    const struct {
        double dpi;
        std::optional<double> taken;
    } cases[] = {
        {72, std::nullopt}, {96, std::nullopt}, {300, 300.0}, {600, 600.0}, {2400, std::nullopt}};
    for (const auto& c : cases) {
        image.setDotsPerMeterX(int(std::lround(c.dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(c.dpi / 0.0254)));
        EXPECT_EQ(plausibleFileResolution(image), c.taken) << c.dpi;
    }
    ReadOptions options;
    options.defaultResolution = 240;
    EXPECT_EQ(sideImageOf(image, 150.0, options).source, ResolutionSource::Scan);
    EXPECT_EQ(sideImageOf(image, std::nullopt, options).resolution, 240);
}

// vesikon-read run as a script runs it.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

ToolRun runReader(const QString& tool, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(tool, args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

QProcessEnvironment readerEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"OMP_THREAD_LIMIT"_s, u"1"_s);
    env.remove(u"VESIKON_HOME"_s);
    return env;
}

QByteArray checksum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

TEST(ReadTool, AReadWithoutSaveKeepsNothingAndWritesNoSetting)
{
    QTemporaryDir home;
    QProcessEnvironment env = readerEnvironment();
    env.insert(u"VESIKON_HOME"_s, home.path());
    const QString tool = QStringLiteral(VESIKON_READ_TOOL);
    const QString ini = home.filePath(u"Vesikon.Ini"_s);
    // A first read and save writes the settings' defaults, as the window's
    // first start does.
    const QString card = test::testData(u"tr-card/card01_back.png"_s);
    ASSERT_EQ(runReader(tool, {card, u"--json"_s, u"--save"_s}, env).exitCode, 0);
    const QByteArray before = checksum(ini);
    ASSERT_FALSE(before.isEmpty());

    // A passport of a nationality the settings have no line for.
    const QString passport = test::testData(u"zone/pasaport_01.png"_s);
    const ToolRun read = runReader(tool, {passport, u"--json"_s}, env);
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(checksum(ini), before) << "Vesikon.Ini byte for byte as it was";
    const QJsonObject fields = QJsonDocument::fromJson(read.out).object()[u"fields"_s].toObject();
    EXPECT_EQ(fields[u"EDIT_DOGUMYERI"_s].toString(), u"UTO");
    EXPECT_FALSE(fields.contains(u"EDIT_ONYUZ"_s)) << "no picture named that does not exist";
    EXPECT_EQ(QDir(home.filePath(u"Archive"_s)).entryList(QDir::Files).size(), 1)
        << "the card's back only";

    // Stored: the nationality's one line is added, nothing else changes.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList linesBefore = QString::fromUtf8(file.readAll()).split(u'\n');
    file.close();
    const ToolRun saved = runReader(tool, {passport, u"--json"_s, u"--save"_s}, env);
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList linesAfter = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : linesBefore)
        EXPECT_TRUE(linesAfter.removeOne(line)) << line.toStdString();
    linesAfter.removeAll(QString());
    EXPECT_EQ(linesAfter, (QStringList{u"[EDIT_PASS_UYRUK Aktariminda Degistir]"_s, u"UTO=UTO"_s}));
    const QString picture = QJsonDocument::fromJson(saved.out)
                                .object()[u"fields"_s]
                                .toObject()[u"EDIT_ONYUZ"_s]
                                .toString();
    EXPECT_TRUE(QFileInfo(picture).isFile()) << picture.toStdString();
}

// Installed beside the window, the reader stores where the window does:
// the user's data folder, not a folder that vanishes when it exits.
TEST(ReadTool, InstalledReaderUsesTheWindowsProgramFolder)
{
    QTemporaryDir root;
    const QString bin = root.filePath(u"prefix/bin"_s);
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(root.filePath(u"prefix/share/applications"_s)));
    QFile desktop(root.filePath(u"prefix/share/applications/example.vesikon.Vesikon.desktop"_s));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nName=Vesikon\nExec=vesikon\n");
    desktop.close();
    const QString reader = bin + u"/vesikon-read"_s;
    ASSERT_TRUE(QFile::copy(QStringLiteral(VESIKON_READ_TOOL), reader));
    QFile window(bin + u"/vesikon"_s);
    ASSERT_TRUE(window.open(QIODevice::WriteOnly));
    window.write("#!/bin/sh\n");
    window.close();
    window.setPermissions(window.permissions() | QFile::ExeOwner);

    QProcessEnvironment env = readerEnvironment();
    const QString data = root.filePath(u"data"_s);
    env.insert(u"HOME"_s, root.filePath(u"home"_s));
    env.insert(u"XDG_DATA_HOME"_s, data);
    const ToolRun run = runReader(
        reader, {test::testData(u"zone/pasaport_01.png"_s), u"--json"_s, u"--save"_s}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(data + u"/vesikon/db/RUVADUZIRIDE.MDB"_s));
    const QString picture = QJsonDocument::fromJson(run.out)
                                .object()[u"fields"_s]
                                .toObject()[u"EDIT_ONYUZ"_s]
                                .toString();
    EXPECT_TRUE(picture.startsWith(data + u"/vesikon/Archive/"_s)) << picture.toStdString();
    EXPECT_TRUE(QFileInfo(picture).isFile());
}

} // namespace

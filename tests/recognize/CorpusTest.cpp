// SPDX-License-Identifier: Apache-2.0
// The sample sets read through the whole pipeline with the real Tesseract,
// each image as stored and turned by a quarter, a half and three quarters
// (the clerk lays the document any way round): per set and turn, how many
// documents come out with every expected field right and how many wrong
// values stand in the fields (a wrong passport number in the register is
// worse than an empty one). A drop below the figures reached fails the test.
//
// The repository's own sets (tests/data) run everywhere; the larger sets
// kept outside it run when they are present and are skipped otherwise.
#include "acquire/ImageFiles.h"
#include "app/Errors.h"
#include "app/Fields.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "ocr/EngineHost.h"
#include "recognize/FieldChecks.h"
#include "desk/Desk.h"
#include "support/SampleSets.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTransform>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// Which documents of a set a case reads: those with the reading fields
// they must give, or those that give only their zone's fields (documents of
// other states), whose reading fields follow from the zone's.
enum class Subset { ReadingFields, ZoneFields };

enum class Source { Bundled, External };

struct Floor {
    Source source;
    const char* set;
    Subset subset;
    int turn;          // clockwise quarter turn applied to every image
    int minFullyRight; // documents with every expected field right
    int maxWrong;      // fields holding a value other than the expected one
    int maxUnmarked;   // ... of them, those not painted light red
};

// The figures reached, measured per turn; raise them when the reading gets
// better.
constexpr Floor kFloors[] = {
    {Source::Bundled, "zone", Subset::ReadingFields, 0, 6, 0, 0},
    {Source::Bundled, "zone", Subset::ReadingFields, 90, 6, 0, 0},
    {Source::Bundled, "zone", Subset::ReadingFields, 180, 6, 0, 0},
    {Source::Bundled, "zone", Subset::ReadingFields, 270, 6, 0, 0},
    {Source::Bundled, "tr-card", Subset::ReadingFields, 0, 4, 0, 0},
    {Source::Bundled, "tr-card", Subset::ReadingFields, 90, 4, 0, 0},
    {Source::Bundled, "tr-card", Subset::ReadingFields, 180, 4, 0, 0},
    {Source::Bundled, "tr-card", Subset::ReadingFields, 270, 4, 0, 0},
    {Source::External, "mrz", Subset::ReadingFields, 0, 12, 0, 0},
    {Source::External, "mrz", Subset::ReadingFields, 90, 12, 0, 0},
    {Source::External, "mrz", Subset::ReadingFields, 180, 12, 0, 0},
    {Source::External, "mrz", Subset::ReadingFields, 270, 12, 0, 0},
    {Source::External, "mrz", Subset::ZoneFields, 0, 13, 1, 0},
    {Source::External, "mrz", Subset::ZoneFields, 90, 13, 1, 0},
    {Source::External, "mrz", Subset::ZoneFields, 180, 13, 1, 0},
    {Source::External, "mrz", Subset::ZoneFields, 270, 13, 1, 0},
    {Source::External, "synth-zone", Subset::ReadingFields, 0, 30, 0, 0},
    {Source::External, "synth-zone", Subset::ReadingFields, 90, 30, 0, 0},
    {Source::External, "synth-zone", Subset::ReadingFields, 180, 30, 0, 0},
    {Source::External, "synth-zone", Subset::ReadingFields, 270, 30, 0, 0},
    {Source::External, "tr-card", Subset::ReadingFields, 0, 22, 2, 0},
    {Source::External, "tr-card", Subset::ReadingFields, 90, 22, 2, 0},
    {Source::External, "tr-card", Subset::ReadingFields, 180, 22, 2, 0},
    {Source::External, "tr-card", Subset::ReadingFields, 270, 22, 2, 0},
};

std::string caseName(const Floor& floor)
{
    std::string name = floor.source == Source::Bundled ? "data_" : "";
    name += floor.set;
    std::replace(name.begin(), name.end(), '-', '_');
    if (floor.subset == Subset::ZoneFields)
        name += "_zone_documents";
    return name + "_turn" + std::to_string(floor.turn);
}

// The set's name and turn stand for the case in test names and messages.
void PrintTo(const Floor& floor, std::ostream* os)
{
    *os << caseName(floor);
}

// YYMMDD as the zone readers write a date: the birth year's century is 20
// up to 20, else 19; an expiry's always 20.
QString zoneDate(const QString& yymmdd, bool birth)
{
    const QString century = !birth || yymmdd.left(2).toInt() <= 20 ? u"20"_s : u"19"_s;
    return yymmdd.mid(4, 2) + u'.' + yymmdd.mid(2, 2) + u'.' + century + yymmdd.left(2);
}

// The reading fields a document of another state gives, from the fields of
// its zone as the sample set records them.
QJsonObject readingFieldsOf(const QJsonObject& zone)
{
    const QString format = zone[u"doc_format"_s].toString();
    const QString code = zone[u"document_code"_s].toString();
    const QString state = zone[u"issuing_state"_s].toString();
    QString kind = u"KİMLİK KARTI"_s;
    QString nationality = zone[u"nationality"_s].toString();
    if (format.startsWith(u"MRV"))
        kind = u"VİZE"_s;
    else if (format == u"TD1" && code == u"ID" && state == u"BEL")
        kind = u"Belçika Kimliği"_s;
    else if (format == u"TD1" && code == u"I<" && state == u"TUR")
        kind = u"T.C. KİMLİK KARTI"_s;
    else if (code == u"ID" && state == u"D") {
        kind = u"Alman Kimliği"_s; // Germany's "D" is written DEU on its cards
        if (nationality == u"D")
            nationality = u"DEU"_s;
    }
    const QString sex = zone[u"sex"_s].toString();
    QString optional = zone[u"optional_data"_s].toString() + zone[u"optional_data_2"_s].toString();
    optional.remove(u'<');
    return {
        {u"EDIT_BELGETIPI"_s, kind},
        {u"EDIT_SOYADI"_s, zone[u"surname"_s].toString()},
        {u"EDIT_ADI"_s, zone[u"given_names"_s].toString()},
        {u"EDIT_PASS_NO"_s, zone[u"document_number"_s].toString()},
        {u"EDIT_PASS_UYRUK"_s, nationality},
        {u"EDIT_DOGUMTARIHI"_s, zoneDate(zone[u"birth_date"_s].toString(), true)},
        {u"EDIT_PASS_EXPIRE"_s, zoneDate(zone[u"expiry_date"_s].toString(), false)},
        {u"EDIT_PASS_CINSIYET"_s, sex == u"M" || sex == u"F" ? sex : QString()},
        {u"EDIT_PASS_IDNO"_s, optional},
    };
}

struct Tally {
    int documents = 0;
    int fullyRight = 0;
    int wrong = 0;    // a value, but not the expected one
    int unmarked = 0; // ... of them, those not painted light red
    int missing = 0;  // an expected value left empty
    std::vector<double> seconds;
};

class CorpusTest : public ::testing::TestWithParam<Floor> {
protected:
    static void SetUpTestSuite()
    {
        // The engine is loaded once, as the program does at start. OpenMP
        // reads its thread limit when the engine library is opened.
        if (qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT"))
            qputenv("OMP_THREAD_LIMIT", "1");
        host_ = new test::TempProgramFolder;
        ocrEngineHost().start();
    }
    static void TearDownTestSuite()
    {
        ocrEngineHost().release();
        delete host_;
        host_ = nullptr;
    }

    static test::TempProgramFolder* host_;
    test::ScriptedDialogs dialogs;
};

test::TempProgramFolder* CorpusTest::host_ = nullptr;

TEST_P(CorpusTest, ReadsTheSampleSet)
{
    ASSERT_NE(ocrEngineHost().engine(), nullptr) << dialogs.messages.join(u'\n').toStdString();
    const Floor floor = GetParam();
    QString folder;
    if (floor.source == Source::Bundled) {
        folder = test::testData(QLatin1String(floor.set));
    } else {
        const QString corpus = test::externalSamples();
        if (corpus.isEmpty())
            GTEST_SKIP() << test::kNoSampleFolder;
        folder = corpus + u'/' + QLatin1String(floor.set);
    }
    QFile truthFile(folder + u"/ground_truth.json"_s);
    ASSERT_TRUE(truthFile.open(QIODevice::ReadOnly)) << folder.toStdString();
    const QJsonObject images =
        QJsonDocument::fromJson(truthFile.readAll()).object()[u"images"_s].toObject();
    ASSERT_FALSE(images.isEmpty());

    DeskOptions options;

    Tally tally;
    QStringList report;
    for (auto it = images.begin(); it != images.end(); ++it) {
        const QJsonObject truth = it.value().toObject();
        QJsonObject expected = truth[u"fields"_s].toObject();
        if (floor.subset == Subset::ZoneFields) {
            const QJsonObject zone = truth[u"zone_fields"_s].toObject();
            if (!expected.isEmpty() || zone.isEmpty())
                continue;
            expected = readingFieldsOf(zone);
        }
        if (truth[u"unreadable"_s].toBool() || expected.isEmpty())
            continue;
        ++tally.documents;
        const double dpi = truth[u"dpi"_s].toDouble(300);

        Reading reading;
        FieldChecks checks(reading);
        HeadlessReadViews views;
        Desk desk(reading, views, nullptr);
        desk.setOptions(options);
        QString failure;
        QElapsedTimer timer;
        timer.start();
        try {
            const QImage image = loadImageFile(folder + u'/' + it.key())
                                     .transformed(QTransform().rotate(floor.turn));
            DeskOutcome outcome = desk.read({image, dpi, ResolutionSource::Scan});
            if (outcome.step == DeskStep::Asks)
                outcome = desk.answer(false);
            if (outcome.step == DeskStep::Failed)
                failure = outcome.error;
        } catch (const EException& e) {
            failure = e.message();
        }
        tally.seconds.push_back(double(timer.elapsed()) / 1000.0);

        QStringList misses;
        for (auto f = expected.begin(); f != expected.end(); ++f) {
            const std::optional<Field> field = fieldByName(f.key());
            ASSERT_TRUE(field.has_value()) << f.key().toStdString();
            const QString got = reading.text(*field);
            if (got == f.value().toString())
                continue;
            (got.isEmpty() ? tally.missing : tally.wrong) += 1;
            if (!got.isEmpty() && !reading.isMarked(*field))
                ++tally.unmarked;
            misses << f.key() + u": \""_s + f.value().toString() + u"\" -> \""_s + got + u'"' +
                          (!got.isEmpty() && !reading.isMarked(*field) ? u" (unmarked)"_s
                                                                        : QString());
        }
        if (misses.isEmpty() && failure.isEmpty())
            ++tally.fullyRight;
        else
            report << it.key() + u" ("_s + reading.text(Field::EDIT_BELGETIPI) + u") "_s + failure +
                          u' ' + misses.join(u"; ");
    }

    std::sort(tally.seconds.begin(), tally.seconds.end());
    const double median = tally.seconds.empty() ? 0.0 : tally.seconds[tally.seconds.size() / 2];
    const double slowest = tally.seconds.empty() ? 0.0 : tally.seconds.back();
    std::printf("corpus %s: %d/%d documents fully right, %d wrong values (%d unmarked), "
                "%d missing; %.2f s per image (median), %.2f s slowest\n",
                caseName(floor).c_str(), tally.fullyRight, tally.documents, tally.wrong,
                tally.unmarked, tally.missing, median, slowest);
    for (const QString& line : report)
        std::printf("  %s\n", qPrintable(line));
    std::fflush(stdout);

    EXPECT_GE(tally.fullyRight, floor.minFullyRight) << caseName(floor);
    EXPECT_LE(tally.wrong, floor.maxWrong) << caseName(floor);
    EXPECT_LE(tally.unmarked, floor.maxUnmarked) << caseName(floor);
}

INSTANTIATE_TEST_SUITE_P(Samples, CorpusTest, ::testing::ValuesIn(kFloors),
                         [](const ::testing::TestParamInfo<Floor>& info) {
                             return caseName(info.param);
                         });

} // namespace

// The sample sets read through the whole pipeline with the real Tesseract:
// per set, how many documents come out with every expected field right and
// how many wrong values stand in the fields (a wrong passport number in the
// register is worse than an empty one). A drop below the figures reached
// fails the test.
#include "acquire/ImageFiles.h"
#include "app/Errors.h"
#include "app/Fields.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "ocr/EngineHost.h"
#include "recognize/FieldChecks.h"
#include "recognize/ReadPipeline.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

struct Floor {
    const char* set;
    int minFullyRight; // documents with every expected field right
    int maxWrong;      // fields holding a value other than the expected one
};

// The figures reached; raise them when the reading gets better.
constexpr Floor kFloors[] = {
    {"mrz", 11, 5},
    {"synth-zone", 30, 0},
    {"tr-card", 10, 16},
};

// The set's name stands for the case in test names and messages.
void PrintTo(const Floor& floor, std::ostream* os)
{
    *os << floor.set;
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
    const QString folder = QStringLiteral(VESIKON_SAMPLES_DIR) + u'/' + QLatin1String(floor.set);
    QFile truthFile(folder + u"/ground_truth.json"_s);
    ASSERT_TRUE(truthFile.open(QIODevice::ReadOnly)) << folder.toStdString();
    const QJsonObject images =
        QJsonDocument::fromJson(truthFile.readAll()).object()[u"images"_s].toObject();
    ASSERT_FALSE(images.isEmpty());

    ProgramState& state = programState();
    state.dateSeparator = u"."_s;
    state.showOriginal = false;
    state.nationalityIntoBirthplace = true;
    state.archiveFolder = host_->file(u"Archive/"_s);
    QDir().mkpath(state.archiveFolder);

    Tally tally;
    QStringList report;
    for (auto it = images.begin(); it != images.end(); ++it) {
        const QJsonObject truth = it.value().toObject();
        const QJsonObject expected = truth[u"fields"_s].toObject();
        if (truth[u"unreadable"_s].toBool() || expected.isEmpty())
            continue;
        ++tally.documents;
        state.scanResolution = truth[u"dpi"_s].toDouble(300);

        Reading reading;
        FieldChecks checks(reading);
        HeadlessReadViews views;
        NoSaver saver;
        QString failure;
        QElapsedTimer timer;
        timer.start();
        try {
            views.working = loadImageFile(folder + u'/' + it.key());
            ReadPipeline(reading, views, saver).ImageOCRFillForm();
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
            misses << f.key() + u": \""_s + f.value().toString() + u"\" -> \""_s + got + u'"';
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
                floor.set, tally.fullyRight, tally.documents, tally.wrong, tally.unmarked,
                tally.missing, median, slowest);
    for (const QString& line : report)
        std::printf("  %s\n", qPrintable(line));
    std::fflush(stdout);

    EXPECT_GE(tally.fullyRight, floor.minFullyRight) << floor.set;
    EXPECT_LE(tally.wrong, floor.maxWrong) << floor.set;
}

INSTANTIATE_TEST_SUITE_P(Samples, CorpusTest, ::testing::ValuesIn(kFloors),
                         [](const ::testing::TestParamInfo<Floor>& info) {
                             std::string name = info.param.set;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace

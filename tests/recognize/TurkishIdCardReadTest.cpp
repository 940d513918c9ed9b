// SPDX-License-Identifier: Apache-2.0
// The new Turkish identity card read as a clerk reads it: the front, then
// the back, each through the whole read pipeline with the real engine, into
// one reading.
#include "EngineReadTest.h"
#include "Printers.h"
#include "Synthetic.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "ocr/EngineHost.h"
#include "recognize/FieldChecks.h"
#include "desk/Desk.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

class CountingStore final : public ReadingStore {
public:
    int saves = 0;
    void save(Reading&) override { ++saves; }
};

class TurkishIdCardReadTest : public test::EngineReadTest {};

TEST_F(TurkishIdCardReadTest, FrontAndBackMakeOneReading)
{
    // A holder whose names carry Turkish letters and two given names
    // (ÖZDEMİR, ALİ RIZA).
    std::mt19937 rng(1);
    const auto [front, back] = bench::makeTurkishIdCard(300, 1.0, rng);
    ASSERT_FALSE(front.image.isNull()) << "the card's fonts are missing";
    ASSERT_FALSE(back.image.isNull());

    Reading reading;
    FieldChecks checks(reading);
    HeadlessReadViews views;
    CountingStore saver;
    Desk desk(reading, views, &saver);
    desk.setOptions({{}, programState().archiveFolder});
    const DeskOutcome frontRead = desk.read({front.image, 300, ResolutionSource::Scan});
    EXPECT_EQ(frontRead.side.decision.kind, DocumentKind::TurkishIdFront)
        << frontRead.side.listing.toStdString();
    const DeskOutcome backRead = desk.read({back.image, 300, ResolutionSource::Scan});
    EXPECT_EQ(backRead.side.decision.kind, DocumentKind::TurkishIdCard)
        << "the issuer's \"NÜFUS\" does not make it an old card's side";

    // The front's fields with their Turkish letters, the number and dates
    // the zone's digits vouch for, the identity number of the optional data.
    for (const auto& [name, value] : front.fields) {
        const Field field = *fieldByName(name);
        EXPECT_EQ(reading.text(field), value) << name.toStdString();
        EXPECT_FALSE(reading.isMarked(field)) << name.toStdString();
    }
    EXPECT_EQ(reading.text(Field::EDIT_PASS_IDNO), reading.text(Field::EDIT_TCNO));
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), frontRead.archiveName);
    EXPECT_EQ(reading.text(Field::EDIT_ARKAYUZ), backRead.archiveName);
    EXPECT_FALSE(views.front.isNull());
    EXPECT_FALSE(views.back.isNull());
    EXPECT_EQ(saver.saves, 2);
}

} // namespace

namespace {

// The program's OCR without the second look at single fields.
class OcrWithoutFieldLooks final : public SideOcr {
public:
    std::optional<int> readZoneSide(const QImage& grey, double dpi, SWords& phrases,
                                    QString& listing) override
    {
        return programOcr().readZoneSide(grey, dpi, phrases, listing);
    }
    int read(const QImage& grey, double dpi, SWords& phrases, QString& listing) override
    {
        return programOcr().read(grey, dpi, phrases, listing);
    }
    std::optional<int> readBinarisedLocally(const QImage& grey, double dpi,
                                            std::optional<int> rotation, SWords& phrases,
                                            QString& listing) override
    {
        return programOcr().readBinarisedLocally(grey, dpi, rotation, phrases, listing);
    }
    const ZoneReading* zone() const override { return programOcr().zone(); }
};

// Fronts whose page pass misses a field or reads it out of its shape, or
// a serial's letter as another: the second look at that field alone (or at
// the serial's letters one by one) reads it, and the front reads exact.
TEST_F(TurkishIdCardReadTest, SecondLookAtAFieldReadsWhatThePagePassMissed)
{

    const struct {
        double dpi;
        unsigned seed; // of the drawn front
        const char* field;
        const char* what;
    } cases[] = {
        {150, 37, "EDIT_PASS_NO", "the serial's first letter read as €"},
        {150, 39, "EDIT_PASS_EXPIRE", "the expiry not read at all"},
        {150, 24, "EDIT_PASS_NO", "the serial's second letter, an L, read as I"},
        {150, 90, "EDIT_PASS_NO", "the serial's first letter, an H, read as M"},
    };
    for (const auto& c : cases) {
        std::mt19937 rng(c.seed);
        const bench::SyntheticDocument front = bench::makeTurkishIdFront(c.dpi, 2.5, rng);
        ASSERT_FALSE(front.image.isNull()) << "the card's fonts are missing";
        const auto read = [&](SideOcr& ocr, Reading& reading) {
            FieldChecks checks(reading);
            HeadlessReadViews views;
            Desk(reading, views, nullptr, ocr).read({front.image, c.dpi, ResolutionSource::Scan});
        };
        const Field field = *fieldByName(QString::fromLatin1(c.field));
        QString truth;
        for (const auto& [name, value] : front.fields)
            if (name == QLatin1String(c.field))
                truth = value;
        OcrWithoutFieldLooks pagePassOnly;
        Reading pagePassReading;
        read(pagePassOnly, pagePassReading);
        EXPECT_NE(pagePassReading.text(field), truth) << c.what << ": the page pass read it";
        Reading reading;
        read(programOcr(), reading);
        for (const auto& [name, value] : front.fields)
            EXPECT_EQ(reading.text(*fieldByName(name)), value)
                << c.what << " / " << name.toStdString();
    }
}

} // namespace

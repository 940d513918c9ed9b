// SPDX-License-Identifier: Apache-2.0
#include "app/ReadCommand.h"

#include "app/Errors.h"
#include "app/Messages.h"

#include <QStringList>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// Records the steps the read command takes.
class RecordingHost final : public ReadCommandHost {
public:
    bool fromFile = false, onlyStoreOn = false, sendOn = false;
    bool scanResult = true, pickResult = true, frontEmpty = true;
    bool throwInRead = false;
    QString note; // about the loaded file
    QStringList steps;

    QString loadedImageNote() const override { return note; }

    bool fromFileTicked() const override { return fromFile; }
    bool onlyStoreTicked() const override { return onlyStoreOn; }
    bool autoSend() const override { return sendOn; }
    bool scan() override
    {
        steps << u"scan"_s;
        return scanResult;
    }
    bool pickFile() override
    {
        steps << u"pick"_s;
        return pickResult;
    }
    bool loadImage(const QString&) override
    {
        steps << u"load"_s;
        return true;
    }
    bool frontViewEmpty() const override { return frontEmpty; }
    void showWorkingImageInFront() override { steps << u"front"_s; }
    void onlyStore() override { steps << u"store"_s; }
    void read() override
    {
        steps << u"read"_s;
        StatuYaz(u"Okuma Tamamlandı ve kaydedildi ...00:00:02"_s);
        if (throwInRead)
            HataVer(u"OCR motoru yok"_s);
    }
    void send() override { steps << u"send"_s; }
    void restoreCursor() override { steps << u"arrow"_s; }
    void addToStatusLine(const QString& text) override
    {
        const QString status = currentStatus();
        StatuYaz(status.isEmpty() ? text : status + u"  "_s + text);
    }
};

TEST(ReadCommand, StepsFollowTheSwitches)
{
    QTemporaryFile image;
    ASSERT_TRUE(image.open());
    const QString existing = image.fileName();

    struct Case {
        const char* name;
        QString param;
        bool fromFile, onlyStore, send, acquireOk, frontEmpty;
        QStringList steps;
    };
    const Case cases[] = {
        {"scan and read",
         {},
         false,
         false,
         false,
         true,
         true,
         {u"scan"_s, u"front"_s, u"read"_s, u"arrow"_s}},
        {"pick a file",
         {},
         true,
         false,
         false,
         true,
         true,
         {u"pick"_s, u"front"_s, u"read"_s, u"arrow"_s}},
        {"cancelled scan stops", {}, false, false, true, false, true, {u"scan"_s, u"arrow"_s}},
        {"cancelled dialog stops", {}, true, false, true, false, true, {u"pick"_s, u"arrow"_s}},
        {"path given",
         existing,
         true,
         false,
         false,
         true,
         true,
         {u"load"_s, u"front"_s, u"read"_s, u"arrow"_s}},
        {"missing path ends silently",
         u"/no/such/image.jpg"_s,
         false,
         false,
         true,
         true,
         true,
         {u"arrow"_s}},
        {"front kept when it has an image",
         existing,
         false,
         false,
         false,
         true,
         false,
         {u"load"_s, u"read"_s, u"arrow"_s}},
        {"only store",
         existing,
         false,
         true,
         false,
         true,
         true,
         {u"load"_s, u"front"_s, u"store"_s, u"arrow"_s}},
        {"automatic sending",
         existing,
         false,
         false,
         true,
         true,
         true,
         {u"load"_s, u"front"_s, u"read"_s, u"send"_s, u"arrow"_s}},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        host.fromFile = c.fromFile;
        host.onlyStoreOn = c.onlyStore;
        host.sendOn = c.send;
        host.scanResult = host.pickResult = c.acquireOk;
        host.frontEmpty = c.frontEmpty;
        TaraAlgila(host, c.param);
        EXPECT_EQ(host.steps, c.steps) << c.name;
    }
}

TEST(ReadCommand, ErrorPassesThroughAfterTheCursorIsRestored)
{
    QTemporaryFile image;
    ASSERT_TRUE(image.open());
    RecordingHost host;
    host.sendOn = true;
    host.throwInRead = true;
    EXPECT_THROW(TaraAlgila(host, image.fileName()), EException);
    EXPECT_EQ(host.steps, (QStringList{u"load"_s, u"front"_s, u"read"_s, u"arrow"_s}));
}

// A word about the loaded file (only the first page of several was read)
// joins the status line once the command has gone through, after what the
// read wrote; a scan has no such word.
TEST(ReadCommand, NoteAboutTheLoadedFileEndsTheStatusLine)
{
    QTemporaryFile image;
    ASSERT_TRUE(image.open());
    QStringList statuses;
    setStatusSink([&](const QString& s) { statuses << s; });
    const QString note = u"Çok sayfalı TIFF: ilk sayfa okundu, diğer 2 sayfa okunmadı."_s;

    RecordingHost given;
    given.note = note;
    TaraAlgila(given, image.fileName());
    EXPECT_EQ(statuses.last(), u"Okuma Tamamlandı ve kaydedildi ...00:00:02  "_s + note);

    RecordingHost picked;
    picked.fromFile = true;
    picked.note = note;
    TaraAlgila(picked, QString());
    EXPECT_TRUE(statuses.last().endsWith(note));

    statuses.clear();
    RecordingHost scanned;
    scanned.note = note;
    TaraAlgila(scanned, QString());
    EXPECT_EQ(statuses, QStringList{u"Okuma Tamamlandı ve kaydedildi ...00:00:02"_s});
    setStatusSink({});
}

// A host that leaves the services to the base class: each says clearly that
// it is not there yet.
class BareHost final : public ReadCommandHost {
public:
    bool fromFileTicked() const override { return false; }
    bool onlyStoreTicked() const override { return false; }
    bool autoSend() const override { return false; }
    bool loadImage(const QString&) override { return true; }
    bool frontViewEmpty() const override { return false; }
    void showWorkingImageInFront() override {}
    void restoreCursor() override {}
    void addToStatusLine(const QString&) override {}
};

TEST(ReadCommand, MissingServiceReportsClearly)
{
    BareHost host;
    try {
        TaraAlgila(host, QString());
        FAIL() << "scan without a scanner layer must raise";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"kullanılamıyor"_s)) << e.what();
    }
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// The clerk's manual as the build makes it: Klavuz/Klavuz.PDF beside the
// program, rendered from docs/Klavuz/Klavuz.md with its pictures, and found
// by "PDF Klavuz" in the program folder first.
#include "app/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

const QString builtManual = QStringLiteral(VESIKON_BINARY_DIR "/src/Klavuz/Klavuz.PDF");

QString simplified(QString text)
{
    return text.replace(QRegularExpression(u"\\s+"_s), u" "_s);
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return simplified(QString::fromUtf8(p.readAllStandardOutput()));
}

} // namespace

TEST(Manual, BuildRendersEveryChapterOfTheSource)
{
    QFile source(QStringLiteral(VESIKON_SOURCE_DIR "/docs/Klavuz/Klavuz.md"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QStringList titles;
    for (const QString& line : QString::fromUtf8(source.readAll()).split(u'\n'))
        if (line.startsWith(u"# "_s) || line.startsWith(u"## "_s))
            titles << line.section(u' ', 1).trimmed();
    ASSERT_GE(titles.size(), 9) << "the title and the chapters";

    const QString text = pdfText(builtManual);
    qsizetype from = 0;
    for (const QString& title : titles) {
        const qsizetype at = text.indexOf(simplified(title), from);
        EXPECT_GE(at, 0) << "missing or out of order: " << title.toStdString();
        if (at >= 0)
            from = at + title.size();
    }
    // Turkish letters come through as text, not as lost glyphs.
    EXPECT_TRUE(text.contains(u"Kullanım Kılavuzu"_s));
    EXPECT_TRUE(text.contains(u"Bağlı Tarayıcı Bulunamadı!"_s));
}

TEST(Manual, ProgramFolderCopyComesFirst)
{
    QTemporaryDir folder;
    setProgramFolderOverride(folder.path());
    const QString local = folder.filePath(u"Klavuz/Klavuz.PDF"_s);
    // None in the folder (and this test binary is no installed program):
    // the folder's path, for the message that it is missing.
    EXPECT_EQ(manualFile(), local);
    ASSERT_TRUE(QDir().mkpath(folder.filePath(u"Klavuz"_s)));
    ASSERT_TRUE(QFile::copy(builtManual, local));
    EXPECT_EQ(manualFile(), local);
    setProgramFolderOverride({});
}

// The manual goes with the program, not with its data: a program folder of
// its own (VESIKON_HOME, as scripts/run-sample sets it) still finds the
// manual beside the built program.
TEST(Manual, OtherProgramFolderFindsTheManualBesideTheProgram)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VESIKON_HOME"_s, home.path());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VESIKON_BINARY_DIR "/src/vesikon"), {u"--help"_s});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_TRUE(out.contains(u"Kullanım kılavuzu: "_s + QDir::cleanPath(builtManual)))
        << out.toStdString();
}


TEST(Manual, RemovingAndRestoringAreDescribedAsTheyWork)
{
    // "Kimlik Sil" takes a removal back on a removed row; "Silinenleri
    // Düzelt" only gives entries without a mark the mark "not removed".
    const QString text = pdfText(builtManual);
    EXPECT_FALSE(text.contains(u"Silinenleri Düzelt ile geri alınır"_s));
    EXPECT_TRUE(text.contains(u"Silinen bir kaydı geri almak için onu listede seçip yine Kimlik "
                              u"Sil'e basın"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Silinenleri Düzelt silinen kayıtları geri getirmez"_s));
}

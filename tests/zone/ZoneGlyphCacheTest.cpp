// SPDX-License-Identifier: Apache-2.0
// The zone glyph banks kept in a cache file: read back exactly as drawn, and
// drawn anew when the file does not fit the fonts installed or is damaged.
#include "ocr/zone/ZoneGlyphs.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace vesikon::zonedetail;

namespace {

bool sameBanks(const std::vector<GlyphBank>& a, const std::vector<GlyphBank>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].valid != b[i].valid || a[i].sigma != b[i].sigma || a[i].weight != b[i].weight ||
            std::memcmp(a[i].glyphs.data(), b[i].glyphs.data(), sizeof(a[i].glyphs)) != 0)
            return false;
    return true;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void overwrite(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

TEST(ZoneGlyphCache, KeepsTheBanksAsDrawnAndDrawsAgainWhenTheFileDoesNotFit)
{
    const std::vector<GlyphBank>& drawn = glyphBanks();
    if (drawn.empty())
        GTEST_SKIP() << "the OCR-B font (fonts-ocr-b) is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zone-glyphs.cache"));

    // Drawn and kept, then read back bit for bit.
    EXPECT_TRUE(sameBanks(cachedGlyphBanks(file), drawn));
    const QByteArray kept = contents(file);
    const QByteArray head = glyphCacheHead();
    ASSERT_TRUE(kept.startsWith(head));
    EXPECT_TRUE(sameBanks(cachedGlyphBanks(file), drawn));

    // The head ends with the date of the last font's file: another date, a
    // file cut short, or one of something else is drawn anew and replaced.
    QByteArray otherDate = kept;
    otherDate[head.size() - 1] = char(otherDate[head.size() - 1] ^ 0x5a);
    QByteArray garbage(kept.size(), 'x');
    for (const QByteArray& bad : {otherDate, kept.left(kept.size() - 7), kept.left(head.size() - 3),
                                  garbage, QByteArray()}) {
        overwrite(file, bad);
        EXPECT_TRUE(sameBanks(cachedGlyphBanks(file), drawn));
        EXPECT_EQ(contents(file), kept) << "the file is written anew";
    }

    // Where no file can be written (its folder is a file), the banks are drawn all the same.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    overwrite(blocker, "not a folder");
    EXPECT_TRUE(sameBanks(cachedGlyphBanks(blocker + QStringLiteral("/zone-glyphs.cache")), drawn));
}

} // namespace

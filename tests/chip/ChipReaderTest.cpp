// SPDX-License-Identifier: Apache-2.0
// The reader's steps on a card held in memory (files without access
// control): files read in chunks to the length their first element gives,
// absent and hostile files, and the test for extended length.
#include "chip/ChipReader.h"

#include "ChipFiles.h"
#include "chip/Tlv.h"

#include <gtest/gtest.h>
#include <map>

using namespace vesikon::chip;

namespace {

// Files by identifier, SELECT and READ BINARY as ISO/IEC 7816-4 has them.
class MemoryCard final : public CardChannel {
public:
    std::map<quint16, QByteArray> files;
    bool takesExtended = true;
    bool gone = false;
    std::vector<int> reads; // Ne of each READ BINARY

    ResponseApdu transmit(const CommandApdu& c) override
    {
        if (gone)
            throw ChipError(ChipFailure::CardRemoved);
        if (!takesExtended && (c.forceExtended || needsExtendedLength(c)))
            return {{}, kSwWrongLength};
        if (c.ins == 0xA4 && c.p1 == 0x02 && c.data.size() == 2) {
            const quint16 fid = quint16((quint8(c.data[0]) << 8) | quint8(c.data[1]));
            if (!files.count(fid))
                return {{}, kSwFileNotFound};
            selected_ = fid;
            return {{}, kSwOk};
        }
        if (c.ins == 0xB0 && selected_) {
            reads.push_back(c.ne);
            const QByteArray& f = files[selected_];
            const int offset = (c.p1 << 8) | c.p2;
            if (offset >= f.size())
                return {{}, 0x6B00};
            const QByteArray part = f.mid(offset, c.ne);
            return {part, part.size() < c.ne ? kSwEndOfFile : kSwOk};
        }
        if (c.ins == 0xB1 && selected_) {
            // The offset in data object 54, the bytes back in 53.
            reads.push_back(c.ne);
            qsizetype pos = 0;
            const std::optional<TlvElement> at = readTlv(c.data, pos);
            if (!at || at->tag != 0x54)
                return {{}, 0x6A80};
            const int offset = int(tlvUnsigned(at->value).value_or(0));
            const QByteArray& f = files[selected_];
            const QByteArray part = f.mid(offset, c.ne - 4);
            return {encodeTlv(0x53, part), kSwOk};
        }
        return {{}, kSwInsNotSupported};
    }
    bool extendedLength() const override { return false; }

private:
    quint16 selected_ = 0;
};

TEST(ChipReader, FileIsReadInChunksToTheLengthItsFirstElementGives)
{
    MemoryCard card;
    const QByteArray dg2 = chiptest::dg2(
        chiptest::faceRecord(QByteArray::fromHex("FFD8FF") + QByteArray(3000, 'f'), 1, 1, 0));
    card.files[0x0102] = dg2 + QByteArray(40, '\xFF'); // the file is longer than its element
    const std::optional<QByteArray> file = readElementaryFile(card, 0x0102, 1024, 0x10000);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, dg2);
    EXPECT_EQ(card.reads.front(), 8);
    EXPECT_EQ(int(card.reads.size()), 1 + int((dg2.size() - 8 + 1023) / 1024));
}

TEST(ChipReader, FilesBeyondTheShortOffsetsAreReadWithTheOddInstruction)
{
    MemoryCard card;
    QByteArray image = QByteArray::fromHex("FFD8FF");
    for (int i = 0; image.size() < 70000; ++i)
        image.append(char(i * 7));
    const QByteArray dg2 = chiptest::dg2(chiptest::faceRecord(image, 1, 1, 0));
    card.files[0x0102] = dg2;
    const std::optional<QByteArray> file = readElementaryFile(card, 0x0102, 1024, 0x40000);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, dg2);
}

TEST(ChipReader, AbsentCutAndOversizedFiles)
{
    MemoryCard card;
    EXPECT_FALSE(readElementaryFile(card, 0x010B, 223, 0x10000)) << "absent";

    card.files[0x0101] = chiptest::dg1(chiptest::passportZone()).left(50); // claims 93 bytes
    EXPECT_THROW(readElementaryFile(card, 0x0101, 223, 0x10000), ChipError);

    card.files[0x0102] = QByteArray::fromHex("7584 7FFFFFFF") + QByteArray(100, 'x');
    try {
        readElementaryFile(card, 0x0102, 223, 0x10000);
        FAIL() << "a file of 2 GB was taken";
    } catch (const ChipError& e) {
        EXPECT_EQ(e.kind(), ChipFailure::Protocol);
    }
    EXPECT_LT(card.reads.size(), 6u) << "the oversized file was read on";
}

TEST(ChipReader, ExtendedLengthIsUsedWhereTheChipTakesIt)
{
    MemoryCard card;
    EXPECT_TRUE(extendedLengthWorks(card)); // no EF.CardAccess: "not found" in extended form
    card.takesExtended = false;
    EXPECT_FALSE(extendedLengthWorks(card));
    card.gone = true;
    EXPECT_THROW(extendedLengthWorks(card), ChipError);
}

TEST(ChipReader, ACardWithoutTravelDocumentOrKeyEndsInAClearFailure)
{
    MemoryCard card;
    ChipReadOptions options;
    options.key = AccessKey{
        QStringLiteral("L898902C3"), QStringLiteral("740812"), QStringLiteral("120415"), {}};
    ChipReading reading = readChip(card, options);
    EXPECT_FALSE(reading.read);
    EXPECT_EQ(reading.failure, ChipFailure::NotADocument);
    EXPECT_FALSE(reading.message.isEmpty());

    options.key = AccessKey{};
    reading = readChip(card, options);
    EXPECT_EQ(reading.failure, ChipFailure::NoAccessKey);

    card.gone = true;
    options.key.cardAccessNumber = QStringLiteral("123456");
    reading = readChip(card, options);
    EXPECT_EQ(reading.failure, ChipFailure::CardRemoved);
}

} // namespace

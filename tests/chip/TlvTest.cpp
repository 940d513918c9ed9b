// SPDX-License-Identifier: Apache-2.0
// The chip's TLV reader on well-formed, cut and hostile input. Run under
// the sanitizers, these show that no input reads past its bytes or runs the
// stack out.
#include "chip/Tlv.h"

#include "ChipFiles.h"
#include "Hex.h"
#include "chip/DataGroups.h"
#include "chip/Pace.h"
#include "chip/PassiveAuthentication.h"

#include <gtest/gtest.h>
#include <random>

using namespace vesikon::chip;

namespace {

TEST(Tlv, ReadsTagsAndLengthsOfEveryForm)
{
    struct Case {
        const char* name;
        const char* bytes;
        quint32 tag;
        int length;
    };
    const Case cases[] = {
        {"ShortLength", "6103 5F1F00", 0x61, 3},       {"TwoByteTag", "5F1F02 4142", 0x5F1F, 2},
        {"ThreeByteTag", "BF8101 01 00", 0xBF8101, 1}, {"LongLength81", "6181 80", 0x61, 128},
        {"LongLength82", "7582 0100", 0x75, 256},
    };
    for (const Case& c : cases) {
        QByteArray bytes = hex(c.bytes);
        bytes.resize(qMax<qsizetype>(bytes.size(), 8 + c.length), '\0');
        qsizetype pos = 0;
        const std::optional<TlvElement> e = readTlv(bytes, pos);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->tag, c.tag) << c.name;
        EXPECT_EQ(e->value.size(), c.length) << c.name;
        EXPECT_EQ(pos, e->whole.size()) << c.name;
    }
}

TEST(Tlv, CutAndHostileElementsGiveNothing)
{
    const char* cases[] = {
        "",                   // nothing
        "61",                 // tag without length
        "6105 0102",          // value cut short
        "6180 00",            // indefinite length
        "6185 0000000001 00", // five length bytes
        "6184 FFFFFFFF 00",   // a length of 4 GB
        "5F",                 // tag cut in its second byte
        "5FFFFFFF01 00",      // tag of five bytes
        "00",                 // padding is no element
    };
    for (const char* c : cases) {
        qsizetype pos = 0;
        EXPECT_FALSE(readTlv(hex(c), pos)) << c;
        EXPECT_EQ(pos, 0) << c;
    }
    EXPECT_FALSE(readTlvList(hex("6101 00 62")));
    EXPECT_FALSE(readTlvList(QByteArray("\x01\x00", 2).repeated(5000), 4096))
        << "too many elements";
}

TEST(Tlv, NestingDeeperThanTheLimitIsRefusedWithoutRunningTheStackOut)
{
    QByteArray deep = encodeTlv(0x04, "x");
    for (int i = 0; i < 20000; ++i)
        deep = encodeTlv(0x30, deep);
    EXPECT_FALSE(isWellFormedTlv(deep));
    QByteArray shallow = encodeTlv(0x04, "x");
    for (int i = 0; i < 10; ++i)
        shallow = encodeTlv(0x30, shallow);
    EXPECT_TRUE(isWellFormedTlv(shallow));
    // A constructed element whose value is no element list.
    EXPECT_FALSE(isWellFormedTlv(hex("3003 0405 00")));
}

TEST(Tlv, EncodesTheShortestForm)
{
    EXPECT_EQ(hexOf(encodeTlv(0x5F1F, "AB")), "5F1F024142");
    EXPECT_EQ(hexOf(encodeTlv(0x77, QByteArray(200, 'a')).left(3)), "7781C8");
    EXPECT_EQ(hexOf(encodeTlv(0x75, QByteArray(0x3A50, 'a')).left(4)), "75823A50");
}

// Every parser of chip data on every cut of `file` and on `rounds` copies
// with bytes changed at random: none may crash or read out of bounds, and a
// cut file is never taken whole.
void feedParsers(const QByteArray& file, int rounds, std::mt19937& random)
{
    const auto parseAll = [](const QByteArray& bytes) {
        (void)isWellFormedTlv(bytes);
        (void)parseEfCom(bytes);
        (void)parseDg1(bytes);
        (void)parseDg2(bytes);
        (void)parseDg11(bytes);
        (void)parseCardAccess(bytes);
        (void)parseSecurityObject(bytes);
        const PassiveAuthentication pa = authenticate(bytes, {{1, bytes}}, TrustStore());
        EXPECT_NE(pa.verdict, ChipVerdict::Valid);
    };
    for (qsizetype cut = 0; cut < file.size(); ++cut) {
        const QByteArray head = file.left(cut);
        parseAll(head);
        EXPECT_FALSE(parseDg1(head)) << "cut at " << cut;
    }
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < rounds; ++i) {
        QByteArray changed = file;
        const int changes = 1 + i % 4;
        for (int k = 0; k < changes; ++k)
            changed[std::uniform_int_distribution<qsizetype>(0, changed.size() - 1)(random)] =
                char(byte(random));
        parseAll(changed);
    }
}

TEST(Tlv, ParsersOfChipFilesSurviveCutAndChangedInput)
{
    std::mt19937 random(20270105);
    feedParsers(chiptest::dg1(chiptest::passportZone()), 400, random);
    feedParsers(chiptest::efCom(hex("61756B")), 200, random);
    feedParsers(chiptest::dg2(chiptest::faceRecord(
                    hex("FFD8FFE000104A464946") + QByteArray(300, 'j'), 20, 30, 0)),
                400, random);
    feedParsers(chiptest::dg11(QStringLiteral("YILMAZ<<AHMET"), QStringLiteral("İSTANBUL")), 200,
                random);
    feedParsers(hex("3114 3012 060A 04007F00070202040202 020102 02010D"), 200, random);
}

} // namespace

// SPDX-License-Identifier: Apache-2.0
// Secure messaging against ICAO 9303-11's worked example (after BAC:
// SELECT EF.COM, then READ BINARY of its 4 and then 18 bytes), and the
// primitives it rests on.
#include "chip/SecureMessaging.h"

#include "Hex.h"
#include "chip/ChipCrypto.h"
#include "chip/ChipErrors.h"
#include "chip/Tlv.h"

#include <deque>
#include <gtest/gtest.h>

using namespace vesikon::chip;

namespace {

SessionKeys workedExampleSession()
{
    return SessionKeys{SessionCipher::TripleDes, hex("979EC13B1CBFE9DCD01AB0FED307EAE5"),
                       hex("F1CB1F1FB5ADF208806B89DC579DC1F8"), hex("887022120C06C226")};
}

ResponseApdu answer(const char* text)
{
    return splitResponse(hex(text));
}

TEST(SecureMessaging, ProtectsAndChecksTheWorkedExamplesCommands)
{
    SecureMessaging sm(workedExampleSession());

    EXPECT_EQ(hexOf(encodeApdu(sm.protect(CommandApdu{0x00, 0xA4, 0x02, 0x0C, hex("011E"), 0}))),
              "0CA4020C158709016375432908C044F68E08BF8B92D635FF24F800");
    std::optional<ResponseApdu> r = sm.unprotect(answer("990290008E08FA855A5D4C50A8ED9000"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sw, 0x9000);
    EXPECT_TRUE(r->data.isEmpty());

    EXPECT_EQ(hexOf(encodeApdu(sm.protect(CommandApdu{0x00, 0xB0, 0x00, 0x00, {}, 4}))),
              "0CB000000D9701048E08ED6705417E96BA5500");
    r = sm.unprotect(answer("8709019FF0EC34F9922651990290008E08AD55CC17140B2DED9000"));
    ASSERT_TRUE(r);
    EXPECT_EQ(hexOf(r->data), "60145F01");

    EXPECT_EQ(hexOf(encodeApdu(sm.protect(CommandApdu{0x00, 0xB0, 0x00, 0x04, {}, 0x12}))),
              "0CB000040D9701128E082EA28A70F3C7B53500");
    r = sm.unprotect(answer("871901FB9235F4E4037F2327DCC8964F1F9B8C30F42C8E2FFF224A99029000"
                            "8E08C8B2787EAEA07D749000"));
    ASSERT_TRUE(r);
    EXPECT_EQ(hexOf(r->data), "04303130365F36063034303030305C026175");
    EXPECT_EQ(hexOf(sm.ssc()), "887022120C06C22C");
}

TEST(SecureMessaging, AnAnswerThatFailsItsCheckIsNotBelieved)
{
    struct Case {
        const char* name;
        const char* answer;
    };
    const Case cases[] = {
        {"MacChanged", "990290008E08FA855A5D4C50A8EE9000"},
        {"StatusChanged", "990262828E08FA855A5D4C50A8ED9000"},
        {"NoMac", "990290009000"},
        {"PlainSuccess", "9000"},
        {"CutObject", "990290008E08FA855A5D4C509000"},
    };
    for (const Case& c : cases) {
        SecureMessaging sm(workedExampleSession());
        sm.protect(CommandApdu{0x00, 0xA4, 0x02, 0x0C, hex("011E"), 0});
        EXPECT_FALSE(sm.unprotect(answer(c.answer))) << c.name;
    }
}

TEST(SecureMessaging, AnErrorTheChipSendsWithoutProtectionPassesAsItIs)
{
    SecureMessaging sm(workedExampleSession());
    sm.protect(CommandApdu{0x00, 0xA4, 0x02, 0x0C, hex("011E"), 0});
    const std::optional<ResponseApdu> r = sm.unprotect(answer("6A82"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sw, 0x6A82);
}

// A card that gives the answers it was given, one per command, and keeps
// the commands.
class ScriptedCard final : public CardChannel {
public:
    std::deque<ResponseApdu> answers;
    std::vector<QByteArray> sent;
    bool extended = false;

    ResponseApdu transmit(const CommandApdu& command) override
    {
        sent.push_back(encodeApdu(command));
        if (answers.empty())
            return ResponseApdu{{}, 0x6F00};
        ResponseApdu r = answers.front();
        answers.pop_front();
        return r;
    }
    bool extendedLength() const override { return extended; }
};

TEST(SecureChannel, AFailedCheckEndsTheSessionWithAClearError)
{
    ScriptedCard card;
    card.answers.push_back(answer("990290008E08FA855A5D4C50A8EE9000"));
    SecureChannel channel(card, workedExampleSession());
    try {
        channel.transmit(CommandApdu{0x00, 0xA4, 0x02, 0x0C, hex("011E"), 0});
        FAIL() << "a changed MAC was believed";
    } catch (const ChipError& e) {
        EXPECT_EQ(e.kind(), ChipFailure::Protocol);
        EXPECT_FALSE(e.message().isEmpty());
    }
}

TEST(SecureMessaging, AesSessionsRoundTripWithExtendedLength)
{
    // The chip's side of an AES session is the terminal's mirror: what one
    // protects with the counter at n the other checks at n.
    const SessionKeys keys{SessionCipher::Aes128, hex("F5F0E35C0D7161EE6724EE513A0D9A7F"),
                           hex("FE251C7858B356B24514B3BD5F4297D1"), QByteArray(16, '\0')};
    SecureMessaging terminal(keys);
    const CommandApdu protectedRead =
        terminal.protect(CommandApdu{0x00, 0xB0, 0x00, 0x00, {}, 1000});
    EXPECT_EQ(protectedRead.ne, 65536);
    const QByteArray wire = encodeApdu(protectedRead);
    EXPECT_EQ(hexOf(wire.mid(4, 3)), "00000E"); // extended Lc: DO97 of 4, DO8E of 10
    EXPECT_EQ(hexOf(wire.mid(7, 4)), "970203E8");

    // The chip's answer: 1000 bytes under the counter's next value.
    const QByteArray data(1000, 'x');
    QByteArray ssc(16, '\0');
    ssc[15] = 2;
    const QByteArray iv = aesCbc(true, keys.encryption, ssc);
    const QByteArray cryptogram = aesCbc(true, keys.encryption, padBlocks(data, 16), iv);
    QByteArray do87;
    do87.append(char(0x87))
        .append(char(0x82))
        .append(char((cryptogram.size() + 1) >> 8))
        .append(char((cryptogram.size() + 1) & 0xFF))
        .append('\x01')
        .append(cryptogram);
    const QByteArray do99 = hex("99029000");
    const QByteArray mac = aesCmac(keys.mac, padBlocks(ssc + do87 + do99, 16)).left(8);
    const std::optional<ResponseApdu> r =
        terminal.unprotect(ResponseApdu{do87 + do99 + hex("8E08") + mac, 0x9000});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->data, data);
}

TEST(SecureMessaging, OddInstructionsCarryTheirDataInDataObject85)
{
    SecureMessaging terminal(workedExampleSession());
    const CommandApdu read =
        terminal.protect(CommandApdu{0x00, 0xB1, 0x00, 0x00, hex("5403008000"), 200});
    EXPECT_EQ(read.data.left(2), hex("8508")); // eight bytes of cryptogram, no indicator

    // The chip's answer: data object 53 encrypted in 85.
    QByteArray ssc = hex("887022120C06C228");
    const QByteArray plain = hex("5303414243");
    const QByteArray cryptogram =
        tripleDesCbc(true, workedExampleSession().encryption, padBlocks(plain, 8));
    const QByteArray do85 = encodeTlv(0x85, cryptogram);
    const QByteArray mac = retailMac(workedExampleSession().mac, ssc + do85 + hex("99029000"));
    const std::optional<ResponseApdu> r =
        terminal.unprotect(ResponseApdu{do85 + hex("99029000") + hex("8E08") + mac, 0x9000});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->data, plain);
}

TEST(ChipCrypto, RetailMacAndCmacOfPublishedExamples)
{
    // ISO/IEC 9797-1 MAC algorithm 3 as the BAC worked example has it.
    EXPECT_EQ(
        hexOf(retailMac(hex("7962D9ECE03D1ACD4C76089DCE131543"),
                        hex("72C29C2371CC9BDB65B779B8E8D37B29ECC154AA56A8799FAE2F498F76ED92F2"))),
        "5F1448EEA8AD90A7");
    // RFC 4493, example 2 (AES-128, one block).
    EXPECT_EQ(hexOf(aesCmac(hex("2b7e151628aed2a6abf7158809cf4f3c"),
                            hex("6bc1bee22e409f96e93d7e117393172a"))),
              "070A16B46B4D4144F79BDD9DD04A287C");
    EXPECT_TRUE(retailMac(hex("00"), hex("00")).isEmpty());
    EXPECT_TRUE(aesCmac(hex("0011"), hex("00")).isEmpty());
}

TEST(ChipCrypto, PaddingIsTakenOffOnlyWhereItIsThere)
{
    EXPECT_EQ(hexOf(padBlocks(hex("011E"), 8)), "011E800000000000");
    EXPECT_EQ(hexOf(padBlocks(hex("0102030405060708"), 8)), "01020304050607088000000000000000");
    EXPECT_EQ(unpadBlocks(hex("011E800000000000")), hex("011E"));
    EXPECT_FALSE(unpadBlocks(hex("011E000000000000")));
    EXPECT_FALSE(unpadBlocks(hex("")));
}

} // namespace

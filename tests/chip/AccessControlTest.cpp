// SPDX-License-Identifier: Apache-2.0
// Access control against the worked examples of ICAO 9303-11: BAC's key
// derivation and mutual authentication, and PACE's generic mapping on
// Brainpool P256r1.
#include "Hex.h"
#include "chip/AccessKey.h"
#include "chip/Bac.h"
#include "chip/Pace.h"

#include <gtest/gtest.h>

using namespace vesikon::chip;

namespace {

struct ZoneKeyCase {
    const char* name;
    QStringList lines;
    const char* number;
    const char* birth;
    const char* expiry;
};

class ZoneKeyTest : public testing::TestWithParam<ZoneKeyCase> {};

TEST_P(ZoneKeyTest, TakesNumberAndDatesFromTheirPlaces)
{
    const ZoneKeyCase& c = GetParam();
    const std::optional<AccessKey> key = accessKeyFromZone(c.lines);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->documentNumber, QString::fromLatin1(c.number));
    EXPECT_EQ(key->birthDate, QString::fromLatin1(c.birth));
    EXPECT_EQ(key->expiryDate, QString::fromLatin1(c.expiry));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ZoneKeyTest,
    testing::Values(ZoneKeyCase{"TD3",
                                {QStringLiteral("P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"),
                                 QStringLiteral("L898902C36UTO7408122F1204159ZE184226B<<<<<10")},
                                "L898902C3",
                                "740812",
                                "120415"},
                    ZoneKeyCase{"TD1",
                                {QStringLiteral("I<UTOD231458907<<<<<<<<<<<<<<<"),
                                 QStringLiteral("7408122F1204159UTO<<<<<<<<<<<6"),
                                 QStringLiteral("ERIKSSON<<ANNA<MARIA<<<<<<<<<<")},
                                "D23145890",
                                "740812",
                                "120415"},
                    // A number of twelve characters continues in the optional data,
                    // its check digit last.
                    ZoneKeyCase{"TD2LongNumber",
                                {QStringLiteral("I<UTOSTEVENSON<<PETER<JOHN<<<<<<<<<<"),
                                 QStringLiteral("D23145890<UTO3407127M95071227349<<<8")},
                                "D23145890734",
                                "340712",
                                "950712"},
                    ZoneKeyCase{"TD1LongNumber",
                                {QStringLiteral("I<UTOD23145890<7349<<<<<<<<<<<"),
                                 QStringLiteral("3407127M9507122UTO<<<<<<<<<<<2"),
                                 QStringLiteral("STEVENSON<<PETER<JOHN<<<<<<<<<")},
                                "D23145890734",
                                "340712",
                                "950712"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneKey, LinesOfNoFormatOrDatesThatAreNoDatesGiveNoKey)
{
    EXPECT_FALSE(accessKeyFromZone({QStringLiteral("P<UTO"), QStringLiteral("L898902C")}));
    EXPECT_FALSE(
        accessKeyFromZone({QStringLiteral("P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"),
                           QStringLiteral("L898902C36UTO74O8122F1204159ZE184226B<<<<<10")}));
}

TEST(ZoneKey, KeyDataCarryCheckDigitsComputedFromTheData)
{
    // Printed check digits are not copied: a misread digit must not spoil
    // a key whose data were read right.
    EXPECT_EQ(
        mrzInformation(AccessKey{
            QStringLiteral("L898902C"), QStringLiteral("690806"), QStringLiteral("940623"), {}}),
        QByteArray("L898902C<369080619406236"));
    EXPECT_EQ(mrzInformation(AccessKey{QStringLiteral("D23145890734"),
                                       QStringLiteral("340712"),
                                       QStringLiteral("950712"),
                                       {}}),
              QByteArray("D23145890734934071279507122"));
    EXPECT_TRUE(mrzInformation(AccessKey{QStringLiteral("l898902c"),
                                         QStringLiteral("690806"),
                                         QStringLiteral("940623"),
                                         {}})
                    .isEmpty());
}

// ICAO 9303-11, worked example of BAC.
const BacNonces kBacNonces{hex("781723860C06C226"), hex("0B795240CB7049B01C19B33E32804F0B")};
const QByteArray kChipChallenge = hex("4608F91988702212");

TEST(BasicAccessControl, DerivesTheWorkedExamplesKeys)
{
    const BacKeys keys = bacKeys("L898902C<369080619406236");
    EXPECT_EQ(hexOf(keys.seed), "239AB9CB282DAF66231DC5A4DF6BFBAE");
    EXPECT_EQ(hexOf(keys.encryption), "AB94FDECF2674FDFB9B391F85D7F76F2");
    EXPECT_EQ(hexOf(keys.mac), "7962D9ECE03D1ACD4C76089DCE131543");
}

TEST(BasicAccessControl, LongDocumentNumberKeysAsTheStandardsCardExample)
{
    // The TD2 example of ICAO 9303-11 (D23145890734, a number continued in
    // the optional data).
    const std::optional<AccessKey> key =
        accessKeyFromZone({QStringLiteral("I<UTOSTEVENSON<<PETER<JOHN<<<<<<<<<<"),
                           QStringLiteral("D23145890<UTO3407127M95071227349<<<8")});
    ASSERT_TRUE(key);
    EXPECT_EQ(hexOf(bacKeys(mrzInformation(*key)).seed), "B366AD857DDCA2B08C0E299811714730");
}

TEST(BasicAccessControl, MutualAuthenticationGivesTheWorkedExamplesSession)
{
    const BacKeys keys = bacKeys("L898902C<369080619406236");
    EXPECT_EQ(hexOf(bacAuthenticationData(keys, kChipChallenge, kBacNonces)),
              "72C29C2371CC9BDB65B779B8E8D37B29ECC154AA56A8799FAE2F498F76ED92F2"
              "5F1448EEA8AD90A7");
    const QByteArray answer = hex("46B9342A41396CD7386BF5803104D7CEDC122B9132139BAF2EEDC94EE178534F"
                                  "2F2D235D074D7449");
    const std::optional<SessionKeys> session =
        bacSessionKeys(keys, answer, kChipChallenge, kBacNonces);
    ASSERT_TRUE(session);
    EXPECT_EQ(hexOf(session->encryption), "979EC13B1CBFE9DCD01AB0FED307EAE5");
    EXPECT_EQ(hexOf(session->mac), "F1CB1F1FB5ADF208806B89DC579DC1F8");
    EXPECT_EQ(hexOf(session->ssc), "887022120C06C226");
}

TEST(BasicAccessControl, AnAnswerWithAWrongMacOrAnotherChallengeIsRefused)
{
    const BacKeys keys = bacKeys("L898902C<369080619406236");
    QByteArray answer = hex("46B9342A41396CD7386BF5803104D7CEDC122B9132139BAF2EEDC94EE178534F"
                            "2F2D235D074D7449");
    QByteArray badMac = answer;
    badMac[39] = char(badMac[39] ^ 1);
    EXPECT_FALSE(bacSessionKeys(keys, badMac, kChipChallenge, kBacNonces));
    EXPECT_FALSE(bacSessionKeys(keys, answer, hex("4608F91988702213"), kBacNonces));
    EXPECT_FALSE(bacSessionKeys(keys, answer.left(39), kChipChallenge, kBacNonces));
}

// ICAO 9303-11, worked example of PACE with the generic mapping (ECDH,
// Brainpool P256r1, AES-128).
constexpr int kBrainpoolP256r1 = 13;
const QByteArray kPaceAes128 = hex("04007F00070202040202");
const QByteArray kMappedGenerator =
    hex("048CED63C91426D4F0EB1435E7CB1D74A46723A0AF21C89634F65A9AE87A9265E2"
        "8C879506743F8611AC33645C5B985C80B5F09A0B83407C1B6A4D857AE76FE522");
const QByteArray kTerminalPublic =
    hex("042DB7A64C0355044EC9DF190514C625CBA2CEA48754887122F3A5EF0D5EDD301C"
        "3556F3B3B186DF10B857B58F6A7EB80F20BA5DC7BE1D43D9BF850149FBB36462");
const QByteArray kChipPublic =
    hex("049E880F842905B8B3181F7AF7CAA9F0EFB743847F44A306D2D28C1D9EC65DF6DB"
        "7764B22277A2EDDC3C265A9F018F9CB852E111B768B326904B59A0193776F094");

TEST(Pace, PasswordKeyAndNonceOfTheWorkedExample)
{
    const AccessKey key{
        QStringLiteral("T22000129"), QStringLiteral("640812"), QStringLiteral("101031"), {}};
    EXPECT_EQ(hexOf(accessPassword(key)), "7E2D2A41C74EA0B38CD36F863939BFA8E9032AAD");
    const QByteArray passwordKey =
        deriveKey(accessPassword(key), kDerivePassword, SessionCipher::Aes128);
    EXPECT_EQ(hexOf(passwordKey), "89DED1B26624EC1E634C1989302849DD");
    EXPECT_EQ(hexOf(paceNonce(SessionCipher::Aes128, passwordKey,
                              hex("95A3A016522EE98D01E76CB6B98B42C3"))),
              "3F00C4D39D153F2B2A214A078D899B22");
}

TEST(Pace, GenericMappingGivesTheWorkedExamplesGenerator)
{
    const QByteArray mappingKey =
        hex("7F4EF07B9EA82FD78AD689B38D0BC78CF21F249D953BC46F4C6E19259C010F99");
    EXPECT_EQ(hexOf(pacePublicPoint(kBrainpoolP256r1, {}, mappingKey)),
              "047ACF3EFC982EC45565A4B155129EFBC74650DCBFA6362D896FC70262E0C2CC5E"
              "544552DCB6725218799115B55C9BAA6D9F6BC3A9618E70C25AF71777A9C4922D");
    const QByteArray chipMapping =
        hex("04824FBA91C9CBE26BEF53A0EBE7342A3BF178CEA9F45DE0B70AA601651FBA3F57"
            "30D8C879AAA9C9F73991E61B58F4D52EB87A0A0C709A49DC63719363CCD13C54");
    EXPECT_EQ(paceMappedGenerator(kBrainpoolP256r1, hex("3F00C4D39D153F2B2A214A078D899B22"),
                                  mappingKey, chipMapping),
              kMappedGenerator);
}

TEST(Pace, KeyAgreementAndTokensOfTheWorkedExample)
{
    const QByteArray terminalKey =
        hex("A73FB703AC1436A18E0CFA5ABB3F7BEC7A070E7A6788486BEE230C4A22762595");
    EXPECT_EQ(pacePublicPoint(kBrainpoolP256r1, kMappedGenerator, terminalKey), kTerminalPublic);
    const QByteArray secret =
        paceSharedSecret(kBrainpoolP256r1, kMappedGenerator, terminalKey, kChipPublic);
    EXPECT_EQ(hexOf(secret), "28768D20701247DAE81804C9E780EDE582A9996DB4A315020B2733197DB84925");
    const QByteArray macKey = deriveKey(secret, kDeriveMac, SessionCipher::Aes128);
    EXPECT_EQ(hexOf(deriveKey(secret, kDeriveEncryption, SessionCipher::Aes128)),
              "F5F0E35C0D7161EE6724EE513A0D9A7F");
    EXPECT_EQ(hexOf(macKey), "FE251C7858B356B24514B3BD5F4297D1");
    EXPECT_EQ(hexOf(paceToken(SessionCipher::Aes128, macKey, kPaceAes128, kChipPublic)),
              "C2B0BD78D94BA866");
    EXPECT_EQ(hexOf(paceToken(SessionCipher::Aes128, macKey, kPaceAes128, kTerminalPublic)),
              "3ABB9674BCE93C08");
}

TEST(Pace, PointsOffTheCurveAreRefused)
{
    QByteArray offCurve = kChipPublic;
    offCurve[40] = char(offCurve[40] ^ 1);
    const QByteArray key = hex("A73FB703AC1436A18E0CFA5ABB3F7BEC7A070E7A6788486BEE230C4A22762595");
    EXPECT_TRUE(paceSharedSecret(kBrainpoolP256r1, kMappedGenerator, key, offCurve).isEmpty());
    EXPECT_TRUE(paceMappedGenerator(kBrainpoolP256r1, hex("01"), key, offCurve).isEmpty());
    EXPECT_TRUE(paceSharedSecret(kBrainpoolP256r1, offCurve, key, kChipPublic).isEmpty());
    EXPECT_TRUE(paceSharedSecret(99, kMappedGenerator, key, kChipPublic).isEmpty());
}

TEST(Pace, CardAccessNamesTheProtocolsThisLayerRuns)
{
    // id-PACE-ECDH-GM-AES-CBC-CMAC-128 on Brainpool P256r1, then a DH one
    // and an integrated mapping, which are passed over.
    const QByteArray file = hex("3142"
                                "3012 060A 04007F00070202040202 020102 02010D"
                                "3012 060A 04007F00070202040102 020102 020100"
                                "3012 060A 04007F00070202040402 020102 02010D"
                                "3004 0602 2A03");
    const std::optional<std::vector<PaceInfo>> infos = parseCardAccess(file);
    ASSERT_TRUE(infos);
    ASSERT_EQ(infos->size(), 3u);
    EXPECT_TRUE((*infos)[0].supported);
    EXPECT_EQ((*infos)[0].parameterId, 13);
    EXPECT_EQ((*infos)[0].cipher, SessionCipher::Aes128);
    EXPECT_FALSE((*infos)[1].supported);
    EXPECT_FALSE((*infos)[2].supported);
    const std::optional<PaceInfo> chosen = choosePace(*infos);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->protocol, kPaceAes128);

    EXPECT_FALSE(parseCardAccess(hex("3012 060A 04007F00070202040202 020102")));
    EXPECT_FALSE(parseCardAccess(hex("3114 3012 060A 04007F000702020402")));
}

} // namespace

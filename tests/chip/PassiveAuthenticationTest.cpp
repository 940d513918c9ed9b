// SPDX-License-Identifier: Apache-2.0
// Passive authentication with a PKI made by the openssl command: each
// verdict from the fault that gives it.
#include "chip/PassiveAuthentication.h"

#include "ChipFiles.h"
#include "TestPki.h"
#include "chip/TrustStore.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vesikon::chip;
using chiptest::TestPki;

namespace {

const char* kLdsSecurityObject = "2.23.136.1.1.1";

class PassiveAuthenticationTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pki = new TestPki;
        ok = pki->makeCsca(QStringLiteral("csca"), QStringLiteral("UT")) &&
             pki->makeCsca(QStringLiteral("other"), QStringLiteral("XX")) &&
             pki->makeSigner(QStringLiteral("ds-rsa"), QStringLiteral("csca"),
                             QStringLiteral("rsa:2048")) &&
             pki->makeSigner(QStringLiteral("ds-ec"), QStringLiteral("csca"),
                             QStringLiteral("ec")) &&
             pki->makeSigner(QStringLiteral("mls"), QStringLiteral("csca"), QStringLiteral("ec"));
    }
    static void TearDownTestSuite()
    {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ok) << pki->error.toStdString(); }

    std::map<int, QByteArray> groups() const
    {
        return {{1, chiptest::dg1(chiptest::passportZone())},
                {2, chiptest::dg2(chiptest::faceRecord(
                        QByteArray::fromHex("FFD8FFE0") + QByteArray(2000, 'f'), 10, 10, 0))}};
    }

    QByteArray sod(const QString& signer, bool pss = false) const
    {
        const QByteArray cms = pki->sign(chiptest::securityObject(groups()), signer,
                                         QString::fromLatin1(kLdsSecurityObject), pss);
        return cms.isEmpty() ? QByteArray() : encodeTlv(0x77, cms);
    }

    TrustStore trusting(const QString& csca) const
    {
        return TrustStore::load(pki->path(csca + QStringLiteral(".pem")));
    }

    static inline TestPki* pki = nullptr;
    static inline bool ok = false;
};

TEST_F(PassiveAuthenticationTest, EverySignatureKindOfAKnownIssuerIsValid)
{
    struct Case {
        const char* name;
        const char* signer;
        bool pss;
    };
    for (const Case& c : {Case{"RSA", "ds-rsa", false}, Case{"RSA-PSS", "ds-rsa", true},
                          Case{"ECDSA", "ds-ec", false}}) {
        const QByteArray file = sod(QString::fromLatin1(c.signer), c.pss);
        ASSERT_FALSE(file.isEmpty()) << pki->error.toStdString();
        const PassiveAuthentication pa =
            authenticate(file, groups(), trusting(QStringLiteral("csca")));
        EXPECT_EQ(pa.verdict, ChipVerdict::Valid) << c.name << ": " << pa.detail.toStdString();
    }
}

TEST_F(PassiveAuthenticationTest, AByteOfADataGroupChangedAfterSigning)
{
    std::map<int, QByteArray> changed = groups();
    changed[1][10] = char(changed[1][10] ^ 0x01);
    const PassiveAuthentication pa =
        authenticate(sod(QStringLiteral("ds-ec")), changed, trusting(QStringLiteral("csca")));
    EXPECT_EQ(pa.verdict, ChipVerdict::DataChanged);
    EXPECT_EQ(pa.changedGroups, std::vector<int>{1});
    EXPECT_TRUE(pa.detail.contains(QStringLiteral("DG1")));
}

TEST_F(PassiveAuthenticationTest, AGroupTheSecurityObjectDoesNotNameCountsAsChanged)
{
    std::map<int, QByteArray> more = groups();
    more[11] = chiptest::dg11(QStringLiteral("X<<Y"), {});
    EXPECT_EQ(
        authenticate(sod(QStringLiteral("ds-ec")), more, trusting(QStringLiteral("csca"))).verdict,
        ChipVerdict::DataChanged);
}

TEST_F(PassiveAuthenticationTest, SecurityObjectChangedToFitChangedDataBreaksTheSignature)
{
    // The forger's move: change DG1 and its hash in the security object.
    std::map<int, QByteArray> changed = groups();
    changed[1][10] = char(changed[1][10] ^ 0x01);
    const QByteArray honest = sod(QStringLiteral("ds-rsa"));
    const QByteArray oldHash = QCryptographicHash::hash(groups()[1], QCryptographicHash::Sha256);
    const QByteArray newHash = QCryptographicHash::hash(changed[1], QCryptographicHash::Sha256);
    QByteArray forged = honest;
    ASSERT_GT(forged.indexOf(oldHash), 0);
    forged.replace(forged.indexOf(oldHash), oldHash.size(), newHash);
    EXPECT_EQ(authenticate(forged, changed, trusting(QStringLiteral("csca"))).verdict,
              ChipVerdict::SignatureInvalid);

    // And a signature's own last byte changed.
    QByteArray badSignature = honest;
    badSignature[badSignature.size() - 1] = char(badSignature[badSignature.size() - 1] ^ 0x5A);
    EXPECT_EQ(authenticate(badSignature, groups(), trusting(QStringLiteral("csca"))).verdict,
              ChipVerdict::SignatureInvalid);
}

TEST_F(PassiveAuthenticationTest, AnotherCountrysCscaOrNoneLeavesTheIssuerUnknown)
{
    const QByteArray file = sod(QStringLiteral("ds-ec"));
    EXPECT_EQ(authenticate(file, groups(), trusting(QStringLiteral("other"))).verdict,
              ChipVerdict::IssuerUnknown);
    EXPECT_EQ(authenticate(file, groups(), TrustStore()).verdict, ChipVerdict::IssuerUnknown);
    EXPECT_EQ(authenticate(file, groups(), TrustStore::load(pki->path(QStringLiteral("missing"))))
                  .verdict,
              ChipVerdict::IssuerUnknown);
}

TEST_F(PassiveAuthenticationTest, AChainOutOfItsValidityDatesIsNotValid)
{
    const PassiveAuthentication pa =
        authenticate(sod(QStringLiteral("ds-ec")), groups(), trusting(QStringLiteral("csca")),
                     QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(pa.verdict, ChipVerdict::SignatureInvalid);
    EXPECT_FALSE(pa.detail.isEmpty());
}

TEST_F(PassiveAuthenticationTest, WithoutSecurityObjectNothingIsChecked)
{
    EXPECT_EQ(authenticate({}, groups(), trusting(QStringLiteral("csca"))).verdict,
              ChipVerdict::NotChecked);
    EXPECT_EQ(authenticate(chiptest::dg1(chiptest::passportZone()), groups(),
                           trusting(QStringLiteral("csca")))
                  .verdict,
              ChipVerdict::SignatureInvalid);
}

TEST_F(PassiveAuthenticationTest, TrustStoreFolderTakesCertificatesAndSignedMasterLists)
{
    // A master list of the CSCA, signed by a list signer it issued.
    const QByteArray csca = pki->derOf(QStringLiteral("csca.pem"));
    ASSERT_FALSE(csca.isEmpty());
    const QByteArray list =
        encodeTlv(0x30, encodeTlv(0x02, QByteArray(1, '\0')) + encodeTlv(0x31, csca));
    const QByteArray ml = pki->sign(list, QStringLiteral("mls"), QStringLiteral("2.23.136.1.1.2"));
    ASSERT_FALSE(ml.isEmpty()) << pki->error.toStdString();

    QDir(pki->dir.path()).mkdir(QStringLiteral("store"));
    ASSERT_TRUE(pki->write(QStringLiteral("store/UT.ml"), ml));
    ASSERT_TRUE(
        pki->write(QStringLiteral("store/other.der"), pki->derOf(QStringLiteral("other.pem"))));
    ASSERT_TRUE(pki->write(QStringLiteral("store/readme.txt"), "no certificate"));
    QByteArray broken = ml;
    broken[broken.size() - 1] = char(broken[broken.size() - 1] ^ 0x33);
    ASSERT_TRUE(pki->write(QStringLiteral("store/broken.ml"), broken));

    const TrustStore store = TrustStore::load(pki->path(QStringLiteral("store")));
    EXPECT_EQ(store.size(), 2);
    EXPECT_EQ(store.notes().size(), 2) << store.notes().join(u'\n').toStdString();
    EXPECT_EQ(authenticate(sod(QStringLiteral("ds-rsa")), groups(), store).verdict,
              ChipVerdict::Valid);
}

} // namespace

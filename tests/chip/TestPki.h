// SPDX-License-Identifier: Apache-2.0
#pragma once

// A test PKI made with the openssl command: CSCAs, document signers with
// RSA, RSA-PSS and ECDSA keys, security objects signed by them, and a
// master list. Everything lives in a temporary folder.

#include "chip/Tlv.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>

namespace chiptest {

class TestPki {
public:
    QTemporaryDir dir;
    QString error;

    QString path(const QString& name) const { return dir.filePath(name); }

    bool openssl(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            error = QStringLiteral("openssl %1: %2")
                        .arg(args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
            return false;
        }
        return true;
    }

    bool write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A self-signed CSCA `name`.pem with its key.
    bool makeCsca(const QString& name, const QString& country)
    {
        return openssl(
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
             name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("3650"),
             QStringLiteral("-subj"), QStringLiteral("/C=%1/O=Test/CN=CSCA %2").arg(country, name),
             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
             QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    }

    // A signer `name`.pem issued by `csca`, with a key of `keyType`
    // ("rsa:2048" or "ec").
    bool makeSigner(const QString& name, const QString& csca, const QString& keyType)
    {
        QStringList req{QStringLiteral("req"),
                        QStringLiteral("-new"),
                        QStringLiteral("-newkey"),
                        keyType,
                        QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"),
                        name + QStringLiteral(".key"),
                        QStringLiteral("-out"),
                        name + QStringLiteral(".csr"),
                        QStringLiteral("-subj"),
                        QStringLiteral("/C=UT/O=Test/CN=%1").arg(name)};
        if (keyType == u"ec")
            req << QStringLiteral("-pkeyopt") << QStringLiteral("ec_paramgen_curve:prime256v1");
        return write(QStringLiteral("signer.ext"), "keyUsage=critical,digitalSignature\n") &&
               openssl(req) &&
               openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        name + QStringLiteral(".csr"), QStringLiteral("-CA"),
                        csca + QStringLiteral(".pem"), QStringLiteral("-CAkey"),
                        csca + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-out"), name + QStringLiteral(".pem"),
                        QStringLiteral("-days"), QStringLiteral("1000"), QStringLiteral("-extfile"),
                        QStringLiteral("signer.ext")});
    }

    // `content` signed by `signer` as a CMS SignedData with the content
    // inside, of content type `type`; `pss` signs RSA with PSS padding.
    QByteArray sign(const QByteArray& content, const QString& signer, const QString& type,
                    bool pss = false)
    {
        if (!write(QStringLiteral("content.der"), content))
            return {};
        QStringList args{QStringLiteral("cms"),
                         QStringLiteral("-sign"),
                         QStringLiteral("-in"),
                         QStringLiteral("content.der"),
                         QStringLiteral("-binary"),
                         QStringLiteral("-nodetach"),
                         QStringLiteral("-nosmimecap"),
                         QStringLiteral("-econtent_type"),
                         type,
                         QStringLiteral("-md"),
                         QStringLiteral("sha256"),
                         QStringLiteral("-signer"),
                         signer + QStringLiteral(".pem"),
                         QStringLiteral("-inkey"),
                         signer + QStringLiteral(".key"),
                         QStringLiteral("-outform"),
                         QStringLiteral("DER"),
                         QStringLiteral("-out"),
                         QStringLiteral("signed.der")};
        if (pss)
            args << QStringLiteral("-keyopt") << QStringLiteral("rsa_padding_mode:pss");
        return openssl(args) ? read(QStringLiteral("signed.der")) : QByteArray();
    }

    QByteArray derOf(const QString& pem)
    {
        return openssl({QStringLiteral("x509"), QStringLiteral("-in"), pem,
                        QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"),
                        QStringLiteral("cert.der")})
                   ? read(QStringLiteral("cert.der"))
                   : QByteArray();
    }
};

// The LDS security object over `groups` with SHA-256.
inline QByteArray securityObject(const std::map<int, QByteArray>& groups)
{
    using vesikon::chip::encodeTlv;
    QByteArray hashes;
    for (const auto& [n, bytes] : groups)
        hashes += encodeTlv(
            0x30, encodeTlv(0x02, QByteArray(1, char(n))) +
                      encodeTlv(0x04, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)));
    const QByteArray sha256 = QByteArray::fromHex("0609608648016503040201");
    return encodeTlv(0x30, encodeTlv(0x02, QByteArray(1, '\0')) + encodeTlv(0x30, sha256) +
                               encodeTlv(0x30, hashes));
}

} // namespace chiptest

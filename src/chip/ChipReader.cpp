// SPDX-License-Identifier: Apache-2.0
#include "ChipReader.h"

#include "Bac.h"
#include "Pace.h"
#include "SecureMessaging.h"
#include "Tlv.h"

#include <QElapsedTimer>

namespace vesikon::chip {
namespace {

// The travel document application (ICAO 9303-10).
const QByteArray kMrtdApplication = QByteArray::fromHex("a0000002471001");

CommandApdu selectFile(quint16 fid)
{
    QByteArray id;
    id.append(char(fid >> 8)).append(char(fid & 0xFF));
    return CommandApdu{0x00, 0xA4, 0x02, 0x0C, id, 0};
}

CommandApdu selectApplication()
{
    return CommandApdu{0x00, 0xA4, 0x04, 0x0C, kMrtdApplication, 0};
}

// READ BINARY at `offset`: the offset in P1-P2 up to 32 767, beyond that in
// the data object 54 of the odd instruction B1.
CommandApdu readBinary(int offset, int ne)
{
    if (offset <= 0x7FFF)
        return CommandApdu{0x00, 0xB0, quint8(offset >> 8), quint8(offset & 0xFF), {}, ne};
    QByteArray at;
    at.append(char(offset >> 16)).append(char((offset >> 8) & 0xFF)).append(char(offset & 0xFF));
    // Room for the answer's own data object 53 around the bytes.
    return CommandApdu{0x00, 0xB1, 0x00, 0x00, encodeTlv(0x54, at), ne + 4};
}

// The file's bytes in an answer to readBinary(): as they come for B0,
// inside data object 53 for B1.
std::optional<QByteArray> bytesRead(int offset, const ResponseApdu& r)
{
    if (offset <= 0x7FFF)
        return r.data;
    qsizetype pos = 0;
    const std::optional<TlvElement> e = readTlv(r.data, pos);
    if (!e || e->tag != 0x53)
        return std::nullopt;
    return e->value.toByteArray();
}

// Statuses that say a file is not there or not ours to read.
bool isAbsent(quint16 sw)
{
    return sw == kSwFileNotFound || sw == kSwSecurityNotSatisfied || sw == 0x6986 ||
           sw == kSwReferenceNotFound || sw == 0x6A80;
}

// The length of the element whose first bytes are `head`: its header and
// value together; nothing when the bytes are no element header.
std::optional<int> elementLength(QByteArrayView head)
{
    qsizetype p = 0;
    if (head.isEmpty())
        return std::nullopt;
    if ((quint8(head[p++]) & 0x1F) == 0x1F)
        while (p < head.size() && (quint8(head[p++]) & 0x80))
            ;
    if (p >= head.size())
        return std::nullopt;
    const quint8 lead = quint8(head[p++]);
    quint64 length = lead;
    if (lead & 0x80) {
        const int n = lead & 0x7F;
        if (n == 0 || n > 3 || p + n > head.size())
            return std::nullopt;
        length = 0;
        for (int i = 0; i < n; ++i)
            length = (length << 8) | quint8(head[p++]);
    }
    return int(p + qsizetype(length));
}

// Access control as the chip offers it; the answer is the channel's
// session keys and the protocol run.
std::pair<SessionKeys, ChipAccess> openSession(CardChannel& card, const AccessKey& key)
{
    if (!isUsable(key))
        throwChip(ChipFailure::NoAccessKey);
    if (const std::optional<PaceInfo> pace = choosePace(readCardAccess(card))) {
        try {
            return {performPace(card, *pace, key), ChipAccess::Pace};
        } catch (const ChipError& e) {
            // A protocol the chip lists but does not run as written: BAC,
            // where the chip has it, opens it with the same zone data.
            if (e.kind() != ChipFailure::Protocol || key.usesCardAccessNumber())
                throw;
        }
    }
    if (key.usesCardAccessNumber())
        throwChip(ChipFailure::NoAccessKey);
    const ResponseApdu selected = card.transmit(selectApplication());
    if (!selected.ok())
        throwChip(ChipFailure::NotADocument, statusText(selected.sw));
    return {performBac(card, key), ChipAccess::Bac};
}

void readGroups(CardChannel& channel, bool extended, const ChipReadOptions& options,
                ChipReading& reading)
{
    const int chunk = extended ? options.extendedChunk : options.shortChunk;
    const auto read = [&](quint16 fid) {
        return readElementaryFile(channel, fid, chunk, options.maxFileSize);
    };
    // EF.COM tells which groups there are; newer documents may lack it, and
    // then DG2 is read where it answers and DG11 left alone.
    std::optional<EfCom> com;
    if (const std::optional<QByteArray> file = read(kFileCom))
        com = parseEfCom(*file);
    const auto listed = [&](int n) {
        return !com || std::find(com->dataGroups.begin(), com->dataGroups.end(), n) !=
                           com->dataGroups.end();
    };

    const std::optional<QByteArray> dg1 = read(kFileDg1);
    if (!dg1)
        throwChip(ChipFailure::Protocol, QStringLiteral("DG1 okunamadı"));
    const std::optional<QStringList> zone = parseDg1(*dg1);
    if (!zone)
        throwChip(ChipFailure::Protocol, QStringLiteral("DG1'in biçimi bozuk"));
    reading.groups[1] = *dg1;
    reading.zoneLines = *zone;

    if (options.readFace && listed(2))
        if (const std::optional<QByteArray> dg2 = read(kFileDg2)) {
            reading.groups[2] = *dg2;
            reading.face = parseDg2(*dg2);
        }
    if (options.readPersonalDetails && com && listed(11))
        if (const std::optional<QByteArray> dg11 = read(kFileDg11)) {
            reading.groups[11] = *dg11;
            reading.details = parseDg11(*dg11);
        }
    if (const std::optional<QByteArray> sod = read(kFileSod))
        reading.sod = *sod;
}

double seconds(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

QString accessName(ChipAccess access)
{
    return access == ChipAccess::Pace ? QStringLiteral("PACE") : QStringLiteral("BAC");
}

std::vector<PaceInfo> readCardAccess(CardChannel& card)
{
    // EF.CardAccess lies in the master file, readable without access control.
    const std::optional<QByteArray> file = readElementaryFile(card, kFileCardAccess, 0xDF, 0x1000);
    if (!file)
        return {};
    return parseCardAccess(*file).value_or(std::vector<PaceInfo>{});
}

// A SELECT in extended form answered with the file or its absence was
// understood; readers that do not pass such commands fail the transmission,
// chips that do not take them answer "wrong length".
bool extendedLengthWorks(CardChannel& card)
{
    if (card.extendedLength())
        return true;
    CommandApdu probe = selectFile(kFileCardAccess);
    probe.forceExtended = true;
    try {
        const ResponseApdu r = card.transmit(probe);
        return r.sw == kSwOk || r.sw == kSwFileNotFound;
    } catch (const ChipError& e) {
        if (e.kind() != ChipFailure::Protocol)
            throw;
        return false;
    }
}

std::optional<QByteArray> readElementaryFile(CardChannel& card, quint16 fid, int chunk, int maxSize)
{
    const ResponseApdu selected = card.transmit(selectFile(fid));
    if (isAbsent(selected.sw))
        return std::nullopt;
    if (!selected.ok())
        throwChip(ChipFailure::Protocol, QStringLiteral("SELECT %1: %2")
                                             .arg(fid, 4, 16, QLatin1Char('0'))
                                             .arg(statusText(selected.sw)));

    // The first element's header gives the file's length: tag and a length
    // of up to four bytes fit in the first eight.
    ResponseApdu head = card.transmit(readBinary(0, 8));
    if (isAbsent(head.sw))
        return std::nullopt;
    if ((!head.ok() && head.sw != kSwEndOfFile) || head.data.isEmpty())
        throwChip(ChipFailure::Protocol, QStringLiteral("READ BINARY %1: %2")
                                             .arg(fid, 4, 16, QLatin1Char('0'))
                                             .arg(statusText(head.sw)));
    const std::optional<int> total = elementLength(head.data);
    if (!total || *total > maxSize)
        throwChip(ChipFailure::Protocol,
                  QStringLiteral("dosya %1 okunamayacak kadar büyük ya da bozuk")
                      .arg(fid, 4, 16, QLatin1Char('0')));
    QByteArray file = head.data.left(*total);
    while (file.size() < *total) {
        const int offset = int(file.size());
        const int want = std::min(chunk, *total - offset);
        const ResponseApdu answer = card.transmit(readBinary(offset, want));
        const std::optional<QByteArray> part = bytesRead(offset, answer);
        if ((!answer.ok() && answer.sw != kSwEndOfFile) || !part || part->isEmpty())
            throwChip(ChipFailure::Protocol, QStringLiteral("READ BINARY %1: %2")
                                                 .arg(fid, 4, 16, QLatin1Char('0'))
                                                 .arg(statusText(answer.sw)));
        file += part->left(want);
    }
    return file;
}

ChipReading readChip(CardChannel& card, const ChipReadOptions& options)
{
    QElapsedTimer clock;
    clock.start();
    ChipReading reading;
    try {
        const bool extended = extendedLengthWorks(card);
        auto [keys, access] = openSession(card, options.key);
        reading.access = access;
        SecureChannel channel(card, std::move(keys));
        if (access == ChipAccess::Pace) {
            const ResponseApdu selected = channel.transmit(selectApplication());
            if (!selected.ok())
                throwChip(ChipFailure::NotADocument, statusText(selected.sw));
        }
        reading.accessSeconds = seconds(clock);
        readGroups(channel, extended, options, reading);
        reading.read = true;
        reading.filesSeconds = seconds(clock) - reading.accessSeconds;
        reading.authentication = authenticate(reading.sod, reading.groups, options.trust);
        reading.verificationSeconds = seconds(clock) - reading.accessSeconds - reading.filesSeconds;
    } catch (const ChipError& e) {
        reading.read = false;
        reading.failure = e.kind();
        reading.message = e.message();
    }
    reading.seconds = seconds(clock);
    return reading;
}

ChipReading readChip(CardTerminal& terminal, const QString& reader, int waitMs,
                     const ChipReadOptions& options)
{
    std::unique_ptr<CardChannel> card;
    try {
        card = terminal.connect(reader, waitMs);
    } catch (const ChipError& e) {
        ChipReading reading;
        reading.failure = e.kind();
        reading.message = e.message();
        return reading;
    }
    return readChip(*card, options);
}

} // namespace vesikon::chip

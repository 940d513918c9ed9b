// SPDX-License-Identifier: Apache-2.0
#include "PcscTerminal.h"

#include "ChipErrors.h"

#include <PCSC/reader.h>
#include <PCSC/winscard.h>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vesikon::chip {
namespace {

// Error codes as pcsc-lite defines them (LONG), compared without sign games.
bool is(LONG rv, LONG code)
{
    return rv == code;
}

[[noreturn]] void throwPcsc(LONG rv, const char* call)
{
    const QString detail = QStringLiteral("%1: %2").arg(
        QLatin1String(call), QString::fromLocal8Bit(pcsc_stringify_error(rv)));
    if (is(rv, LONG(SCARD_E_NO_SERVICE)) || is(rv, LONG(SCARD_E_SERVICE_STOPPED)))
        throwChip(ChipFailure::NoService, detail);
    if (is(rv, LONG(SCARD_E_NO_READERS_AVAILABLE)) || is(rv, LONG(SCARD_E_UNKNOWN_READER)) ||
        is(rv, LONG(SCARD_E_READER_UNAVAILABLE)))
        throwChip(ChipFailure::NoReader, detail);
    if (is(rv, LONG(SCARD_E_NO_SMARTCARD)))
        throwChip(ChipFailure::NoCard, detail);
    if (is(rv, LONG(SCARD_W_REMOVED_CARD)) || is(rv, LONG(SCARD_W_RESET_CARD)) ||
        is(rv, LONG(SCARD_W_UNPOWERED_CARD)) || is(rv, LONG(SCARD_W_UNRESPONSIVE_CARD)))
        throwChip(ChipFailure::CardRemoved, detail);
    if (is(rv, LONG(SCARD_E_TIMEOUT)))
        throwChip(ChipFailure::Timeout, detail);
    throwChip(ChipFailure::Protocol, detail);
}

// Set when a call into PC/SC did not come back in time: the thread still
// inside it holds the library's lock of the context, so neither the card nor
// the context may be released after it (they go with the process).
using HungFlag = std::shared_ptr<std::atomic<bool>>;

// Runs `call` (a PC/SC function that owns what it uses) on a thread of its
// own and waits for it at most `ms`: PC/SC gives SCardTransmit and
// SCardBeginTransaction no timeout, and a card that stops answering or a
// program that keeps its transaction holds them. Throws ChipError (Timeout)
// and sets `hung` when the call has not come back.
template <typename Call> LONG callWithin(int ms, const HungFlag& hung, Call call)
{
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        LONG rv = SCARD_S_SUCCESS;
    };
    if (*hung)
        throwChip(ChipFailure::Timeout);
    auto state = std::make_shared<State>();
    std::thread([state, call = std::move(call)]() mutable {
        const LONG rv = call();
        const std::lock_guard lock(state->mutex);
        state->rv = rv;
        state->done = true;
        state->finished.notify_all();
    }).detach();
    std::unique_lock lock(state->mutex);
    if (!state->finished.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return state->done; })) {
        *hung = true;
        throwChip(ChipFailure::Timeout);
    }
    return state->rv;
}

// The buffers of one SCardTransmit, kept alive by the call that uses them.
struct TransmitBuffers {
    QByteArray send;
    std::vector<BYTE> answer = std::vector<BYTE>(MAX_BUFFER_SIZE_EXTENDED);
    DWORD length = 0;
};

// One connected card: the handle, the transaction held on it while it is
// read, the protocol it speaks.
class PcscCard final : public CardChannel {
public:
    PcscCard(SCARDHANDLE handle, DWORD protocol, bool extended, int transmitMs, HungFlag hung)
        : handle_(handle), protocol_(protocol), extended_(extended), transmitMs_(transmitMs),
          hung_(std::move(hung))
    {
        // Holding a transaction keeps other programs off the card between
        // the commands of one secure messaging session; a program that holds
        // one itself makes the read wait, but not for ever.
        inTransaction_ = callWithin(transmitMs_, hung_, [handle] {
                             return SCardBeginTransaction(handle);
                         }) == SCARD_S_SUCCESS;
    }
    ~PcscCard() override
    {
        if (*hung_)
            return;
        if (inTransaction_ && !gone_)
            SCardEndTransaction(handle_, SCARD_LEAVE_CARD);
        // A reset ends the chip's secure messaging session, so that no one
        // goes on with it; a card that went away is only let go (resetting
        // it leaves some drivers waiting on the card that is not there).
        SCardDisconnect(handle_, gone_ ? SCARD_LEAVE_CARD : SCARD_RESET_CARD);
    }
    PcscCard(const PcscCard&) = delete;
    PcscCard& operator=(const PcscCard&) = delete;

    ResponseApdu transmit(const CommandApdu& command) override
    {
        ResponseApdu r = exchange(encodeApdu(command));
        // T=0 leaves the answer's bytes waiting behind 61xx: fetch them.
        QByteArray data = r.data;
        for (int rounds = 0; (r.sw >> 8) == 0x61 && rounds < 64; ++rounds) {
            const int ne = (r.sw & 0xFF) == 0 ? 256 : (r.sw & 0xFF);
            r = exchange(encodeApdu(CommandApdu{0x00, 0xC0, 0x00, 0x00, {}, ne, false}));
            data += r.data;
        }
        r.data = data;
        return r;
    }

    bool extendedLength() const override { return extended_; }

private:
    ResponseApdu exchange(const QByteArray& send)
    {
        if (*hung_)
            throwChip(ChipFailure::Timeout);
        auto buffers = std::make_shared<TransmitBuffers>();
        buffers->send = send;
        buffers->length = DWORD(buffers->answer.size());
        const SCARD_IO_REQUEST* pci = protocol_ == SCARD_PROTOCOL_T0    ? SCARD_PCI_T0
                                      : protocol_ == SCARD_PROTOCOL_RAW ? SCARD_PCI_RAW
                                                                        : SCARD_PCI_T1;
        const LONG rv = callWithin(transmitMs_, hung_, [buffers, handle = handle_, pci] {
            return SCardTransmit(
                handle, pci, reinterpret_cast<const BYTE*>(buffers->send.constData()),
                DWORD(buffers->send.size()), nullptr, buffers->answer.data(), &buffers->length);
        });
        const DWORD length = buffers->length;
        const std::vector<BYTE>& answer = buffers->answer;
        if (rv != SCARD_S_SUCCESS) {
            gone_ = true;
            throwPcsc(rv, "SCardTransmit");
        }
        // An answer without a status word: the card left the reader's
        // field in the middle of the exchange.
        if (length < 2) {
            gone_ = true;
            throwChip(ChipFailure::CardRemoved, QStringLiteral("yanıt gelmedi"));
        }
        return splitResponse(
            QByteArrayView(reinterpret_cast<const char*>(answer.data()), qsizetype(length)));
    }

    SCARDHANDLE handle_;
    DWORD protocol_;
    bool extended_;
    int transmitMs_;
    HungFlag hung_;
    bool inTransaction_ = false;
    bool gone_ = false; // the card stopped answering
};

} // namespace

struct PcscTerminal::Context {
    SCARDCONTEXT handle = 0;
    HungFlag hung = std::make_shared<std::atomic<bool>>(false);
    ~Context()
    {
        if (handle && !*hung)
            SCardReleaseContext(handle);
    }
};

PcscTerminal::PcscTerminal(PcscOptions options) : options_(options) {}
PcscTerminal::~PcscTerminal() = default;

namespace {

// A context with the service, waited for at most `ms`: a service that does
// not answer counts as none.
SCARDCONTEXT establish(int ms, const HungFlag& hung)
{
    auto handle = std::make_shared<SCARDCONTEXT>(0);
    LONG rv = SCARD_S_SUCCESS;
    try {
        rv = callWithin(ms, hung, [handle] {
            return SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, handle.get());
        });
    } catch (const ChipError&) {
        throwChip(ChipFailure::NoService, QStringLiteral("yanıt vermiyor"));
    }
    if (rv != SCARD_S_SUCCESS)
        throwChip(ChipFailure::NoService, QString::fromLocal8Bit(pcsc_stringify_error(rv)));
    return *handle;
}

} // namespace

QStringList PcscTerminal::readerNames()
{
    if (!context_) {
        auto context = std::make_unique<Context>();
        context->handle = establish(options_.statusWaitMs, context->hung);
        context_ = std::move(context);
    }
    // The list's length, then the list: a multi-string of names ended by
    // NUL, the list by a second NUL.
    struct Listing {
        std::vector<char> names;
        DWORD length = 0;
    };
    auto listing = std::make_shared<Listing>();
    LONG rv = SCARD_S_SUCCESS;
    try {
        rv = callWithin(
            options_.statusWaitMs, context_->hung, [listing, context = context_->handle] {
                DWORD length = 0;
                const LONG first = SCardListReaders(context, nullptr, nullptr, &length);
                if (first != SCARD_S_SUCCESS)
                    return first;
                listing->names.assign(length + 1, '\0');
                listing->length = length;
                return SCardListReaders(context, nullptr, listing->names.data(), &listing->length);
            });
    } catch (const ChipError&) {
        throwChip(ChipFailure::NoService, QStringLiteral("yanıt vermiyor"));
    }
    if (rv == LONG(SCARD_E_NO_READERS_AVAILABLE))
        return {};
    if (rv != SCARD_S_SUCCESS)
        throwPcsc(rv, "SCardListReaders");
    QStringList out;
    const char* end =
        listing->names.data() + std::min<size_t>(listing->length, listing->names.size());
    for (const char* p = listing->names.data(); p < end && *p; p += qstrlen(p) + 1)
        out << QString::fromUtf8(p);
    return out;
}

std::unique_ptr<CardChannel> PcscTerminal::connect(const QString& reader, int waitMs)
{
    const QStringList readers = readerNames();
    if (readers.isEmpty())
        throwChip(ChipFailure::NoReader);
    if (!reader.isEmpty() && !readers.contains(reader))
        throwChip(ChipFailure::NoReader, reader);
    const QStringList candidates = reader.isEmpty() ? readers : QStringList{reader};

    // Waits until a card lies on one of the candidates, within `waitMs`.
    std::vector<QByteArray> names;
    for (const QString& r : candidates)
        names.push_back(r.toUtf8());
    std::vector<SCARD_READERSTATE> states(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        states[i] = {};
        states[i].szReader = names[i].constData();
        states[i].dwCurrentState = SCARD_STATE_UNAWARE;
    }
    QElapsedTimer clock;
    clock.start();
    int holding = -1;
    for (;;) {
        const qint64 left = std::max<qint64>(0, waitMs - clock.elapsed());
        const DWORD timeout = DWORD(std::min<qint64>(left, options_.statusWaitMs));
        const LONG rv =
            SCardGetStatusChange(context_->handle, timeout, states.data(), DWORD(states.size()));
        if (rv != SCARD_S_SUCCESS && rv != LONG(SCARD_E_TIMEOUT))
            throwPcsc(rv, "SCardGetStatusChange");
        for (size_t i = 0; i < states.size(); ++i) {
            if ((states[i].dwEventState & SCARD_STATE_PRESENT) &&
                !(states[i].dwEventState & SCARD_STATE_MUTE)) {
                holding = int(i);
                break;
            }
            states[i].dwCurrentState = states[i].dwEventState & ~SCARD_STATE_CHANGED;
        }
        if (holding >= 0 || clock.elapsed() >= waitMs)
            break;
    }
    if (holding < 0)
        throwChip(ChipFailure::NoCard);

    // Connecting waits while another program holds the card in a
    // transaction; the wait has the bound of a command.
    struct Connection {
        SCARDHANDLE handle = 0;
        DWORD protocol = 0;
    };
    auto connection = std::make_shared<Connection>();
    const LONG rv =
        callWithin(options_.transmitMs, context_->hung,
                   [connection, context = context_->handle, name = names[size_t(holding)]] {
                       return SCardConnect(context, name.constData(), SCARD_SHARE_SHARED,
                                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                                           &connection->handle, &connection->protocol);
                   });
    if (rv != SCARD_S_SUCCESS)
        throwPcsc(rv, "SCardConnect");
    const SCARDHANDLE handle = connection->handle;
    const DWORD protocol = connection->protocol;

    bool extended = options_.extended == PcscOptions::Extended::Always;
    if (options_.extended == PcscOptions::Extended::Auto) {
        // The reader's largest command (pcsc-lite asks the driver; libccid
        // answers from the reader's descriptor).
        DWORD value = 0;
        DWORD size = sizeof value;
        if (SCardGetAttrib(handle, SCARD_ATTR_MAXINPUT, reinterpret_cast<BYTE*>(&value), &size) ==
                SCARD_S_SUCCESS &&
            size == sizeof value)
            extended = value > 261;
    }
    return std::make_unique<PcscCard>(handle, protocol, extended, options_.transmitMs,
                                      context_->hung);
}

} // namespace vesikon::chip

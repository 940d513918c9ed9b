// SPDX-License-Identifier: Apache-2.0
#pragma once

// The card readers of PC/SC (pcsc-lite's pcscd, readers through libccid).

#include "CardChannel.h"

namespace vesikon::chip {

struct PcscOptions {
    // Longest wait for the service's answers about readers and cards.
    int statusWaitMs = 3000;
    // Longest wait for the card's answer to one command: the slowest a chip
    // takes is far below it.
    int transmitMs = 10000;
    // Whether commands of extended length are sent: by what the reader
    // reports (Auto), or as set.
    enum class Extended { Auto, Always, Never } extended = Extended::Auto;
};

class PcscTerminal final : public CardTerminal {
public:
    explicit PcscTerminal(PcscOptions options = {});
    ~PcscTerminal() override;

    QStringList readerNames() override;
    std::unique_ptr<CardChannel> connect(const QString& reader, int waitMs) override;

private:
    struct Context;
    std::unique_ptr<Context> context_;
    PcscOptions options_;
};

} // namespace vesikon::chip

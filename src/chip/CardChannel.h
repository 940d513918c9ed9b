// SPDX-License-Identifier: Apache-2.0
#pragma once

// The card behind the chip layer: readers by name, one card connected at a
// time, APDUs exchanged with it. PcscTerminal is the real one; tests may put
// a scripted card behind the same interface.

#include "Apdu.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace vesikon::chip {

// A connected card. Every call is bounded in time; a failure of the reader
// or a card gone throws ChipError.
class CardChannel {
public:
    virtual ~CardChannel() = default;

    // Sends one command and returns the card's answer (data and status).
    virtual ResponseApdu transmit(const CommandApdu& command) = 0;

    // Whether the reader says that commands and answers of extended length
    // pass it (false also where it does not say).
    virtual bool extendedLength() const = 0;
};

// The readers and their cards.
class CardTerminal {
public:
    virtual ~CardTerminal() = default;

    // The names of the readers attached, in the order the platform lists
    // them. Throws ChipError (NoService) when the smart card service cannot
    // be reached.
    virtual QStringList readerNames() = 0;

    // Connects to the card in `reader` (empty: the first reader holding a
    // card), waiting up to `waitMs` for one to be laid on it. Throws
    // ChipError: NoReader, NoCard, NoService, Timeout.
    virtual std::unique_ptr<CardChannel> connect(const QString& reader, int waitMs) = 0;
};

} // namespace vesikon::chip

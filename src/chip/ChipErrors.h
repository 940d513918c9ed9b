// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Errors.h"

#include <QString>
#include <QStringView>

namespace vesikon::chip {

// Why reading the chip stopped. Each kind has its message for the clerk;
// callers that map outcomes to exit codes or to a status text switch on it.
enum class ChipFailure {
    NoService,     // pcscd is not running or does not answer
    NoReader,      // no card reader is attached (or the one named is missing)
    NoCard,        // the reader holds no card
    CardRemoved,   // the card went away during the read
    Timeout,       // the card or the reader stopped answering in time
    AccessRefused, // the chip refused the access key (a misread zone, a wrong number)
    NoAccessKey,   // no zone and no card access number to derive a key from
    NotADocument,  // the card holds no travel document application
    Protocol,      // the chip answered something the standard does not allow
};

// A chip read that could not go on, with its kind and a Turkish message.
class ChipError : public EException {
public:
    ChipError(ChipFailure kind, QString message) : EException(std::move(message)), kind_(kind) {}
    explicit ChipError(ChipFailure kind);
    ChipFailure kind() const noexcept { return kind_; }

private:
    ChipFailure kind_;
};

// The clerk's text for each kind.
QString chipFailureMessage(ChipFailure kind);

[[noreturn]] void throwChip(ChipFailure kind, const QString& detail = {});

} // namespace vesikon::chip

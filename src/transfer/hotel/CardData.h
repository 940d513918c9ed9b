// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "GuestList.h"
#include "register/Register.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vesikon {

class Database;

// The values a registration card prints for a guest of the list, by column
// name (upper case): every column of the guest's profile (MISAFIR) and of
// the register entry, dates as dd.MM.yyyy.
//
// The register's current entry belongs to the card only when it is the
// guest's: its surname and given name are those of the list row (Turkish
// case folded), as a transfer leaves them. Another guest's document must not
// be printed on this guest's card, so otherwise only the list row's names
// stand for the register's SOYADI and ADI. Where profile and register share
// a column, the profile (the hotel's record of the guest) is printed.
QHash<QString, QString> cardValues(const GuestRow& guest, const QHash<QString, QVariant>& profile,
                                   const RegisterRow* entry);

// The columns a card can print: those of the register and those the
// profile transfer fills, sorted.
QStringList cardColumns();

// The guest's profile row; empty when the guest has none. Throws EException
// when the hotel database cannot be read.
QHash<QString, QVariant> readProfile(Database& hotel, const GuestRow& guest);

// Whether `entry` is the register entry of `guest` (see cardValues).
bool entryIsGuests(const RegisterRow& entry, const GuestRow& guest);

} // namespace vesikon

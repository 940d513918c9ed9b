// SPDX-License-Identifier: Apache-2.0
#include "GuestDesk.h"

#include "CheckIn.h"
#include "ProfileTransfer.h"
#include "app/Errors.h"
#include "register/Database.h"
#include "register/Register.h"

namespace vesikon {

GuestDesk::GuestDesk() = default;
GuestDesk::~GuestDesk() = default;

void GuestDesk::connect(const QString& connectionString)
{
    disconnect();
    db_ = connectHotelDatabase(connectionString);
}

void GuestDesk::disconnect()
{
    closeList();
    db_.reset();
}

Database& GuestDesk::database()
{
    if (!db_)
        throw EException(QStringLiteral("Otel veritabanına bağlı değil."));
    return *db_;
}

void GuestDesk::closeList()
{
    const bool wasOpen = open_;
    open_ = false;
    rows_.clear();
    current_ = -1;
    if (wasOpen)
        listChanged();
}

void GuestDesk::listChanged()
{
    if (observer_)
        observer_();
}

void GuestDesk::list(const GuestFilter& filter)
{
    closeList();
    filter_ = filter;
    rows_ = listGuests(database(), filter);
    open_ = true;
    current_ = rows_.empty() ? -1 : 0;
    listChanged();
}

void GuestDesk::refresh()
{
    list(filter_);
}

void GuestDesk::setCurrentRow(int row)
{
    if (row >= 0 && row < rowCount())
        current_ = row;
}

const GuestRow* GuestDesk::currentGuest() const
{
    if (current_ < 0 || current_ >= rowCount())
        return nullptr;
    return &rows_[size_t(current_)];
}

bool GuestDesk::locate(GuestColumn column, QStringView text)
{
    const std::optional<int> row = locateGuest(rows_, column, text);
    if (!row)
        return false;
    current_ = *row;
    return true;
}

QString GuestDesk::transfer(Register& identityRegister, const HotelOptions& options)
{
    const GuestRow* selected = currentGuest();
    if (!selected)
        throw EException(QStringLiteral("Misafir listesi boş; kimlik bilgilerinin aktarılacağı "
                                        "misafiri listeden seçiniz."));
    // With no entry there is nothing to write: the profile would be
    // overwritten with empty values.
    if (!identityRegister.hasCurrent())
        throw EException(QStringLiteral("Kimlik listesinde seçili kayıt yok; aktarılacak kimlik "
                                        "kaydını seçiniz."));
    const GuestRow guest = *selected;
    const RegisterRow entry = identityRegister.currentValues();
    transferProfile(database(), guest, entry, options);

    refresh();
    if (const auto row = findReservationGuest(rows_, keyNumber(guest.text(GuestColumn::REZKISIID)))) {
        current_ = *row;
        listChanged();
    }
    identityRegister.countTransfer();
    return kProfileTransferred.toString();
}

QString GuestDesk::checkIn()
{
    const GuestRow* selected = currentGuest();
    if (!selected)
        return {};
    if (checkInReservation(database(), *selected))
        return kCheckedIn.toString();
    return {};
}

void GuestDesk::refuseChange()
{
    throw EException(kListReadOnly.toString());
}

void GuestDesk::refuseDelete()
{
    throw EException(kListNoDelete.toString());
}

} // namespace vesikon

// SPDX-License-Identifier: Apache-2.0
// One desk of the race for profile numbers: transfers a register entry into
// the profiles of its share of the guests arriving on a day, answering every
// question with Yes, and prints each profile number it took, one a line.
//   vesikon_hotel_transfer_runner CONNECTION DAY DESK COUNT
// The desk takes the guests DESK*COUNT .. DESK*COUNT+COUNT-1 of the list.

#include "app/Messages.h"
#include "register/KimlikTable.h"
#include "transfer/hotel/GuestList.h"
#include "transfer/hotel/HotelConnection.h"
#include "transfer/hotel/ProfileTransfer.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace vesikon;

namespace {

class YesToAll final : public UserDialogs {
public:
    void showMessage(const QString&) override {}
    Answer ask(const QString&) override { return Answer::Yes; }
    QString openImageFile(const QString&) override { return {}; }
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fputs("usage: vesikon_hotel_transfer_runner CONNECTION DAY DESK COUNT\n", stderr);
        return 2;
    }
    YesToAll yes;
    setDialogs(&yes);
    const int desk = args[3].toInt();
    const int count = args[4].toInt();
    QTextStream out(stdout);
    try {
        std::unique_ptr<Database> db = connectHotelDatabase(args[1]);
        GuestFilter filter;
        filter.day = QDate::fromString(args[2], Qt::ISODate);
        const std::vector<GuestRow> guests = listGuests(*db, filter);
        if (int(guests.size()) < (desk + 1) * count) {
            std::fputs("not enough guests\n", stderr);
            return 1;
        }
        RegisterRow entry{};
        entry[size_t(col::ADI)] = QStringLiteral("MASA");
        entry[size_t(col::SOYADI)] = QStringLiteral("%1").arg(desk);
        for (int i = desk * count; i < (desk + 1) * count; ++i) {
            const ProfileTransferResult r =
                transferProfile(*db, guests[size_t(i)], entry,
                                HotelOptions{true, true, [](const QString&) { return true; }});
            out << r.profileNumber << '\n';
        }
    } catch (const std::exception& e) {
        out.flush();
        std::fprintf(stderr, "desk %d: %s\n", desk, e.what());
        setDialogs(nullptr);
        return 1;
    }
    setDialogs(nullptr);
    return 0;
}

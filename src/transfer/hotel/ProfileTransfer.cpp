// SPDX-License-Identifier: Apache-2.0
#include "ProfileTransfer.h"

#include "app/Errors.h"
#include "register/Database.h"
#include "register/KimlikTable.h"
#include "register/TurkishText.h"

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcHotel, "vesikon.hotel")

// Text for a statement: never null, so that an empty value is stored as
// empty text and not as NULL.
QString nonNullText(const QVariant& value)
{
    QString text = value.isNull() ? QString() : value.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

QVariant entryValue(const RegisterRow& entry, QStringView column)
{
    const int index = kimlikColumnIndex(column);
    return index >= 0 ? entry[size_t(index)] : QVariant();
}

QString entryText(const RegisterRow& entry, QStringView column)
{
    return nonNullText(entryValue(entry, column));
}

QString hotelSex(const QString& sex)
{
    if (sex == u"M")
        return QStringLiteral("E");
    if (sex == u"F")
        return QStringLiteral("K");
    return sex;
}

// One transaction over the hotel connection; rolled back unless committed.
class HotelTransaction {
public:
    explicit HotelTransaction(Database& db) : db_(db)
    {
        QSqlDatabase h = db_.handle();
        if (!h.driver()->hasFeature(QSqlDriver::Transactions))
            return;
        if (!h.transaction())
            db_.fail(QStringLiteral("Otel veritabanında işlem başlatılamadı"), h.lastError());
        active_ = true;
    }
    ~HotelTransaction()
    {
        if (active_ && !db_.handle().rollback())
            qCWarning(lcHotel) << "rollback failed";
    }
    HotelTransaction(const HotelTransaction&) = delete;
    HotelTransaction& operator=(const HotelTransaction&) = delete;

    void commit()
    {
        if (!active_)
            return;
        QSqlDatabase h = db_.handle();
        if (!h.commit())
            db_.fail(QStringLiteral("Otel veritabanına yazılamadı"), h.lastError());
        active_ = false;
    }

private:
    Database& db_;
    bool active_ = false;
};

int execute(Database& db, const HotelStatement& st)
{
    return db.executeNative(st.text, bindableValues(db, st.values));
}

QSqlQuery select(Database& db, const HotelStatement& st)
{
    return db.selectNative(st.text, bindableValues(db, st.values));
}

// An empty link (0, or no number) names no profile: no profile 0 is looked
// for, should the hotel hold one.
bool profileExists(Database& hotel, qint64 mid)
{
    if (mid <= 0)
        return false;
    QSqlQuery q = select(hotel, hotelsql::profileByNumber(mid, hotel.kind()));
    const bool found = q.next();
    q.finish();
    return found;
}

bool asked(const HotelOptions& options, const QString& question)
{
    return options.ask && options.ask(question);
}

// Asks `question`; anything but Yes stops the transfer with nothing written.
void askOrCancel(const HotelOptions& options, const QString& question)
{
    if (!asked(options, question))
        throw EException(kTransferCancelled.toString());
}

// The image path columns are widened only where they are narrower than the
// width asked for: the statement would otherwise narrow a wider column.
void widenPathColumns(Database& hotel)
{
    for (QStringView column : {QStringView(u"KIMLIKON"), QStringView(u"KIMLIKARKA")}) {
        const std::optional<int> width = profileColumnWidth(hotel, column);
        if (width && *width < kWidenedPathWidth)
            execute(hotel, hotelsql::widenProfileColumn(column, hotel.kind()));
    }
}

void rewriteReservationName(Database& hotel, qint64 kno, bool surnameFirst)
{
    QSqlQuery q = select(hotel, hotelsql::reservationGuests(kno, hotel.kind()));
    const QSqlRecord record = q.record();
    const int ad = record.indexOf(QStringLiteral("AD"));
    const int soyad = record.indexOf(QStringLiteral("SOYAD"));
    std::vector<std::pair<QString, QString>> guests;
    while (q.next())
        guests.emplace_back(ad >= 0 ? q.value(ad).toString() : QString(),
                            soyad >= 0 ? q.value(soyad).toString() : QString());
    q.finish();
    const QString names = reservationNames(guests, surnameFirst);
    if (!names.isEmpty())
        execute(hotel, hotelsql::rewriteReservationName(kno, names, hotel.kind()));
}

// The words of a name, folded, in sorted order.
QStringList nameWords(QStringView name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : foldForSearch(name)) {
        if (c == u'\'' || c == u'’' || c == u'`')
            continue;
        cleaned += c.isLetterOrNumber() ? c : QChar(u' ');
    }
    QStringList words = cleaned.split(u' ', Qt::SkipEmptyParts);
    std::sort(words.begin(), words.end());
    return words;
}

QString joinedName(const QString& first, const QString& second)
{
    return (first + u' ' + second).simplified();
}

} // namespace

bool sameGuestName(QStringView a, QStringView b)
{
    const QStringList wa = nameWords(a);
    const QStringList wb = nameWords(b);
    if (wa == wb)
        return true;
    // The letters in the order written, the gaps left out.
    const auto letters = [](QStringView name) {
        QString kept;
        for (const QChar c : foldForSearch(name))
            if (c.isLetterOrNumber())
                kept += c;
        return kept;
    };
    const QString la = letters(a);
    return !la.isEmpty() && la == letters(b);
}

std::optional<QString> otherGuestQuestion(const GuestRow& guest, const RegisterRow& entry)
{
    const QString reservation =
        joinedName(guest.text(GuestColumn::AD), guest.text(GuestColumn::SOYAD));
    const QString document = joinedName(entryText(entry, u"ADI"), entryText(entry, u"SOYADI"));
    if (sameGuestName(reservation, document))
        return std::nullopt;
    return kOtherGuestQuestion.toString().arg(reservation, document);
}

std::vector<ProfileValue> profileValues(const RegisterRow& entry)
{
    QString documentNumber = entryText(entry, u"SERINO");
    if (const QString passport = entryText(entry, u"PASS_NO"); !passport.isEmpty())
        documentNumber = passport;
    const QDateTime birth = entryValue(entry, u"DOGUMTARIHI").toDateTime();

    std::vector<ProfileValue> v;
    v.push_back({u"KIMLIKON", entryText(entry, u"ONYUZ")});
    v.push_back({u"KIMLIKARKA", entryText(entry, u"ARKAYUZ")});
    v.push_back({u"AD", entryText(entry, u"ADI")});
    v.push_back({u"SOYAD", entryText(entry, u"SOYADI")});
    v.push_back({u"KIMLIKTURU", entryText(entry, u"BELGETIPI")});
    v.push_back({u"KIMLIKNO", documentNumber});
    v.push_back({u"VATNO", entryText(entry, u"TCNO")});
    // A null date-time when the register holds no date of birth: the
    // column takes no made-up date.
    v.push_back({u"DOGUMTARIHI", birth.isValid() ? QVariant(birth)
                                                 : QVariant(QMetaType::fromType<QDateTime>())});
    v.push_back({u"UYRUK", entryText(entry, u"PASS_UYRUK")});
    v.push_back({u"TEL1", entryText(entry, u"TEL")});
    v.push_back({u"EMAIL", entryText(entry, u"EMAIL")});
    v.push_back({u"BABAADI", entryText(entry, u"BABAADI")});
    v.push_back({u"DOGUMYERI", entryText(entry, u"DOGUMYERI")});
    v.push_back({u"ANNEADI", entryText(entry, u"ANAADI")});
    v.push_back({u"MHALI", entryText(entry, u"MEDENIHALI")});
    v.push_back({u"NKOIL", entryText(entry, u"NKO_IL")});
    v.push_back({u"NKOILCE", entryText(entry, u"NKO_ILCE")});
    v.push_back({u"NKOMAHALLE", entryText(entry, u"NKO_MAHALLEKOY")});
    v.push_back({u"NCILT", entryText(entry, u"NKO_CILTNO")});
    v.push_back({u"NAILESIRA", entryText(entry, u"NKO_AILESIRANO")});
    v.push_back({u"NSIRANO", entryText(entry, u"NKO_SIRANO")});
    v.push_back({u"ADRES1", entryText(entry, u"ADRES")});
    v.push_back({u"ULKE", entryText(entry, u"PASS_UYRUK")});
    v.push_back({u"CINSIYETI", hotelSex(entryText(entry, u"PASS_CINSIYET"))});
    return v;
}

QString reservationNames(const std::vector<std::pair<QString, QString>>& guests,
                         bool surnameFirst)
{
    QString names;
    for (const auto& [ad, soyad] : guests) {
        if (!names.isEmpty())
            names += QStringLiteral(" / ");
        names += surnameFirst ? soyad + u' ' + ad : ad + u' ' + soyad;
    }
    return names;
}

qint64 takeProfileNumber(Database& hotel)
{
    // A counter without a value counts as 0, and 0 is no profile number (an
    // empty link reads as 0): such a number is skipped and the next taken.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery q = select(hotel, hotelsql::takeProfileNumber(hotel.kind()));
        if (!q.next())
            throw EException(QStringLiteral("Otel veritabanının SAYACLAR tablosunda MISAFIR sayacı "
                                            "bulunamadı; misafir kartı yaratılamadı."));
        const qint64 number = q.value(0).toLongLong();
        // SQLite writes the counter when the statement has run to its end.
        q.finish();
        if (number > 0)
            return number;
        qCWarning(lcHotel) << "profile counter handed out" << number << "; taking the next";
    }
    throw EException(QStringLiteral("Otel veritabanının MISAFIR sayacı geçerli bir misafir "
                                    "numarası vermiyor; misafir kartı yaratılamadı."));
}

std::optional<int> profileColumnWidth(Database& hotel, QStringView column)
{
    if (hotel.kind() == DatabaseKind::SQLite)
        return std::nullopt;
    QSqlQuery q = hotel.select(QStringLiteral("SELECT ") + column.toString() +
                               QStringLiteral(" FROM MISAFIR WHERE 1=0"));
    const QSqlRecord record = q.record();
    if (record.isEmpty())
        return std::nullopt;
    const int length = record.field(0).length();
    // SQL Server reports NVARCHAR(MAX) as a huge or no length.
    if (length <= 0 || length >= (1 << 30))
        return std::nullopt;
    return length;
}

ProfileTransferResult transferProfile(Database& hotel, const GuestRow& guest,
                                      const RegisterRow& entry, const HotelOptions& options)
{
    const qint64 kno = keyNumber(guest.text(GuestColumn::KNO));
    const qint64 rezkisiid = keyNumber(guest.text(GuestColumn::REZKISIID));
    const qint64 mid = keyNumber(guest.text(GuestColumn::MID));
    const QString guestName = guest.text(GuestColumn::AD) + u' ' + guest.text(GuestColumn::SOYAD);

    // A document of another guest is named in the question instead.
    const std::optional<QString> otherGuest = otherGuestQuestion(guest, entry);
    ProfileTransferResult result;
    if (profileExists(hotel, mid)) {
        askOrCancel(options, otherGuest.value_or(guestName + kProfileFoundQuestion.toString()));
        result.profileNumber = mid;
    } else {
        askOrCancel(options, otherGuest.value_or(guestName + kProfileCreateQuestion.toString()));
        result.profileNumber = takeProfileNumber(hotel);
        result.created = true;
        qCDebug(lcHotel) << "profile number taken:" << result.profileNumber;
    }

    const std::optional<int> width = profileColumnWidth(hotel, u"KIMLIKON");
    if (width && entryText(entry, u"ONYUZ").size() > *width && asked(options, kWidenQuestion.toString())) {
        widenPathColumns(hotel);
        throw EException(kTableWidened.toString());
    }

    const std::vector<ProfileValue> values = profileValues(entry);
    HotelTransaction transaction(hotel);
    execute(hotel, result.created ? hotelsql::insertProfile(result.profileNumber, values, hotel.kind())
                                  : hotelsql::updateProfile(result.profileNumber, values, hotel.kind()));
    execute(hotel, hotelsql::linkGuest(rezkisiid, result.profileNumber, entryText(entry, u"ADI"),
                                       entryText(entry, u"SOYADI"), hotel.kind()));
    if (options.rewriteReservationNames)
        rewriteReservationName(hotel, kno, options.surnameFirst);
    transaction.commit();
    return result;
}

} // namespace vesikon

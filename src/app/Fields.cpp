// SPDX-License-Identifier: Apache-2.0
#include "Fields.h"

namespace vesikon {
namespace {

using P = FieldPlace;
constexpr bool Y = true;
constexpr bool N = false;

// clang-format off
const std::array<FieldInfo, kFieldCount> catalogue{{
    {Field::EDIT_TCNO,            u"EDIT_TCNO",            u"TC Kimlik No",     P::FrontGroup, Y, u"TCNO",            N},
    {Field::EDIT_PASS_UYRUK,      u"EDIT_PASS_UYRUK",      u"Uyruk",            P::FrontGroup, Y, u"PASS_UYRUK",      N},
    {Field::EDIT_PASS_CINSIYET,   u"EDIT_PASS_CINSIYET",   u"Cinsiyet",         P::FrontGroup, Y, u"PASS_CINSIYET",   N},
    {Field::EDIT_DOGUMTARIHI,     u"EDIT_DOGUMTARIHI",     u"Doğum Tarihi",     P::FrontGroup, Y, u"DOGUMTARIHI",     N},
    {Field::EDIT_SOYADI,          u"EDIT_SOYADI",          u"Soyadı",           P::FrontGroup, Y, u"SOYADI",          N},
    {Field::EDIT_ADI,             u"EDIT_ADI",             u"Adı",              P::FrontGroup, Y, u"ADI",             N},
    {Field::EDIT_PASS_NO,         u"EDIT_PASS_NO",         u"Pass No/Tarih ",   P::FrontGroup, Y, u"PASS_NO",         N},
    {Field::EDIT_SERI,            u"EDIT_SERI",            u"Nüfus Seri",       P::FrontGroup, N, u"SERI",            N},
    {Field::EDIT_SERINO,          u"EDIT_SERINO",          u" Nüfus Seri No",   P::FrontGroup, Y, u"SERINO",          N},
    {Field::EDIT_BABAADI,         u"EDIT_BABAADI",         u"Baba Adı",         P::FrontGroup, Y, u"BABAADI",         N},
    {Field::EDIT_ANAADI,          u"EDIT_ANAADI",          u"Ana Adı",          P::FrontGroup, Y, u"ANAADI",          N},
    {Field::EDIT_DOGUMYERI,       u"EDIT_DOGUMYERI",       u"Doğum Yeri",       P::FrontGroup, Y, u"DOGUMYERI",       N},
    {Field::EDIT_BELGETIPI,       u"EDIT_BELGETIPI",       u"Türü",             P::FrontGroup, Y, u"BELGETIPI",       N},
    {Field::EDIT_KIMLIKID,        u"EDIT_KIMLIKID",        u".",                P::FrontGroup, Y, u"KIMLIKID",        N},
    {Field::EDIT_PASS_EXPIRE,     u"EDIT_PASS_EXPIRE",     u".",                P::FrontGroup, Y, u"PASS_EXPIRE",     N},
    {Field::EDIT_PASS_LINE1,      u"EDIT_PASS_LINE1",      u".",                P::FrontTab,   N, u"",                N},
    {Field::EDIT_PASS_LINE2,      u"EDIT_PASS_LINE2",      u".",                P::FrontTab,   N, u"",                N},
    {Field::EDIT_PASS_LINE3,      u"EDIT_PASS_LINE3",      u".",                P::FrontTab,   N, u"",                N},
    {Field::EDIT_ONYUZ,           u"EDIT_ONYUZ",           u" ",                P::FrontBar,   Y, u"ONYUZ",           Y},
    {Field::EDIT_NKO_CILTNO,      u"EDIT_NKO_CILTNO",      u"Cilt No",          P::BackGroup,  Y, u"NKO_CILTNO",      N},
    {Field::EDIT_NKO_IL,          u"EDIT_NKO_IL",          u"İl",               P::BackGroup,  Y, u"NKO_IL",          N},
    {Field::EDIT_NKO_ILCE,        u"EDIT_NKO_ILCE",        u"İlçe",             P::BackGroup,  Y, u"NKO_ILCE",        N},
    {Field::EDIT_NKO_MAHALLEKOY,  u"EDIT_NKO_MAHALLEKOY",  u"Mah",              P::BackGroup,  Y, u"NKO_MAHALLEKOY",  N},
    {Field::EDIT_NKO_AILESIRANO,  u"EDIT_NKO_AILESIRANO",  u"Aile Sıra No",     P::BackGroup,  Y, u"NKO_AILESIRANO",  N},
    {Field::EDIT_NKO_SIRANO,      u"EDIT_NKO_SIRANO",      u"Sıra",             P::BackGroup,  Y, u"NKO_SIRANO",      N},
    {Field::EDIT_C_VERILISTARIHI, u"EDIT_C_VERILISTARIHI", u"Ver Tarih",        P::BackGroup,  N, u"C_VERILISTARIHI", N},
    {Field::EDIT_MEDENIHALI,      u"EDIT_MEDENIHALI",      u"M. Hali",          P::BackGroup,  Y, u"MEDENIHALI",      N},
    {Field::EDIT_KANGRUBU,        u"EDIT_KANGRUBU",        u"Kan",              P::BackGroup,  Y, u"KANGRUBU",        N},
    {Field::Edit_ODANO,           u"Edit_ODANO",           u"Oda No",           P::BackGroup,  Y, u"ODANO",           N},
    {Field::EDIT_TELEFON,         u"EDIT_TELEFON",         u"Tel",              P::BackGroup,  Y, u"TEL",             N},
    {Field::EDIT_EMAIL,           u"EDIT_EMAIL",           u"EMail",            P::BackGroup,  Y, u"EMAIL",           N},
    {Field::EDIT_CITARIHI,        u"EDIT_CITARIHI",        u"Geliş - Ayrılış",  P::BackGroup,  Y, u"CITARIHI",        N},
    {Field::EDIT_COUTTARIHI,      u"EDIT_COUTTARIHI",      u"- ",               P::BackGroup,  Y, u"COUTTARIHI",      N},
    {Field::EDIT_ADRES,           u"EDIT_ADRES",           u"Adres",            P::BackGroup,  Y, u"ADRES",           N},
    {Field::EDIT_PASS_IDNO,       u"EDIT_PASS_IDNO",       u"Pasaport IDNo",    P::BackGroup,  Y, u"PASS_IDNO",       N},
    {Field::EDIT_ARKAYUZ,         u"EDIT_ARKAYUZ",         u" ",                P::BackBar,    Y, u"ARKAYUZ",         Y},
    {Field::EDIT_NULL,            u"EDIT_NULL",            u"EDIT_NULL",        P::DebugTab,   N, u"",                N},
}};
// clang-format on

QString afterFirstUnderscore(QStringView name)
{
    const qsizetype underscore = name.indexOf(u'_');
    return (underscore < 0 ? name : name.mid(underscore + 1)).toString();
}

} // namespace

const std::array<FieldInfo, kFieldCount>& readingFields()
{
    return catalogue;
}

const FieldInfo& fieldInfo(Field field)
{
    return catalogue[static_cast<size_t>(field)];
}

std::optional<Field> fieldByName(QStringView name)
{
    for (const FieldInfo& info : catalogue) {
        if (info.name.compare(name, Qt::CaseInsensitive) == 0)
            return info.field;
    }
    return std::nullopt;
}

QString fieldKey(Field field)
{
    return afterFirstUnderscore(fieldInfo(field).name);
}

std::optional<QString> boundColumn(Field field,
                                   const std::function<bool(const QString&)>& hasColumn)
{
    if (field == Field::EDIT_TELEFON)
        return QStringLiteral("TEL");
    QString name = fieldKey(field);
    if (!hasColumn(name) && name.contains(u'_'))
        name = afterFirstUnderscore(name);
    if (hasColumn(name))
        return name;
    return std::nullopt;
}

} // namespace vesikon

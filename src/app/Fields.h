// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>

namespace vesikon {

// The 37 reading fields, in catalogue order: the order in which every loop
// over the fields visits them (clearing, saving, showing, template rows).
enum class Field : int {
    EDIT_TCNO,
    EDIT_PASS_UYRUK,
    EDIT_PASS_CINSIYET,
    EDIT_DOGUMTARIHI,
    EDIT_SOYADI,
    EDIT_ADI,
    EDIT_PASS_NO,
    EDIT_SERI,
    EDIT_SERINO,
    EDIT_BABAADI,
    EDIT_ANAADI,
    EDIT_DOGUMYERI,
    EDIT_BELGETIPI,
    EDIT_KIMLIKID,
    EDIT_PASS_EXPIRE,
    EDIT_PASS_LINE1,
    EDIT_PASS_LINE2,
    EDIT_PASS_LINE3,
    EDIT_ONYUZ,
    EDIT_NKO_CILTNO,
    EDIT_NKO_IL,
    EDIT_NKO_ILCE,
    EDIT_NKO_MAHALLEKOY,
    EDIT_NKO_AILESIRANO,
    EDIT_NKO_SIRANO,
    EDIT_C_VERILISTARIHI,
    EDIT_MEDENIHALI,
    EDIT_KANGRUBU,
    Edit_ODANO,
    EDIT_TELEFON,
    EDIT_EMAIL,
    EDIT_CITARIHI,
    EDIT_COUTTARIHI,
    EDIT_ADRES,
    EDIT_PASS_IDNO,
    EDIT_ARKAYUZ,
    EDIT_NULL,
};

inline constexpr int kFieldCount = 37;

enum class FieldPlace { FrontGroup, FrontTab, FrontBar, BackGroup, BackBar, DebugTab };

struct FieldInfo {
    Field field;
    QStringView name;  // object name of the edit, "EDIT_TCNO"
    QStringView label; // caption to its left, as it stands (blanks included)
    FieldPlace place;
    bool shown;
    QStringView column; // register column it is bound to; empty: none
    bool readOnly;      // for the clerk (the two image paths)
};

// The catalogue in its order.
const std::array<FieldInfo, kFieldCount>& readingFields();
const FieldInfo& fieldInfo(Field field);
inline int fieldIndex(Field field)
{
    return static_cast<int>(field);
}

// Looks a field up by its name without regard to case: "EDIT_ODANO" finds
// Edit_ODANO.
std::optional<Field> fieldByName(QStringView name);

// The field's name with everything up to and including its first underscore
// removed: EDIT_NKO_IL -> NKO_IL, Edit_ODANO -> ODANO. Names template rows
// and target form keys.
QString fieldKey(Field field);

// The binding rule between a field and a register column: step 1 as
// fieldKey(); step 2 strips one more prefix when the register has no column
// of that name; step 3 binds when the register has the resulting column;
// EDIT_TELEFON is bound to TEL outright. `hasColumn` answers for the
// register at hand (without regard to case). EDIT_KIMLIKID binds to the
// auto-number column, which is shown but never written.
std::optional<QString> boundColumn(Field field,
                                   const std::function<bool(const QString&)>& hasColumn);

} // namespace vesikon

// SPDX-License-Identifier: Apache-2.0
#include "FormDefinition.h"

namespace vesikon {

FormDefinition::FormDefinition(const QString& title, const QString& windowClass,
                               const QString& file)
    : title_(title), windowClass_(windowClass), file_(file),
      definition_(initialDefinition(readTargetFormFile(file))), message_(initialMessage())
{}

QString FormDefinition::otherWindowMessage()
{
    return QStringLiteral("Farklı pencere seçtiniz.");
}

QString FormDefinition::initialMessage()
{
    return QStringLiteral("Listeden Alanı Seçip Eşleştirmek İstediğiniz Alana Hedefi Sürükleyiniz");
}

QString FormDefinition::saveQuestion()
{
    return QStringLiteral("Ayarları Kaydetmek İstiyor musunuz ?");
}

QString FormDefinition::clearQuestion()
{
    return QStringLiteral("Gönderilecek Form Tanımlarınız Silinecektir ; Emin misiniz ?");
}

void FormDefinition::selectRow(int row)
{
    if (row < 0 || row >= int(definition_.rows.size()))
        return;
    selected_ = row;
    message_ = definition_.rows[size_t(row)].key +
               QStringLiteral(" Eşleştirmek için hedefi sürükleyip bırakınız");
}

FormDefinition::Drop FormDefinition::drop(const std::optional<ControlHit>& hit)
{
    if (!hit)
        return Drop::NoControl;
    if (!hit->reachable)
        return Drop::Unreachable;
    if (hit->path.empty())
        return Drop::NoControl;
    if (!windowClass_.isEmpty() && windowClass_ != hit->window.windowClass)
        return Drop::OtherWindow;
    if (windowClass_.isEmpty()) {
        title_ = hit->window.title;
        windowClass_ = hit->window.windowClass;
    }
    if (selected_ >= 0 && selected_ < int(definition_.rows.size())) {
        TargetFormRow& row = definition_.rows[size_t(selected_)];
        row.target = makeTarget(hit->roleName, controlPathText(hit->path));
        row.separator = true;
    }
    selectRow(selected_ + 1 < int(definition_.rows.size()) ? selected_ + 1 : 0);
    return Drop::Stored;
}

void FormDefinition::clear()
{
    title_.clear();
    windowClass_.clear();
    definition_.rows.clear();
    appendMissingFieldRows(definition_.rows);
    selectRow(0);
}

void FormDefinition::save()
{
    writeTargetFormFile(file_, definition_);
}

} // namespace vesikon

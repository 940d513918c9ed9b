// SPDX-License-Identifier: Apache-2.0
#include "ChipErrors.h"

namespace vesikon::chip {

ChipError::ChipError(ChipFailure kind) : ChipError(kind, chipFailureMessage(kind)) {}

QString chipFailureMessage(ChipFailure kind)
{
    switch (kind) {
    case ChipFailure::NoService:
        return QStringLiteral(
            "Akıllı kart hizmeti (pcscd) çalışmıyor; kart okuyucuya ulaşılamadı.");
    case ChipFailure::NoReader:
        return QStringLiteral("Bağlı kart okuyucu bulunamadı!");
    case ChipFailure::NoCard:
        return QStringLiteral("Kart okuyucuda belge yok. Belgeyi okuyucunun üzerine koyunuz.");
    case ChipFailure::CardRemoved:
        return QStringLiteral(
            "Belge okunurken okuyucudan kaldırıldı. Belgeyi okuyucuda bırakıp tekrar deneyiniz.");
    case ChipFailure::Timeout:
        return QStringLiteral(
            "Çip zamanında yanıt vermedi. Belgeyi okuyucuda bırakıp tekrar deneyiniz.");
    case ChipFailure::AccessRefused:
        return QStringLiteral("Çip erişim anahtarını kabul etmedi. Belge No, Doğum Tarihi ve Son "
                              "Geçerlilik Tarihi alanlarını kontrol edip tekrar deneyiniz.");
    case ChipFailure::NoAccessKey:
        return QStringLiteral("Çipi açmak için belge no, doğum tarihi ve son geçerlilik tarihi "
                              "(veya kart erişim numarası) gerekiyor.");
    case ChipFailure::NotADocument:
        return QStringLiteral("Okuyucudaki kartta kimlik belgesi çipi bulunamadı.");
    case ChipFailure::Protocol:
        return QStringLiteral("Çip beklenmeyen bir yanıt verdi; okuma yarıda kaldı.");
    }
    return {};
}

void throwChip(ChipFailure kind, const QString& detail)
{
    QString message = chipFailureMessage(kind);
    if (!detail.isEmpty())
        message += QStringLiteral(" (") + detail + u')';
    throw ChipError(kind, message);
}

} // namespace vesikon::chip

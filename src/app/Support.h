// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace vesikon {

// The maker's addresses and contact data: settings of the build
// (cmake -DVESIKON_SUPPORT_WEB=... and the like), not of the desk.
struct SupportInfo {
    QString makerName;
    QString webSite;
    QString onlineManual;
    QString trainingVideo;
    QString updates; // the query key q_PROGADI=Vesikon is added
    QString supportSite;
    QString feedbackMail;
    QString supportMail;
    // "place|telephone" per line of the support window.
    QStringList offices;
};

const SupportInfo& supportInfo();

// The update page with its query.
QString updatesAddress();
// Mail links of the menu and the support window: the subject and body are
// percent-encoded as a mail link needs, so that blanks, the line break of
// the body and the Turkish letters reach the mail program as they are.
QString feedbackMailLink();
QString supportMailLink();

inline constexpr QStringView kFeedbackSubject = u"Vesikon V1.3 İle İlgili Kullanıcı Yorumu";
inline constexpr QStringView kFeedbackBody =
    u"Sayın Yetkili \r\nVesikon programı ile ilgili istek ve yorumlarım ...";
inline constexpr QStringView kSupportSubject = u"Vesikon V1.3 Destek Talebi";

// The status line's word when the desktop could not open `target`.
QString cannotOpenMessage(const QUrl& target);
// The status line's word when the manual is not beside the program.
QString manualMissingMessage(const QString& path);

} // namespace vesikon

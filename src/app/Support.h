#pragma once

#include <QString>
#include <QStringList>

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
// Mail links of the menu and the support window.
QString feedbackMailLink();
QString supportMailLink();

} // namespace vesikon

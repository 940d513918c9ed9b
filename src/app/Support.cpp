// SPDX-License-Identifier: Apache-2.0
#include "Support.h"

#include "SupportBuild.h"

#include <QUrlQuery>

namespace vesikon {

const SupportInfo& supportInfo()
{
    static const SupportInfo info = [] {
        SupportInfo s;
        s.makerName = QStringLiteral(VESIKON_SUPPORT_MAKER);
        s.webSite = QStringLiteral(VESIKON_SUPPORT_WEB);
        s.onlineManual = QStringLiteral(VESIKON_SUPPORT_MANUAL_URL);
        s.trainingVideo = QStringLiteral(VESIKON_SUPPORT_VIDEO_URL);
        s.updates = QStringLiteral(VESIKON_SUPPORT_UPDATES_URL);
        s.supportSite = QStringLiteral(VESIKON_SUPPORT_SITE_URL);
        s.feedbackMail = QStringLiteral(VESIKON_SUPPORT_FEEDBACK_MAIL);
        s.supportMail = QStringLiteral(VESIKON_SUPPORT_MAIL);
        s.offices = QStringLiteral(VESIKON_SUPPORT_OFFICES).split(u';', Qt::SkipEmptyParts);
        return s;
    }();
    return info;
}

QString updatesAddress()
{
    QUrl url(supportInfo().updates);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("q_PROGADI"), QStringLiteral("Vesikon"));
    url.setQuery(query);
    return url.toString();
}

namespace {
QString mailLink(const QString& address, QStringView subject, QStringView body)
{
    // Every character outside the unreserved set is percent-encoded, '+'
    // and '&' included: a mail program reads "+" as a plus, not a blank.
    auto encoded = [](QStringView text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text.toString()));
    };
    QString link =
        QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + encoded(subject);
    if (!body.isEmpty())
        link += QStringLiteral("&body=") + encoded(body);
    return link;
}
} // namespace

QString feedbackMailLink()
{
    return mailLink(supportInfo().feedbackMail, kFeedbackSubject, kFeedbackBody);
}

QString supportMailLink()
{
    return mailLink(supportInfo().supportMail, kSupportSubject, {});
}

QString cannotOpenMessage(const QUrl& target)
{
    if (target.scheme() == u"mailto")
        return QStringLiteral("E-posta programı açılamadı. Lütfen %1 adresine yazınız.")
            .arg(target.path());
    if (target.isLocalFile())
        return QStringLiteral("%1 açılamadı: bu dosyayı açacak bir program bulunamadı.")
            .arg(target.toLocalFile());
    return QStringLiteral("%1 açılamadı: bu adresi açacak bir internet tarayıcısı bulunamadı.")
        .arg(target.toString());
}

QString manualMissingMessage(const QString& path)
{
    return QStringLiteral("Kullanım klavuzu bulunamadı: %1").arg(path);
}

} // namespace vesikon

#include "Support.h"

#include <QUrl>
#include <QUrlQuery>

#ifndef VESIKON_SUPPORT_MAKER
#define VESIKON_SUPPORT_MAKER "Vesikon"
#endif
#ifndef VESIKON_SUPPORT_WEB
#define VESIKON_SUPPORT_WEB "https://www.vesikon.example/"
#endif
#ifndef VESIKON_SUPPORT_FEEDBACK_MAIL
#define VESIKON_SUPPORT_FEEDBACK_MAIL "yorum@vesikon.example"
#endif
#ifndef VESIKON_SUPPORT_MAIL
#define VESIKON_SUPPORT_MAIL "destek@vesikon.example"
#endif
#ifndef VESIKON_SUPPORT_OFFICES
#define VESIKON_SUPPORT_OFFICES                                                                    \
    "İstanbul|0 212 000 00 00;Ankara|0 312 000 00 00;Çağrı Merkezi|0 850 000 00 00"
#endif

namespace vesikon {

const SupportInfo& supportInfo()
{
    static const SupportInfo info = [] {
        SupportInfo s;
        s.makerName = QStringLiteral(VESIKON_SUPPORT_MAKER);
        s.webSite = QStringLiteral(VESIKON_SUPPORT_WEB);
        s.onlineManual = s.webSite + QStringLiteral("klavuz");
        s.trainingVideo = s.webSite + QStringLiteral("egitim");
        s.updates = s.webSite + QStringLiteral("guncellemeler");
        s.supportSite = s.webSite + QStringLiteral("destek");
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
// A mail link; the texts are encoded as a mail link needs, so that blanks
// and the line break of the body reach the mail program intact.
QString mailLink(const QString& address, const QString& subject, const QString& body)
{
    QUrl url(QStringLiteral("mailto:") + address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    if (!body.isEmpty())
        query.addQueryItem(QStringLiteral("body"), body);
    url.setQuery(query);
    return QString::fromUtf8(url.toEncoded());
}
} // namespace

QString feedbackMailLink()
{
    return mailLink(
        supportInfo().feedbackMail, QStringLiteral("Vesikon V1.3 İle İlgili Kullanıcı Yorumu"),
        QStringLiteral("Sayın Yetkili \r\nVesikon programı ile ilgili istek ve yorumlarım ..."));
}

QString supportMailLink()
{
    return mailLink(supportInfo().supportMail, QStringLiteral("Vesikon V1.3 Destek Talebi"),
                    QString());
}

} // namespace vesikon

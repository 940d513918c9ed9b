// SPDX-License-Identifier: Apache-2.0
#include "Messages.h"

#include <QLoggingCategory>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcMessages, "vesikon.messages")

class HeadlessDialogs final : public UserDialogs {
public:
    void showMessage(const QString& text) override { qCWarning(lcMessages).noquote() << text; }
    Answer ask(const QString& question) override
    {
        qCWarning(lcMessages).noquote() << question << "-> İptal";
        return Answer::Cancel;
    }
    QString openImageFile(const QString&) override { return {}; }
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }
};

HeadlessDialogs headless;
UserDialogs* current = nullptr;
std::function<void(const QString&)> statusSink;
QString lastStatus;

} // namespace

UserDialogs& dialogs()
{
    return current ? *current : headless;
}

void setDialogs(UserDialogs* d)
{
    current = d;
}

void ShowMessage(const QString& text)
{
    dialogs().showMessage(text);
}

bool SoruSor(const QString& question)
{
    return dialogs().ask(question) == UserDialogs::Answer::Yes;
}

void StatuYaz(const QString& text)
{
    lastStatus = text;
    if (statusSink)
        statusSink(text);
}

QString currentStatus()
{
    return lastStatus;
}

void setStatusSink(std::function<void(const QString&)> sink)
{
    statusSink = std::move(sink);
}

} // namespace vesikon

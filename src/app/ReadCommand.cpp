// SPDX-License-Identifier: Apache-2.0
#include "ReadCommand.h"

#include "Errors.h"

#include <QFileInfo>

namespace vesikon {
namespace {

[[noreturn]] void notAvailable(const QString& what)
{
    HataVer(QStringLiteral("%1 bu sürümde henüz kullanılamıyor.").arg(what));
}

// Restores the cursor when the command leaves, by any road.
class CursorGuard {
public:
    explicit CursorGuard(ReadCommandHost& host) : host_(host) {}
    ~CursorGuard() { host_.restoreCursor(); }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    ReadCommandHost& host_;
};

} // namespace

bool ReadCommandHost::scan()
{
    notAvailable(QStringLiteral("Tarayıcıdan tarama"));
}

bool ReadCommandHost::pickFile()
{
    notAvailable(QStringLiteral("Dosyadan resim seçme"));
}

void ReadCommandHost::onlyStore()
{
    notAvailable(QStringLiteral("Sadece kaydetme"));
}

void ReadCommandHost::read()
{
    notAvailable(QStringLiteral("Okuma (OCR)"));
}

void ReadCommandHost::send()
{
    notAvailable(QStringLiteral("Forma aktarma"));
}

void TaraAlgila(ReadCommandHost& host, const QString& param)
{
    CursorGuard cursor(host);

    QString note;
    if (param.isEmpty()) {
        const bool fromFile = host.fromFileTicked();
        const bool acquired = fromFile ? host.pickFile() : host.scan();
        if (!acquired)
            return;
        if (fromFile)
            note = host.loadedImageNote();
    } else {
        // A path that names no existing file ends the command without a word.
        if (!QFileInfo(param).isFile())
            return;
        if (!host.loadImage(param))
            return;
        note = host.loadedImageNote();
    }

    if (host.frontViewEmpty())
        host.showWorkingImageInFront();

    if (host.onlyStoreTicked())
        host.onlyStore();
    else
        host.read();

    if (host.autoSend())
        host.send();

    // Written last, so that what the read wrote stays readable beside it.
    if (!note.isEmpty())
        host.addToStatusLine(note);
}

} // namespace vesikon

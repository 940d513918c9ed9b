// SPDX-License-Identifier: Apache-2.0
#include "RegionDrag.h"

#include "Application.h"
#include "ControlFramer.h"
#include "ImageView.h"
#include "ReadingPanel.h"
#include "acquire/ImageFiles.h"
#include "app/ProgramState.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/Reading.h"
#include "ocr/Ocr.h"
#include "transfer/DesktopThread.h"
#include "transfer/TargetFormTyping.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>

namespace vesikon {

RegionDrag::RegionDrag(ReadingPanel& panel, Reading& reading, QObject* parent)
    : QObject(parent), panel_(panel), reading_(reading)
{
    for (ImageView* view : {panel.front(), panel.back()}) {
        connect(view, &ImageView::selectionChanged, this,
                [this, view](const QRect& selection) { selectionChanged(view, selection); });
        connect(view, &ImageView::mousePressed, this,
                [this, view](Qt::MouseButton button) { pressed(view, button); });
        view->viewport()->installEventFilter(this);
    }
}

RegionDrag::~RegionDrag()
{
    QFile::remove(regionFile());
}

QString RegionDrag::regionFile()
{
    return programPath(QStringLiteral("temp/selection.tiff"));
}

void RegionDrag::selectionChanged(ImageView* view, const QRect& selection)
{
    if (selection.isEmpty() || selection.right() <= 0 || selection.bottom() <= 0)
        return;
    try {
        region_ = view->image().copy(selection);
        panel_.working()->setImage(region_);
        ImageView* other = view == panel_.front() ? panel_.back() : panel_.front();
        other->clearSelection();
        saveTiff(region_, regionFile());
    } catch (...) {
        showCurrentException();
    }
}

void RegionDrag::pressed(ImageView* view, Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        view->clearSelection();
        return;
    }
    if (view->selection().isEmpty())
        return;
    // The press holds the pointer for the view: every move and the release
    // come to it, wherever the pointer goes.
    source_ = view;
    QApplication::setOverrideCursor(Qt::DragCopyCursor);
    // Our own text boxes take a region too.
    delete framer_;
    framer_ = new ControlFramer(
        desktopThread(), [](QWidget* w) { return qobject_cast<QLineEdit*>(w) != nullptr; }, this);
}

bool RegionDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (!source_ || watched != source_->viewport())
        return false;
    if (event->type() == QEvent::MouseMove) {
        moved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        try {
            released(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        } catch (...) {
            showCurrentException();
        }
        return true;
    }
    return false;
}

void RegionDrag::moved(const QPoint& globalPos)
{
    if (source_ && framer_)
        framer_->moveTo(globalPos);
}

void RegionDrag::released(const QPoint& globalPos)
{
    const bool wasDragging = source_ != nullptr;
    if (wasDragging)
        QApplication::restoreOverrideCursor();
    source_ = nullptr;
    panel_.front()->clearSelection();
    if (framer_)
        framer_->stop();
    if (!wasDragging)
        return;
    // However the drop ends, the crop does not stay on the disk.
    const auto removeRegionFile = qScopeGuard([] { QFile::remove(regionFile()); });
    if (QWidget* ours = ownWidgetAt(globalPos)) {
        // Only a text box takes the region.
        if (auto* edit = qobject_cast<QLineEdit*>(ours))
            dropOnOwn(edit);
        return;
    }
    dropOnOther(globalPos);
}

QString RegionDrag::readRegion()
{
    SWords phrases;
    QString listing;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Written again when an earlier drop of the same selection took it.
        if (!QFile::exists(regionFile()))
            saveTiff(region_, regionFile());
        OcrImageFile(regionFile(), programState().scanResolution, phrases, listing);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    panel_.memo()->setPlainText(listing);
    if (phrases.empty()) {
        ShowMessage(QStringLiteral("Kelime Algılanamadı"));
        return {};
    }
    return phrases.front().text;
}

void RegionDrag::dropOnOwn(QLineEdit* edit)
{
    const QString text = readRegion();
    if (text.isEmpty())
        return;
    // A reading field takes it through the reading, so that the checks and
    // the register see it; any other box of ours as it stands.
    if (const std::optional<Field> field = fieldByName(edit->objectName());
        field && panel_.edit(*field) == edit)
        reading_.setText(*field, text);
    else
        edit->setText(text);
}

void RegionDrag::dropOnOther(const QPoint& globalPos)
{
    DesktopThread& desktop = desktopThread();
    const std::optional<ControlHit> hit =
        desktop.run([&](OtherWindows& windows) { return windows.controlAt(globalPos); });
    // Only a single-line edit takes the region; nothing is read otherwise.
    if (!hit || !hit->reachable || !hit->singleLineEdit)
        return;
    const QString text = readRegion();
    if (text.isEmpty())
        return;
    const bool written = desktop.run(
        [&](OtherWindows& windows) { return replaceControlText(windows, *hit, text); });
    if (!written)
        StatuYaz(QStringLiteral("Okunan metin \"%1\" penceresine yazılamadı.").arg(hit->window.title));
}

} // namespace vesikon

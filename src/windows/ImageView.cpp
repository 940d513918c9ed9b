// SPDX-License-Identifier: Apache-2.0
#include "ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace vesikon {

ImageView::ImageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(false);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void ImageView::setImage(const QImage& image)
{
    image_ = image;
    selection_ = QRect();
    if (fitMode_)
        fit();
    else
        updateScrollBars();
    viewport()->update();
}

void ImageView::clear()
{
    image_ = QImage();
    selection_ = QRect();
    updateScrollBars();
    viewport()->update();
}

void ImageView::setZoom(double zoom)
{
    fitMode_ = false;
    zoom_ = std::clamp(zoom, 0.02, 16.0);
    updateScrollBars();
    viewport()->update();
}

void ImageView::fit()
{
    fitMode_ = true;
    if (image_.isNull()) {
        zoom_ = 1.0;
    } else {
        const QSize area = viewport()->size();
        zoom_ = std::min(double(area.width()) / image_.width(),
                         double(area.height()) / image_.height());
        if (zoom_ <= 0)
            zoom_ = 1.0;
    }
    updateScrollBars();
    viewport()->update();
}

void ImageView::setSelection(const QRect& rect)
{
    const QRect clipped = rect.normalized() & image_.rect();
    if (clipped == selection_)
        return;
    selection_ = clipped;
    viewport()->update();
    emit selectionChanged(selection_);
}

void ImageView::clearSelection()
{
    if (selection_.isNull())
        return;
    selection_ = QRect();
    viewport()->update();
    emit selectionChanged(selection_);
}

void ImageView::rotateCounterClockwise()
{
    if (image_.isNull())
        return;
    setImage(image_.transformed(QTransform().rotate(-90), Qt::FastTransformation));
}

QRectF ImageView::imageRectOnViewport() const
{
    const QSizeF shown = QSizeF(image_.size()) * zoom_;
    const QSize area = viewport()->size();
    // Centred when smaller than the view, scrolled otherwise.
    const double x = shown.width() < area.width() ? (area.width() - shown.width()) / 2
                                                  : -horizontalScrollBar()->value();
    const double y = shown.height() < area.height() ? (area.height() - shown.height()) / 2
                                                    : -verticalScrollBar()->value();
    return {QPointF(x, y), shown};
}

QPoint ImageView::toImage(const QPoint& p) const
{
    const QRectF r = imageRectOnViewport();
    return {int(std::floor((p.x() - r.x()) / zoom_)), int(std::floor((p.y() - r.y()) / zoom_))};
}

void ImageView::updateScrollBars()
{
    const QSize shown = (QSizeF(image_.size()) * zoom_).toSize();
    const QSize area = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (image_.isNull())
        return;
    const QRectF target = imageRectOnViewport();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1.0);
    painter.drawImage(target, image_);
    if (!selection_.isNull()) {
        const QRectF sel(target.x() + selection_.x() * zoom_, target.y() + selection_.y() * zoom_,
                         selection_.width() * zoom_, selection_.height() * zoom_);
        painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
        painter.setBrush(QColor(255, 0, 0, 40));
        painter.drawRect(sel);
    }
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (fitMode_)
        fit();
    else
        updateScrollBars();
}

void ImageView::mousePressEvent(QMouseEvent* event)
{
    emit mousePressed(event->button());
    if (event->button() == Qt::LeftButton && hasImage() && selection_.isNull()) {
        selecting_ = true;
        anchor_ = toImage(event->position().toPoint());
    }
}

void ImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_)
        return;
    const QPoint here = toImage(event->position().toPoint());
    selection_ = QRect(anchor_, here).normalized() & image_.rect();
    viewport()->update();
}

void ImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!selecting_)
        return;
    selecting_ = false;
    const QPoint here = toImage(event->position().toPoint());
    selection_ = QRect();
    setSelection(QRect(anchor_, here));
}

void ImageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        setZoom(zoom_ * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace vesikon

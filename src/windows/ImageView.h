// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

namespace vesikon {

// An image view of our own: shows one image with zoom and scrolling, fits
// it to the view, and lets the clerk mark a rectangle with the mouse (the
// region that re-reading takes). Blank when it holds no image.
class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    bool hasImage() const { return !image_.isNull(); }
    // Replaces the image; the selection is dropped, the zoom kept.
    void setImage(const QImage& image);
    // Blanks the view.
    void clear();

    // Zoom factor (1 = one image pixel per screen pixel).
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    // Zooms so that the whole image fits the view.
    void fit();

    // Selection in image pixels; empty when none.
    QRect selection() const { return selection_; }
    void setSelection(const QRect& rect);
    void clearSelection();

    // The image turned by +90 degrees (counter-clockwise), without smoothing.
    void rotateCounterClockwise();

    QSize sizeHint() const override { return {320, 240}; }

signals:
    void selectionChanged(const QRect& selection);
    void mousePressed(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRectF imageRectOnViewport() const;
    QPoint toImage(const QPoint& viewportPoint) const;
    void updateScrollBars();

    QImage image_;
    double zoom_ = 1.0;
    bool fitMode_ = true;
    QRect selection_;
    bool selecting_ = false;
    QPoint anchor_;
};

} // namespace vesikon

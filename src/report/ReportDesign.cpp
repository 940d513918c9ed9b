// SPDX-License-Identifier: Apache-2.0
#include "ReportDesign.h"

#include "ReportFile.h"

#include <QLineF>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace vesikon {
namespace {

// Enough to take back a morning's changes; older steps are dropped.
constexpr size_t kUndoSteps = 100;

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    double t = length2 > 0 ? QPointF::dotProduct(p - a, ab) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return QLineF(p, a + t * ab).length();
}

bool near(QPointF p, QPointF q, double tolerance)
{
    return std::abs(p.x() - q.x()) <= tolerance && std::abs(p.y() - q.y()) <= tolerance;
}

} // namespace

QRectF draggedBox(const QRectF& box, ObjectKind kind, DragHandle handle, QPointF delta)
{
    if (handle == DragHandle::None)
        return box;
    if (kind == ObjectKind::Line) {
        QPointF start = box.topLeft();
        QPointF end = box.bottomRight();
        if (handle == DragHandle::TopLeft)
            start += delta;
        else if (handle == DragHandle::BottomRight)
            end += delta;
        else {
            start += delta;
            end += delta;
        }
        return QRectF(start, end);
    }
    const QRectF r = box.normalized();
    if (handle == DragHandle::Move)
        return r.translated(delta);
    double left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    const bool l = handle == DragHandle::Left || handle == DragHandle::TopLeft ||
                   handle == DragHandle::BottomLeft;
    const bool rt = handle == DragHandle::Right || handle == DragHandle::TopRight ||
                    handle == DragHandle::BottomRight;
    const bool t = handle == DragHandle::Top || handle == DragHandle::TopLeft ||
                   handle == DragHandle::TopRight;
    const bool b = handle == DragHandle::Bottom || handle == DragHandle::BottomLeft ||
                   handle == DragHandle::BottomRight;
    if (l)
        left = std::min(left + delta.x(), right - kMinimumObjectSize);
    if (rt)
        right = std::max(right + delta.x(), left + kMinimumObjectSize);
    if (t)
        top = std::min(top + delta.y(), bottom - kMinimumObjectSize);
    if (b)
        bottom = std::max(bottom + delta.y(), top + kMinimumObjectSize);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

ReportDesign::ReportDesign(Report report) : report_(std::move(report)), saved_(report_)
{
    if (report_.pages.empty())
        report_.pages.emplace_back();
}

void ReportDesign::showPage(int index)
{
    page_ = std::clamp(index, 0, int(report_.pages.size()) - 1);
    selected_ = {};
}

const ReportObject* ReportDesign::object(ObjectRef ref) const
{
    if (!ref.isValid() || size_t(ref.band) >= page().bands.size())
        return nullptr;
    const auto& objects = page().bands[size_t(ref.band)].objects;
    return size_t(ref.index) < objects.size() ? &objects[size_t(ref.index)] : nullptr;
}

QPointF ReportDesign::bandOrigin(int band) const
{
    return QPointF(page().marginLeft, page().marginTop + page().bands[size_t(band)].top);
}

QRectF ReportDesign::paperBox(ObjectRef ref) const
{
    const ReportObject* o = object(ref);
    return o ? o->box.translated(bandOrigin(ref.band)) : QRectF();
}

ObjectRef ReportDesign::objectAt(QPointF point, double tolerance) const
{
    ObjectRef hit;
    const auto& bands = page().bands;
    for (size_t b = 0; b < bands.size(); ++b)
        for (size_t i = 0; i < bands[b].objects.size(); ++i) {
            const ObjectRef ref{int(b), int(i)};
            const QRectF box = paperBox(ref);
            const bool over =
                bands[b].objects[i].kind == ObjectKind::Line
                    ? distanceToSegment(point, box.topLeft(), box.bottomRight()) <= tolerance
                    : box.normalized()
                          .adjusted(-tolerance, -tolerance, tolerance, tolerance)
                          .contains(point);
            if (over)
                hit = ref; // the later one is painted over the earlier
        }
    return hit;
}

DragHandle ReportDesign::handleAt(QPointF point, double tolerance) const
{
    const ReportObject* o = selectedObject();
    if (!o)
        return DragHandle::None;
    const QRectF box = paperBox(selected_);
    if (o->kind == ObjectKind::Line) {
        if (near(point, box.topLeft(), tolerance))
            return DragHandle::TopLeft;
        if (near(point, box.bottomRight(), tolerance))
            return DragHandle::BottomRight;
        return distanceToSegment(point, box.topLeft(), box.bottomRight()) <= tolerance
                   ? DragHandle::Move
                   : DragHandle::None;
    }
    const QRectF r = box.normalized();
    if (near(point, r.topLeft(), tolerance))
        return DragHandle::TopLeft;
    if (near(point, r.topRight(), tolerance))
        return DragHandle::TopRight;
    if (near(point, r.bottomLeft(), tolerance))
        return DragHandle::BottomLeft;
    if (near(point, r.bottomRight(), tolerance))
        return DragHandle::BottomRight;
    const bool withinX = point.x() >= r.left() && point.x() <= r.right();
    const bool withinY = point.y() >= r.top() && point.y() <= r.bottom();
    if (withinY && std::abs(point.x() - r.left()) <= tolerance / 2)
        return DragHandle::Left;
    if (withinY && std::abs(point.x() - r.right()) <= tolerance / 2)
        return DragHandle::Right;
    if (withinX && std::abs(point.y() - r.top()) <= tolerance / 2)
        return DragHandle::Top;
    if (withinX && std::abs(point.y() - r.bottom()) <= tolerance / 2)
        return DragHandle::Bottom;
    return withinX && withinY ? DragHandle::Move : DragHandle::None;
}

void ReportDesign::select(ObjectRef ref)
{
    selected_ = object(ref) ? ref : ObjectRef{};
}

ReportObject* ReportDesign::mutableSelected()
{
    return const_cast<ReportObject*>(selectedObject());
}

void ReportDesign::remember()
{
    undo_.push_back({report_, page_, selected_});
    if (undo_.size() > kUndoSteps)
        undo_.pop_front();
}

template <typename Change> bool ReportDesign::changeSelected(Change&& change)
{
    const ReportObject* current = selectedObject();
    if (!current)
        return false;
    ReportObject changed = *current;
    change(changed);
    if (changed == *current)
        return false;
    remember();
    *mutableSelected() = std::move(changed);
    return true;
}

bool ReportDesign::moveBy(QPointF delta)
{
    return changeSelected([&](ReportObject& o) { o.box.translate(delta); });
}

bool ReportDesign::resizeBy(QSizeF delta)
{
    return changeSelected([&](ReportObject& o) {
        if (o.kind == ObjectKind::Line) {
            o.box.setBottomRight(o.box.bottomRight() + QPointF(delta.width(), delta.height()));
            return;
        }
        o.box = o.box.normalized();
        o.box.setWidth(std::max(kMinimumObjectSize, o.box.width() + delta.width()));
        o.box.setHeight(std::max(kMinimumObjectSize, o.box.height() + delta.height()));
    });
}

bool ReportDesign::setText(const QString& text)
{
    return changeSelected([&](ReportObject& o) {
        if (o.kind == ObjectKind::Text)
            o.text = text;
    });
}

bool ReportDesign::setFontFamily(const QString& family)
{
    return changeSelected([&](ReportObject& o) {
        if (o.kind == ObjectKind::Text && !family.isEmpty())
            o.fontFamily = family;
    });
}

bool ReportDesign::setFontPixels(int pixels)
{
    return changeSelected([&](ReportObject& o) {
        if (o.kind == ObjectKind::Text && pixels > 0 && pixels <= 1000)
            o.fontPixels = pixels;
    });
}

bool ReportDesign::setBold(bool bold)
{
    return changeSelected([&](ReportObject& o) {
        if (o.kind == ObjectKind::Text)
            o.bold = bold;
    });
}

bool ReportDesign::setAlignment(Qt::Alignment horizontal)
{
    return changeSelected([&](ReportObject& o) {
        if (o.kind == ObjectKind::Text)
            o.alignment = (horizontal & Qt::AlignHorizontal_Mask) |
                          (o.alignment & Qt::AlignVertical_Mask);
    });
}

bool ReportDesign::removeSelected()
{
    if (!selectedObject())
        return false;
    remember();
    auto& objects = pageRef().bands[size_t(selected_.band)].objects;
    objects.erase(objects.begin() + selected_.index);
    selected_ = {};
    return true;
}

void ReportDesign::beginDrag(DragHandle handle)
{
    const ReportObject* o = selectedObject();
    if (!o || handle == DragHandle::None)
        return;
    dragHandle_ = handle;
    dragStart_ = o->box;
    dragRemembered_ = false;
}

void ReportDesign::dragTo(QPointF delta)
{
    const ReportObject* o = selectedObject();
    if (!o || dragHandle_ == DragHandle::None)
        return;
    const QRectF box = draggedBox(dragStart_, o->kind, dragHandle_, delta);
    if (box == o->box)
        return;
    // The whole drag is one step: the state before it is kept once.
    if (!dragRemembered_) {
        remember();
        dragRemembered_ = true;
    }
    mutableSelected()->box = box;
}

void ReportDesign::endDrag()
{
    dragHandle_ = DragHandle::None;
}

int ReportDesign::bandAt(double y)
{
    ReportPage& p = pageRef();
    if (p.bands.empty()) {
        ReportBand band;
        band.name = QStringLiteral("ReportTitle1");
        band.height = std::max(1.0, p.height - p.marginTop - p.marginBottom);
        p.bands.push_back(std::move(band));
        return 0;
    }
    int above = 0;
    for (size_t b = 0; b < p.bands.size(); ++b) {
        const double top = p.marginTop + p.bands[b].top;
        if (y >= top && y < top + p.bands[b].height)
            return int(b);
        if (y >= top)
            above = int(b);
    }
    return above;
}

QString ReportDesign::freeName(const QString& prefix) const
{
    QSet<QString> used;
    for (const ReportPage& p : report_.pages)
        for (const ReportBand& band : p.bands)
            for (const ReportObject& o : band.objects)
                used.insert(o.name);
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name))
            return name;
    }
}

ObjectRef ReportDesign::add(ReportObject object, QPointF point)
{
    remember();
    const int band = bandAt(point.y());
    object.box.moveTopLeft(point - bandOrigin(band));
    auto& objects = pageRef().bands[size_t(band)].objects;
    objects.push_back(std::move(object));
    selected_ = {band, int(objects.size()) - 1};
    return selected_;
}

ObjectRef ReportDesign::addText(QPointF point, const QString& text)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = freeName(QStringLiteral("Memo"));
    o.box = QRectF(0, 0, 40, 5);
    o.text = text;
    return add(std::move(o), point);
}

ObjectRef ReportDesign::addField(QPointF point, const QString& column)
{
    return addText(point, QStringLiteral("[frDB.\"%1\"]").arg(column.toUpper()));
}

ObjectRef ReportDesign::addLine(QPointF point)
{
    ReportObject o;
    o.kind = ObjectKind::Line;
    o.name = freeName(QStringLiteral("Line"));
    o.box = QRectF(0, 0, 50, 0);
    return add(std::move(o), point);
}

ObjectRef ReportDesign::addImage(QPointF point, const QString& file)
{
    ReportObject o;
    o.kind = ObjectKind::Image;
    o.name = freeName(QStringLiteral("Picture"));
    o.box = QRectF(0, 0, 40, 30);
    o.imageFile = file;
    return add(std::move(o), point);
}

void ReportDesign::addPage()
{
    remember();
    ReportPage p; // A4 portrait, 10 mm margins
    ReportBand band;
    band.name = QStringLiteral("Page%1").arg(report_.pages.size() + 1);
    band.height = p.height - p.marginTop - p.marginBottom;
    p.bands.push_back(std::move(band));
    report_.pages.push_back(std::move(p));
    page_ = int(report_.pages.size()) - 1;
    selected_ = {};
}

bool ReportDesign::undo()
{
    if (undo_.empty())
        return false;
    Snapshot& last = undo_.back();
    report_ = std::move(last.report);
    page_ = last.page;
    selected_ = last.selected;
    undo_.pop_back();
    dragHandle_ = DragHandle::None;
    return true;
}

void ReportDesign::save(const QString& path)
{
    writeReport(report_, path);
    saved_ = report_;
}

CardValues placeholderValues(const Report& report)
{
    CardValues values;
    for (const QString& column : placeholderColumns(report))
        values.insert(column, QStringLiteral("[frDB.\"%1\"]").arg(column));
    return values;
}

} // namespace vesikon

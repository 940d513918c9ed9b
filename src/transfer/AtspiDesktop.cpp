// SPDX-License-Identifier: Apache-2.0
#include "AtspiDesktop.h"

#include "X11Session.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <atspi/atspi.h>
#include <deque>
#include <optional>
#include <thread>
#include <unistd.h>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcAtspi, "vesikon.transfer.atspi")

// --- handles ---------------------------------------------------------------

struct GObjectUnref {
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
using AccessibleRef = std::unique_ptr<AtspiAccessible, GObjectUnref>;
using StateSetRef = std::unique_ptr<AtspiStateSet, GObjectUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFree>;
using RectPtr = std::unique_ptr<AtspiRect, GFree>;

struct GErrorFree {
    void operator()(GError* e) const
    {
        if (e)
            g_error_free(e);
    }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

QString fromGText(gchar* text)
{
    GText owned(text);
    return owned ? QString::fromUtf8(owned.get()) : QString();
}

// One call into another program. libatspi reports a call that ran out of
// time as an error at best, and as an empty answer at worst, so the time it
// took decides as well.
class Call {
public:
    explicit Call(int timeoutMs) : slowMs_(std::min(timeoutMs, 1000) * 9 / 10) { timer_.start(); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    GError** error() { return &raw_; }

    // Throws when the program did not answer; false when the call failed.
    bool ok()
    {
        ErrorPtr error(raw_);
        raw_ = nullptr;
        const QString message = error ? QString::fromUtf8(error->message) : QString();
        if (timer_.elapsed() >= slowMs_ || message.contains(u"NoReply") ||
            message.contains(u"did not receive a reply", Qt::CaseInsensitive) ||
            message.contains(u"timed out", Qt::CaseInsensitive)) {
            qCWarning(lcAtspi) << "no answer after" << timer_.elapsed() << "ms:" << message;
            throw OtherProgramError(OtherProgramError::Kind::NotAnswering,
                                    QStringLiteral("hedef program yanıt vermiyor"));
        }
        if (error)
            qCDebug(lcAtspi) << "call failed:" << message;
        return !error;
    }

private:
    QElapsedTimer timer_;
    qint64 slowMs_;
    GError* raw_ = nullptr;
};

AtspiAccessible* addRef(AtspiAccessible* object)
{
    return static_cast<AtspiAccessible*>(g_object_ref(object));
}

bool isTextRole(const QString& role)
{
    return role == u"text" || role == u"entry" || role == u"password text";
}

bool sameObject(AtspiAccessible* a, AtspiAccessible* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    const AtspiObject* oa = ATSPI_OBJECT(a);
    const AtspiObject* ob = ATSPI_OBJECT(b);
    if (!oa->path || !ob->path || !oa->app || !ob->app || !oa->app->bus_name || !ob->app->bus_name)
        return false;
    return g_strcmp0(oa->path, ob->path) == 0 &&
           g_strcmp0(oa->app->bus_name, ob->app->bus_name) == 0;
}

class Accessible {
public:
    Accessible(AtspiAccessible* object, int timeoutMs) : ref_(object), timeout_(timeoutMs) {}

    AtspiAccessible* get() const { return ref_.get(); }
    explicit operator bool() const { return bool(ref_); }
    int timeout() const { return timeout_; }

    int childCount() const
    {
        Call call(timeout_);
        const int n = atspi_accessible_get_child_count(get(), call.error());
        return call.ok() ? std::max(n, 0) : 0;
    }
    Accessible child(int index) const
    {
        Call call(timeout_);
        AtspiAccessible* c = atspi_accessible_get_child_at_index(get(), index, call.error());
        Accessible result(c, timeout_);
        return call.ok() ? std::move(result) : Accessible(nullptr, timeout_);
    }
    Accessible parent() const
    {
        Call call(timeout_);
        AtspiAccessible* p = atspi_accessible_get_parent(get(), call.error());
        Accessible result(p, timeout_);
        return call.ok() ? std::move(result) : Accessible(nullptr, timeout_);
    }
    int indexInParent() const
    {
        Call call(timeout_);
        const int i = atspi_accessible_get_index_in_parent(get(), call.error());
        return call.ok() ? i : -1;
    }
    QString name() const
    {
        Call call(timeout_);
        QString n = fromGText(atspi_accessible_get_name(get(), call.error()));
        return call.ok() ? n : QString();
    }
    QString roleName() const
    {
        Call call(timeout_);
        QString n = fromGText(atspi_accessible_get_role_name(get(), call.error()));
        return call.ok() ? n : QString();
    }
    bool hasState(AtspiStateType state) const
    {
        // States are read fresh: the cache follows the program's events,
        // which this thread does not wait for.
        atspi_accessible_clear_cache(get());
        Call call(timeout_);
        StateSetRef set(atspi_accessible_get_state_set(get()));
        call.ok();
        return set && atspi_state_set_contains(set.get(), state);
    }
    bool isText() const { return offers(atspi_accessible_get_text_iface); }
    bool isEditableText() const { return offers(atspi_accessible_get_editable_text_iface); }
    bool isComponent() const { return offers(atspi_accessible_get_component_iface); }
    QRect extents() const
    {
        if (!isComponent())
            return {};
        Call call(timeout_);
        RectPtr rect(atspi_component_get_extents(ATSPI_COMPONENT(get()), ATSPI_COORD_TYPE_SCREEN,
                                                 call.error()));
        if (!call.ok() || !rect)
            return {};
        return QRect(rect->x, rect->y, rect->width, rect->height);
    }
    Accessible at(const QPoint& point) const
    {
        if (!isComponent())
            return Accessible(nullptr, timeout_);
        Call call(timeout_);
        AtspiAccessible* c = atspi_component_get_accessible_at_point(
            ATSPI_COMPONENT(get()), point.x(), point.y(), ATSPI_COORD_TYPE_SCREEN, call.error());
        Accessible result(c, timeout_);
        return call.ok() ? std::move(result) : Accessible(nullptr, timeout_);
    }
    QString attribute(const char* key) const
    {
        Call call(timeout_);
        GHashTable* attributes = atspi_accessible_get_attributes(get(), call.error());
        if (!call.ok() || !attributes)
            return {};
        const auto* value = static_cast<const gchar*>(g_hash_table_lookup(attributes, key));
        QString result = value ? QString::fromUtf8(value) : QString();
        g_hash_table_unref(attributes);
        return result;
    }
    // An element of a web page that takes a value as a whole: a date field
    // is made of the fields of its parts, a select of its list.
    bool isWebFormControl() const
    {
        const QString tag = attribute("tag");
        return tag == u"input" || tag == u"select" || tag == u"textarea";
    }
    qint64 processId() const
    {
        Call call(timeout_);
        const guint pid = atspi_accessible_get_process_id(get(), call.error());
        return call.ok() ? qint64(pid) : 0;
    }

private:
    // Whether the object offers an interface (asked of the program once,
    // then known to libatspi).
    template <typename Interface> bool offers(Interface* (*get)(AtspiAccessible*)) const
    {
        Call call(timeout_);
        Interface* iface = get(ref_.get());
        const bool offered = iface != nullptr;
        if (iface)
            g_object_unref(iface);
        call.ok();
        return offered;
    }

    AccessibleRef ref_;
    int timeout_;
};

class AtspiControl final : public OtherControl {
public:
    explicit AtspiControl(Accessible object) : object_(std::move(object)) {}

    Accessible& object() { return object_; }

    int childCount() override { return object_.childCount(); }
    std::unique_ptr<OtherControl> child(int index) override
    {
        Accessible c = object_.child(index);
        if (!c)
            return nullptr;
        return std::make_unique<AtspiControl>(std::move(c));
    }
    QString roleName() override { return object_.roleName(); }
    QString name() override { return object_.name(); }
    bool isEditable() override { return object_.isEditableText() && isTextRole(roleName()); }
    bool isSingleLine() override { return !object_.hasState(ATSPI_STATE_MULTI_LINE); }
    QString text() override
    {
        if (!object_.isText())
            return object_.name();
        const QString role = roleName();
        if (role == u"date editor")
            return partsText(object_, 3);
        QString t = ownText();
        if (!isOnlyEmbedded(t))
            return t;
        // A web page's select or date field holds its parts, not a text:
        // a select shows the item it has selected.
        if (isComboRole(roleName())) {
            if (std::optional<QString> item = selectedItem())
                return *item;
        }
        return object_.name();
    }
    // A web page's select and date field offer the text interface for the
    // parts they hold (Chromium) or with nothing in it (Firefox's date
    // field), not for a text of their own.
    bool hasTextInterface() override
    {
        return object_.isText() && roleName() != u"date editor" && !isOnlyEmbedded(ownText());
    }
    bool grabFocus() override
    {
        if (!object_.isComponent())
            return false;
        Call call(object_.timeout());
        atspi_component_grab_focus(ATSPI_COMPONENT(object_.get()), call.error());
        call.ok();
        return isFocused();
    }
    bool isFocused() override
    {
        if (object_.hasState(ATSPI_STATE_FOCUSED))
            return true;
        // A web page's date field hands the focus to the part being typed.
        return object_.isWebFormControl() && descendantFocused(object_, 3);
    }
    bool isExpanded() override
    {
        if (object_.hasState(ATSPI_STATE_EXPANDED))
            return true;
        // GTK shows an open combo box as its menu child becoming visible.
        const int n = std::min(object_.childCount(), 2);
        for (int i = 0; i < n; ++i) {
            Accessible c = object_.child(i);
            if (c && c.hasState(ATSPI_STATE_SHOWING) &&
                (c.roleName() == u"menu" || c.roleName() == u"list" || c.roleName() == u"window"))
                return true;
        }
        return false;
    }
    bool selectAllText() override
    {
        if (!object_.isText())
            return false;
        AtspiText* text = ATSPI_TEXT(object_.get());
        Call count(object_.timeout());
        const int n = atspi_text_get_character_count(text, count.error());
        if (!count.ok())
            return false;
        Call select(object_.timeout());
        const bool set = atspi_text_set_selection(text, 0, 0, n, select.error());
        if (select.ok() && set)
            return true;
        Call add(object_.timeout());
        const bool added = atspi_text_add_selection(text, 0, n, add.error());
        return add.ok() && added;
    }
    bool setText(const QString& text) override
    {
        if (!object_.isEditableText())
            return false;
        Call call(object_.timeout());
        const bool done = atspi_editable_text_set_text_contents(
            ATSPI_EDITABLE_TEXT(object_.get()), text.toUtf8().constData(), call.error());
        return call.ok() && done;
    }
    QRect frame() override { return object_.extents(); }
    QString attribute(const QString& name) override
    {
        return object_.attribute(name.toUtf8().constData());
    }

private:
    QString ownText()
    {
        Call call(object_.timeout());
        QString t = fromGText(atspi_text_get_text(ATSPI_TEXT(object_.get()), 0, -1, call.error()));
        return call.ok() ? t : QString();
    }
    static bool isOnlyEmbedded(const QString& text)
    {
        return !text.isEmpty() &&
               std::all_of(text.begin(), text.end(), [](QChar c) { return c == QChar(0xFFFC); });
    }
    static bool isComboRole(const QString& role) { return role == u"combo box"; }
    // The name of the selected item of a list, one or two levels down.
    std::optional<QString> selectedItem()
    {
        const int lists = std::min(object_.childCount(), 2);
        for (int i = 0; i < lists; ++i) {
            Accessible list = object_.child(i);
            if (!list)
                continue;
            const int items = std::min(list.childCount(), 500);
            for (int j = 0; j < items; ++j) {
                Accessible item = list.child(j);
                if (item && item.hasState(ATSPI_STATE_SELECTED))
                    return item.name();
            }
        }
        return std::nullopt;
    }
    // A date field's parts as it shows them: each part's number (nothing
    // for an empty part) and the separators between them.
    static QString partsText(const Accessible& node, int depth)
    {
        QString out;
        const int n = std::min(node.childCount(), 16);
        for (int i = 0; i < n; ++i) {
            Accessible c = node.child(i);
            if (!c)
                continue;
            const QString role = c.roleName();
            if (role == u"spin button") {
                AtspiValue* value = atspi_accessible_get_value_iface(c.get());
                if (!value)
                    continue;
                Call call(c.timeout());
                const double v = atspi_value_get_current_value(value, call.error());
                g_object_unref(value);
                if (call.ok() && v > 0)
                    out += QString::number(qint64(v));
            } else if (role == u"static" || role == u"label") {
                out += c.name();
            } else if (depth > 1 && role != u"push button") {
                out += partsText(c, depth - 1);
            }
        }
        return out;
    }
    static bool descendantFocused(const Accessible& node, int depth)
    {
        const int n = std::min(node.childCount(), 16);
        for (int i = 0; i < n; ++i) {
            Accessible c = node.child(i);
            if (!c)
                continue;
            if (c.hasState(ATSPI_STATE_FOCUSED) || (depth > 1 && descendantFocused(c, depth - 1)))
                return true;
        }
        return false;
    }

    Accessible object_;
};

// AT-SPI is set up once per process, on the thread that first asks, with a
// main context of that thread's own: the replies and signals of the
// accessibility bus are then handled there and nowhere else.
void initAtspiOnce(int callTimeoutMs)
{
    static std::thread::id owner;
    static bool ready = false;
    if (ready) {
        if (owner != std::this_thread::get_id())
            throw OtherProgramError(
                OtherProgramError::Kind::Unavailable,
                QStringLiteral("Erişilebilirlik servisi başka bir iş parçacığında"));
        atspi_set_timeout(callTimeoutMs, callTimeoutMs);
        return;
    }
    if (atspi_init() < 0)
        throw OtherProgramError(OtherProgramError::Kind::Unavailable,
                                QStringLiteral("Erişilebilirlik servisine (AT-SPI) bağlanılamadı"));
    static GMainContext* context = g_main_context_new(); // lives as long as the process
    atspi_set_main_context(context);
    // The start-up grace that libatspi gives programs it has just met would
    // stretch every first call to 15 s.
    atspi_set_timeout(callTimeoutMs, callTimeoutMs);
    owner = std::this_thread::get_id();
    ready = true;
}

class AtspiDesktop final : public OtherWindows {
public:
    explicit AtspiDesktop(int callTimeoutMs) : timeout_(callTimeoutMs)
    {
        initAtspiOnce(callTimeoutMs);
    }

    std::optional<OtherWindow> findWindow(const QString& title, const QString& windowClass) override
    {
        const qint64 ours = getpid();
        for (const detail::X11TopLevel& top : x11_.topLevels()) {
            if ((!top.viewable && !top.iconic) || top.window.pid == ours)
                continue;
            if ((title.isEmpty() || top.window.title == title) &&
                (windowClass.isEmpty() || top.window.windowClass == windowClass))
                return top.window;
        }
        return std::nullopt;
    }

    std::unique_ptr<OtherControl> rootOf(const OtherWindow& window) override
    {
        QRect rect;
        for (const detail::X11TopLevel& top : x11_.topLevels()) {
            if (top.window.id == window.id)
                rect = top.rect;
        }
        Accessible root = frameOf(window, rect);
        if (!root)
            return nullptr;
        return std::make_unique<AtspiControl>(std::move(root));
    }

    std::optional<ControlHit> controlAt(const QPoint& point) override
    {
        std::optional<detail::X11TopLevel> top = x11_.topLevelAt(point);
        if (!top)
            return std::nullopt;
        ControlHit hit;
        hit.window = top->window;
        hit.frame = top->rect;
        Accessible root = frameOf(top->window, top->rect);
        if (!root)
            return hit;
        hit.reachable = true;

        // Down to the deepest control under the point...
        std::deque<Accessible> chain;
        for (int depth = 0; depth < 32; ++depth) {
            const Accessible& at = chain.empty() ? root : chain.back();
            Accessible next = at.at(point);
            // Firefox answers the first question about a place of its page
            // with nothing and finds the control a moment later.
            for (int retry = 0; chain.empty() && !next && retry < 5; ++retry) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                next = at.at(point);
            }
            if (!next || sameObject(next.get(), at.get()))
                break;
            chain.push_back(std::move(next));
        }
        if (chain.empty())
            return hit;
        // ...and its path: positions among siblings from the top-level down.
        std::vector<int> path;
        std::vector<Accessible> line; // the control, then its parents
        line.emplace_back(addRef(chain.back().get()), timeout_);
        for (int depth = 0; depth < 32 && !sameObject(line.back().get(), root.get()); ++depth) {
            const int index = line.back().indexInParent();
            if (index < 0)
                return hit;
            path.insert(path.begin(), index + 1);
            Accessible parent = line.back().parent();
            if (!parent)
                return hit;
            line.push_back(std::move(parent));
        }
        if (!sameObject(line.back().get(), root.get()))
            return hit;
        // On a web page the control is the form element that holds the
        // point: a date field's point lies on one of its parts, a select's
        // on an item of its list.
        size_t up = 0;
        for (size_t i = 0; i + 1 < line.size() && i < 6; ++i) {
            if (line[i].isWebFormControl()) {
                up = i;
                // A select's list carries the select's tag as well.
                while (up + 2 < line.size() && line[up + 1].isWebFormControl())
                    ++up;
                break;
            }
        }
        path.resize(path.size() - up);
        const Accessible& control = line[up];
        hit.path = std::move(path);
        AtspiControl c(Accessible(addRef(control.get()), timeout_));
        hit.roleName = c.roleName();
        hit.frame = c.frame();
        hit.singleLineEdit = c.isEditable() && c.isSingleLine();
        return hit;
    }

    bool activate(const OtherWindow& window) override { return x11_.activate(window, 1500); }
    bool isOpen(const OtherWindow& window) override { return x11_.exists(window); }
    void prepareKeyboard(const QString& characters) override { x11_.prepareKeyboard(characters); }
    void type(const QString& text) override { x11_.type(text); }
    void press(Key key, int times) override { x11_.press(key, times); }
    void click(const QRect& rect) override { x11_.click(rect); }
    void releaseKeyboard() override { x11_.releaseKeyboard(); }

private:
    // The accessible window of a top-level: among the windows of the program
    // with that process id, the one with the title, else the one that covers
    // most of the same place.
    Accessible frameOf(const OtherWindow& window, const QRect& rect)
    {
        Accessible desktop(atspi_get_desktop(0), timeout_);
        if (!desktop)
            return Accessible(nullptr, timeout_);
        // Programs come and go; the list is read fresh each time.
        atspi_accessible_clear_cache(desktop.get());
        Accessible best(nullptr, timeout_);
        int bestScore = -1;
        const int apps = desktop.childCount();
        for (int i = 0; i < apps; ++i) {
            Accessible app = desktop.child(i);
            if (!app || app.processId() != window.pid)
                continue;
            const int windows = app.childCount();
            for (int j = 0; j < windows; ++j) {
                Accessible candidate = app.child(j);
                if (!candidate)
                    continue;
                const QRect there = candidate.extents().intersected(rect);
                int score = there.isEmpty() ? 0 : 1 + there.width() * there.height() / 1024;
                if (candidate.name() == window.title)
                    score += 1 << 24;
                if (score > bestScore && score > 0) {
                    bestScore = score;
                    best = std::move(candidate);
                }
            }
        }
        if (best)
            atspi_accessible_clear_cache(best.get());
        return best;
    }

    detail::X11Session x11_;
    int timeout_;
};

} // namespace

std::unique_ptr<OtherWindows> openAtspiDesktop(int callTimeoutMs)
{
    return std::make_unique<AtspiDesktop>(callTimeoutMs);
}

} // namespace vesikon

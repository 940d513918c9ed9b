// SPDX-License-Identifier: Apache-2.0
#include "X11Session.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vesikon::detail {
namespace {

// --- handles ---------------------------------------------------------------

struct XFreeDeleter {
    void operator()(void* p) const
    {
        if (p)
            XFree(p);
    }
};
template <typename T> using XPtr = std::unique_ptr<T, XFreeDeleter>;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Xlib's default error handler ends the process; a window that goes away
// between two requests must not end ours. Errors of our connections are
// counted, those of other Xlib connections in the process go to the handler
// that was there before.
std::mutex errorMutex;
std::vector<Display*> ourDisplays;
XErrorHandler previousHandler = nullptr;
std::atomic<int> ourErrors{0};

int onXError(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard lock(errorMutex);
        if (std::find(ourDisplays.begin(), ourDisplays.end(), display) != ourDisplays.end()) {
            ++ourErrors;
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

void registerDisplay(Display* display)
{
    std::lock_guard lock(errorMutex);
    if (ourDisplays.empty()) {
        XErrorHandler before = XSetErrorHandler(onXError);
        if (before != onXError)
            previousHandler = before;
    }
    ourDisplays.push_back(display);
}

void unregisterDisplay(Display* display)
{
    std::lock_guard lock(errorMutex);
    std::erase(ourDisplays, display);
}

KeySym keysymFor(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u == u'\t')
        return XK_Tab;
    if (u == u'\n' || u == u'\r')
        return XK_Return;
    if ((u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF))
        return KeySym(u);
    return KeySym(0x01000000 | u);
}

KeySym keysymFor(Key key)
{
    switch (key) {
    case Key::Delete:
        return XK_Delete;
    case Key::Down:
        return XK_Down;
    case Key::Home:
        return XK_Home;
    case Key::Tab:
        return XK_Tab;
    case Key::Enter:
        return XK_Return;
    case Key::Escape:
        return XK_Escape;
    }
    return NoSymbol;
}

// Old clients in a C locale put the UTF-8 bytes of their title into a
// Latin-1 WM_NAME. Read as Latin-1, "Kaydı" would become "KaydÄ±": a title
// whose bytes hold a multi-byte UTF-8 sequence and decode as UTF-8 without
// error is taken as UTF-8 (a Latin-1 title rarely forms one: it needs a
// capital with an accent followed by a C1 control or one of the symbols
// 0xA0-0xBF).
std::optional<QString> utf8InLatin1(const QByteArray& bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

struct KeyStroke {
    KeyCode code = 0;
    bool shift = false;
};

} // namespace

struct X11Session::Private {
    DisplayPtr display;
    Window root = 0;
    Atom wmState = 0, netWmName = 0, utf8String = 0, netWmPid = 0, netActiveWindow = 0,
         netSupported = 0;
    // The keys of the characters being typed; spare key codes borrowed for
    // the characters the keyboard lacks.
    std::map<char16_t, KeyStroke> strokes;
    std::vector<KeyCode> borrowed;
    int symsPerCode = 0;

    Display* dpy() const { return display.get(); }

    XPtr<unsigned char> property(Window w, Atom name, Atom type, unsigned long& count, int& format)
    {
        Atom actualType = None;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        count = 0;
        if (XGetWindowProperty(dpy(), w, name, 0, 1 << 16, False, type, &actualType, &format,
                               &count, &after, &data) != Success)
            return nullptr;
        if (actualType == None) {
            if (data)
                XFree(data);
            return nullptr;
        }
        return XPtr<unsigned char>(data);
    }

    bool hasProperty(Window w, Atom name)
    {
        unsigned long count = 0;
        int format = 0;
        return property(w, name, AnyPropertyType, count, format) != nullptr;
    }

    long wmStateOf(Window w)
    {
        unsigned long count = 0;
        int format = 0;
        auto data = property(w, wmState, wmState, count, format);
        if (!data || count < 1 || format != 32)
            return -1;
        return reinterpret_cast<long*>(data.get())[0];
    }

    std::vector<Window> children(Window w)
    {
        Window rootReturn = 0, parent = 0;
        Window* kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy(), w, &rootReturn, &parent, &kids, &n))
            return {};
        XPtr<Window> owned(kids);
        return std::vector<Window>(kids, kids + n);
    }

    Window parentOf(Window w)
    {
        Window rootReturn = 0, parent = 0;
        Window* kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy(), w, &rootReturn, &parent, &kids, &n))
            return 0;
        XPtr<Window> owned(kids);
        return parent;
    }

    // The client window inside a child of the root: the one with WM_STATE
    // under a window manager, else the window itself when it has a class.
    Window clientOf(Window frame, int depth = 0)
    {
        if (hasProperty(frame, wmState))
            return frame;
        if (depth < 3) {
            for (Window child : children(frame)) {
                if (Window client = clientOf(child, depth + 1))
                    return client;
            }
        }
        if (depth == 0 && hasProperty(frame, XA_WM_CLASS))
            return frame;
        return 0;
    }

    QString title(Window w)
    {
        unsigned long count = 0;
        int format = 0;
        if (auto data = property(w, netWmName, utf8String, count, format); data && format == 8)
            return QString::fromUtf8(reinterpret_cast<const char*>(data.get()), int(count));
        XTextProperty text{};
        if (!XGetWMName(dpy(), w, &text) || !text.value)
            return {};
        XPtr<unsigned char> value(text.value);
        if (text.encoding == XA_STRING && text.format == 8) {
            if (auto utf8 = utf8InLatin1(QByteArray::fromRawData(
                    reinterpret_cast<const char*>(text.value), int(text.nitems))))
                return *utf8;
        }
        char** list = nullptr;
        int n = 0;
        if (Xutf8TextPropertyToTextList(dpy(), &text, &list, &n) < Success || n < 1 || !list)
            return QString::fromLatin1(reinterpret_cast<const char*>(text.value), int(text.nitems));
        const QString result = QString::fromUtf8(list[0]);
        XFreeStringList(list);
        return result;
    }

    QString windowClass(Window w)
    {
        XClassHint hint{};
        if (!XGetClassHint(dpy(), w, &hint))
            return {};
        XPtr<char> name(hint.res_name);
        XPtr<char> cls(hint.res_class);
        return cls ? QString::fromUtf8(cls.get()) : QString();
    }

    qint64 pidOf(Window w)
    {
        unsigned long count = 0;
        int format = 0;
        auto data = property(w, netWmPid, XA_CARDINAL, count, format);
        if (!data || count < 1 || format != 32)
            return 0;
        return qint64(reinterpret_cast<unsigned long*>(data.get())[0]);
    }

    bool supports(Atom atom)
    {
        unsigned long count = 0;
        int format = 0;
        auto data = property(root, netSupported, XA_ATOM, count, format);
        if (!data || format != 32)
            return false;
        const Atom* atoms = reinterpret_cast<const Atom*>(data.get());
        return std::find(atoms, atoms + count, atom) != atoms + count;
    }

    bool isInside(Window w, Window ancestor)
    {
        for (int i = 0; w && w != root && i < 64; ++i) {
            if (w == ancestor)
                return true;
            w = parentOf(w);
        }
        return false;
    }

    std::optional<X11TopLevel> describe(Window frame)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(dpy(), frame, &attributes) || attributes.override_redirect)
            return std::nullopt;
        const Window client = clientOf(frame);
        if (!client)
            return std::nullopt;
        X11TopLevel top;
        top.frame = frame;
        top.viewable = attributes.map_state == IsViewable;
        top.iconic = wmStateOf(client) == IconicState;
        top.window = {title(client), windowClass(client), pidOf(client), client};
        XWindowAttributes clientAttributes{};
        int x = 0, y = 0;
        Window child = 0;
        if (XGetWindowAttributes(dpy(), client, &clientAttributes) &&
            XTranslateCoordinates(dpy(), client, root, 0, 0, &x, &y, &child))
            top.rect = QRect(x, y, clientAttributes.width, clientAttributes.height);
        return top;
    }

    KeyCode codeFor(KeySym sym) { return XKeysymToKeycode(dpy(), sym); }

    void fakeKey(KeyCode code, bool down) { XTestFakeKeyEvent(dpy(), code, down, CurrentTime); }

    bool capsLocked()
    {
        XkbStateRec state{};
        if (XkbGetState(dpy(), XkbUseCoreKbd, &state) != Success)
            return false;
        return (state.locked_mods & LockMask) != 0;
    }
};

X11Session::X11Session() : d(std::make_unique<Private>())
{
    d->display.reset(XOpenDisplay(nullptr));
    if (!d->display)
        throw OtherProgramError(OtherProgramError::Kind::Unavailable,
                                QStringLiteral("Masaüstüne (X11) bağlanılamadı"));
    registerDisplay(d->dpy());
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d->dpy(), &event, &error, &major, &minor)) {
        unregisterDisplay(d->dpy());
        throw OtherProgramError(
            OtherProgramError::Kind::Unavailable,
            QStringLiteral("Masaüstü klavye benzetimini (XTest) desteklemiyor"));
    }
    d->root = DefaultRootWindow(d->dpy());
    d->wmState = XInternAtom(d->dpy(), "WM_STATE", False);
    d->netWmName = XInternAtom(d->dpy(), "_NET_WM_NAME", False);
    d->utf8String = XInternAtom(d->dpy(), "UTF8_STRING", False);
    d->netWmPid = XInternAtom(d->dpy(), "_NET_WM_PID", False);
    d->netActiveWindow = XInternAtom(d->dpy(), "_NET_ACTIVE_WINDOW", False);
    d->netSupported = XInternAtom(d->dpy(), "_NET_SUPPORTED", False);
}

X11Session::~X11Session()
{
    try {
        releaseKeyboard();
    } catch (...) {
    }
    unregisterDisplay(d->dpy());
}

std::vector<X11TopLevel> X11Session::topLevels()
{
    std::vector<X11TopLevel> result;
    const std::vector<Window> stack = d->children(d->root); // bottom first
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (auto top = d->describe(*it))
            result.push_back(std::move(*top));
    }
    return result;
}

std::optional<X11TopLevel> X11Session::topLevelAt(const QPoint& point)
{
    const qint64 ours = getpid();
    const std::vector<Window> stack = d->children(d->root);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(d->dpy(), *it, &attributes) || attributes.map_state != IsViewable)
            continue;
        const QRect area(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                         attributes.height + 2 * attributes.border_width);
        if (!area.contains(point))
            continue;
        // The first window at the point covers everything below it, unless
        // it is one of ours (the frame marker, the definition window).
        std::optional<X11TopLevel> top = d->describe(*it);
        if (attributes.override_redirect || (top && top->window.pid == ours))
            continue;
        return top;
    }
    return std::nullopt;
}

bool X11Session::exists(const OtherWindow& window)
{
    // The server destroys a program's windows as soon as its connection
    // ends, whether it closed them or was killed; a window its program has
    // withdrawn (closed but kept) is gone for the clerk too. An iconified
    // one is still there.
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d->dpy(), Window(window.id), &attributes))
        return false;
    return d->wmStateOf(Window(window.id)) != WithdrawnState;
}

bool X11Session::activate(const OtherWindow& window, int timeoutMs)
{
    Display* dpy = d->dpy();
    const Window client = Window(window.id);
    if (d->supports(d->netActiveWindow)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = client;
        event.xclient.message_type = d->netActiveWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // a request of a pager: the user asked for it
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, d->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    std::optional<X11TopLevel> top;
    for (const X11TopLevel& t : topLevels()) {
        if (t.window.id == window.id)
            top = t;
    }
    if (!top)
        return false;
    XRaiseWindow(dpy, Window(top->frame));
    QElapsedTimer timer;
    timer.start();
    while (true) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(dpy, client, &attributes) && attributes.map_state == IsViewable)
            XSetInputFocus(dpy, client, RevertToParent, CurrentTime);
        XSync(dpy, False);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        if (focus != PointerRoot && focus != None && d->isInside(focus, client))
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void X11Session::prepareKeyboard(const QString& characters)
{
    releaseKeyboard();
    Display* dpy = d->dpy();
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    int perCode = 0;
    XPtr<KeySym> map(XGetKeyboardMapping(dpy, KeyCode(minCode), maxCode - minCode + 1, &perCode));
    if (!map || perCode < 1)
        return;
    d->symsPerCode = perCode;
    auto symAt = [&](int code, int level) {
        return level < perCode ? map.get()[(code - minCode) * perCode + level] : NoSymbol;
    };

    std::vector<KeyCode> spare;
    for (int code = maxCode; code >= minCode; --code) {
        bool empty = true;
        for (int level = 0; level < perCode && empty; ++level)
            empty = symAt(code, level) == NoSymbol;
        if (empty)
            spare.push_back(KeyCode(code));
    }

    std::vector<KeySym> lacking;
    std::vector<char16_t> lackingChars;
    for (const QChar ch : characters) {
        const KeySym sym = keysymFor(ch);
        const KeyCode code = d->codeFor(sym);
        if (code && symAt(code, 0) == sym) {
            d->strokes[ch.unicode()] = {code, false};
        } else if (code && symAt(code, 1) == sym) {
            d->strokes[ch.unicode()] = {code, true};
        } else if (!spare.empty()) {
            lacking.push_back(sym);
            lackingChars.push_back(ch.unicode());
        }
    }
    // All borrowed codes in one change, before any key goes out: a program
    // learns of the change before it sees the keys that need it.
    for (size_t i = 0; i < lacking.size() && !spare.empty(); ++i) {
        const KeyCode code = spare.back();
        spare.pop_back();
        std::vector<KeySym> syms(size_t(perCode), NoSymbol);
        syms[0] = lacking[i];
        if (perCode > 1)
            syms[1] = lacking[i];
        XChangeKeyboardMapping(dpy, code, perCode, syms.data(), 1);
        d->borrowed.push_back(code);
        d->strokes[lackingChars[i]] = {code, false};
    }
    XSync(dpy, False);
    if (!d->borrowed.empty()) // programs re-read the keyboard when they see the change
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void X11Session::type(const QString& text)
{
    Display* dpy = d->dpy();
    const KeyCode shift = d->codeFor(XK_Shift_L);
    const bool caps = d->capsLocked();
    for (const QChar ch : text) {
        auto found = d->strokes.find(ch.unicode());
        if (found == d->strokes.end()) {
            // Not prepared: look it up on the keyboard as it is.
            const KeySym sym = keysymFor(ch);
            const KeyCode code = d->codeFor(sym);
            if (!code)
                continue;
            found = d->strokes
                        .emplace(ch.unicode(),
                                 KeyStroke{code, XkbKeycodeToKeysym(dpy, code, 0, 0) != sym})
                        .first;
        }
        KeyStroke stroke = found->second;
        // Caps Lock turns the case of letters on their own keys.
        if (caps && ch.isLetter() && ch.isUpper() != ch.isLower())
            stroke.shift = !stroke.shift;
        if (stroke.shift && shift)
            d->fakeKey(shift, true);
        d->fakeKey(stroke.code, true);
        d->fakeKey(stroke.code, false);
        if (stroke.shift && shift)
            d->fakeKey(shift, false);
    }
    XSync(dpy, False);
}

void X11Session::press(Key key, int times)
{
    const KeyCode code = d->codeFor(keysymFor(key));
    if (!code)
        return;
    for (int i = 0; i < times; ++i) {
        d->fakeKey(code, true);
        d->fakeKey(code, false);
    }
    XSync(d->dpy(), False);
}

void X11Session::click(const QRect& rect)
{
    Display* dpy = d->dpy();
    Window rootReturn = 0, childReturn = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    const bool known =
        XQueryPointer(dpy, d->root, &rootReturn, &childReturn, &x, &y, &wx, &wy, &mask);
    const QPoint centre = rect.center();
    XTestFakeMotionEvent(dpy, -1, centre.x(), centre.y(), CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    if (known)
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XSync(dpy, False);
}

void X11Session::releaseKeyboard()
{
    d->strokes.clear();
    if (d->borrowed.empty() || !d->display)
        return;
    std::vector<KeySym> none(size_t(std::max(d->symsPerCode, 1)), NoSymbol);
    for (const KeyCode code : d->borrowed)
        XChangeKeyboardMapping(d->dpy(), code, d->symsPerCode, none.data(), 1);
    d->borrowed.clear();
    XSync(d->dpy(), False);
}

} // namespace vesikon::detail

// SPDX-License-Identifier: MIT
#include "x_desk.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <sys/select.h>
#include <utility>

namespace {

// Where the button's middle is, measured from the main window's top edge: the heading and the
// button keep their distances from it whatever the window's size.
constexpr int button_middle = 90;

// A window may be destroyed between its event and our request about it; that is no error here.
int ignore_error(Display*, XErrorEvent*)
{
    return 0;
}

// Asks for the UTF-8 _NET_WM_NAME first and falls back to WM_NAME in whatever type it has. Empty
// when neither holds text or the window is gone. The 256 counts 32-bit units, so at most 1024
// bytes of a title are read.
std::string title_of(Display* display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (const Atom name : {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME}) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display, window, name, 0, 256, False,
                                              name == XA_WM_NAME ? AnyPropertyType : utf8, &type,
                                              &format, &count, &left, &data);
        if (status != Success || data == nullptr)
            continue;
        // Only 8-bit data is taken as text; another format gives an empty string, and the loop
        // goes on to the next name.
        std::string text(reinterpret_cast<const char*>(data), format == 8 ? count : 0);
        XFree(data);
        if (!text.empty())
            return text;
    }
    return {};
}

} // namespace

Desk::Desk(Window main_window, std::string app_stdout)
    : display_(XOpenDisplay(nullptr)), main_(main_window), app_stdout_(std::move(app_stdout))
{
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the display");
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
    // The handler holds for the whole process. Xlib's default one would end the program at the
    // first request about a window already destroyed.
    XSetErrorHandler(ignore_error);
    root_ = DefaultRootWindow(display_);
    // Selected before anything is read, so that no window created from now on is missed.
    XSelectInput(display_, root_, SubstructureNotifyMask);
    // The main window exists already, so no CreateNotify will bring it in.
    track(main_);
    sync();
}

Desk::~Desk()
{
    XCloseDisplay(display_);
}

// Handles events until the span has passed, sleeping in select() while none arrive. The queue is
// drained before the time is checked, so a span of zero still handles all that is waiting and
// returns without sleeping.
void Desk::pump(milliseconds span)
{
    const auto deadline = Clock::now() + span;
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event);
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        // Whole seconds and the rest: 1500000 microseconds become {1, 500000}.
        timeval timeout{micro / 1000000, micro % 1000000};
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(display_), &readable);
        select(ConnectionNumber(display_) + 1, &readable, nullptr, nullptr, &timeout);
    }
}

// Tests the condition at least once, even with a bound of zero, and after a sync, so that it
// judges current state. It polls every 2 ms rather than waiting for an event, because a condition
// may rest on something that sends none, such as the output file.
bool Desk::wait_until(const std::function<bool()>& done, milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    for (;;) {
        sync();
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        pump(milliseconds(2));
    }
}

// XSync returns once the server has dealt with every request sent so far, so the events these
// caused are in the queue when pump() empties it.
void Desk::sync()
{
    XSync(display_, False);
    pump(milliseconds(0));
}

void Desk::handle(const XEvent& event)
{
    // Looked up before the switch, because DestroyNotify erases the entry: the end of an alarm
    // window must restart the calm period too.
    if (const auto found = windows_.find(event.xany.window);
        found != windows_.end() && found->second.title == alarm_title)
        last_alarm_change_ = Clock::now();
    switch (event.type) {
    case CreateNotify:
        // Override-redirect windows, such as menus and tooltips, bypass the window manager and are
        // not followed.
        if (!event.xcreatewindow.override_redirect)
            track(event.xcreatewindow.window);
        break;
    case DestroyNotify:
        windows_.erase(event.xdestroywindow.window);
        break;
    case MapNotify:
        if (const auto found = windows_.find(event.xmap.window); found != windows_.end()) {
            found->second.mapped = true;
            found->second.mapped_at = Clock::now();
        }
        break;
    case UnmapNotify:
        if (const auto found = windows_.find(event.xunmap.window); found != windows_.end())
            found->second.mapped = false;
        break;
    case PropertyNotify:
        // retitle() would add an entry for an unknown window, so only windows still tracked reach
        // it.
        if (windows_.contains(event.xproperty.window))
            retitle(event.xproperty.window);
        break;
    default:
        break;
    }
}

void Desk::track(Window window)
{
    windows_.try_emplace(window);
    // Selected before the title and the state are read: a change in between still sends its
    // notification.
    XSelectInput(display_, window, StructureNotifyMask | PropertyChangeMask);
    retitle(window);
    XWindowAttributes attributes;
    // A window mapped before its events were selected sends no MapNotify for it any more, so its
    // present state is read here.
    if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state != IsUnmapped) {
        windows_[window].mapped = true;
        windows_[window].mapped_at = Clock::now();
    }
}

// Runs again at each property change, since a window may get its title only after its creation.
// The counted flag makes each window count once, however often its properties change; the main
// window never counts.
void Desk::retitle(Window window)
{
    Tracked& tracked = windows_[window];
    tracked.title = title_of(display_, window);
    if (tracked.counted || window == main_)
        return;
    if (tracked.title == alarm_title) {
        tracked.counted = true;
        ++alarms_opened_;
        last_alarm_change_ = Clock::now();
    } else if (tracked.title == popup_title) {
        tracked.counted = true;
        popups_.push_back(window);
    }
}

std::vector<Window> Desk::shown(const std::string& title) const
{
    return shown_for(title, milliseconds(0));
}

// The span must be longer than the gap between two alarm windows, or that gap passes for calm.
// Judges by the events handled so far and does not fetch new ones.
bool Desk::calm_for(milliseconds span) const
{
    return shown(alarm_title).empty() && Clock::now() - last_alarm_change_ >= span;
}

// Takes in unmapped windows as well, unlike shown().
std::vector<Window> Desk::titled(const std::string& title) const
{
    std::vector<Window> found;
    for (const auto& [window, tracked] : windows_)
        if (tracked.title == title)
            found.push_back(window);
    return found;
}

// Age runs from the latest mapping, so a window that was hidden and shown again starts from zero.
std::vector<Window> Desk::shown_for(const std::string& title, milliseconds age) const
{
    const auto now = Clock::now();
    std::vector<Window> found;
    for (const auto& [window, tracked] : windows_)
        if (tracked.mapped && tracked.title == title && now - tracked.mapped_at >= age)
            found.push_back(window);
    return found;
}

// Counts newlines, so a last line still being written is left out: "a\nb" gives 1. A file that
// cannot be opened gives 0.
int Desk::output_lines() const
{
    std::ifstream output(app_stdout_, std::ios::binary);
    return int(std::ranges::count(std::istreambuf_iterator<char>(output),
                                  std::istreambuf_iterator<char>(), '\n'));
}

int Desk::viewable_now(const std::string& title) const
{
    // The window manager puts each window in a frame, a child of the root window.
    return viewable_below(root_, title, 3);
}

// Counts matches among the children and goes down one level less each time: from the root with
// depth 3 it sees children, grandchildren and great-grandchildren. A window that vanishes
// meanwhile adds nothing.
int Desk::viewable_below(Window window, const std::string& title, int depth) const
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (depth == 0 || !XQueryTree(display_, window, &root, &parent, &children, &count))
        return 0;
    int found = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A branch that is not viewable can be skipped whole, since nothing inside it can be on
        // screen.
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found += (title_of(display_, children[i]) == title) +
                     viewable_below(children[i], title, depth - 1);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Climbs from parent to parent until the next one is the root. A framed window gives its outermost
// frame, an unframed one gives itself, and one destroyed on the way gives None.
Window Desk::frame_of(Window window) const
{
    for (;;) {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count))
            return None;
        if (children != nullptr)
            XFree(children);
        if (parent == root_ || parent == None)
            return window;
        window = parent;
    }
}

// Worked out anew at each call, as the window may have moved or changed size. With the main window
// 500 wide at (100, 50) on the screen, the point is (100 + 250, 50 + 90) = (350, 140).
XPoint Desk::button_on_screen() const
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, main_, &attributes);
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display_, main_, root_, attributes.width / 2, button_middle, &x, &y,
                          &child);
    return {short(x), short(y)};
}

bool Desk::button_on_top() const
{
    const XPoint button = button_on_screen();
    int x = 0;
    int y = 0;
    Window top = None;
    // Translating from the root to itself leaves the point as it is; the call is made for its last
    // result, the root's child that lies topmost at that point. This is a frame where the window
    // has one, hence the comparison with frame_of().
    XTranslateCoordinates(display_, root_, root_, button.x, button.y, &x, &y, &top);
    return top == frame_of(main_);
}

bool Desk::click_button_if_on_top()
{
    // With the server grabbed no window can be mapped over the button between look and click;
    // a click on a new window's frame could close or iconify it behind the count's back.
    XGrabServer(display_);
    const bool on_top = button_on_top();
    if (on_top) {
        const XPoint button = button_on_screen();
        // Screen -1 means the one the pointer is on.
        XTestFakeMotionEvent(display_, -1, button.x, button.y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    }
    XUngrabServer(display_);
    // Left in the output buffer, the ungrab would keep every other client of the server waiting.
    XFlush(display_);
    return on_top;
}

// False means that the button stayed covered for the whole bound and the space key was sent
// instead, to whatever has the keyboard focus; it does not mean that nothing was pressed.
bool Desk::press_button(milliseconds bound)
{
    // Source 2: a request on the user's behalf, which the window manager always honours.
    send_to_window_manager(main_, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0, 0, 0);
    bool clicked = false;
    // The wait ends at the first click made, so there is never more than one.
    wait_until([&] { return clicked = click_button_if_on_top(); }, bound);
    if (!clicked)
        keys({"space"});
    return clicked;
}

// Presses the keys in the order given and releases them in reverse, so that a modifier is held
// around the key it modifies: Control down, q down, q up, Control up. Names are X keysym names;
// Shift has to be in the chord itself, as a key code stands for a key and not a character.
void Desk::keys(const std::vector<std::string>& chord)
{
    std::vector<KeyCode> codes;
    for (const std::string& name : chord)
        codes.push_back(XKeysymToKeycode(display_, XStringToKeysym(name.c_str())));
    for (const KeyCode code : codes)
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (const KeyCode code : std::views::reverse(codes))
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
}

// Only a request: the window is gone when its program has acted on it, so callers must wait for
// that. The time comes before the source here, the reverse of _NET_ACTIVE_WINDOW.
void Desk::close(Window window)
{
    send_to_window_manager(window, "_NET_CLOSE_WINDOW", CurrentTime, 2, 0, 0, 0);
}

void Desk::resize_main(int width, int height)
{
    // Width and height given (bits 10 and 11), on the user's behalf (2 << 12).
    send_to_window_manager(main_, "_NET_MOVERESIZE_WINDOW", (1 << 10) | (1 << 11) | (2 << 12), 0, 0,
                           width, height);
}

void Desk::send_to_window_manager(Window window, const char* message, long a, long b, long c,
                                  long d, long e)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    event.xclient.data.l[4] = e;
    // Sent to the root with these two masks, which is where a window manager listens; the window
    // meant is named inside the event.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
}

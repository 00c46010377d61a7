// SPDX-License-Identifier: MIT
#include "x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <memory>
#include <ranges>
#include <stdexcept>

namespace x11 {

namespace {

// Windows come and go on their own: a question about one already destroyed is answered with an
// error that only means "gone".
int ignore_error(Display*, XErrorEvent*)
{
    // Xlib's default handler ends the process. With this one the failed call returns, and its
    // caller reads the failure from the result.
    return 0;
}

// The 8-bit value of the channel that `mask` selects in a true-colour pixel.
unsigned long channel(unsigned long pixel, unsigned long mask)
{
    // `mask` must have a bit set, or this loop finds no end. capture() passes only the masks of
    // TrueColor images.
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // Dividing by the channel's own maximum stretches a channel of any depth to 0..255. With mask
    // 0xf800 the shift is 11 and the maximum 31, so 31 gives 255 and 16 gives 131.
    return ((pixel & mask) >> shift) * 255 / (mask >> shift);
}

std::string title_of(Display* display, Window window)
{
    XTextProperty name{};
    if (!XGetWMName(display, window, &name) || name.value == nullptr)
        return {};
    // `nitems` counts bytes only when the format is 8. A name in another format is read as empty.
    std::string title(reinterpret_cast<const char*>(name.value),
                      name.format == 8 ? name.nitems : 0);
    XFree(name.value);
    return title;
}

} // namespace

X11Display::X11Display() : display_(XOpenDisplay(nullptr))
{
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the display named by DISPLAY");
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
    // Xlib keeps one error handler for the whole process, so this one also serves the connections
    // that other classes open.
    XSetErrorHandler(ignore_error);
    root_ = DefaultRootWindow(display_);
}

X11Display::~X11Display()
{
    XCloseDisplay(display_);
}

bool X11Display::wait_until(const std::function<bool()>& done, milliseconds bound)
{
    return wait_until(done, bound, milliseconds(2));
}

bool X11Display::wait_until(const std::function<bool()>& done, milliseconds bound,
                            milliseconds recheck)
{
    const auto deadline = Clock::now() + bound;
    for (;;) {
        // Catching up first lets `done` judge a log that holds everything the server did before
        // this round. The deadline is checked only after `done`, so even a zero bound gets one
        // test. catch_up() can itself wait for the server, and throw, so `bound` is not a hard
        // limit.
        window_log_.catch_up();
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        // This returns early when something is recorded, so `recheck` is the longest wait between
        // tests, not a fixed step.
        window_log_.take_in(int(recheck.count()));
    }
}

void X11Display::pause(milliseconds span)
{
    const auto deadline = Clock::now() + span;
    // take_in() returns as soon as anything arrives, hence the loop. Rounding up matters at the
    // end: with 0.4 ms left, rounding down would give a wait of 0 and spin until the deadline.
    for (auto now = Clock::now(); now < deadline; now = Clock::now())
        window_log_.take_in(int(std::chrono::ceil<milliseconds>(deadline - now).count()));
    window_log_.catch_up();
}

void X11Display::point_at(Window window, int x, int y)
{
    int screen_x = 0;
    int screen_y = 0;
    Window child = None;
    XTranslateCoordinates(display_, window, root_, x, y, &screen_x, &screen_y, &child);
    // Screen -1 means the one the pointer is already on. The event takes root coordinates, which
    // is why the point was translated first.
    XTestFakeMotionEvent(display_, -1, screen_x, screen_y, CurrentTime);
    XSync(display_, False);
}

void X11Display::park_pointer()
{
    // Coordinates start at 0, so on a 1920 by 1080 screen this is the point 1919, 1079.
    point_at(root_, DisplayWidth(display_, DefaultScreen(display_)) - 1,
             DisplayHeight(display_, DefaultScreen(display_)) - 1);
}

void X11Display::click()
{
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

bool X11Display::click_if_on_top(Window window, int x, int y)
{
    // While the server is grabbed no other client can move, restack or unmap a window, so what the
    // test finds still holds when the click is made. Until the ungrab, nothing here may wait on
    // another connection, the window log's included: the server would not answer it. Each path
    // must reach the ungrab.
    XGrabServer(display_);
    int screen_x = 0;
    int screen_y = 0;
    Window child = None;
    XTranslateCoordinates(display_, window, root_, x, y, &screen_x, &screen_y, &child);
    Window top = None;
    int root_x = 0;
    int root_y = 0;
    // Translating from the root to itself leaves the point as it is. The call is made for `top`,
    // the root's child that lies uppermost at that point, or None over the bare root.
    XTranslateCoordinates(display_, root_, root_, screen_x, screen_y, &root_x, &root_y, &top);
    // The root's child is the frame where the window manager adds one, so it is compared with
    // frame_of(). For a destroyed window frame_of() gives None, and without the first test that
    // would match a bare root.
    const bool on_top =
        top != None && top == frame_of(window) &&
        (!compositor_takes_clicks() || screen_shows(window, x, y, screen_x, screen_y));
    if (on_top) {
        XTestFakeMotionEvent(display_, -1, screen_x, screen_y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    }
    XUngrabServer(display_);
    // The ungrab may still sit in Xlib's buffer. This sends it, so other clients do not stay
    // locked out.
    XSync(display_, False);
    return on_top;
}

void X11Display::keys(const std::vector<std::string>& chord)
{
    fake_keys(chord);
    XSync(display_, False);
}

bool X11Display::keys_if_focused(Window window, const std::vector<std::string>& chord,
                                 bool take_focus)
{
    // The grab keeps other clients from moving the focus between the question and the keys.
    XGrabServer(display_);
    Window focus = None;
    int revert_to = 0;
    XGetInputFocus(display_, &focus, &revert_to);
    if (focus != window && take_focus) {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        focus = window;
    }
    // Only the very window counts: if a child or the frame has the focus, no key is sent and the
    // result is false.
    const bool focused = focus == window;
    if (focused)
        fake_keys(chord);
    XUngrabServer(display_);
    XSync(display_, False);
    return focused;
}

void X11Display::fake_keys(const std::vector<std::string>& chord)
{
    // A key code names a key, not a letter: "a" and "A" give the same one, so a capital needs a
    // Shift key in the chord.
    std::vector<KeyCode> codes;
    for (const std::string& name : chord)
        codes.push_back(XKeysymToKeycode(display_, XStringToKeysym(name.c_str())));
    // Modifiers must come first in `chord`. {"Control_L", "a"} becomes Control down, a down, a up,
    // Control up, so Control is held for the whole stroke of a. The caller does the XSync.
    for (const KeyCode code : codes)
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (const KeyCode code : std::views::reverse(codes))
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
}

void X11Display::close(Window window)
{
    // Source 2: on the user's behalf.
    send_to_window_manager(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

void X11Display::activate(Window window)
{
    // The source comes first here and the time second, the reverse of the order in close().
    send_to_window_manager(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime});
}

void X11Display::keep_above(Window window)
{
    // Add (1) the state, on the user's behalf (source 2).
    send_to_window_manager(window, "_NET_WM_STATE",
                           {1, long(XInternAtom(display_, "_NET_WM_STATE_ABOVE", False)), 0, 2});
}

// The zeros are the position, which is ignored as bits 8 and 9 are clear. The low byte of the
// flags is also 0, which keeps the window's own gravity.
void X11Display::resize(Window window, int width, int height)
{
    // Width and height given (bits 10 and 11), on the user's behalf (2 << 12).
    send_to_window_manager(window, "_NET_MOVERESIZE_WINDOW",
                           {(1 << 10) | (1 << 11) | (2 << 12), 0, 0, width, height});
}

void X11Display::delete_window(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers this to the client that created the window. It
    // bypasses the window manager, unlike close(), and the client decides what to do.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

std::string X11Display::window_class(Window window) const
{
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint))
        return {};
    std::string found = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return found;
}

Window X11Display::active_window() const
{
    return root_window_property("_NET_ACTIVE_WINDOW");
}

Window X11Display::root_window_property(const char* name) const
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, root_, XInternAtom(display_, name, False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &left, &data) != Success ||
        data == nullptr)
        return None;
    // Xlib hands out 32-bit items as C longs, so reading one as a `Window` is right where a long
    // has 64 bits too. A property of another type gives a count of 0, hence None.
    const Window named = count == 1 ? *reinterpret_cast<Window*>(data) : None;
    XFree(data);
    return named;
}

void X11Display::send_to_window_manager(Window window, const char* message, std::vector<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, message, False);
    event.xclient.format = 32;
    // The event has room for five longs, so `data` may hold no more; resize() uses all five.
    std::ranges::copy(data, event.xclient.data.l);
    // The event goes to the root window, where the window manager listens with these masks;
    // `window` only names the one concerned.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

Window X11Display::frame_of(Window window) const
{
    // Climbs until the parent is the root. A client inside a frame yields the frame; an unframed
    // top-level window yields itself. If a window on the way is destroyed the answer is None.
    for (;;) {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count))
            return None;
        // The list is not used here, but Xlib allocates it on each round and the caller must free
        // it.
        if (children != nullptr)
            XFree(children);
        if (parent == root_ || parent == None)
            return window;
        window = parent;
    }
}

image::Image X11Display::capture(Window window) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes))
        return {};
    return capture(window, 0, 0, attributes.width, attributes.height);
}

image::Image X11Display::capture(Window window, int x, int y, int width, int height) const
{
    XWindowAttributes attributes;
    // Only TrueColor pixels carry their channels under masks, which channel() relies on.
    if (!XGetWindowAttributes(display_, window, &attributes) ||
        attributes.visual->c_class != TrueColor)
        return {};
    // XDestroyImage is a macro, so it cannot be named as the deleter itself.
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    const std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display_, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap),
        destroy);
    // The server refuses, among others, a window that is not viewable or an area reaching outside
    // it. Callers get an empty image.
    if (!image)
        return {};
    image::Image captured{image->width, image->height, {}};
    captured.pixels.reserve(std::size_t(image->width * image->height));
    for (int row = 0; row < image->height; ++row)
        for (int column = 0; column < image->width; ++column) {
            // Pixels are repacked as 0xRRGGBB whatever the server's layout, so they compare
            // directly with plain `rgb` values.
            const unsigned long pixel = XGetPixel(image.get(), column, row);
            captured.pixels.push_back(channel(pixel, image->red_mask) << 16 |
                                      channel(pixel, image->green_mask) << 8 |
                                      channel(pixel, image->blue_mask));
        }
    return captured;
}

image::Image X11Display::screen_over(Window window) const
{
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XGetWindowAttributes(display_, window, &attributes) ||
        !XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child))
        return {};
    // The far edges are worked out before x and y are clamped. A window 200 wide at x = -30 ends
    // at 170, giving a width of 170 from 0; clamping first would give 200.
    const int right =
        std::min(x + attributes.width, DisplayWidth(display_, DefaultScreen(display_)));
    const int bottom =
        std::min(y + attributes.height, DisplayHeight(display_, DefaultScreen(display_)));
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (right <= x || bottom <= y)
        return {};
    return capture(root_, x, y, right - x, bottom - y);
}

std::vector<image::Band> X11Display::bands(Window window, unsigned long rgb) const
{
    return image::bands(capture(window), rgb);
}

int X11Display::viewable_now(const std::string& title) const
{
    return viewable_below(root_, title);
}

bool X11Display::screen_shows(Window window, int x, int y, int screen_x, int screen_y) const
{
    // Compares a square of 9 by 9 pixels centred on the point. If it reaches off the screen, the
    // root capture is empty and the window counts as not shown.
    constexpr int half = 4;
    constexpr int side = 2 * half + 1;
    const image::Image drawn = capture(window, x - half, y - half, side, side);
    const image::Image shown = capture(root_, screen_x - half, screen_y - half, side, side);
    // Two failed captures would be equal, so an empty one is ruled out first.
    return !drawn.pixels.empty() && drawn.pixels == shown.pixels;
}

bool X11Display::compositor_takes_clicks() const
{
    // The root property names a window that the window manager keeps, and that window's own title
    // is the manager's name.
    const Window check = root_window_property("_NET_SUPPORTING_WM_CHECK");
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (check == None ||
        XGetWindowProperty(display_, check, XInternAtom(display_, "_NET_WM_NAME", False), 0, 64,
                           False, XInternAtom(display_, "UTF8_STRING", False), &type, &format,
                           &count, &left, &data) != Success ||
        data == nullptr)
        return false;
    const std::string name(reinterpret_cast<const char*>(data), format == 8 ? count : 0);
    XFree(data);
    return name == "GNOME Shell" || name == "Mutter";
}

bool X11Display::is_frame(Window window) const
{
    // mutter 44 and later draw each frame in a client of their own, which titles the frame as the
    // window inside and names that window in this property.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Whether the property exists is all that counts: its type is None when it does not, and its
    // value is not read.
    const bool named =
        XGetWindowProperty(display_, window, XInternAtom(display_, "_MUTTER_FRAME_FOR", False), 0,
                           1, False, AnyPropertyType, &type, &format, &count, &left,
                           &data) == Success &&
        type != None;
    if (data != nullptr)
        XFree(data);
    return named;
}

int X11Display::viewable_below(Window window, const std::string& title) const
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, window, &root, &parent, &children, &count))
        return 0;
    int found = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // Nothing below an unviewable window can be viewable, so its whole subtree is skipped. A
        // mutter frame titled like its client adds 0 and the client inside adds 1, so the pair
        // counts once.
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found += (title_of(display_, children[i]) == title && !is_frame(children[i])) +
                     viewable_below(children[i], title);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace x11

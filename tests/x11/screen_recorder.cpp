// SPDX-License-Identifier: MIT
#include "screen_recorder.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/sync.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <string_view>
#include <sys/eventfd.h>
#include <unistd.h>

namespace x11 {

namespace {

// A compositor may keep a window on screen after it is unmapped or destroyed, fading it out;
// looks after this long no longer count for it, whatever the screen shows there.
constexpr Time linger_ms = 1000;

// Above the default client priority of 0.
constexpr int look_priority = 1;

// The connections of recorders. Their errors come from asking about windows already destroyed,
// which only means gone; errors on other connections go to the handler installed before.
std::mutex quiet_mutex;
std::vector<Display*> quiet_displays;
XErrorHandler earlier_handler = nullptr;

int handle_error(Display* display, XErrorEvent* error)
{
    {
        const std::lock_guard lock(quiet_mutex);
        if (std::ranges::find(quiet_displays, display) != quiet_displays.end())
            return 0;
    }
    return earlier_handler != nullptr ? earlier_handler(display, error) : 0;
}

void ignore_errors_on(Display* display)
{
    const std::lock_guard lock(quiet_mutex);
    if (quiet_displays.empty())
        earlier_handler = XSetErrorHandler(handle_error);
    quiet_displays.push_back(display);
}

void stop_ignoring_errors_on(Display* display)
{
    const std::lock_guard lock(quiet_mutex);
    std::erase(quiet_displays, display);
    if (!quiet_displays.empty())
        return;
    // Put the earlier handler back unless another has been installed since ours.
    const XErrorHandler current = XSetErrorHandler(earlier_handler);
    if (current != handle_error)
        XSetErrorHandler(current);
}

// The 8-bit value of the channel that `mask` selects in a true-colour pixel.
unsigned long channel(unsigned long pixel, unsigned long mask)
{
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    return ((pixel & mask) >> shift) * 255 / (mask >> shift);
}

image::Image to_image(XImage& image)
{
    image::Image converted{image.width, image.height, {}};
    converted.pixels.reserve(std::size_t(image.width * image.height));
    const bool host_order =
        image.byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    // The usual 24-bit layout is read directly: XGetPixel would take most of a look's time.
    if (image.bits_per_pixel == 32 && host_order && image.red_mask == 0xff0000 &&
        image.green_mask == 0xff00 && image.blue_mask == 0xff) {
        for (int row = 0; row < image.height; ++row) {
            const char* line = image.data + std::ptrdiff_t(row) * image.bytes_per_line;
            for (int column = 0; column < image.width; ++column) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, line + std::ptrdiff_t(column) * 4, sizeof pixel);
                converted.pixels.push_back(pixel & 0xffffff);
            }
        }
        return converted;
    }
    for (int row = 0; row < image.height; ++row)
        for (int column = 0; column < image.width; ++column) {
            const unsigned long pixel = XGetPixel(&image, column, row);
            converted.pixels.push_back(channel(pixel, image.red_mask) << 16 |
                                       channel(pixel, image.green_mask) << 8 |
                                       channel(pixel, image.blue_mask));
        }
    return converted;
}

} // namespace

ScreenRecorder::ScreenRecorder(std::map<std::string, ScreenTests> tests)
    : tests_(std::move(tests)), animated_(std::getenv("DESKTOP_ANIMATES") != nullptr &&
                                          std::string_view(std::getenv("DESKTOP_ANIMATES")) == "1"),
      display_(XOpenDisplay(nullptr)), wake_(eventfd(0, EFD_CLOEXEC))
{
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the display named by DISPLAY");
    int error_base = 0;
    int major = 1;
    int minor = 1;
    if (!XDamageQueryExtension(display_, &damage_event_base_, &error_base) ||
        !XDamageQueryVersion(display_, &major, &minor)) {
        XCloseDisplay(display_);
        throw std::runtime_error("the X server has no DAMAGE extension");
    }
    ignore_errors_on(display_);
    // A look asked for right after a change must be answered before the program's next
    // requests, which may take the window away again: the server serves this client first.
    int sync_event_base = 0;
    int sync_error_base = 0;
    if (XSyncQueryExtension(display_, &sync_event_base, &sync_error_base) &&
        XSyncInitialize(display_, &major, &minor))
        XSyncSetPriority(display_, None, look_priority);
    root_ = DefaultRootWindow(display_);
    screen_ = {0, 0, DisplayWidth(display_, DefaultScreen(display_)),
               DisplayHeight(display_, DefaultScreen(display_))};
    net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
    stamp_atom_ = XInternAtom(display_, "_XKIT_SCREEN_RECORDER_TIME", False);
    // Made before the root window is watched, so that it is not taken for a client's window.
    stamp_window_ =
        XCreateWindow(display_, root_, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XSelectInput(display_, stamp_window_, PropertyChangeMask);
    // Every client's top-level window is created as a child of the root, before any window
    // manager reparents it.
    XSelectInput(display_, root_, SubstructureNotifyMask);
    damage_ = XDamageCreate(display_, root_, XDamageReportRawRectangles);
    unreported_damage_ = damage_;
    XSync(display_, False);
    thread_ = std::thread([this] { run(); });
}

ScreenRecorder::~ScreenRecorder()
{
    stopping_ = true;
    eventfd_write(wake_, 1);
    thread_.join();
    XDamageDestroy(display_, damage_);
    XDestroyWindow(display_, stamp_window_);
    XCloseDisplay(display_);
    stop_ignoring_errors_on(display_);
    close(wake_);
}

std::vector<ScreenRecord> ScreenRecorder::records() const
{
    const std::lock_guard lock(mutex_);
    std::vector<ScreenRecord> found;
    for (const Tracked& window : windows_)
        if (window.listed)
            found.push_back(window.record);
    return found;
}

void ScreenRecorder::run()
{
    // A window on screen for a few milliseconds is seen only by a look within them: where the
    // system allows it, busy processes wait for this thread, not it for them.
    const sched_param priority{.sched_priority = 1};
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    pollfd sources[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
    while (!stopping_) {
        if (pending_.empty() && XPending(display_) == 0) {
            poll(sources, 2, -1);
            continue;
        }
        take_queued(QueuedAfterReading);
        changes_.clear();
        while (!pending_.empty()) {
            const XEvent event = pending_.front();
            pending_.pop_front();
            handle(event);
        }
        look_at_changes();
        if (!changes_.empty())
            renew_damage();
    }
}

void ScreenRecorder::take_queued(int mode)
{
    for (int queued = XEventsQueued(display_, mode); queued > 0; --queued) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == damage_event_base_ + XDamageNotify &&
            reinterpret_cast<const XDamageNotifyEvent&>(event).damage == unreported_damage_) {
            unreported_damage_ = 0;
            continue;
        }
        pending_.push_back(event);
    }
}

void ScreenRecorder::renew_damage()
{
    // The server tells the damage objects on the root of a change one after another, the newest
    // first, and under load it may be put aside between two for milliseconds, each report timed
    // as it is sent. An object made later than this one, as the program makes one for each window
    // it shows, would then be told first, and the change timed late here. So this object is made
    // anew after each change it was told of, and the next change is told to it first.
    if (unreported_damage_ != 0)
        return;
    const Damage fresh = XDamageCreate(display_, root_, XDamageReportRawRectangles);
    XDamageDestroy(display_, damage_);
    damage_ = fresh;
    unreported_damage_ = fresh;
    XFlush(display_);
}

void ScreenRecorder::handle(const XEvent& event)
{
    if (event.type == damage_event_base_ + XDamageNotify) {
        handle_damage(event);
        return;
    }
    if (event.type == CreateNotify) {
        const XCreateWindowEvent& created = event.xcreatewindow;
        if (created.parent != root_)
            return;
        {
            const std::lock_guard lock(mutex_);
            Tracked& window = windows_.emplace_back();
            window.record.window = created.window;
            window.width = created.width;
            window.height = created.height;
            window.area = {created.x, created.y, created.width, created.height};
            by_window_[created.window] = &window;
        }
        // Its title, its size, where the window manager puts it, when it is mapped and unmapped.
        XSelectInput(display_, created.window, PropertyChangeMask | StructureNotifyMask);
        // A client maps its window at once, and the window manager reparents and maps it in a
        // millisecond: it may be mapped before the selection above took effect.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, created.window, &attributes) &&
            attributes.map_state != IsUnmapped)
            note_mapped(*find(created.window));
        return;
    }
    if (event.type == PropertyNotify) {
        handle_property(event.xproperty);
        return;
    }
    // The same change comes once for the window itself and once for its parent if that is the
    // root; the window concerned is the same in both.
    Tracked* window = nullptr;
    if (event.type == ConfigureNotify && (window = find(event.xconfigure.window)) != nullptr) {
        window->width = event.xconfigure.width;
        window->height = event.xconfigure.height;
        if (!window->mapped)
            remember_before(*window);
    } else if (event.type == ReparentNotify && (window = find(event.xreparent.window)) != nullptr) {
        if (!window->mapped)
            remember_before(*window);
    } else if (event.type == MapNotify && (window = find(event.xmap.window)) != nullptr) {
        note_mapped(*window);
    } else if (event.type == UnmapNotify && (window = find(event.xunmap.window)) != nullptr) {
        window->mapped = false;
        end(*window);
    } else if (event.type == DestroyNotify &&
               (window = find(event.xdestroywindow.window)) != nullptr) {
        end(*window);
        by_window_.erase(event.xdestroywindow.window);
    }
}

void ScreenRecorder::note_mapped(Tracked& window)
{
    if (window.mapped)
        return;
    window.mapped = true;
    read_title(window);
    list_if_tested(window);
    if (window.listed && !window.record.mapped)
        ask_time([this, &window](Time time) {
            const std::lock_guard lock(mutex_);
            window.record.mapped = time;
        });
}

void ScreenRecorder::handle_damage(const XEvent& event)
{
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    tell_time(damage.timestamp);
    changes_.push_back(
        {{damage.area.x, damage.area.y, damage.area.width, damage.area.height}, damage.timestamp});
}

void ScreenRecorder::handle_property(const XPropertyEvent& event)
{
    tell_time(event.time);
    if (event.window == stamp_window_)
        return;
    Tracked* window = find(event.window);
    if (window == nullptr || (event.atom != XA_WM_NAME && event.atom != net_wm_name_))
        return;
    read_title(*window);
    if (window->mapped)
        list_if_tested(*window);
    else
        remember_before(*window);
}

void ScreenRecorder::list_if_tested(Tracked& window)
{
    if (window.listed || !tests_.contains(window.record.title))
        return;
    {
        const std::lock_guard lock(mutex_);
        window.listed = true;
    }
    place(window);
    // An animating desktop places a window as it maps it, so the earlier image is elsewhere;
    // the screen shows the window a frame later, and faintly, so this one shows the area before.
    if (animated_ && window.before_area != on_screen(window.area)) {
        window.before_area = on_screen(window.area);
        window.before = capture(window.before_area);
    }
    forget_before_if_on_twin(window);
    // What the screen shows of an earlier window no longer mapped, where this one now is, can be
    // this one: such a window is followed no further.
    for (Tracked* earlier : following_)
        if (!earlier->mapped && overlap(earlier->area, window.area))
            stop_following(*earlier);
    following_.push_back(&window);
}

void ScreenRecorder::end(Tracked& window)
{
    if (window.listed && !window.ended && !window.done)
        ask_time([&window](Time time) { window.ended = time; });
}

void ScreenRecorder::ask_time(std::function<void(Time)> use)
{
    // The next event that carries a time came after the one being handled, so its time is the
    // closest bound. A property change always brings one; appending nothing changes nothing else.
    if (time_waiters_.empty()) {
        XChangeProperty(display_, stamp_window_, stamp_atom_, XA_INTEGER, 32, PropModeAppend,
                        nullptr, 0);
        XFlush(display_);
    }
    time_waiters_.push_back(std::move(use));
}

void ScreenRecorder::tell_time(Time time)
{
    for (const auto& use : time_waiters_)
        use(time);
    time_waiters_.clear();
}

void ScreenRecorder::read_title(Tracked& window)
{
    for (const Atom name : {net_wm_name_, Atom(XA_WM_NAME)}) {
        XTextProperty property{};
        if (!XGetTextProperty(display_, window.record.window, &property, name) ||
            property.value == nullptr)
            continue;
        std::string title(reinterpret_cast<const char*>(property.value),
                          property.format == 8 ? property.nitems : 0);
        XFree(property.value);
        if (title.empty())
            continue;
        const std::lock_guard lock(mutex_);
        window.record.title = std::move(title);
        return;
    }
}

void ScreenRecorder::remember_before(Tracked& window)
{
    if (!tests_.contains(window.record.title) || !place(window))
        return;
    const Area area = on_screen(window.area);
    image::Image image = capture(area);
    // Events are read a little late, so the window may be mapped and drawn by now. If it is still
    // not viewable after the image was taken, the image shows what the window will cover.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window.record.window, &attributes) ||
        attributes.map_state == IsViewable)
        return;
    window.before_area = area;
    window.before = std::move(image);
    forget_before_if_on_twin(window);
}

void ScreenRecorder::forget_before_if_on_twin(Tracked& window)
{
    // Over an earlier window just like it, still on the screen or only just taken away, the
    // window shows what the area showed before it came: a look that its own drawing sets off is
    // all there is to tell it is there. A desktop that fades windows in shows the new one over
    // the old as a change, which the earlier image tells.
    if (animated_ || !lies_on_twin(window))
        return;
    window.before = {};
    window.before_area = {};
}

void ScreenRecorder::look_at_changes()
{
    for (Tracked* window : following_) {
        // What a look sees began with the earliest change since the look before: a look that
        // comes late is not taken for a window that came late.
        std::optional<Time> earliest;
        for (const Change& change : changes_)
            if (overlap(change.area, window->area))
                earliest = std::min(earliest.value_or(change.time), change.time);
        if (earliest)
            look(*window, *earliest);
    }
    std::erase_if(following_, [](const Tracked* window) { return window->done; });
}

void ScreenRecorder::look(Tracked& window, Time time)
{
    if (window.ended && time > *window.ended + linger_ms) {
        stop_following(window);
        return;
    }
    // A destroyed window keeps the place it had last.
    place(window);
    const Area area = on_screen(window.area);
    image::Image now = capture(area);
    if (now.pixels.empty())
        return;
    // The events that came before the image's reply: the changes among them are in it already.
    const std::size_t earlier = pending_.size();
    take_queued(QueuedAlready);
    bool missed = false;
    for (std::size_t i = earlier; i < pending_.size(); ++i) {
        if (pending_[i].type != damage_event_base_ + XDamageNotify)
            continue;
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(pending_[i]);
        if (overlap({damage.area.x, damage.area.y, damage.area.width, damage.area.height}, area))
            missed = true;
    }
    ++looks_;
    if (missed)
        ++missed_looks_;

    const ScreenTests& tests = tests_.at(window.record.title);
    image::Image before = window.before_area == area ? window.before : image::Image{};
    const bool uncovered = cover_later_windows(window, area, now, before);
    if (!uncovered && animated_) {
        // Later windows fading in over all of it: what shows of it can no longer be told apart.
        stop_following(window);
        return;
    }
    const bool shown = uncovered && tests.shown(now, before);
    const bool visible = shown || (uncovered && tests.visible && tests.visible(now, before));
    const std::lock_guard lock(mutex_);
    ScreenRecord& record = window.record;
    if (visible && !record.first_visible)
        record.first_visible = time;
    if (shown) {
        if (!record.first_shown)
            record.first_shown = time;
        record.last_shown = time;
        ++record.looks_shown;
    }
    // A window that fades out still shows after it is no longer whole.
    if (animated_ ? record.first_visible && !visible : record.first_shown && !shown) {
        record.gone = time;
        stop_following(window);
    }
}

bool ScreenRecorder::cover_later_windows(const Tracked& window, const Area& area, image::Image& now,
                                         image::Image& before) const
{
    // A window manager stacks a new window above the older ones, so what the screen shows where
    // a later window is, or may still be shown after it was unmapped, is not this window.
    const auto self = std::ranges::find(following_, &window);
    for (auto later = std::next(self); later != following_.end(); ++later) {
        // A later window reaches the screen some time after it is mapped, a frame or more on a
        // compositor, and fading in shows what lies under it: until a look has seen it, what
        // shows at its place may still be this window.
        if ((*later)->done || !overlap((*later)->area, area) || !(*later)->record.first_visible)
            continue;
        const Area& cover = (*later)->area;
        for (int y = std::max(cover.y, area.y);
             y < std::min(cover.y + cover.height, area.y + area.height); ++y)
            for (int x = std::max(cover.x, area.x);
                 x < std::min(cover.x + cover.width, area.x + area.width); ++x) {
                const auto at = std::size_t((y - area.y) * area.width + (x - area.x));
                now.pixels[at] = covered;
                if (!before.pixels.empty())
                    before.pixels[at] = covered;
            }
    }
    return std::ranges::any_of(now.pixels, [](unsigned long pixel) { return pixel != covered; });
}

bool ScreenRecorder::lies_on_twin(const Tracked& window) const
{
    const Area area = on_screen(window.area);
    return std::ranges::any_of(following_, [&](const Tracked* earlier) {
        return !earlier->done && earlier->record.title == window.record.title &&
               on_screen(earlier->area) == area;
    });
}

void ScreenRecorder::stop_following(Tracked& window)
{
    window.done = true;
    window.before = {};
}

bool ScreenRecorder::overlap(const Area& one, const Area& other)
{
    return one.x < other.x + other.width && other.x < one.x + one.width &&
           one.y < other.y + other.height && other.y < one.y + one.height;
}

bool ScreenRecorder::place(Tracked& window)
{
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XTranslateCoordinates(display_, window.record.window, root_, 0, 0, &x, &y, &child))
        return false;
    window.area = {x, y, window.width, window.height};
    return true;
}

ScreenRecorder::Area ScreenRecorder::on_screen(Area area) const
{
    const int right = std::min(area.x + area.width, screen_.width);
    const int bottom = std::min(area.y + area.height, screen_.height);
    area.x = std::max(area.x, 0);
    area.y = std::max(area.y, 0);
    area.width = std::max(right - area.x, 0);
    area.height = std::max(bottom - area.y, 0);
    return area;
}

image::Image ScreenRecorder::capture(const Area& area)
{
    if (area.width == 0 || area.height == 0)
        return {};
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    const std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display_, root_, area.x, area.y, unsigned(area.width), unsigned(area.height),
                  AllPlanes, ZPixmap),
        destroy);
    return image ? to_image(*image) : image::Image{};
}

ScreenRecorder::Tracked* ScreenRecorder::find(Window window)
{
    const auto found = by_window_.find(window);
    return found == by_window_.end() ? nullptr : found->second;
}

} // namespace x11

// SPDX-License-Identifier: MIT
// The floor for overload figures: the least an Xlib client does for a press that overloads. Its
// main window is titled and coloured as the program's, with the heading drawn through Xft so the
// bench sees it started. Each press opens an empty "Your Password" window, then 30 "GRUX!" windows
// of 420x260, each created, titled, mapped, waited for until exposed, its label drawn through Xft
// and the server synced before the next is made; each is destroyed 250 ms after it was drawn. The
// empty window goes when the window manager asks it to close.
#include "facts.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <poll.h>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Text {
    XftFont* font;
    XftColor colour;
};

class Floor {
public:
    explicit Floor(Display* display)
        : display_(display), screen_(DefaultScreen(display)),
          delete_window_(XInternAtom(display, "WM_DELETE_WINDOW", False)),
          protocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
          heading_(text("Arial:bold:size=18:antialias=true")),
          alarm_label_(text("Arial:bold:size=16:antialias=true"))
    {
    }

    bool fonts_found() const { return heading_.font != nullptr && alarm_label_.font != nullptr; }

    void run()
    {
        main_ = make(facts::main_title, facts::main_width, facts::main_height,
                     facts::main_background, ExposureMask | ButtonPressMask);
        for (;;) {
            wait_for_events();
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event);
            }
            close_due();
        }
    }

private:
    Text text(const char* pattern)
    {
        Text made{XftFontOpenName(display_, screen_, pattern), {}};
        const XRenderColor white{0xffff, 0xffff, 0xffff, 0xffff};
        XftColorAllocValue(display_, DefaultVisual(display_, screen_),
                           DefaultColormap(display_, screen_), &white, &made.colour);
        return made;
    }

    Window make(const std::string& title, int width, int height, unsigned long background,
                long events)
    {
        const Window window =
            XCreateSimpleWindow(display_, RootWindow(display_, screen_), 0, 0, unsigned(width),
                                unsigned(height), 0, 0, background);
        XStoreName(display_, window, title.c_str());
        XSetWMProtocols(display_, window, &delete_window_, 1);
        XSelectInput(display_, window, events);
        XMapWindow(display_, window);
        return window;
    }

    // Centred in a window `width` wide, its line `top` pixels below the top edge.
    void draw(Window window, const Text& text, const char* line, int width, int top)
    {
        XftDraw* draw = XftDrawCreate(display_, window, DefaultVisual(display_, screen_),
                                      DefaultColormap(display_, screen_));
        const auto bytes = reinterpret_cast<const FcChar8*>(line);
        const int length = int(std::strlen(line));
        XGlyphInfo extents;
        XftTextExtentsUtf8(display_, text.font, bytes, length, &extents);
        XftDrawStringUtf8(draw, &text.colour, text.font, (width - extents.xOff) / 2,
                          top + text.font->ascent, bytes, length);
        XftDrawDestroy(draw);
    }

    void overload()
    {
        make(facts::popup_title, facts::popup_width, facts::popup_height, facts::popup_background,
             StructureNotifyMask);
        for (int i = 0; i < facts::alarms_per_overload; ++i) {
            const Window alarm = make(facts::alarm_title, facts::alarm_width, facts::alarm_height,
                                      facts::alarm_background, ExposureMask);
            XEvent exposed;
            XWindowEvent(display_, alarm, ExposureMask, &exposed);
            const int label_top = (facts::alarm_height - alarm_label_.font->height) / 2;
            draw(alarm, alarm_label_, "GRUX GRUX GRUX GRUX!", facts::alarm_width, label_top);
            XSync(display_, False);
            open_alarms_.push_back({alarm, Clock::now() + facts::alarm_delay});
        }
    }

    void handle(const XEvent& event)
    {
        if (event.type == Expose && event.xexpose.window == main_ && event.xexpose.count == 0)
            draw(main_, heading_, facts::main_title.c_str(), facts::main_width, 20);
        else if (event.type == ButtonPress && event.xbutton.window == main_)
            overload();
        else if (event.type == ClientMessage && event.xclient.message_type == protocols_ &&
                 Atom(event.xclient.data.l[0]) == delete_window_ && event.xclient.window != main_)
            XDestroyWindow(display_, event.xclient.window);
    }

    void close_due()
    {
        while (!open_alarms_.empty() && open_alarms_.front().due <= Clock::now()) {
            XDestroyWindow(display_, open_alarms_.front().window);
            open_alarms_.pop_front();
        }
        XFlush(display_);
    }

    // Until an event comes or the next alarm window is due to close.
    void wait_for_events()
    {
        if (XPending(display_) > 0)
            return;
        int timeout = -1;
        if (!open_alarms_.empty())
            timeout = int(std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(
                                                open_alarms_.front().due - Clock::now())
                                                .count()));
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, timeout);
    }

    struct OpenAlarm {
        Window window;
        Clock::time_point due;
    };

    Display* display_;
    int screen_;
    Atom delete_window_;
    Atom protocols_;
    Text heading_;
    Text alarm_label_;
    Window main_ = None;
    std::deque<OpenAlarm> open_alarms_;
};

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    Floor floor(display);
    if (!floor.fonts_found())
        return 1;
    floor.run();
}

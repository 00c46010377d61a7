// SPDX-License-Identifier: MIT
// wayland-screen-record --colour RRGGBB [--colour RRGGBB]... [--seconds S] [--within-damage]
//
// What a wlroots compositor such as sway shows on its output, frame by frame, told as counts of
// pixels of exactly the given colours. For each frame captured it prints, and flushes, one line:
//     TIME_MS COUNT1 COUNT2 ...
// TIME_MS is the time the compositor gives the frame (its commit to the output), in milliseconds
// of CLOCK_MONOTONIC with three decimals; COUNTn is the number of pixels of the n-th colour over
// the whole output, or with --within-damage over the bounding box of what changed since the frame
// before (the first frame counts as changed all over). Runs until killed, or for S seconds.
//
// What it can tell: each commit that changed the screen (about 60 a second at most on sway's
// headless output), as the output got it, with the time it got it, in the clock of the frame
// callbacks and presentation times clients see; so when a colour came on screen and when it went,
// to a frame, and how much of it there was.
// What it cannot tell:
// - Anything a client drew and took away again before the compositor committed a frame with it:
//   a window mapped and closed between two commits never reaches the screen.
// - Frames while the recorder lags: captures wait with copy_with_damage for the next commit that
//   changes the screen, eight of them pending at once; a commit while none is pending, when the
//   recorder is eight frames (some 130 ms) behind, is lost unseen.
// - Which window a colour belongs to: equal colours of two windows add up, and a window hidden
//   under another shows nothing. Colours match exactly, so blended pixels count only by chance.
// - More than the first output, or an output that changes size or pixel format while it runs.
// It also changes what it watches a little: wlroots makes the compositor commit a frame for each
// capture asked for, so sway renders, and answers frame callbacks, once more per frame captured.

#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "wayland-screen-record: %s\n", message.c_str());
    std::exit(1);
}

[[noreturn]] void usage()
{
    die("usage: wayland-screen-record --colour RRGGBB [--colour RRGGBB]... [--seconds S] "
        "[--within-damage]");
}

struct Options {
    std::vector<uint32_t> colours; // 0xRRGGBB
    double seconds = 0;            // 0: until killed
    bool within_damage = false;
};

Options parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--within-damage") {
            options.within_damage = true;
            continue;
        }
        if (i + 1 >= argc)
            usage();
        const char* value = argv[++i];
        char* end = nullptr;
        if (argument == "--colour") {
            if (*value == '#')
                ++value;
            const unsigned long colour = std::strtoul(value, &end, 16);
            if (std::strlen(value) != 6 || *end != '\0')
                die("not a colour RRGGBB: " + std::string(argv[i]));
            options.colours.push_back(static_cast<uint32_t>(colour));
        } else if (argument == "--seconds") {
            options.seconds = std::strtod(value, &end);
            if (*end != '\0' || options.seconds <= 0)
                die("not a number of seconds: " + std::string(value));
        } else {
            usage();
        }
    }
    if (options.colours.empty())
        usage();
    return options;
}

double monotonic_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct BufferFormat {
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;

    bool operator==(const BufferFormat&) const = default;
};

// Where each captured pixel keeps red, green and blue within its 32-bit word, for the formats a
// software renderer offers; others are refused.
bool red_in_high_byte(uint32_t format)
{
    switch (format) {
    case WL_SHM_FORMAT_ARGB8888:
    case WL_SHM_FORMAT_XRGB8888:
        return true;
    case WL_SHM_FORMAT_ABGR8888:
    case WL_SHM_FORMAT_XBGR8888:
        return false;
    default:
        die("the compositor offers an unsupported pixel format " + std::to_string(format));
    }
}

uint32_t swap_red_and_blue(uint32_t colour)
{
    return (colour & 0x00ff00) | (colour >> 16 & 0xff) | (colour & 0xff) << 16;
}

// A wl_shm buffer the compositor copies frames into, mapped for reading.
struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    const uint8_t* pixels = nullptr;

    void create(wl_shm* shm, const BufferFormat& format)
    {
        const size_t size = size_t{format.stride} * format.height;
        const int fd = memfd_create("wayland-screen-record", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
            die("cannot make shared memory: " + std::string(std::strerror(errno)));
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED)
            die("cannot map shared memory: " + std::string(std::strerror(errno)));
        pixels = static_cast<const uint8_t*>(mapped);
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
        buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(format.width),
                                           static_cast<int32_t>(format.height),
                                           static_cast<int32_t>(format.stride), format.format);
        wl_shm_pool_destroy(pool);
        close(fd);
    }
};

// A rectangle of the output, in its pixels; right and bottom excluded.
struct Box {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
};

class Recorder;

// One capture: offered a buffer format, then copied into one of the recorder's buffers once the
// screen changes.
struct Frame {
    Recorder* recorder = nullptr;
    zwlr_screencopy_frame_v1* object = nullptr;
    BufferFormat offered;
    bool shm_offered = false;
    uint32_t flags = 0;
    bool damaged = false;
    Box damage;
    ShmBuffer* target = nullptr;
};

class Recorder {
public:
    explicit Recorder(Options options) : options_(std::move(options)) {}

    void connect();
    void run();

    void frame_offers_done(Frame* frame);
    // Asks for the next frame, then prints this one's counts.
    void frame_ready(Frame* frame, const timespec& shown);

private:
    // Captures pending at once: the compositor copies a frame only for a capture already pending
    // at its commit, so with several the recorder may fall behind by that many less one commits
    // before it misses one.
    static constexpr size_t frames_in_flight = 8;

    void request_frame();
    void print_counts(const Frame& frame, const timespec& shown);

    Options options_;
    wl_display* display_ = nullptr;
    wl_output* output_ = nullptr;
    wl_shm* shm_ = nullptr;
    zwlr_screencopy_manager_v1* manager_ = nullptr;
    BufferFormat format_;
    std::array<ShmBuffer, frames_in_flight> buffers_;
    std::vector<ShmBuffer*> free_buffers_;
    std::vector<uint32_t> wanted_;               // the colours as the buffer's pixels hold them
    std::vector<std::unique_ptr<Frame>> frames_; // requested and not ready yet, oldest first
    std::vector<uint64_t> counts_;
};

void frame_buffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width,
                  uint32_t height, uint32_t stride)
{
    auto* frame = static_cast<Frame*>(data);
    frame->offered = {format, width, height, stride};
    frame->shm_offered = true;
    // Before version 3 no buffer_done follows: the wl_shm offer is the only one.
    if (zwlr_screencopy_frame_v1_get_version(frame->object) < 3)
        frame->recorder->frame_offers_done(frame);
}

void frame_flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags)
{
    static_cast<Frame*>(data)->flags = flags;
}

void frame_ready(void* data, zwlr_screencopy_frame_v1*, uint32_t tv_sec_hi, uint32_t tv_sec_lo,
                 uint32_t tv_nsec)
{
    auto* frame = static_cast<Frame*>(data);
    const timespec shown{static_cast<time_t>(uint64_t{tv_sec_hi} << 32 | tv_sec_lo),
                         static_cast<long>(tv_nsec)};
    frame->recorder->frame_ready(frame, shown);
}

void frame_failed(void*, zwlr_screencopy_frame_v1*)
{
    die("the compositor failed a capture; has the output gone?");
}

void frame_damage(void* data, zwlr_screencopy_frame_v1*, uint32_t x, uint32_t y, uint32_t width,
                  uint32_t height)
{
    auto* frame = static_cast<Frame*>(data);
    const Box box{x, y, x + width, y + height};
    if (!frame->damaged) {
        frame->damage = box;
        frame->damaged = true;
        return;
    }
    frame->damage = {std::min(frame->damage.left, box.left), std::min(frame->damage.top, box.top),
                     std::max(frame->damage.right, box.right),
                     std::max(frame->damage.bottom, box.bottom)};
}

void frame_linux_dmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}

void frame_buffer_done(void* data, zwlr_screencopy_frame_v1*)
{
    auto* frame = static_cast<Frame*>(data);
    frame->recorder->frame_offers_done(frame);
}

const zwlr_screencopy_frame_v1_listener frame_listener = {
    .buffer = frame_buffer,
    .flags = frame_flags,
    .ready = frame_ready,
    .failed = frame_failed,
    .damage = frame_damage,
    .linux_dmabuf = frame_linux_dmabuf,
    .buffer_done = frame_buffer_done,
};

struct Globals {
    wl_output* output = nullptr;
    wl_shm* shm = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
};

void registry_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version)
{
    auto* globals = static_cast<Globals*>(data);
    const std::string_view offered = interface;
    if (offered == wl_output_interface.name && globals->output == nullptr) {
        globals->output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    } else if (offered == wl_shm_interface.name) {
        globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (offered == zwlr_screencopy_manager_v1_interface.name) {
        globals->manager = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_screencopy_manager_v1_interface, std::min(version, 3u)));
    }
}

void registry_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registry_listener = {
    .global = registry_global,
    .global_remove = registry_global_remove,
};

void Recorder::connect()
{
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr)
        die("cannot connect to the Wayland display");
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &registry_listener, &globals);
    wl_display_roundtrip(display_);
    if (globals.output == nullptr || globals.shm == nullptr)
        die("the compositor has no output or no wl_shm");
    if (globals.manager == nullptr)
        die("the compositor offers no zwlr_screencopy_manager_v1");
    // copy_with_damage came with version 2.
    if (zwlr_screencopy_manager_v1_get_version(globals.manager) < 2)
        die("the compositor's zwlr_screencopy_manager_v1 is older than version 2");
    output_ = globals.output;
    shm_ = globals.shm;
    manager_ = globals.manager;
}

void Recorder::request_frame()
{
    auto frame = std::make_unique<Frame>();
    frame->recorder = this;
    frame->object = zwlr_screencopy_manager_v1_capture_output(manager_, 0, output_);
    zwlr_screencopy_frame_v1_add_listener(frame->object, &frame_listener, frame.get());
    frames_.push_back(std::move(frame));
}

void Recorder::frame_offers_done(Frame* frame)
{
    if (!frame->shm_offered)
        die("the compositor offers no wl_shm buffer for its frames");
    if (buffers_[0].buffer == nullptr) {
        format_ = frame->offered;
        const bool rgb = red_in_high_byte(format_.format);
        for (uint32_t colour : options_.colours)
            wanted_.push_back(rgb ? colour : swap_red_and_blue(colour));
        for (ShmBuffer& buffer : buffers_) {
            buffer.create(shm_, format_);
            free_buffers_.push_back(&buffer);
        }
    } else if (!(frame->offered == format_)) {
        die("the output changed size or pixel format");
    }
    // Each frame holds a buffer from its copy until it is counted, and no more frames exist than
    // buffers: one is free.
    frame->target = free_buffers_.back();
    free_buffers_.pop_back();
    zwlr_screencopy_frame_v1_copy_with_damage(frame->object, frame->target->buffer);
}

void Recorder::frame_ready(Frame* frame, const timespec& shown)
{
    const auto found = std::find_if(frames_.begin(), frames_.end(), [frame](const auto& pending) {
        return pending.get() == frame;
    });
    const std::unique_ptr<Frame> done = std::move(*found);
    frames_.erase(found);
    request_frame();
    wl_display_flush(display_);

    print_counts(*done, shown);
    free_buffers_.push_back(done->target);
    zwlr_screencopy_frame_v1_destroy(done->object);
}

void Recorder::print_counts(const Frame& frame, const timespec& shown)
{
    Box box{0, 0, format_.width, format_.height};
    if (options_.within_damage) {
        box.right = std::min(frame.damage.right, format_.width);
        box.bottom = std::min(frame.damage.bottom, format_.height);
        box.left = std::min(frame.damage.left, box.right);
        box.top = std::min(frame.damage.top, box.bottom);
    }
    // A y-inverted frame holds the output's top row last.
    if (frame.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT)
        box = {box.left, format_.height - box.bottom, box.right, format_.height - box.top};

    counts_.assign(wanted_.size(), 0);
    for (uint32_t y = box.top; y < box.bottom; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(frame.target->pixels + size_t{y} * format_.stride);
        for (uint32_t x = box.left; x < box.right; ++x) {
            const uint32_t colour = row[x] & 0xffffff;
            for (size_t i = 0; i < wanted_.size(); ++i)
                counts_[i] += colour == wanted_[i];
        }
    }

    const uint64_t microseconds =
        static_cast<uint64_t>(shown.tv_sec) * 1000000 + static_cast<uint64_t>(shown.tv_nsec) / 1000;
    std::printf("%" PRIu64 ".%03" PRIu64, microseconds / 1000, microseconds % 1000);
    for (uint64_t count : counts_)
        std::printf(" %" PRIu64, count);
    std::printf("\n");
    std::fflush(stdout);
}

void Recorder::run()
{
    for (size_t i = 0; i < frames_in_flight; ++i)
        request_frame();

    const double deadline = options_.seconds > 0 ? monotonic_seconds() + options_.seconds : 0;
    for (;;) {
        int timeout = -1;
        if (deadline > 0) {
            const double left = deadline - monotonic_seconds();
            if (left <= 0)
                break;
            timeout = static_cast<int>(left * 1000) + 1;
        }
        while (wl_display_prepare_read(display_) != 0)
            wl_display_dispatch_pending(display_);
        wl_display_flush(display_);
        pollfd poll_fd{wl_display_get_fd(display_), POLLIN, 0};
        if (poll(&poll_fd, 1, timeout) > 0)
            wl_display_read_events(display_);
        else
            wl_display_cancel_read(display_);
        if (wl_display_dispatch_pending(display_) < 0)
            die("lost the Wayland display: " +
                std::string(std::strerror(wl_display_get_error(display_))));
    }
    wl_display_disconnect(display_);
}

} // namespace

int main(int argc, char** argv)
{
    Recorder recorder(parse_options(argc, argv));
    recorder.connect();
    recorder.run();
    return 0;
}

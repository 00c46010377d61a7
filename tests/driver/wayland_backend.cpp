// SPDX-License-Identifier: MIT
#include "wayland_backend.h"

#include "check.h"
#include "image.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ranges>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace driver {

namespace {

using namespace std::chrono_literals;

// sway's IPC message types (sway-ipc(7)); events carry the high bit.
constexpr std::uint32_t run_command_message = 0;
constexpr std::uint32_t subscribe_message = 2;
constexpr std::uint32_t get_tree_message = 4;
constexpr std::uint32_t send_tick_message = 10;
constexpr std::uint32_t window_event = 0x80000003;
constexpr std::uint32_t tick_event = 0x80000007;
constexpr char ipc_magic[] = {'i', '3', '-', 'i', 'p', 'c'};

// A frame shows a password pop-up when it holds this much of the green password text and half a
// pop-up's #1e1e1e; an alarm window when it holds half an alarm window's #8b0000.
constexpr long password_pixels_least = 20;
constexpr long popup_pixels_least = long(facts::popup_width) * facts::popup_height / 2;
constexpr long alarm_pixels_least = long(facts::alarm_width) * facts::alarm_height / 2;
// A faded password pop-up tints a thousand pixels or more green: its text and the edges of it.
constexpr long faded_password_pixels_least = 200;
// How much later than the frame that first showed a window sway's event of its mapping may come:
// sway sends events from its event loop, which may render first, and the test reads them late.
constexpr long event_delay_most = 50;

// A pixel that a window's image does not show, being covered: no colour 0xRRGGBB is this.
constexpr unsigned long covered = 1UL << 24;

// Time to settle on GNOME Shell and KWin, where no window can be followed: a password pop-up comes
// and goes within a second; the 30 alarm windows of an overload, 250 ms each, within a few.
constexpr milliseconds press_settle = 1500ms;
constexpr milliseconds overload_settle = 6s;
constexpr milliseconds start_settle = 3s;

constexpr milliseconds poll_interval = 20ms;

bool poll_until(const std::function<bool()>& done, milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(poll_interval);
    }
    return true;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        throw check::Failure(std::string("$") + name + " is not set");
    return value;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

void write_all(int fd, const char* data, std::size_t size, const std::string& what)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw check::Failure("cannot write to " + what + ": " + std::strerror(errno));
        data += written;
        size -= std::size_t(written);
    }
}

// False at the end of the input or once the socket is shut.
bool read_all(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

// The parent of process `pid`, from the fourth field of /proc/PID/stat, after the name in
// parentheses that may hold spaces; 0 if it is gone.
long parent_of(long pid)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (file == nullptr)
        return 0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char* name_end = read ? std::strrchr(line, ')') : nullptr;
    long parent = 0;
    if (name_end == nullptr || std::sscanf(name_end + 1, " %*c %ld", &parent) != 1)
        return 0;
    return parent;
}

QJsonObject json_object(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The node of sway's tree with container id `id`, or an empty object.
QJsonObject node_with_id(const QJsonObject& node, WindowId id)
{
    if (WindowId(node["id"].toInteger()) == id)
        return node;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node[children].toArray())
            if (const QJsonObject found = node_with_id(child.toObject(), id); !found.isEmpty())
                return found;
    return {};
}

// The windows of sway's tree under `node` in the order sway paints them: tiled ones first, then
// floating ones, each list in its order, so that a later one lies over an earlier one.
void in_painting_order(const QJsonObject& node, std::vector<QJsonObject>& windows)
{
    if (node.contains("pid"))
        windows.push_back(node);
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node[children].toArray())
            in_painting_order(child.toObject(), windows);
}

// A binary PPM (P6) of 8-bit samples, as grim writes it.
image::Image read_ppm(const std::string& data)
{
    image::Image image;
    // Width, height and the largest sample follow the magic number "P6".
    std::size_t at = 2;
    std::vector<int> header;
    while (header.size() < 3 && at < data.size()) {
        if (data[at] == '#') {
            at = data.find('\n', at);
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(data[at]))) {
            std::size_t digits = 0;
            header.push_back(std::stoi(data.substr(at), &digits));
            at += digits;
            continue;
        }
        ++at;
    }
    if (data.rfind("P6", 0) != 0 || header.size() < 3 || header[2] != 255)
        throw check::Failure("grim wrote no 8-bit PPM image");
    ++at;
    image.width = header[0];
    image.height = header[1];
    if (data.size() < at + std::size_t(image.width) * std::size_t(image.height) * 3)
        throw check::Failure("grim's image ends early");
    for (std::size_t pixel = at; pixel + 2 < data.size(); pixel += 3)
        image.pixels.push_back(static_cast<unsigned char>(data[pixel]) << 16 |
                               static_cast<unsigned char>(data[pixel + 1]) << 8 |
                               static_cast<unsigned char>(data[pixel + 2]));
    return image;
}

// Takes in a screen recorder's lines "TIME_MS COUNT...", until it ends: each count into the member
// of Frame that `counts` names in turn, for the recorders count what each desktop's driver asks.
template <typename Frame, std::size_t count_number>
void follow_counts(process::Child& recorder, const std::array<long Frame::*, count_number>& counts,
                   std::mutex& mutex, std::vector<Frame>& frames)
{
    while (const std::optional<std::string> line = recorder.read_line()) {
        std::istringstream fields(*line);
        double time = 0;
        Frame frame;
        fields >> time;
        for (long Frame::*count : counts)
            fields >> frame.*count;
        if (!fields)
            continue;
        frame.time = long(std::floor(time));
        const std::lock_guard lock(mutex);
        frames.push_back(frame);
    }
}

} // namespace

long wayland_clock_ms()
{
    return long(std::chrono::duration_cast<milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
}

KeyTypist::KeyTypist() : typist_({environment("TYPE_KEYS")}) {}

void KeyTypist::type(const std::string& command)
{
    typist_.write_line(command);
    const std::optional<std::string> answer = typist_.read_line();
    check::expect(answer == "ok", "typing \"" + command + "\"", "ok", answer.value_or("its end"));
}

void WaylandDesktop::keys(const std::vector<std::string>& chord)
{
    typist_.type("chord " + joined(chord));
}

void WaylandDesktop::type_burst(const std::vector<std::vector<std::string>>& chords)
{
    std::string names;
    for (const std::vector<std::string>& chord : chords) {
        std::string keys;
        for (const std::string& key : chord)
            keys += (keys.empty() ? "" : "+") + key;
        names += " " + keys;
    }
    typist_.type("key" + names);
}

void WaylandDesktop::press_held_button()
{
    typist_.type("key space");
}

bool WaylandDesktop::wait_until(const std::function<bool()>& done, milliseconds bound)
{
    return poll_until(done, bound);
}

SwayConnection::SwayConnection()
{
    const std::string path = environment("SWAYSOCK");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        throw check::Failure("$SWAYSOCK is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0 ||
        connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw check::Failure("cannot connect to sway at " + path + ": " + std::strerror(errno));
}

SwayConnection::~SwayConnection()
{
    ::close(socket_);
}

void SwayConnection::send(std::uint32_t type, const std::string& payload)
{
    std::string message(ipc_magic, sizeof ipc_magic);
    const std::uint32_t header[] = {std::uint32_t(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message += payload;
    write_all(socket_, message.data(), message.size(), "sway");
}

std::optional<SwayConnection::Message> SwayConnection::receive()
{
    char magic[sizeof ipc_magic];
    std::uint32_t header[2];
    if (!read_all(socket_, magic, sizeof magic) ||
        !read_all(socket_, reinterpret_cast<char*>(header), sizeof header))
        return std::nullopt;
    Message message{header[1], std::string(header[0], '\0')};
    if (!read_all(socket_, message.payload.data(), message.payload.size()))
        return std::nullopt;
    return message;
}

std::string SwayConnection::ask(std::uint32_t type, const std::string& payload)
{
    send(type, payload);
    const std::optional<Message> reply = receive();
    if (!reply || reply->type != type)
        throw check::Failure("sway did not answer its IPC message " + std::to_string(type));
    return reply->payload;
}

void SwayConnection::shut_down()
{
    shutdown(socket_, SHUT_RDWR);
}

SwayDesktop::SwayDesktop()
    : recorder_({environment("SCREEN_RECORD"), "--colour", "00ff88", "--colour", "8b0000",
                 "--colour", "1e1e1e"})
{
    events_.send(subscribe_message, R"(["window", "tick"])");
    const std::optional<SwayConnection::Message> reply = events_.receive();
    check::expect(reply && json_object(reply->payload)["success"].toBool(),
                  "subscribing to sway's window events", "success",
                  reply ? reply->payload : "no answer");
    window_follower_ = std::thread([this] { follow_windows(); });
    screen_follower_ = std::thread([this] {
        follow_counts(recorder_, std::array{&Frame::password, &Frame::alarm, &Frame::popup}, mutex_,
                      frames_);
    });
}

SwayDesktop::~SwayDesktop()
{
    app_.reset();
    events_.shut_down();
    recorder_.end();
    window_follower_.join();
    screen_follower_.join();
}

void SwayDesktop::follow_windows()
{
    while (const std::optional<SwayConnection::Message> message = events_.receive()) {
        if (message->type == window_event) {
            take_window_event(message->payload);
        } else if (message->type == tick_event) {
            const std::lock_guard lock(mutex_);
            last_tick_ = json_object(message->payload)["payload"].toString().toStdString();
            ticked_.notify_all();
        }
    }
}

void SwayDesktop::take_window_event(const std::string& payload)
{
    const long time = wayland_clock_ms();
    const QJsonObject event = json_object(payload);
    const QJsonObject container = event["container"].toObject();
    const std::string change = event["change"].toString().toStdString();
    const WindowId id = WindowId(container["id"].toInteger());
    const std::lock_guard lock(mutex_);
    if (change == "new")
        windows_.push_back({id, long(container["pid"].toInteger()), "", 0, 0, time, {}});
    const auto window = std::ranges::find_if(
        windows_, [&](const Window& known) { return known.id == id && !known.gone; });
    if (window == windows_.end())
        return;
    if (container["name"].isString())
        window->title = container["name"].toString().toStdString();
    const QJsonObject size = container["window_rect"].toObject();
    if (size["width"].toInt() > 0 && size["height"].toInt() > 0) {
        window->width = size["width"].toInt();
        window->height = size["height"].toInt();
    }
    if (change == "close")
        window->gone = time;
}

void SwayDesktop::catch_up()
{
    const std::string mark = "driver " + std::to_string(++ticks_sent_);
    const QJsonObject answer = json_object(commands_.ask(send_tick_message, mark));
    check::expect(answer["success"].toBool(), "a tick to sway", "success", "refused");
    std::unique_lock lock(mutex_);
    check::expect(ticked_.wait_for(lock, facts::response_bound, [&] { return last_tick_ == mark; }),
                  "sway's window events", "up to date", "its tick not heard back");
}

void SwayDesktop::run_command(const std::string& command, bool window_may_be_gone)
{
    const QJsonDocument answer = QJsonDocument::fromJson(
        QByteArray::fromStdString(commands_.ask(run_command_message, command)));
    const QJsonObject result = answer.array().first().toObject();
    if (window_may_be_gone && result["error"].toString() == QLatin1String("No matching node."))
        return;
    check::expect(result["success"].toBool(), "sway's \"" + command + "\"", "success",
                  answer.toJson(QJsonDocument::Compact).toStdString());
}

void SwayDesktop::start(const std::vector<std::string>& command, const std::string& directory)
{
    main_ = 0;
    program_pid_ = 0;
    press_times_.clear();
    // The screen is followed before the program shows anything.
    check::expect(wait_until(
                      [&] {
                          const std::lock_guard lock(mutex_);
                          return !frames_.empty();
                      },
                      facts::response_bound),
                  "wayland-screen-record", "a first frame", "none");
    app_ = std::make_unique<process::Child>(command, directory);
    check::expect(
        wait_until(
            [&] {
                catch_up();
                const std::lock_guard lock(mutex_);
                for (const Window& window : windows_)
                    if (window.title == facts::main_title &&
                        (window.pid == app_->pid() || parent_of(window.pid) == app_->pid())) {
                        main_ = window.id;
                        program_pid_ = window.pid;
                    }
                return main_ != 0;
            },
            facts::response_bound),
        "the program", "its main window", "none");
    focus(main_);
}

void SwayDesktop::press_button()
{
    // sway gives the focus to each new window: the main window gets it back before each press.
    focus(main_);
    press_times_.push_back(wayland_clock_ms());
    typist_.type("key space");
}

void SwayDesktop::focus(WindowId window)
{
    run_command("[con_id=" + std::to_string(window) + "] focus");
    check::expect(wait_until(
                      [&] {
                          const QJsonObject tree = json_object(commands_.ask(get_tree_message, ""));
                          return node_with_id(tree, window)["focused"].toBool();
                      },
                      facts::response_bound),
                  "giving a window the focus", "it focused", "another window focused");
}

void SwayDesktop::close(WindowId window)
{
    // A window that closes itself, as a pop-up and an alarm window do, may be gone by now: as on
    // X11, there is then nothing to close.
    run_command("[con_id=" + std::to_string(window) + "] kill", true);
}

void SwayDesktop::resize(WindowId window, int width, int height)
{
    // A tiled window takes what it can of the size, its neighbours giving way.
    run_command("[con_id=" + std::to_string(window) + "] resize set width " +
                std::to_string(width) + " px height " + std::to_string(height) + " px");
}

std::vector<WindowSeen> SwayDesktop::windows()
{
    catch_up();
    std::vector<WindowSeen> seen;
    {
        const std::lock_guard lock(mutex_);
        for (const Window& window : windows_)
            if (window.pid == program_pid_)
                seen.push_back({window.id,
                                window.title,
                                window.width,
                                window.height,
                                window.mapped,
                                window.gone,
                                {},
                                {},
                                {}});
    }
    fill_popups_on_screen(seen);
    fill_alarms_on_screen(seen);
    return seen;
}

// Pixels cannot tell one window from another, and sway may send a window's event after the frame
// that first showed it: each password pop-up is given the first frame with a password after the
// pop-ups before it closed, or after the one before it mapped if that one stays open. The program
// shows one password at a time, so no other pop-up's green falls there.
void SwayDesktop::fill_popups_on_screen(std::vector<WindowSeen>& seen) const
{
    const auto shows_password = [](const Frame& frame) {
        return frame.password >= password_pixels_least && frame.popup >= popup_pixels_least;
    };
    std::vector<WindowSeen*> popups;
    for (WindowSeen& window : seen)
        if (window.title == facts::popup_title)
            popups.push_back(&window);
    const std::lock_guard lock(mutex_);
    long from = LONG_MIN;
    for (std::size_t index = 0; index < popups.size(); ++index) {
        WindowSeen& popup = *popups[index];
        // One left open by an overload stays: its frames end where the next pop-up's begin.
        const long to = popup.gone                  ? *popup.gone
                        : index + 1 < popups.size() ? *popups[index + 1]->mapped
                                                    : LONG_MAX;
        const auto first = std::ranges::find_if(frames_, [&](const Frame& frame) {
            return frame.time >= from && frame.time <= to && shows_password(frame);
        });
        if (first != frames_.end()) {
            popup.on_screen = first->time;
            const auto last = std::find_if(
                first, frames_.end(), [&](const Frame& frame) { return !shows_password(frame); });
            if (last != frames_.end())
                popup.off_screen = last->time;
        }
        from = std::max(from, popup.gone.value_or(*popup.mapped));
    }
}

// The alarm windows of an overload overlap, all at one place and alike, so the red does not change
// with each. The first of an overload is on the screen from the first red frame after the alarm
// windows before it closed; each later one from the first red frame after its mapping, less the
// time sway may take to send the event, so that its time on the screen may read up to that much
// long. When one left the screen cannot be told, and stays unset.
void SwayDesktop::fill_alarms_on_screen(std::vector<WindowSeen>& seen) const
{
    const std::lock_guard lock(mutex_);
    long overload_from = LONG_MIN;
    std::vector<const WindowSeen*> earlier;
    for (WindowSeen& alarm : seen) {
        if (alarm.title != facts::alarm_title)
            continue;
        const bool first_of_overload = std::ranges::none_of(earlier, [&](const WindowSeen* other) {
            return other->gone.value_or(LONG_MAX) > *alarm.mapped;
        });
        if (first_of_overload)
            for (const WindowSeen* other : earlier)
                overload_from = std::max(overload_from, *other->gone);
        const long from = first_of_overload ? overload_from : *alarm.mapped - event_delay_most;
        const long to = alarm.gone.value_or(LONG_MAX);
        const auto first = std::ranges::find_if(frames_, [&](const Frame& frame) {
            return frame.time >= from && frame.time <= to && frame.alarm >= alarm_pixels_least;
        });
        if (first != frames_.end())
            alarm.on_screen = first->time;
        earlier.push_back(&alarm);
    }
}

std::string SwayDesktop::main_title()
{
    catch_up();
    const std::lock_guard lock(mutex_);
    for (const Window& window : windows_)
        if (window.id == main_)
            return window.title;
    return "";
}

std::optional<std::string> SwayDesktop::app_id(WindowId window)
{
    const QJsonObject node = node_with_id(json_object(commands_.ask(get_tree_message, "")), window);
    return node["app_id"].toString().toStdString();
}

std::vector<Band> SwayDesktop::bands(WindowId window, unsigned long rgb)
{
    const QJsonObject tree = json_object(commands_.ask(get_tree_message, ""));
    std::vector<QJsonObject> painted;
    in_painting_order(tree, painted);
    const auto target = std::ranges::find_if(painted, [&](const QJsonObject& node) {
        return WindowId(node["id"].toInteger()) == window;
    });
    if (target == painted.end())
        return {};
    const QJsonObject outer = (*target)["rect"].toObject();
    const QJsonObject inner = (*target)["window_rect"].toObject();
    const int left = outer["x"].toInt() + inner["x"].toInt();
    const int top = outer["y"].toInt() + inner["y"].toInt();
    const int width = inner["width"].toInt();
    const int height = inner["height"].toInt();
    if (width <= 0 || height <= 0)
        return {};
    process::Child grim({"grim", "-g",
                         std::to_string(left) + "," + std::to_string(top) + " " +
                             std::to_string(width) + "x" + std::to_string(height),
                         "-t", "ppm", "-"});
    image::Image image = read_ppm(grim.read_all());
    const auto status = grim.exit_status(facts::response_bound);
    check::expect(status == 0, "grim", "status 0", process::describe(status));
    // What the window itself shows: where windows painted after it cover it, such as the pop-ups
    // that float over the tiled main window with their title bars, nothing counts.
    for (auto above = std::next(target); above != painted.end(); ++above) {
        const QJsonObject rect = (*above)["rect"].toObject();
        const int title_bar = (*above)["deco_rect"].toObject()["height"].toInt();
        for (int y = std::max(0, rect["y"].toInt() - title_bar - top);
             y < std::min(image.height, rect["y"].toInt() + rect["height"].toInt() - top); ++y)
            for (int x = std::max(0, rect["x"].toInt() - left);
                 x < std::min(image.width, rect["x"].toInt() + rect["width"].toInt() - left); ++x)
                image.pixels[std::size_t(y * image.width + x)] = covered;
    }
    return image::bands(image, rgb);
}

RecordedDesktop::RecordedDesktop(Kind kind)
    : kind_(kind),
      recorder_(kind == Kind::gnome_shell
                    ? std::vector<std::string>{"tail", "--follow", "--lines=+1",
                                               environment("SCREEN_READ_FILE")}
                    : std::vector<std::string>{environment("KWIN_SCREEN_RECORD"), "--colour",
                                               "00ff88", "--colour", "8b0000", "--green-tint"}),
      screen_follower_([this] {
          follow_counts(recorder_, std::array{&Frame::password, &Frame::alarm, &Frame::green_tint},
                        mutex_, frames_);
      })
{
}

RecordedDesktop::~RecordedDesktop()
{
    app_.reset();
    recorder_.end();
    screen_follower_.join();
    if (presses_ > 0 && std::uncaught_exceptions() == 0)
        std::printf("ok on %s: the screen showed every press, its password's green or alarm "
                    "windows; passwords at full colour %d, only faded %d. %s: how long a "
                    "password shows is not checked here\n",
                    name().c_str(), passwords_whole_, passwords_faded_,
                    kind_ == Kind::gnome_shell
                        ? "GNOME Shell animates every window in and out and offers no Wayland "
                          "client a way to opt out"
                        : "KWin's effects open and close every decorated window and offer no "
                          "Wayland client a way to skip them");
}

std::string RecordedDesktop::name() const
{
    return kind_ == Kind::gnome_shell ? "gnome-shell" : "kwin";
}

const char* RecordedDesktop::shown_name() const
{
    return kind_ == Kind::gnome_shell ? "GNOME Shell" : "KWin";
}

void RecordedDesktop::start(const std::vector<std::string>& command, const std::string& directory)
{
    // The screen is followed before the program shows anything.
    check::expect(wait_until(
                      [&] {
                          const std::lock_guard lock(mutex_);
                          return !frames_.empty();
                      },
                      facts::response_bound),
                  "the screen recorder", "a first frame", "none");
    app_ = std::make_unique<process::Child>(command, directory);
    std::this_thread::sleep_for(start_settle);
}

void RecordedDesktop::press_button()
{
    const int overloads_before = process::line_count(app_->output());
    long tint_before = 0;
    {
        const std::lock_guard lock(mutex_);
        if (!frames_.empty())
            tint_before = frames_.back().green_tint;
    }
    const long pressed = wayland_clock_ms();
    typist_.type("key space");
    ++presses_;
    std::this_thread::sleep_for(press_settle);
    const bool overload = process::line_count(app_->output()) > overloads_before;
    if (overload)
        std::this_thread::sleep_for(overload_settle);
    const std::lock_guard lock(mutex_);
    // Whether a frame since the press held `least` pixels or more of `count`.
    const auto seen = [&](long Frame::*count, long least) {
        return std::ranges::any_of(frames_, [&](const Frame& frame) {
            return frame.time >= pressed && frame.*count >= least;
        });
    };
    const bool whole = seen(&Frame::password, password_pixels_least);
    // The main window holds a few greenish pixels of its own, which may change with a press.
    const bool faded = seen(&Frame::green_tint, tint_before + faded_password_pixels_least);
    const bool alarms = seen(&Frame::alarm, alarm_pixels_least);
    if (overload) {
        check::expect(alarms,
                      "the screen after press " + std::to_string(presses_) + ", an overload",
                      "its alarm windows", "none");
        return;
    }
    check::expect(whole || faded, "the screen after press " + std::to_string(presses_),
                  "its password's green", "none");
    ++(whole ? passwords_whole_ : passwords_faded_);
}

void RecordedDesktop::focus(WindowId)
{
    throw check::Failure(std::string(shown_name()) + " gives this driver no way to focus a window");
}

void RecordedDesktop::close(WindowId)
{
    throw check::Failure(std::string(shown_name()) + " gives this driver no way to close a window");
}

void RecordedDesktop::resize(WindowId, int, int)
{
    throw check::Failure(std::string(shown_name()) +
                         " gives this driver no way to resize a window");
}

std::string RecordedDesktop::main_title()
{
    throw check::Failure(std::string(shown_name()) + " tells this driver no window's title");
}

std::vector<Band> RecordedDesktop::bands(WindowId, unsigned long)
{
    throw check::Failure(std::string(shown_name()) + " tells this driver no window's place");
}

} // namespace driver

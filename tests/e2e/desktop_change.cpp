// SPDX-License-Identifier: MIT
#include "desktop_change.h"

#include "check.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace driver {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// GNOME Shell takes a few seconds to replace a window manager on a busy machine; the session
// itself gives each step 20 s.
constexpr auto change_bound = 90s;

std::string fifo(const char* variable)
{
    const char* path = std::getenv(variable);
    if (path == nullptr || *path == '\0')
        throw check::Failure(std::string(variable) +
                             " is not set: the session takes no changes of its desktop");
    return path;
}

// The next line the session writes on `path`, without its end.
std::string reply_line(const std::string& path)
{
    // The session holds the FIFO open for writing: opening it does not wait.
    const int changed = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (changed < 0)
        throw check::Failure("cannot open " + path);
    const auto deadline = Clock::now() + change_bound;
    std::string line;
    char byte = 0;
    // One byte at a time, so that nothing of a later reply is read.
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{changed, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0 ||
            read(changed, &byte, 1) != 1 || byte == '\n')
            break;
        line += byte;
    }
    close(changed);
    return byte == '\n' ? line : "no answer in " + std::to_string(change_bound.count()) + " s";
}

bool set_to_one(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && std::string(value) == "1";
}

} // namespace

DesktopNow desktop_at_start()
{
    return {set_to_one("DESKTOP_COMPOSITES"), set_to_one("DESKTOP_ANIMATES")};
}

DesktopNow change_desktop(const std::string& change)
{
    {
        std::ofstream request(fifo("DESKTOP_CHANGE"));
        request << change << '\n';
    }
    const std::string reply = reply_line(fifo("DESKTOP_CHANGED"));
    std::istringstream words(reply);
    std::string ready;
    int composites = -1;
    int animates = -1;
    words >> ready >> composites >> animates;
    check::expect(ready == "ready" && composites >= 0 && animates >= 0, "the change to " + change,
                  "\"ready COMPOSITES ANIMATES\"", "\"" + reply + "\"");
    return {composites == 1, animates == 1};
}

} // namespace driver

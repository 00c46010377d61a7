// SPDX-License-Identifier: MIT
// kwin-screen-record --colour RRGGBB [--colour RRGGBB]... [--green-tint]
//
// What KWin shows on its screen, shot after shot, told as counts of pixels of exactly the given
// colours, as wayland-screen-record tells it for sway: one line a shot, printed and flushed,
//     TIME_MS COUNT1 COUNT2 ... [TINT]
// as frame_counts.h says. Runs until killed.
//
// KWin's screen cast delivers no frames on its virtual backend: this asks for shot after shot of
// the whole workspace (org.kde.KWin.ScreenShot2 CaptureWorkspace, which KWin allows where
// KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 is set), each as soon as the last has been read.
// TIME_MS is when KWin's answer came, in milliseconds of CLOCK_MONOTONIC with three decimals.
// What it can tell: the workspace as KWin renders it for the shot, some 30 to 40 times a second.
// What it cannot tell:
// - What KWin showed between two shots: a colour on screen for less than a shot's time may be
//   missed, and when one came and went is known to a shot, not to a frame.
// - Which window a colour belongs to, or a colour blended with another (only --green-tint's count
//   sees a faded green).
// It also changes what it watches: each shot is a render of its own, which slows KWin.

#include "frame_counts.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr const char* tool = "kwin-screen-record";

[[noreturn]] void die(const std::string& message)
{
    frame_counts::die(tool, message);
}

double monotonic_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Reads `size` bytes, or fewer where the pipe ends first; returns how many it read.
std::size_t read_pipe(int fd, std::uint8_t* data, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t part = ::read(fd, data + got, size - got);
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            break;
        got += std::size_t(part);
    }
    return got;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const frame_counts::Options options = frame_counts::parse(tool, argc, argv);
    std::vector<std::uint8_t> pixels;
    for (;;) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            die("cannot make a pipe");
        QDBusMessage shot =
            QDBusMessage::createMethodCall("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                           "org.kde.KWin.ScreenShot2", "CaptureWorkspace");
        shot.setArguments({QVariantMap{{"include-cursor", false}, {"native-resolution", true}},
                           QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))});
        ::close(ends[1]);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(shot);
        const double time = monotonic_ms();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ::close(ends[0]);
            die("KWin's CaptureWorkspace: " + reply.errorMessage().toStdString());
        }
        const QVariantMap image = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        const int width = image["width"].toInt();
        const int height = image["height"].toInt();
        const int stride = image["stride"].toInt();
        // QImage's 32-bit formats: RGB32, ARGB32 and ARGB32_Premultiplied, 0xAARRGGBB words.
        const int format = image["format"].toInt();
        if (image["type"].toString() != "raw" || format < 4 || format > 6)
            die("KWin's shot is not of 32-bit pixels");
        pixels.resize(std::size_t(stride) * std::size_t(height));
        const std::size_t got = read_pipe(ends[0], pixels.data(), pixels.size());
        ::close(ends[0]);
        if (got < pixels.size())
            die("KWin's shot ended early");
        frame_counts::print(options, time, pixels.data(), width, height, stride);
    }
}

// SPDX-License-Identifier: MIT
// gnome-screen-record --colour RRGGBB [--colour RRGGBB]... [--green-tint]
//
// What GNOME Shell (or bare mutter) shows on its monitor, frame by frame, told as counts of pixels
// of exactly the given colours, as wayland-screen-record tells it for sway. For each frame it
// prints, and flushes, one line:
//     TIME_MS COUNT1 COUNT2 ... [TINT]
// TIME_MS is the time mutter gives the frame (the buffer's header), in milliseconds of
// CLOCK_MONOTONIC with three decimals; COUNTn is the number of pixels of the n-th colour over the
// whole monitor; with --green-tint, TINT the number whose green exceeds both red and blue by 16 or
// more, what a faint, half-faded green leaves. Runs until killed.
//
// It records through mutter's screen cast on the session bus (org.gnome.Mutter.ScreenCast: a
// session recording the first monitor, its stream read from PipeWire, which must run in the
// session), with the cursor left out and the desktop's animations as they are.
// What it can tell: the frames mutter sends the stream, as mutter painted them, with their times.
// What it cannot tell:
// - The frames mutter paints but does not send: it sends at most one a frame of the monitor and
//   none while the recorder still holds every buffer, so under load whole frames go missing (the
//   gaps show as longer steps between times).
// - Which window a colour belongs to, or a colour blended with another (only --green-tint's count
//   sees a faded green).
// - More than the first monitor.

#include "frame_counts.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <cstdint>
#include <string>

namespace {

constexpr const char* tool = "gnome-screen-record";

[[noreturn]] void die(const std::string& message)
{
    frame_counts::die(tool, message);
}

constexpr const char* screen_cast = "org.gnome.Mutter.ScreenCast";

QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(screen_cast, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
    if (reply.type() != QDBusMessage::ReplyMessage)
        die("mutter's " + method.toStdString() + ": " + reply.errorMessage().toStdString());
    return reply;
}

// Hears the stream's node, which mutter names once the session has started.
class NodeListener : public QObject {
    Q_OBJECT
public:
    std::uint32_t node = 0;
public Q_SLOTS:
    void added(uint node_id) { node = node_id; }
};

// Starts a session recording the first monitor and returns the PipeWire node of its stream. The
// session lasts as long as this process's bus connection.
std::uint32_t start_screen_cast()
{
    const QString session =
        call("/org/gnome/Mutter/ScreenCast", screen_cast, "CreateSession", {QVariantMap{}})
            .arguments()
            .value(0)
            .value<QDBusObjectPath>()
            .path();
    // An empty connector names the first monitor; the cursor is not drawn in the frames.
    const QString stream = call(session, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                                {QString(), QVariantMap{{"cursor-mode", 0U}}})
                               .arguments()
                               .value(0)
                               .value<QDBusObjectPath>()
                               .path();
    NodeListener listener;
    if (!QDBusConnection::sessionBus().connect(screen_cast, stream,
                                               "org.gnome.Mutter.ScreenCast.Stream",
                                               "PipeWireStreamAdded", &listener, SLOT(added(uint))))
        die("cannot hear the stream's PipeWireStreamAdded");
    call(session, "org.gnome.Mutter.ScreenCast.Session", "Start");
    QEventLoop wait;
    QTimer bound;
    QObject::connect(&bound, &QTimer::timeout, &wait, &QEventLoop::quit);
    bound.start(100);
    for (int tries = 0; listener.node == 0 && tries < 100; ++tries)
        wait.exec();
    if (listener.node == 0)
        die("mutter named no PipeWire node for the stream in 10 s");
    return listener.node;
}

struct Recorder {
    frame_counts::Options options;
    pw_main_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_video_info_raw format{};
    spa_hook listener{};
};

void on_param_changed(void* data, std::uint32_t id, const spa_pod* param)
{
    auto* recorder = static_cast<Recorder*>(data);
    if (param == nullptr || id != SPA_PARAM_Format)
        return;
    if (spa_format_video_raw_parse(param, &recorder->format) < 0)
        die("mutter's stream has no raw video format");
    // Each buffer carries its frame's time in a header.
    std::uint8_t buffer[256];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* meta = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
    pw_stream_update_params(recorder->stream, &meta, 1);
}

void on_process(void* data)
{
    auto* recorder = static_cast<Recorder*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(recorder->stream);
    if (buffer == nullptr)
        return;
    spa_buffer* frame = buffer->buffer;
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(frame, SPA_META_Header, sizeof(spa_meta_header)));
    const auto* pixels = static_cast<const std::uint8_t*>(frame->datas[0].data);
    // BGRx and BGRA in memory: 0xAARRGGBB read as little-endian words.
    if (header != nullptr && pixels != nullptr && frame->datas[0].chunk->size > 0)
        frame_counts::print(recorder->options, double(header->pts) / 1e6,
                            pixels + frame->datas[0].chunk->offset,
                            int(recorder->format.size.width), int(recorder->format.size.height),
                            frame->datas[0].chunk->stride);
    pw_stream_queue_buffer(recorder->stream, buffer);
}

void on_state_changed(void* data, pw_stream_state, pw_stream_state state, const char* error)
{
    if (state == PW_STREAM_STATE_ERROR)
        die(std::string("the stream failed: ") + (error != nullptr ? error : "no reason given"));
    if (state == PW_STREAM_STATE_UNCONNECTED)
        pw_main_loop_quit(static_cast<Recorder*>(data)->loop);
}

const pw_stream_events stream_events = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = on_state_changed;
    events.param_changed = on_param_changed;
    events.process = on_process;
    return events;
}();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Recorder recorder{frame_counts::parse(tool, argc, argv)};
    const std::uint32_t node = start_screen_cast();

    pw_init(&argc, &argv);
    recorder.loop = pw_main_loop_new(nullptr);
    recorder.stream =
        pw_stream_new_simple(pw_main_loop_get_loop(recorder.loop), "gnome-screen-record",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                               "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr),
                             &stream_events, &recorder);
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_rectangle least = SPA_RECTANGLE(1, 1);
    const spa_rectangle most = SPA_RECTANGLE(8192, 8192);
    const spa_fraction no_rate = SPA_FRACTION(0, 1);
    const spa_fraction most_rate = SPA_FRACTION(1000, 1);
    const spa_pod* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&most, &least, &most),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&no_rate, &no_rate, &most_rate)));
    if (pw_stream_connect(recorder.stream, PW_DIRECTION_INPUT, node,
                          pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                          &format, 1) < 0)
        die("cannot connect to PipeWire node " + std::to_string(node));
    pw_main_loop_run(recorder.loop);
    pw_stream_destroy(recorder.stream);
    pw_main_loop_destroy(recorder.loop);
    pw_deinit();
    return 0;
}

#include "gnome_screen_record.moc"

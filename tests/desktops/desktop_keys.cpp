// SPDX-License-Identifier: MIT
// desktop-keys gnome-shell|kwin: types keys into the focused window of a headless GNOME Shell or
// KWin, as one client that stays connected from the first key to the last: mutter, GNOME Shell's
// compositor, ends a remote desktop session as soon as its client leaves. Reads commands on
// standard input, one a line, and answers "ok" on standard output once the compositor has taken
// each, so that a caller can pace its keys:
//   key NAME...    presses and releases each key in turn; a NAME of keys joined by "+", such as
//                  Control_L+q, is typed as a chord
//   chord NAME...  presses the keys in order, then releases them in reverse
// A NAME is an X keysym name: space, q, Return, Control_L. A fault ends it with status 1.

#include "fake-input-client-protocol.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariant>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void quit(const QString& why)
{
    std::fprintf(stderr, "desktop-keys: %s\n", qPrintable(why));
    std::exit(1);
}

class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual void send(xkb_keysym_t keysym, bool pressed) = 0;
    // Returns once the compositor has handled every key sent so far.
    virtual void settle() = 0;
};

// Keys through mutter's remote desktop API on the session bus, which takes keysyms as they are.
class MutterKeyboard : public Keyboard {
public:
    MutterKeyboard()
    {
        const QDBusMessage created =
            call(QDBusMessage::createMethodCall(service, "/org/gnome/Mutter/RemoteDesktop",
                                                "org.gnome.Mutter.RemoteDesktop", "CreateSession"));
        sessionPath = created.arguments().value(0).value<QDBusObjectPath>().path();
        if (sessionPath.isEmpty())
            quit("mutter gave no remote desktop session");
        call(sessionCall("Start"));
        // mutter drops the first key of a session, the one that makes its virtual keyboard: a
        // lone Shift, which no window acts on, takes its place.
        send(XKB_KEY_Shift_L, true);
        send(XKB_KEY_Shift_L, false);
    }

    void send(xkb_keysym_t keysym, bool pressed) override
    {
        QDBusMessage notify = sessionCall("NotifyKeyboardKeysym");
        notify << static_cast<uint>(keysym) << pressed;
        call(notify);
    }

    // Each call returns only once mutter has taken its key.
    void settle() override {}

private:
    static constexpr const char* service = "org.gnome.Mutter.RemoteDesktop";
    QString sessionPath;

    QDBusMessage sessionCall(const QString& method) const
    {
        return QDBusMessage::createMethodCall(service, sessionPath,
                                              "org.gnome.Mutter.RemoteDesktop.Session", method);
    }

    static QDBusMessage call(const QDBusMessage& message)
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
        if (reply.type() != QDBusMessage::ReplyMessage)
            quit(QString("mutter's %1: %2").arg(message.member(), reply.errorMessage()));
        return reply;
    }
};

// Keys through KWin's fake input protocol, which takes the evdev codes of keys, so each keysym is
// looked up in the default keymap, KWin's own unless configured otherwise.
class KWinKeyboard : public Keyboard {
public:
    KWinKeyboard()
        : display(wl_display_connect(nullptr)), context(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
    {
        if (display == nullptr)
            quit("no Wayland display to connect to");
        wl_registry* registry = wl_display_get_registry(display);
        static constexpr wl_registry_listener listener = {&bindFakeInput, &ignoreRemoval};
        wl_registry_add_listener(registry, &listener, &fakeInput);
        settle();
        if (fakeInput == nullptr)
            quit("KWin offers no fake input of version 4, which types keys");
        org_kde_kwin_fake_input_authenticate(fakeInput, "desktop-keys", "typing keys for tests");
        keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap == nullptr)
            quit("no default keymap");
    }

    ~KWinKeyboard() override
    {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        wl_display_disconnect(display);
    }

    void send(xkb_keysym_t keysym, bool pressed) override
    {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, evdevCode(keysym),
                                             pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                     : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    void settle() override
    {
        if (wl_display_roundtrip(display) < 0)
            quit("lost the connection to KWin");
    }

private:
    // xkb's keycodes are evdev's plus 8, as X's were.
    static constexpr xkb_keycode_t evdevOffset = 8;
    wl_display* display;
    xkb_context* context;
    xkb_keymap* keymap = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;

    static void bindFakeInput(void* data, wl_registry* registry, uint32_t name,
                              const char* interface, uint32_t version)
    {
        if (std::string(interface) == org_kde_kwin_fake_input_interface.name && version >= 4)
            *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
                wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }

    static void ignoreRemoval(void*, wl_registry*, uint32_t) {}

    // The key that gives the keysym without a modifier, on the first layout.
    uint32_t evdevCode(xkb_keysym_t keysym) const
    {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap);
             key <= xkb_keymap_max_keycode(keymap); ++key) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &symbols);
            for (int index = 0; index < count; ++index)
                if (symbols[index] == keysym)
                    return key - evdevOffset;
        }
        char name[64];
        xkb_keysym_get_name(keysym, name, sizeof name);
        quit(QString("no key types %1 without a modifier").arg(name));
    }
};

std::unique_ptr<Keyboard> keyboardOf(const QString& desktop)
{
    if (desktop == "gnome-shell")
        return std::make_unique<MutterKeyboard>();
    if (desktop == "kwin")
        return std::make_unique<KWinKeyboard>();
    quit(QString("no keys for the desktop \"%1\"; it must be gnome-shell or kwin").arg(desktop));
}

std::vector<xkb_keysym_t> keysymsNamed(const QStringList& names)
{
    std::vector<xkb_keysym_t> keysyms;
    for (const QString& name : names) {
        const xkb_keysym_t keysym =
            xkb_keysym_from_name(name.toUtf8().constData(), XKB_KEYSYM_NO_FLAGS);
        if (keysym == XKB_KEY_NoSymbol)
            quit(QString("no keysym is named \"%1\"").arg(name));
        keysyms.push_back(keysym);
    }
    return keysyms;
}

// Presses the keys in order, then releases them in reverse.
void typeChord(Keyboard& keyboard, const std::vector<xkb_keysym_t>& keysyms)
{
    for (const xkb_keysym_t keysym : keysyms)
        keyboard.send(keysym, true);
    for (auto keysym = keysyms.rbegin(); keysym != keysyms.rend(); ++keysym)
        keyboard.send(*keysym, false);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        quit("usage: desktop-keys gnome-shell|kwin");
    const std::unique_ptr<Keyboard> keyboard = keyboardOf(argv[1]);

    std::string line;
    while (std::getline(std::cin, line)) {
        QStringList words = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString command = words.takeFirst();
        if (words.isEmpty())
            quit("a command without keys");
        if (command == "key") {
            for (const QString& word : words)
                typeChord(*keyboard, keysymsNamed(word.split('+')));
        } else if (command == "chord") {
            typeChord(*keyboard, keysymsNamed(words));
        } else {
            quit(QString("no command \"%1\"; it must be key or chord").arg(command));
        }
        keyboard->settle();
        std::cout << "ok" << std::endl;
    }
    return 0;
}

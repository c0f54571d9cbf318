// The console program on a Wayland desktop that also runs XWayland, as GNOME and KDE do: with
// no platform named it chooses the X display, where it can place its own windows.

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/event_pump.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

// The X display's windows through a connection of our own.
class XDisplay {
public:
    // Connects on construction. xcb_connect returns a connection object even when it fails, so the
    // error is checked here, and root_ stays 0 when there is one.
    explicit XDisplay(const QByteArray& name)
        : connection_(xcb_connect(name.constData(), nullptr)) {
        if (xcb_connection_has_error(connection_) == 0) {
            // The first screen's root is where Search starts, so every window on that screen is
            // reached from it.
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        }
    }
    // Disconnects even a failed connection, which xcb expects to be released this way too.
    ~XDisplay() { xcb_disconnect(connection_); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // True only when the constructor found a root, that is when the connection had no error.
    bool connected() const { return root_ != 0; }

    // Whether a normal top-level window (not a box or dialog) anywhere on the display belongs
    // to the process and bears the title.
    bool HasMainWindowOf(qint64 pid, const std::string& title) const {
        return Search(root_, pid, title);
    }

private:
    // xcb replies are allocated by the library with malloc, so each one is wrapped to be freed
    // with std::free. A null reply gives an empty pointer, which the callers test.
    template <typename T>
    static std::unique_ptr<T, decltype(&std::free)> Reply(T* reply) {
        return {reply, &std::free};
    }

    // Costs one round trip per call and gives XCB_ATOM_NONE when the server sends no reply.
    xcb_atom_t Atom(const char* name) const {
        const auto reply = Reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // Asks for at most 256 32-bit units (1024 bytes) of the property and does not delete it. A
    // property of another type comes back with no data, so the result is then empty, as it is when
    // there is no reply.
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
        const auto reply = Reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, type, 0, 256),
            nullptr));
        if (!reply) {
            return {};
        }
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    }

    // Searches depth-first over the window tree from `window` and stops at the first match.
    bool Search(xcb_window_t window, qint64 pid, const std::string& title) const {
        const std::string pidBytes = Property(window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        // _NET_WM_PID is one 32-bit cardinal, so any other size means the window has no usable
        // owner, and only its children are searched.
        if (pidBytes.size() == 4) {
            std::uint32_t owner = 0;
            std::memcpy(&owner, pidBytes.data(), 4);
            // Only the first atom of the window type list is compared with NORMAL, so a window
            // that lists another type first does not count.
            const xcb_atom_t normal = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
            const std::string type = Property(window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
            if (owner == pid &&
                Property(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING")) == title &&
                type.size() >= 4 && std::memcmp(type.data(), &normal, 4) == 0) {
                return true;
            }
        }
        // Reached when the window is not the one sought and when it carries no PID. A failed query
        // ends this branch with false.
        const auto tree =
            Reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree) {
            return false;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (Search(children[i], pid, title)) {
                return true;
            }
        }
        return false;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

TEST(XWayland, TheConsoleChoosesTheXDisplayWhereNoPlatformIsNamed) {
    const QByteArray display = qgetenv("DISPLAY");
    // Both displays are needed: WAYLAND_DISPLAY makes it a Wayland session, and DISPLAY is where
    // the window is looked for.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || display.isEmpty()) {
        if (qEnvironmentVariableIsSet("Q58_REQUIRE_WAYLAND")) {
            FAIL() << "Q58_REQUIRE_WAYLAND is set but WAYLAND_DISPLAY or DISPLAY is not";
        }
        GTEST_SKIP() << "needs a Wayland compositor with XWayland: set WAYLAND_DISPLAY and DISPLAY";
    }
    const XDisplay x(display);
    ASSERT_TRUE(x.connected()) << "XWayland does not answer on " << display.toStdString();

    // A Wayland session as the desktops set it up, Qt's Wayland platform installed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With QT_QPA_PLATFORM gone and the session type set to wayland, the console must choose its
    // platform by itself, and that choice is what the test watches.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    test::TempDir data;
    // Whatever other console runs on this host, this one does not stop at its locks.
    environment.insert(QStringLiteral("Q58_LOCK_DIR"),
                       QString::fromStdString(data.path().string()));
    QProcess console;
    console.setProcessEnvironment(environment);
    // The console's output goes to the test's own output.
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    console.start(QStringLiteral(Q58_CONSOLE_PATH),
                  {QStringLiteral("--data-dir"), QString::fromStdString(data.path().string()),
                   QStringLiteral("--quit-after"), QStringLiteral("20")});
    ASSERT_TRUE(console.waitForStarted());
    // Polls the whole X window tree, with the event loop going, for up to 10 seconds. The PID must
    // be the one QProcess started.
    const bool onX = test::PumpEventsUntil(
        [&] { return x.HasMainWindowOf(console.processId(), "Q58 Management Console"); }, 10s);
    // Terminated before the checks, so the console never outlives a failed expectation.
    console.terminate();
    EXPECT_TRUE(console.waitForFinished(10000));
    EXPECT_TRUE(onX) << "the console's window, a normal one, never appeared on the X display";
    // QProcess reports a process ended by a signal as CrashExit, so this holds only when the
    // console ends by exiting.
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
}

}  // namespace
}  // namespace q58

// Windows as a user sees them under a real X server and a stacking window manager: what stays
// on top, what stands over what, and whether the progress window of the start-up detection can
// be seen. Skips without DISPLAY.

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "console/console_dialog.h"
#include "console/console_fixture.h"
#include "controls/ipv4_address_edit.h"
#include "controls/message_box_responder.h"
#include "controls/progress_dialog.h"
#include "controls/stay_on_top.h"
#include "devices/device_detector.h"
#include "devices/widgets/change_address_dialog.h"
#include "devices/widgets/device_list_dialog.h"
#include "devices/widgets/manual_entry_dialog.h"
#include "formats/device_list.h"
#include "q58sim/receiver_state.h"
#include "q58sim/simulated_receiver.h"
#include "status/widgets/status_panel.h"
#include "support/event_pump.h"
#include "support/host_fixtures.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "x11/screen_pixels.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;

// The server's view through a connection of our own: the top-level frames the window manager
// made, bottom to top, and where they stand.
class XView {
public:
    // Connects to the display that DISPLAY names and takes the first screen's root. When the
    // connection has an error, root_ stays 0, so connected() reports false and every query works
    // against an unusable connection.
    XView() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) == 0) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        }
    }
    ~XView() { xcb_disconnect(connection_); }
    // Copying is refused because the destructor disconnects, and two copies would disconnect the
    // same connection twice.
    XView(const XView&) = delete;
    XView& operator=(const XView&) = delete;

    bool connected() const { return root_ != 0; }

    // The child of the root that holds the client window: its frame, or itself.
    xcb_window_t FrameOf(xcb_window_t window) const {
        // Walks parent links upward until the parent is the root. A reparenting window manager may
        // nest a client inside one or more frames. For client C in frame F under root R, querying
        // C gives parent F, so the walk moves to F; querying F gives R, so F is returned. A failed
        // query, or the root's own parent 0, returns the window reached so far.
        for (;;) {
            const auto reply = Reply(
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
            if (!reply || reply->parent == root_ || reply->parent == 0) {
                return window;
            }
            window = reply->parent;
        }
    }

    // Viewable children of the root, bottom to top.
    std::vector<xcb_window_t> Stack() const {
        std::vector<xcb_window_t> stack;
        // QueryTree lists the root's children in stacking order, bottom first. Unmapped and
        // iconified frames are dropped, so positions in the result compare only windows actually
        // shown.
        const auto reply =
            Reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (!reply) {
            return stack;
        }
        const xcb_window_t* children = xcb_query_tree_children(reply.get());
        // Each child costs one attributes round trip. A child whose reply fails is left out, as if
        // unmapped.
        for (int i = 0; i < xcb_query_tree_children_length(reply.get()); ++i) {
            const auto attributes = Reply(xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                stack.push_back(children[i]);
            }
        }
        return stack;
    }

    QRect Geometry(xcb_window_t window) const {
        const auto reply = Reply(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        // The border is counted on both sides. Frames are children of the root, so x and y are
        // already screen coordinates. A failed reply gives a null rectangle.
        return reply ? QRect(reply->x, reply->y, reply->width + 2 * reply->border_width,
                             reply->height + 2 * reply->border_width)
                     : QRect();
    }

    // The root's geometry is the whole screen, starting at the origin.
    QRect Screen() const { return Geometry(root_); }

    // Whether the client's frame is above every other viewable frame that overlaps it and lies
    // wholly on the screen; `why` tells what is wrong otherwise.
    bool WhollyVisible(const QWidget& widget, std::string& why) const {
        // Checks run in order: mapped, then inside the screen, then not overlapped. The first
        // failure sets `why` and stops. `why` is left untouched on success.
        const xcb_window_t frame = FrameOf(static_cast<xcb_window_t>(widget.winId()));
        const std::vector<xcb_window_t> stack = Stack();
        const auto at = std::find(stack.begin(), stack.end(), frame);
        if (at == stack.end()) {
            why = "not mapped";
            return false;
        }
        const QRect rect = Geometry(frame);
        if (!Screen().contains(rect)) {
            why = "partly off the screen";
            return false;
        }
        // Only windows above the frame in the stack can cover it, so the scan starts one past its
        // own position. QRect intersection treats frames that merely touch edge to edge as not
        // overlapping: a frame at x 0 and width 320 ends at 319, so one starting at 320 does not
        // count.
        for (auto above = at + 1; above != stack.end(); ++above) {
            if (Geometry(*above).intersects(rect)) {
                why = "covered by a window above it";
                return false;
            }
        }
        return true;
    }

    // The actions the window manager offers for the client window.
    std::vector<std::string> AllowedActions(const QWidget& widget) const {
        static constexpr const char* kAllowedActions = "_NET_WM_ALLOWED_ACTIONS";
        std::vector<std::string> names;
        // only_if_exists is 1, so the lookup never creates the atom on the server.
        const auto atom = Reply(xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 1, std::strlen(kAllowedActions), kAllowedActions),
            nullptr));
        if (!atom) {
            return names;
        }
        const auto property = Reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, static_cast<xcb_window_t>(widget.winId()), atom->atom,
                             XCB_ATOM_ATOM, 0, 64),
            nullptr));
        if (!property) {
            return names;
        }
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(property.get()));
        // The value length is in bytes and each atom is four bytes, so nine actions give 36 bytes
        // and a count of 9.
        const int count = xcb_get_property_value_length(property.get()) / 4;
        // Every atom name costs its own round trip. A name whose lookup fails is skipped, so the
        // list can be shorter than the property.
        for (int i = 0; i < count; ++i) {
            const auto name = Reply(xcb_get_atom_name_reply(
                connection_, xcb_get_atom_name(connection_, atoms[i]), nullptr));
            if (name) {
                // Atom names are not null-terminated, so each string is built from the pointer and
                // the length.
                names.emplace_back(xcb_get_atom_name_name(name.get()),
                                   xcb_get_atom_name_name_length(name.get()));
            }
        }
        return names;
    }

    // Whether the window manager shows the client's frame (not iconified, not withdrawn).
    bool Viewable(const QWidget& widget) const {
        // A frame that the window manager unmapped, for example on iconifying, is missing from the
        // stack and reads as not viewable.
        const std::vector<xcb_window_t> stack = Stack();
        return std::find(stack.begin(), stack.end(),
                         FrameOf(static_cast<xcb_window_t>(widget.winId()))) != stack.end();
    }

    // Asks the window manager to activate the client window as a task bar does, which restores
    // a minimised one; the application itself is not involved.
    void ActivateAsTaskBar(const QWidget& widget) const {
        static constexpr const char* kActiveWindow = "_NET_ACTIVE_WINDOW";
        // Unlike AllowedActions, this lookup may create the atom (only_if_exists 0).
        const auto atom = Reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(kActiveWindow), kActiveWindow),
            nullptr));
        if (!atom) {
            return;
        }
        // Zero-initialised, so the remaining data words are 0, which names no currently active
        // window of the requester.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(widget.winId());
        message.type = atom->atom;
        message.data.data32[0] = 2;  // from a pager or task bar
        message.data.data32[1] = XCB_CURRENT_TIME;
        // The message goes to the root with substructure redirect and notify masks, so the window
        // manager, which selects redirect on the root, receives it. Propagation is off.
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        // XCB buffers requests, and nothing here waits for a reply, so without the flush the
        // message could sit unsent.
        xcb_flush(connection_);
    }

    // True only when both frames are viewable and the upper one comes later in the bottom-to-top
    // stack. A hidden window is never above or below anything.
    bool Above(const QWidget& upper, const QWidget& lower) const {
        const std::vector<xcb_window_t> stack = Stack();
        const auto u = std::find(stack.begin(), stack.end(),
                                 FrameOf(static_cast<xcb_window_t>(upper.winId())));
        const auto l = std::find(stack.begin(), stack.end(),
                                 FrameOf(static_cast<xcb_window_t>(lower.winId())));
        return u != stack.end() && l != stack.end() && u > l;
    }

private:
    // XCB hands each reply over as malloc'd memory owned by the caller. Wrapping it frees the
    // reply on every return path, and a failed request yields an empty pointer.
    template <typename T>
    static std::unique_ptr<T, decltype(&std::free)> Reply(T* reply) {
        return {reply, &std::free};
    }

    xcb_connection_t* connection_;
    // 0 means no usable connection, and connected() tests exactly that.
    xcb_window_t root_ = 0;
};

// Lets the window manager act on what Qt asked of it.
void Settle() {
    // The window manager reacts asynchronously to Qt's requests. A fixed 150 ms of event pumping
    // after each show, raise or restack gives it time before the stack is read.
    test::PumpEventsFor(150ms);
}

class XWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // Under another Qt platform plugin, such as offscreen, winId() would not name an X window.
        // A skip from SetUp prevents the test body from running.
        if (QGuiApplication::platformName() != "xcb" || !view.connected()) {
            GTEST_SKIP() << "needs an X server (DISPLAY) with a window manager";
        }
    }
    XView view;
};

std::unique_ptr<QDialog> Dialog(const QString& title, QPoint where) {
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(title));
    // A fixed size of 320 by 160 makes the test dialogs overlap. Dialogs at (200,200) and
    // (260,240) span x 200–519 against 260–579 and y 200–359 against 240–399.
    dialog->resize(320, 160);
    dialog->move(where);
    return dialog;
}

TEST_F(XWindows, AStayOnTopDialogStaysAboveAndItsBoxAboveIt) {
    const auto onTop = Dialog("On top", {200, 200});
    const auto other = Dialog("Other", {260, 240});
    onTop->show();
    Settle();
    // The flag is set only after the dialog is mapped and framed, so it acts on a window the
    // manager already manages.
    SetStaysOnTop(*onTop, true);
    EXPECT_TRUE(StaysOnTop(*onTop));
    // The other dialog is shown, raised and activated last, which would normally put it on top.
    // The stay-on-top state must win over that.
    other->show();
    other->raise();
    other->activateWindow();
    Settle();
    EXPECT_TRUE(view.Above(*onTop, *other)) << "a later, raised window stays below";

    // The box is parented to the stay-on-top dialog, so it must stand over a window that itself
    // stays on top.
    const auto box = MakeMessageBox(
        {"Over its dialog", "Warning", PromptIcon::Warning, PromptButtons::Ok, onTop.get()});
    box->show();
    Settle();
    EXPECT_TRUE(view.Above(*box, *onTop)) << "the dialog's own box is not hidden";
    box->hide();

    // After the state is given up, the same raise must succeed in covering the dialog.
    SetStaysOnTop(*onTop, false);
    other->raise();
    other->activateWindow();
    Settle();
    EXPECT_TRUE(view.Above(*other, *onTop)) << "given up, it can be covered again";
}

TEST_F(XWindows, ManualEntryStaysAboveTheDetectionProgress) {
    const auto console = Dialog("Console", {300, 300});
    console->show();
    Settle();
    // The progress window is owned by the console dialog, so it takes part in the console's
    // stacking.
    ProgressDialog progress(console.get());
    progress.Open("Auto-Detecting Tavik Units...");
    const auto manual = Dialog("Enter Device Manually", {320, 280});
    new TopClaim(*manual);  // owned by the dialog
    manual->show();
    Settle();
    // FollowOwner runs only after the manual entry window is shown and settled, so the check sees
    // whatever restacking it causes.
    progress.FollowOwner();
    Settle();
    EXPECT_TRUE(view.Above(*manual, *progress.window()));
}

// An address held by a listed receiver, by the host, or off the network: each warning stands
// over the topmost entry dialog it answers, whole.
TEST_F(XWindows, TheManualEntrysAddressWarningsAreWhollyVisible) {
    // Qt's own boxes, as the user meets them.
    const MessageBoxPrompts prompts;
    test::TempDir dir;
    DeviceListDialog list(dir.path() / "ports.cfg");
    DeviceListCopy copy;
    copy.devices.Append({192, 168, 1, 100}, {0x02, 0x51, 0x58, 0, 0, 1}, 8309);
    copy.hosts = test::HostOn192168();
    copy.statusPorts = {6516};
    list.Load(copy);
    list.move(200, 150);
    list.show();
    Settle();

    std::vector<std::string> seen;
    // The runner stands in for running the entry dialog modally. It drives the dialog itself and
    // always answers Rejected, so no device is added.
    list.SetDialogRunner([&](QDialog& child) {
        auto& entry = dynamic_cast<ManualEntryDialog&>(child);
        entry.show();
        Settle();
        // The MAC differs from the listed receiver's, so only the address decides each refusal.
        entry.macField().setText("02-51-58-00-00-09");
        for (const Ipv4Address address : {Ipv4Address{192, 168, 1, 100},
                                          Ipv4Address{192, 168, 1, 57}, Ipv4Address{10, 0, 0, 9}}) {
            entry.addressField().SetAddress(address);
            // The timer is queued before Confirm, which opens a modal box with its own event loop.
            // The timer fires inside that loop, inspects the box, records the result, and closes
            // the box with done(0) so that Confirm returns.
            QTimer::singleShot(0, [&] {
                Settle();
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                std::string why = "no box";
                // `why` starts as "no box", so a missing box is recorded as such; WhollyVisible
                // overwrites it only on failure.
                seen.push_back(box != nullptr && view.WhollyVisible(*box, why) ? "whole" : why);
                if (box != nullptr) {
                    box->done(0);
                }
            });
            EXPECT_FALSE(entry.Confirm());
        }
        entry.hide();
        return int{QDialog::Rejected};
    });
    list.AddDeviceManually();
    // One entry per address, in the order tried.
    EXPECT_EQ(seen, (std::vector<std::string>{"whole", "whole", "whole"}));
    list.hide();
}

TEST_F(XWindows, WindowsOfFixedSizeCannotBeMaximised) {
    DeviceDetector detector;
    ChangeAddressDialog change(detector, {0x02, 0x51, 0x58, 0, 0, 1}, {10, 1, 1, 5});
    ManualEntryDialog manual;
    ProgressDialog progress;
    // This progress window is opened without an owner.
    progress.Open();
    FirmwareVersions firmware;
    test::TempDir directory;
    ConsoleDialog console(firmware, directory.path());
    change.show();
    manual.show();
    console.show();
    Settle();
    for (const QWidget* window : {static_cast<QWidget*>(&change), static_cast<QWidget*>(&manual),
                                  progress.window(), static_cast<QWidget*>(&console)}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        const std::vector<std::string> actions = view.AllowedActions(*window);
        // An asserted non-empty list guards against a window manager that sets no allowed actions
        // at all, which would let the refusal checks pass with nothing checked.
        ASSERT_FALSE(actions.empty()) << "the window manager lists what it allows";
        for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                    "_NET_WM_ACTION_RESIZE"}) {
            // The action must be absent entirely; count, not find, so a duplicate entry still
            // fails.
            EXPECT_EQ(std::count(actions.begin(), actions.end(), refused), 0) << refused;
        }
    }
    console.ExitConsole();
}

TEST_F(XWindows, TheListsDetectionProgressStandsWhollyVisibleOverTheList) {
    // Whatever the run hears on this host, it asks nothing that would wait for a click.
    test::QuietPrompts prompts;
    test::DecliningDetectorDialogs declining;
    test::TempDir directory;
    DeviceListDialog list(directory.path() / "ports.cfg");
    // The detector asks its questions through the declining responder, so the run never waits for
    // a click.
    list.editor().detector().SetDialogs(&declining);
    list.Load({});
    list.show();
    Settle();
    // AutoDetect returns while detection is still running, which is why the progress window can be
    // asserted open right after.
    list.AutoDetect();
    const ProgressDialog& progress = list.detectionProgress();
    ASSERT_TRUE(progress.isOpen());
    Settle();
    std::string why;
    EXPECT_TRUE(view.WhollyVisible(*progress.window(), why)) << why;
    EXPECT_TRUE(view.Above(*progress.window(), list));
    // The centre of the progress frame must lie inside the list's frame.
    EXPECT_TRUE(list.frameGeometry().contains(progress.window()->frameGeometry().center()))
        << "centred over the list, not on the screen";
    EXPECT_EQ(progress.window()->windowHandle()->transientParent(), list.windowHandle());
    // The test ends only once detection finishes or 8 s pass, so the list is not torn down
    // mid-run.
    EXPECT_TRUE(test::PumpEventsUntil([&] { return !list.detecting(); }, 8s));
}

// Three receivers listed, one of them stopped: after "Auto-Detect Devices..." the screen shows
// the two rows the list now holds, not the three it held before.
TEST_F(XWindows, AfterADetectionTheListOnScreenIsTheListItHolds) {
    test::QuietPrompts prompts;
    test::DecliningDetectorDialogs declining;
    test::TempDir directory;
    std::vector<std::unique_ptr<sim::SimulatedReceiver>> running;
    DeviceListCopy copy;
    copy.statusPorts = {kDefaultStatusPorts[0]};
    for (std::uint8_t host = 1; host <= 3; ++host) {
        sim::ReceiverState state;
        state.mac = {0x02, 0x51, 0x58, 0x00, 0x19, host};
        state.network.receiverIp = {127, 0, 0, static_cast<std::uint8_t>(190 + host)};
        state.network.statusDestPort = kDefaultStatusPorts[0];
        copy.devices.Append(state.address(), state.mac, kDefaultStatusPorts[0]);
        if (host == 2) {
            continue;  // stopped
        }
        running.push_back(std::make_unique<sim::SimulatedReceiver>(state));
        running.back()->SetStatusPeriod(100);
        ASSERT_TRUE(running.back()->Start()) << "a loopback receiver did not start";
    }
    DeviceListDialog list(directory.path() / "ports.cfg");
    list.editor().detector().SetDialogs(&declining);
    list.Load(copy);
    list.move(200, 150);
    list.show();
    Settle();
    // The baseline check proves the screen matches the list before detection, so a later mismatch
    // comes from the detection.
    ASSERT_TRUE(test::ScreenShowsWidgets(list));

    list.AutoDetect();
    ASSERT_TRUE(test::PumpEventsUntil([&] { return !list.detecting(); }, 10s));
    Settle();
    const auto* rows = list.findChild<QTreeWidget*>();
    ASSERT_NE(rows, nullptr);
    // The stopped receiver must be gone, leaving two rows.
    EXPECT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_TRUE(test::ScreenShowsWidgets(list)) << "the screen still shows the list as it was";

    // "Check Device Status" waits for each listed receiver; one is stopped again meanwhile.
    running.back()->StopStatus();
    // The procedure is watched through the check's progress window, reported only while it is
    // open.
    test::ProcedureOnScreen check([&]() -> QWidget* {
        const ProgressDialog& progress = list.checkProgress().window();
        return progress.isOpen() ? progress.window() : nullptr;
    });
    ASSERT_TRUE(check.Run([&] { list.CheckDeviceStatus(); }, 15s));
    // The longest stall is recorded as a test property so it appears in gtest's report.
    RecordProperty("check_longest_stall_ms", static_cast<int>(check.longestStall().count()));
    EXPECT_GT(check.ticks(), 0) << "the event loop stood still while the check waited";
    EXPECT_GE(check.steps(), 1u);
    EXPECT_EQ(check.StepsNeverDrawn(), "") << "steps the screen never showed";
    EXPECT_TRUE(test::ScreenShowsWidgets(list));
}

// Minimised without a notification area and restored from outside, as a task bar does: the
// panel comes back below the console, and the console can be minimised again.
TEST_F(XWindows, MinimizeAndRestoreBringThePanelBack) {
    test::ConsoleFixture fixture;
    DeviceListFile list;
    list.devices.Append({127, 0, 0, 116}, {0x02, 0x51, 0x58, 0x00, 0x16, 0x01},
                        kDefaultStatusPorts[0]);
    // The list file is written into the fixture's directory before Initialise, so the console
    // starts with one listed receiver.
    ASSERT_TRUE(WriteDeviceListFile(list, fixture.dir / kDeviceListFileName));
    ConsoleDialog& console = fixture.console;
    console.Initialise();
    console.show();
    // The status panel appears some time after the console is shown, so the test waits up to 2 s
    // for it.
    ASSERT_TRUE(test::PumpEventsUntil([&] { return console.statusPanel() != nullptr; }, 2s));
    StatusPanel& panel = *console.statusPanel();
    Settle();
    ASSERT_TRUE(view.Viewable(panel));

    // A second round proves that a restored console can be minimised and restored again.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(console.RunCommand(ConsoleCommand::Minimize));
        EXPECT_TRUE(console.state().hiddenToTray());
        EXPECT_TRUE(test::PumpEventsUntil(
            [&] { return !view.Viewable(console) && !view.Viewable(panel); }, 2s))
            << "console and panel leave the screen";

        // Activation comes from outside the application, as from a task bar.
        view.ActivateAsTaskBar(console);
        EXPECT_TRUE(test::PumpEventsUntil(
            [&] { return view.Viewable(console) && view.Viewable(panel); }, 2s))
            << "the panel comes back with the console";
        Settle();
        EXPECT_FALSE(console.state().hiddenToTray());
        const QRect frame = console.frameGeometry();
        // The panel sits directly under the console frame. For a frame at (100,50) of height 300
        // it stands at (100,350), the first row below the frame's last row 349.
        EXPECT_EQ(panel.pos(), QPoint(frame.left(), frame.top() + frame.height()));
        std::string why;
        EXPECT_TRUE(view.WhollyVisible(panel, why)) << why;
    }
    console.ExitConsole();
}

// The start-up detection as the user sees it: the console, its status panel opening below it,
// and the progress window on top and wholly visible at every step of the four seconds.
TEST_F(XWindows, TheDetectionProgressIsInSightAtEveryStep) {
    test::ScriptedPrompts prompts;
    test::TempDir directory;
    FirmwareVersions firmware;
    ConsoleDialog console(firmware, directory.path());
    // No detector dialogs are set, so detection runs without asking anything.
    console.state().detector().SetDialogs(nullptr);
    console.Initialise();
    console.show();
    ProgressDialog& progress = console.progressDialog();
    ASSERT_TRUE(progress.isOpen());
    QString lastStep;
    int steps = 0;
    const auto deadline = std::chrono::steady_clock::now() + 8s;
    // The 8 s deadline bounds the loop even if the progress never closes. Each 20 ms of pumping
    // either shows new text, which is counted as a step, or is skipped.
    while (progress.isOpen() && std::chrono::steady_clock::now() < deadline) {
        test::PumpEventsFor(20ms);
        if (!progress.isOpen() || progress.text() == lastStep) {
            continue;
        }
        lastStep = progress.text();
        Settle();
        // Settling pumps events, during which detection may finish and close the window, so it is
        // checked again before any step is counted.
        if (!progress.isOpen()) {
            break;
        }
        ++steps;
        std::string why;
        EXPECT_TRUE(view.WhollyVisible(*progress.window(), why))
            << "at " << lastStep.toStdString() << ": " << why;
        const QRect frame = progress.window()->frameGeometry();
        EXPECT_TRUE(frame.intersects(console.frameGeometry())) << "placed over the console";
        // The window must be at least as wide as the caption's advance in its own font, so the
        // caption is never clipped.
        EXPECT_GE(progress.window()->width(),
                  QFontMetrics(progress.window()->font()).horizontalAdvance(progress.caption()));
    }
    // At least ten distinct step texts must have been seen and checked.
    EXPECT_GE(steps, 10);
    ASSERT_NE(console.statusPanel(), nullptr) << "the panel opened meanwhile";
    console.ExitConsole();
}

}  // namespace
}  // namespace q58

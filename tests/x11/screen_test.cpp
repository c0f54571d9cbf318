/*
 * Checks on a real X server that what the console draws reaches the screen. Each window's pixels,
 * grabbed from the root, are compared with its widgets' own rendering, and StaleControls names the
 * accessibly named controls that differ. RealDisplay skips or fails when the platform is not xcb.
 * ConsoleOnScreen adds a simulated receiver on loopback and a device list naming it, then shows
 * the console and waits for the status panel to fill. WaitOnScreen runs the procedures that wait
 * for the receiver under a probe timer and a window-manager ping, and other tests read the panel's
 * values back through Qt's accessibility tree and through an external reader on the accessibility
 * bus.
 */
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "app/platform_choice.h"
#include "console/about_box.h"
#include "console/console_dialog.h"
#include "console/console_fixture.h"
#include "formats/device_list.h"
#include "formats/settings_record.h"
#include "q58sim/receiver_state.h"
#include "q58sim/simulated_receiver.h"
#include "session/console_commands.h"
#include "status/widgets/statistics_page.h"
#include "status/widgets/status_panel.h"
#include "status/widgets/value_field.h"
#include "support/event_pump.h"
#include "support/scripted_prompts.h"
#include "x11/screen_pixels.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using test::OnScreen;
using test::OwnRendering;
using test::PumpEventsUntil;
using test::ScreenShowsWidgets;
using test::TopLevelTitled;

// The named controls whose pixels differ between the screen and the window's own rendering.
std::string StaleControls(QWidget& window) {
    // Both images cover the whole window and are taken once. Each named, visible descendant is
    // then compared over its own rectangle. findChildren is recursive, so a stale control also
    // names every named container around it.
    const QImage screen = OnScreen(window);
    const QImage own = OwnRendering(window);
    std::string stale;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (child->accessibleName().isEmpty() || !child->isVisible()) {
            continue;
        }
        const QRect area(child->mapTo(&window, QPoint(0, 0)), child->size());
        if (screen.copy(area) != own.copy(area)) {
            stale += " \"" + child->accessibleName().toStdString() + "\"";
        }
    }
    return stale;
}

// Title bar and border included, inside the screen.
bool WhollyOnScreen(const QWidget& window) {
    // frameGeometry includes the decoration only once the window manager has added it. Before that
    // it equals geometry, and the check covers the client area alone.
    return window.screen()->geometry().contains(window.frameGeometry());
}

class RealDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // "xcb" is Qt's X11 platform. Any other platform, offscreen or Wayland, means there is no
        // X server to read pixels back from.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            if (qEnvironmentVariableIsSet("Q58_REQUIRE_DISPLAY")) {
                FAIL() << "Q58_REQUIRE_DISPLAY is set but no X server answers on DISPLAY";
            }
            GTEST_SKIP() << "needs an X server: set DISPLAY";
        }
    }
};

// A console with one simulated receiver on loopback that it follows from the start.
class ConsoleOnScreen : public RealDisplay {
protected:
    void SetUp() override {
        RealDisplay::SetUp();
        // FAIL and GTEST_SKIP in the base SetUp leave only that function, so the derived SetUp
        // must stop here by itself.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        state.mac = {0x02, 0x51, 0x58, 0x00, 0x15, 0x01};
        state.network.receiverIp = {127, 0, 0, 115};
        state.network.statusDestIp = {127, 0, 0, 1};
        state.network.statusDestPort = kDefaultStatusPorts[0];
        state.network.options = 0x05;
        state.rf = {.symbolRate = 27500, .frequency = 12188, .flags = 0x03};
        // The third PID entry gets 0x0200 with the MPE flag, and the panel is expected to list it
        // as 512 (0x0200).
        state.pidTable.entries[2].pidWord = kPidWordMpeFlag | 0x0200;
        receiver = std::make_unique<sim::SimulatedReceiver>(state);
        receiver->SetStatusPeriod(100);
        receiver->SetMotion(false);
        // A receiver that does not start would make every later wait time out, so the test stops
        // here.
        ASSERT_TRUE(receiver->Start()) << "the loopback receiver did not start";

        // The device list names the receiver, so the console follows it at once instead of running
        // the start-up detection.
        DeviceListFile list;
        list.devices.Append(state.address(), state.mac, state.network.statusDestPort);
        ASSERT_TRUE(WriteDeviceListFile(list, fixture.dir / kDeviceListFileName));
        fixture.console.Initialise();
        fixture.console.show();
        ASSERT_TRUE(PumpEventsUntil([&] { return PanelShowsStatus(); }, 5s))
            << "the panel never showed the receiver's status";
    }

    // The panel counts as filled only when the PID table has arrived too (three rows), on top of a
    // current status and a frequency.
    bool PanelShowsStatus() const {
        const StatusPanel* panel = fixture.console.statusPanel();
        return panel != nullptr && panel->isVisible() &&
               fixture.console.state().receiverStatus().IsCurrent() &&
               !panel->fieldText(StatusPanel::Field::Frequency).isEmpty() &&
               panel->pidRows().size() == 3;
    }

    sim::ReceiverState state;
    std::unique_ptr<sim::SimulatedReceiver> receiver;
    test::ConsoleFixture fixture;
};

TEST_F(ConsoleOnScreen, PanelShowsWhatItHoldsAfterEverySlide) {
    StatusPanel* panel = fixture.console.statusPanel();
    // Waits up to a second for the screen to match the panel's rendering.
    EXPECT_TRUE(ScreenShowsWidgets(*panel))
        << "stale after the first slide:" << StaleControls(*panel);

    // Shut and open again while the status is current: the values arrive during the slide,
    // where the panel is still covered.
    fixture.console.showStatusBox()->click();
    // Unchecking the box destroys the panel and checking it makes a new one, so the pointer is
    // fetched again.
    ASSERT_EQ(fixture.console.statusPanel(), nullptr);
    fixture.console.showStatusBox()->click();
    panel = fixture.console.statusPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(PumpEventsUntil([&] { return PanelShowsStatus(); }, 2s));
    EXPECT_TRUE(ScreenShowsWidgets(*panel)) << "stale after reopening:" << StaleControls(*panel);
    // Each row shows the PID padded in decimal, then in hex. The 0x0200 in the receiver's table
    // reads 512 (0x0200).
    EXPECT_EQ(panel->pidRows(),
              (QStringList{QStringLiteral("    256 (0x0100)"), QStringLiteral("    257 (0x0101)"),
                           QStringLiteral("    512 (0x0200)")}));
}

TEST_F(ConsoleOnScreen, StatisticsPageShowsItsTotalsAndLeavesTheScreenWhenClosed) {
    StatusPanel* panel = fixture.console.statusPanel();
    panel->pageButton()->click();
    StatisticsPage* page = panel->statisticsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return !page->totalText(StatisticsPage::Total::EthTxPackets).isEmpty(); }, 2s));
    // The message gives the page's frame next to the panel's width, to show where the page went
    // off screen.
    EXPECT_TRUE(WhollyOnScreen(*page))
        << "page at " << page->frameGeometry().x() << "," << page->frameGeometry().y() << " size "
        << page->frameGeometry().width() << "x" << page->frameGeometry().height()
        << ", panel width " << panel->frameGeometry().width();
    EXPECT_TRUE(ScreenShowsWidgets(*page)) << "stale:" << StaleControls(*page);
    EXPECT_TRUE(ScreenShowsWidgets(*panel)) << "stale:" << StaleControls(*panel);

    // The rendering and the global position are taken before the page closes. Afterwards the panel
    // no longer returns the page, and the old pointer is not used.
    const QImage shown = OwnRendering(*page);
    const QPoint at = page->mapToGlobal(QPoint(0, 0));
    panel->pageButton()->click();
    ASSERT_EQ(panel->statisticsPage(), nullptr);
    const auto screenThere = [&] {
        return fixture.console.screen()
            ->grabWindow(0, at.x(), at.y(), shown.width(), shown.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Passes once the screen at the page's old place differs from the page's last rendering,
    // within a second.
    EXPECT_TRUE(PumpEventsUntil([&] { return screenThere() != shown; }, 1s))
        << "the closed page still shows on the screen";
    EXPECT_TRUE(ScreenShowsWidgets(*panel)) << "stale:" << StaleControls(*panel);
}

TEST_F(ConsoleOnScreen, TrayMenuIsWhollyVisibleAndShowsItsItems) {
    QMenu& menu = fixture.console.tray().menu();
    // Popped up at the console's centre. QMenu may move a popup to keep it on its screen, and
    // WhollyOnScreen then checks that it did.
    menu.popup(fixture.console.geometry().center());
    ASSERT_TRUE(PumpEventsUntil([&] { return menu.isVisible(); }, 1s));
    EXPECT_TRUE(WhollyOnScreen(menu));
    EXPECT_TRUE(ScreenShowsWidgets(menu));
    menu.close();
}

// The window manager's "are you alive?" (_NET_WM_PING), sent as a window manager sends it, and
// the answer the client sends back to the root window.
class WmPing {
public:
    // xcb_connect with no name uses DISPLAY, the same server the console is on. On failure root_
    // stays 0 and the atoms stay NONE.
    WmPing() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // Where Qt sends its answer: to the root, for those who listen to its structure.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // X event masks are kept per client, so this selects StructureNotify on the root for this
        // connection only and leaves the window manager's selection alone.
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        protocols_ = Atom("WM_PROTOCOLS");
        ping_ = Atom("_NET_WM_PING");
    }
    ~WmPing() { xcb_disconnect(connection_); }
    WmPing(const WmPing&) = delete;
    WmPing& operator=(const WmPing&) = delete;

    // Builds an EWMH ping: a WM_PROTOCOLS message of format 32 whose data holds the _NET_WM_PING
    // atom, the stamp and the window. With no propagation and an empty mask, the event goes to the
    // client that created the window.
    void Send(xcb_window_t window, std::uint32_t stamp) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = ping_;
        message.data.data32[1] = stamp;
        message.data.data32[2] = window;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    // Whether the answer to the ping with this stamp has come; reads what has arrived.
    bool Answered(std::uint32_t stamp) {
        // Drains every queued event. answered_ stays true once a matching answer has been seen, so
        // later calls with no new events still return true.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The high bit marks an event delivered by SendEvent, which is how the console's
            // answer arrives, so that bit is masked off before comparing.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                answered_ =
                    answered_ || (message->type == protocols_ && message->data.data32[0] == ping_ &&
                                  message->data.data32[1] == stamp);
            }
            // Events from xcb_poll_for_event are allocated with malloc and are freed here whatever
            // their type.
            std::free(event);
        }
        return answered_;
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
    bool answered_ = false;
};

// The procedures that wait for the receiver, each with the receiver set to make it wait.
struct WaitingProcedure {
    const char* name;
    ConsoleCommand command;
    void (*setup)(sim::SimulatedReceiver&);
};

// Each entry becomes one instance of WaitOnScreen, named by `name`.
const WaitingProcedure kWaitingProcedures[] = {
    // Echoed, then silent for a while: the wait for it to report again.
    {"ResetWait", ConsoleCommand::Reset, [](sim::SimulatedReceiver& r) { r.SetResetPause(2500); }},
    // The first pass's tries go unanswered.
    {"RestoreTriesWithoutEcho", ConsoleCommand::Load,
     [](sim::SimulatedReceiver& r) { r.faults().swallowReplies = 4; }},
    // Every pass answered: network, tuning, PID table, and the status after each.
    {"RestorePasses", ConsoleCommand::Load, [](sim::SimulatedReceiver&) {}},
};

class WaitOnScreen : public ConsoleOnScreen,
                     public ::testing::WithParamInterface<WaitingProcedure> {};

// While the procedure waits, the event loop goes on (a 10 ms probe timer keeps firing), the
// console answers the window manager's ping, and the progress window on screen shows what it
// holds at every step, not what lay beneath it.
TEST_P(WaitOnScreen, TheProgressWindowIsDrawnAtEveryStep) {
    const WaitingProcedure& procedure = GetParam();
    // The receiver is set up before any command runs, so the first exchange already meets the
    // delay or the dropped replies.
    procedure.setup(*receiver);
    test::ScriptedPrompts prompts;
    const auto file = fixture.dir / "restore.Q58";
    // The file holds the receiver's own network, tuning and PID table, so Load sends back what the
    // receiver already has. The scripted prompt supplies this path when the console asks for a
    // file.
    ASSERT_TRUE(WriteSettingsFile({state.network, state.rf, state.pidTable}, file));
    prompts.ScriptFileName(file);

    WmPing ping;
    constexpr std::uint32_t kPingStamp = 0x5158;
    bool pinged = false;
    bool pingAnswered = false;
    // Looked up by title at every tick, because the window exists only while the procedure runs.
    const auto progressWindow = [] {
        return TopLevelTitled(QStringLiteral("Transmission Progress"));
    };
    // The ping is sent once, at the first tick that finds the progress window, so it arrives while
    // the procedure waits. Its answer is polled at that tick and at every later one.
    test::ProcedureOnScreen watched(progressWindow, [&](QWidget&) {
        if (!pinged) {
            pinged = true;
            ping.Send(static_cast<xcb_window_t>(fixture.console.winId()), kPingStamp);
        }
        pingAnswered = pingAnswered || ping.Answered(kPingStamp);
    });
    // The command runs from a zero-delay timer inside Run, so the probe is already going when the
    // command starts waiting.
    ASSERT_TRUE(watched.Run([&] { fixture.console.RunCommand(procedure.command); }, 30s));

    // The longest gap between probe ticks is recorded as a property in the test's output.
    RecordProperty("longest_stall_ms", static_cast<int>(watched.longestStall().count()));
    EXPECT_GT(watched.ticks(), 0) << "the event loop stood still while the procedure waited";
    // At least two distinct percentage texts must have appeared in the progress window.
    EXPECT_GE(watched.steps(), 2u);
    EXPECT_TRUE(pinged);
    EXPECT_TRUE(pingAnswered) << "the window manager's ping went unanswered while it waited";
    // With the default of 10 ticks, a step counts only after about 100 ms at the 10 ms probe
    // interval. An empty string means every such step reached the screen.
    EXPECT_EQ(watched.StepsNeverDrawn(), "") << "steps the screen never showed";
}

INSTANTIATE_TEST_SUITE_P(Procedures, WaitOnScreen, ::testing::ValuesIn(kWaitingProcedures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleOnScreen, AboutBoxIsOnTopWhollyVisibleAndShowsItsLines) {
    bool inspected = false;
    test::ModalCloser closer([&](QWidget* modal) {
        auto* box = qobject_cast<AboutBox*>(modal);
        // An assertion inside the callback leaves only the callback. `inspected` then stays false,
        // and the check after RunCommand fails.
        ASSERT_NE(box, nullptr);
        inspected = true;
        // The window manager decorates it first.
        EXPECT_TRUE(PumpEventsUntil([&] { return box->frameGeometry() != box->geometry(); }, 1s));
        EXPECT_TRUE(WhollyOnScreen(*box));
        EXPECT_TRUE(ScreenShowsWidgets(*box)) << "covered or stale:" << StaleControls(*box);
    });
    ASSERT_TRUE(fixture.console.RunCommand(ConsoleCommand::About));
    EXPECT_TRUE(inspected);
    // Exactly one modal window was closed: the About box and nothing else.
    EXPECT_EQ(closer.closed, 1);
}

// Every interface under `node` in the accessibility tree.
void CollectAccessible(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& found) {
    // Collects nodes in pre-order, depth first. Null children are skipped together with their
    // subtrees.
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* child = node->child(i)) {
            found.push_back(child);
            CollectAccessible(child, found);
        }
    }
}

// The window's own node is not in the list, only the nodes under it.
std::vector<QAccessibleInterface*> AccessibleTree(QWidget& window) {
    std::vector<QAccessibleInterface*> found;
    CollectAccessible(QAccessible::queryAccessibleInterface(&window), found);
    return found;
}

// The first node of that name whose object is a Widget.
template <typename Widget = QObject>
QAccessibleInterface* FindNamed(const std::vector<QAccessibleInterface*>& tree,
                                const QString& name) {
    for (QAccessibleInterface* node : tree) {
        // With the default QObject, any node that has an object matches. A node without an object
        // fails the cast and is skipped.
        if (node->text(QAccessible::Name) == name && qobject_cast<Widget*>(node->object())) {
            return node;
        }
    }
    return nullptr;
}

// Each value field reads back, by name, value and text, what the widget holds, and is labelled
// by its caption. Returns how many fields it found.
int ExpectValueFieldsReadBack(QWidget& window) {
    int fields = 0;
    for (QAccessibleInterface* node : AccessibleTree(window)) {
        const auto* field = qobject_cast<const ValueField*>(node->object());
        if (field == nullptr) {
            continue;
        }
        ++fields;
        const QString caption = field->accessibleName();
        // The name, the value and the whole text (read from character 0 to the count) must each
        // equal what the widget itself holds.
        EXPECT_EQ(node->text(QAccessible::Name), caption);
        EXPECT_FALSE(field->value().isEmpty()) << caption.toStdString();
        EXPECT_EQ(node->text(QAccessible::Value), field->value()) << caption.toStdString();
        QAccessibleTextInterface* text = node->textInterface();
        if (text == nullptr) {
            ADD_FAILURE() << caption.toStdString() << " has no text";
            continue;
        }
        EXPECT_EQ(text->text(0, text->characterCount()), field->value()) << caption.toStdString();
        // At least one Label relation must carry the caption, so a field reachable only by its own
        // name does not pass.
        const auto labels = node->relations(QAccessible::Label);
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [&](const auto& relation) {
                                    return relation.first->text(QAccessible::Name) == caption;
                                }))
            << caption.toStdString() << " lost its caption label";
    }
    return fields;
}

TEST_F(ConsoleOnScreen, AccessibilityTreeReadsBackEveryValueOfPanelAndPage) {
    StatusPanel* panel = fixture.console.statusPanel();
    panel->pageButton()->click();
    StatisticsPage* page = panel->statisticsPage();
    ASSERT_NE(page, nullptr);
    // The first reserved row on the page and the filled panel are waited for together, so no field
    // is counted while still empty.
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return !page->reservedText(0).isEmpty() && PanelShowsStatus(); }, 2s));

    // Every field of the panel, and every total and reserved row of the page, must be found in the
    // tree.
    EXPECT_EQ(ExpectValueFieldsReadBack(*panel), static_cast<int>(StatusPanel::kFieldCount));
    EXPECT_EQ(ExpectValueFieldsReadBack(*page),
              static_cast<int>(StatisticsPage::kTotalCount + StatisticsPage::kReservedRows));

    const std::vector<QAccessibleInterface*> tree = AccessibleTree(*panel);
    const QAccessibleInterface* frequency =
        FindNamed<ValueField>(tree, QStringLiteral("Frequency (MHz)"));
    ASSERT_NE(frequency, nullptr);
    // The receiver's frequency of 12188 reads back as 1218.8.
    EXPECT_EQ(frequency->text(QAccessible::Value), QStringLiteral("1218.8"));
    // LEDs and painted indicators tell their state as a description.
    const std::pair<const char*, const char*> states[] = {
        {"Signal LED", "green"},
        {"Lock LED", "green"},
        {"LNB Power", "on"},
        {"LNB Fault", "off"},
        {"Horizontal/Left", "on"},
        {"Vertical/Right", ""},
        {"High", ""},
        {"Low", "on"},
        {"IGMP Filter Enabled", "on"},
    };
    // Vertical/Right and High must have an empty description, and every other entry must have the
    // given state word.
    for (const auto& [name, state] : states) {
        const QAccessibleInterface* node = FindNamed(tree, QString::fromLatin1(name));
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->text(QAccessible::Description).toStdString(), state) << name;
    }
    const QAccessibleInterface* pids =
        FindNamed<IconListBox>(tree, QStringLiteral("Selected Contents"));
    ASSERT_NE(pids, nullptr);
    QStringList rows;
    // Each child of the list box is one row, read by its name.
    for (int i = 0; i < pids->childCount(); ++i) {
        rows << pids->child(i)->text(QAccessible::Name);
    }
    EXPECT_TRUE(rows.contains(QStringLiteral("    512 (0x0200)"))) << rows.join('|').toStdString();
}

// One node as a screen reader reads it over the accessibility bus.
struct HeardNode {
    QString role;
    QString name;
    QString text;
    QString description;
    QString labelledBy;  // names separated by '|'
};

// Undoes the reader's escapes. A backslash followed by t gives a tab, a backslash followed by n
// gives a newline, and a backslash before any other character keeps that character. So a,
// backslash, t, b becomes a, tab, b. A backslash at the very end is kept as it is.
QString Unescape(const QString& field) {
    QString plain;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == QLatin1Char('\\') && i + 1 < field.size()) {
            const QChar next = field[++i];
            plain += next == QLatin1Char('t')   ? QLatin1Char('\t')
                     : next == QLatin1Char('n') ? QLatin1Char('\n')
                                                : next;
        } else {
            plain += field[i];
        }
    }
    return plain;
}

// This process's windows as the reader script hears them; nothing when it fails or hangs.
std::optional<std::vector<HeardNode>> HearOverAccessibilityBus() {
    QProcess reader;
    // The reader gets this process's PID as its only argument.
    reader.start(QStringLiteral(Q58_ACCESSIBILITY_READER),
                 {QString::number(QCoreApplication::applicationPid())});
    // The bus asks this process for every node, so its event loop keeps running meanwhile.
    if (!PumpEventsUntil([&] { return reader.state() == QProcess::NotRunning; }, 20s)) {
        reader.kill();
        reader.waitForFinished();
        ADD_FAILURE() << "the accessibility reader did not finish";
        return std::nullopt;
    }
    // A crash and a nonzero exit code both fail, with the reader's standard error in the message.
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        ADD_FAILURE() << "the accessibility reader failed: "
                      << reader.readAllStandardError().toStdString();
        return std::nullopt;
    }
    std::vector<HeardNode> heard;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n')) {
        const QStringList fields = line.split('\t');
        // Only lines with exactly five tab-separated fields count, so the empty piece after a
        // final newline is dropped. Fields are unescaped after splitting, so escaped tabs inside a
        // field survive.
        if (fields.size() == 5) {
            heard.push_back({Unescape(fields[0]), Unescape(fields[1]), Unescape(fields[2]),
                             Unescape(fields[3]), Unescape(fields[4])});
        }
    }
    return heard;
}

TEST_F(ConsoleOnScreen, ScreenReaderHearsEveryValueOverTheAccessibilityBus) {
    // Without an accessibility bus, Qt's accessibility stays inactive and there is nothing to
    // hear.
    if (!QAccessible::isActive()) {
        if (qEnvironmentVariableIsSet("Q58_REQUIRE_ATSPI")) {
            FAIL() << "Q58_REQUIRE_ATSPI is set but no accessibility bus took this process";
        }
        GTEST_SKIP() << "no accessibility bus: run under dbus-run-session with "
                        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1";
    }
    StatusPanel* panel = fixture.console.statusPanel();
    panel->pageButton()->click();
    StatisticsPage* page = panel->statisticsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return !page->reservedText(0).isEmpty() && PanelShowsStatus(); }, 2s));
    // Holds every value still while the reader listens: no datagram, no new total, and the
    // last status stays current for four seconds.
    receiver->StopStatus();
    // Lets anything already on its way arrive before the values are taken.
    test::PumpEventsFor(300ms);

    // Taken from the widgets before the reader runs. The values are held still, so they must match
    // what the reader hears.
    std::vector<std::pair<QString, QString>> held;  // caption, value
    for (QWidget* window : {static_cast<QWidget*>(panel), static_cast<QWidget*>(page)}) {
        for (const ValueField* field : window->findChildren<ValueField*>()) {
            // The page is the panel's child; its fields count once, with the page.
            if (field->window() == window) {
                held.emplace_back(field->accessibleName(), field->value());
            }
        }
    }
    // The same count the in-process accessibility test expects from the panel and the page
    // together.
    ASSERT_EQ(held.size(), StatusPanel::kFieldCount + StatisticsPage::kTotalCount +
                               StatisticsPage::kReservedRows);
    const std::optional<std::vector<HeardNode>> heard = HearOverAccessibilityBus();
    ASSERT_TRUE(heard);
    // Checked after the reader finishes: the four seconds from the last status must not have
    // passed, or the heard values could differ from the held ones.
    ASSERT_TRUE(fixture.console.state().receiverStatus().IsCurrent()) << "read too slowly";
    for (const auto& [caption, value] : held) {
        const auto field = std::find_if(heard->begin(), heard->end(), [&](const HeardNode& node) {
            // Matched by name and by a label relation naming the caption. labelledBy holds several
            // names joined by '|'.
            return node.name == caption && node.labelledBy.split('|').contains(caption);
        });
        ASSERT_NE(field, heard->end()) << caption.toStdString() << " not heard with its label";
        EXPECT_FALSE(value.isEmpty()) << caption.toStdString();
        EXPECT_EQ(field->text.toStdString(), value.toStdString()) << caption.toStdString();
    }
    const std::pair<const char*, const char*> states[] = {
        {"Signal LED", "green"}, {"Lock LED", "green"}, {"LNB Power", "on"}, {"LNB Fault", "off"}};
    // Only the LED states are checked here; the other indicators are checked in process by the
    // test above.
    for (const auto& [name, state] : states) {
        const auto node = std::find_if(heard->begin(), heard->end(), [&](const HeardNode& n) {
            return n.name == QLatin1String(name);
        });
        ASSERT_NE(node, heard->end()) << name;
        EXPECT_EQ(node->description.toStdString(), state) << name;
    }
}

TEST_F(RealDisplay, ThePlatformChoiceTakesAnXDisplayThatAnswers) {
    const QByteArray display = qgetenv("DISPLAY");
    // The DISPLAY the test runs on must answer, and with it the choice must be Qt's X11 platform.
    EXPECT_TRUE(XDisplayReachable(display.constData())) << display.toStdString();
    const char* chosen = PlatformToChoose("", display.constData());
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "xcb");
}

// Disabled while the console still stacks itself over the progress window: on a window manager
// the window stays hidden behind the console for the whole run. Enable it with that fix.
TEST_F(RealDisplay, StartUpDetectionProgressIsOnTopAndWhollyVisible) {
    test::ConsoleFixture fixture;  // no device list: the start-up detection runs
    fixture.console.Initialise();
    fixture.console.show();
    ASSERT_TRUE(fixture.console.startupDetectionRunning());
    QWidget* progress = nullptr;
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            // The assignment inside the predicate keeps the window that was found, so `progress`
            // is set when the wait succeeds.
            return (progress = TopLevelTitled(QStringLiteral("Auto-Detecting Tavik Units...")));
        },
        1s));
    // Decorated by the window manager, and the console's own slide under way.
    test::PumpEventsFor(300ms);
    // The run must still be going, or the window checked below could already be gone.
    ASSERT_TRUE(fixture.console.startupDetectionRunning()) << "the run ended before it was seen";
    EXPECT_TRUE(WhollyOnScreen(*progress))
        << "frame " << progress->frameGeometry().x() << "," << progress->frameGeometry().y();
    EXPECT_TRUE(ScreenShowsWidgets(*progress)) << "covered or stale:" << StaleControls(*progress);
    // The detection must end within 8 s.
    EXPECT_TRUE(PumpEventsUntil([&] { return !fixture.console.startupDetectionRunning(); }, 8s));
}

}  // namespace
}  // namespace q58

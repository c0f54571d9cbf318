// The console on Qt's native Wayland platform, where the compositor places every window and
// keeps none on top at a client's request: the status panel and statistics page are part of
// the console's window, and every progress window and box is a transient child of the dialog
// it speaks for, which the compositor keeps over that dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "console/console_dialog.h"
#include "console/console_fixture.h"
#include "console/content_config_dialog.h"
#include "console/network_config_dialog.h"
#include "console/satellite_config_dialog.h"
#include "controls/message_box_responder.h"
#include "controls/progress_dialog.h"
#include "devices/widgets/device_list_dialog.h"
#include "formats/device_list.h"
#include "q58sim/receiver_state.h"
#include "q58sim/receiver_thread.h"
#include "q58sim/simulated_receiver.h"
#include "status/widgets/statistics_page.h"
#include "status/widgets/status_panel.h"
#include "support/event_pump.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

using namespace std::chrono_literals;
using test::PumpEventsUntil;

class NativeWayland : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            if (qEnvironmentVariableIsSet("Q58_REQUIRE_WAYLAND")) {
                FAIL() << "Q58_REQUIRE_WAYLAND is set but no compositor answers on "
                          "WAYLAND_DISPLAY";
            }
            GTEST_SKIP() << "needs a Wayland compositor: set WAYLAND_DISPLAY";
        }
    }
};

// Counts the Show events a widget gets.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget& widget) { widget.installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        shows += event->type() == QEvent::Show ? 1 : 0;
        return false;
    }
};

// Before the console first shows: the panel is already inside, so the compositor places the
// window at its whole size, and the start-up detection's progress, open before the console
// is, is shown again once the console is there, for a compositor learns a window's parent
// only from a shown one.
TEST_F(NativeWayland, TheConsoleShowsWholeWithItsStartUpDetectionOverIt) {
    test::ConsoleFixture fixture;
    ConsoleDialog& console = fixture.console;
    console.Initialise();
    ASSERT_NE(console.statusPanel(), nullptr);
    EXPECT_EQ(console.statusPanel()->window(), &console);
    ProgressDialog& progress = console.progressDialog();
    ASSERT_TRUE(progress.isOpen());
    QWidget* window = progress.window();
    const ShowCounter counter(*window);
    console.show();
    EXPECT_TRUE(PumpEventsUntil([&] { return counter.shows > 0; }, 2s))
        << "not shown again once the console was";
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(window->windowHandle()->transientParent(), console.windowHandle());
    EXPECT_TRUE(PumpEventsUntil([&] { return !console.startupDetectionRunning(); }, 8s));
    console.ExitConsole();
}

// The console's window in its own coordinates.
QRect InConsole(const QWidget& widget, const QWidget& console) {
    return {widget.mapTo(&console, QPoint(0, 0)), widget.size()};
}

// A console with one simulated receiver on loopback that it follows from the start. Boxes are
// Qt's own, as the user meets them.
class ConsoleOnWayland : public NativeWayland {
protected:
    ConsoleOnWayland() : console(firmware, dir.path()) {}

    void SetUp() override {
        NativeWayland::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        state.mac = {0x02, 0x51, 0x58, 0x00, 0x17, 0x01};
        state.network.receiverIp = {127, 0, 0, 117};
        state.network.statusDestIp = {127, 0, 0, 1};
        state.network.statusDestPort = kDefaultStatusPorts[0];
        state.network.options = 0x05;
        state.rf = {.symbolRate = 27500, .frequency = 12188, .flags = 0x03};
        // On a thread of its own: the console's exchanges block the thread they run on.
        receiver = std::make_unique<sim::ReceiverThread>(
            state, [](sim::SimulatedReceiver& r) { r.SetStatusPeriod(100); });
        ASSERT_TRUE(receiver->started()) << "the loopback receiver did not start";

        DeviceListFile list;
        list.devices.Append(state.address(), state.mac, state.network.statusDestPort);
        ASSERT_TRUE(WriteDeviceListFile(list, dir / kDeviceListFileName));
        console.Initialise();
        console.show();
        ASSERT_TRUE(PumpEventsUntil([&] { return PanelShowsStatus(); }, 5s))
            << "the panel never showed the receiver's status";
    }

    void TearDown() override { console.ExitConsole(); }

    bool PanelShowsStatus() const {
        const StatusPanel* panel = console.statusPanel();
        return panel != nullptr && panel->isVisible() &&
               console.state().receiverStatus().IsCurrent() &&
               !panel->fieldText(StatusPanel::Field::Frequency).isEmpty();
    }

    test::TempDir dir;
    MessageBoxPrompts prompts;
    sim::ReceiverState state;
    std::unique_ptr<sim::ReceiverThread> receiver;
    FirmwareVersions firmware;
    ConsoleDialog console;
};

TEST_F(ConsoleOnWayland, PanelAndPageArePartOfTheConsolesWindow) {
    StatusPanel* panel = console.statusPanel();
    EXPECT_EQ(panel->window(), &console) << "no window of its own for the compositor to drop";
    const QRect controls = InConsole(*console.showStatusBox(), console);
    const QRect panelRect = InConsole(*panel, console);
    EXPECT_TRUE(console.rect().contains(panelRect));
    EXPECT_GT(panelRect.top(), controls.bottom()) << "below the console's controls";
    const QSize closed = console.size();

    panel->pageButton()->click();
    StatisticsPage* page = panel->statisticsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->window(), &console);
    EXPECT_TRUE(PumpEventsUntil([&] { return console.width() > closed.width(); }, 1s))
        << "the window grows to hold the page";
    const QRect pageRect = InConsole(*page, console);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(console.rect().contains(pageRect));
    EXPECT_EQ(pageRect.left(), InConsole(*panel, console).right() + 1) << "against the panel";
    EXPECT_EQ(pageRect.bottom(), InConsole(*panel, console).bottom()) << "bottoms level";
    EXPECT_TRUE(PumpEventsUntil(
        [&] { return !page->totalText(StatisticsPage::Total::EthTxPackets).isEmpty(); }, 2s))
        << "the page counts";

    // The same show and hide commands, in the one window.
    console.showStatusBox()->click();
    EXPECT_EQ(console.statusPanel(), nullptr);
    EXPECT_TRUE(PumpEventsUntil([&] { return console.height() < closed.height(); }, 1s))
        << "the window gives the room back";
    console.showStatusBox()->click();
    ASSERT_NE(console.statusPanel(), nullptr);
    EXPECT_EQ(console.statusPanel()->window(), &console);
    EXPECT_TRUE(PumpEventsUntil([&] { return PanelShowsStatus(); }, 2s));
    EXPECT_TRUE(PumpEventsUntil([&] { return console.size() == closed; }, 1s));

    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            EXPECT_EQ(window, &console)
                << "a window of its own: " << window->metaObject()->className();
        }
    }
}

TEST_F(ConsoleOnWayland, MinimizeAndRestoreBringThePanelBack) {
    StatusPanel* panel = console.statusPanel();
    panel->pageButton()->click();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(console.RunCommand(ConsoleCommand::Minimize));
        EXPECT_TRUE(console.state().hiddenToTray());
        test::PumpEventsFor(100ms);
        // A compositor tells a client nothing when it restores a minimised window: the
        // console is shown again as the platform does it, restore reported or not.
        if (round == 1) {
            console.showNormal();
        } else {
            ASSERT_TRUE(console.RunCommand(ConsoleCommand::OpenConsole));
        }
        EXPECT_TRUE(PumpEventsUntil([&] { return PanelShowsStatus(); }, 2s));
        EXPECT_FALSE(console.state().hiddenToTray());
        EXPECT_FALSE(console.isMinimized());
        ASSERT_EQ(console.statusPanel(), panel);
        ASSERT_NE(panel->statisticsPage(), nullptr);
        EXPECT_TRUE(panel->statisticsPage()->isVisible());
        EXPECT_TRUE(console.showStatusBox()->isChecked());
    }
}

bool IsProgressWindow(const QWidget& window) {
    return qobject_cast<const QMessageBox*>(&window) == nullptr &&
           window.findChild<QProgressBar*>() != nullptr;
}

// Every top-level window shown while it lives, with the window Qt made it a transient child of
// (what the compositor is told it belongs to), and whether it is the transient child of the
// modal dialog running when it appeared, if one ran.
class ShownWindows : public QObject {
public:
    struct Shown {
        QPointer<QWidget> window;
        QString title;  // and a box's text
        QPointer<QWindow> transientParent;
        bool parentShown;
        bool underModal;
        bool childOfThatModal;
        bool box;
        bool progress;
    };

    ShownWindows() { QApplication::instance()->installEventFilter(this); }
    ~ShownWindows() override { QApplication::instance()->removeEventFilter(this); }

    std::vector<Shown> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow() &&
            widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip) {
            QWindow* parent =
                widget->windowHandle() ? widget->windowHandle()->transientParent() : nullptr;
            bool parentShown = false;
            for (const QWidget* window : QApplication::topLevelWidgets()) {
                parentShown |=
                    parent != nullptr && window->windowHandle() == parent && window->isVisible();
            }
            QWidget* modal = QApplication::activeModalWidget();
            const bool underModal = modal != nullptr && modal != widget;
            const auto* box = qobject_cast<QMessageBox*>(widget);
            const QString title = widget->windowTitle() +
                                  (box != nullptr ? QStringLiteral(": ") + box->text() : QString());
            shown.push_back({widget, title, parent, parentShown, underModal,
                             underModal && parent != nullptr && parent == modal->windowHandle(),
                             box != nullptr, IsProgressWindow(*widget)});
        }
        return false;
    }
};

// While it lives, every modal window that opens and is not `spared` is closed as by its close
// button, on a timer of its own so that it also acts inside a step of the DialogDriver.
class ModalCloser {
public:
    explicit ModalCloser(std::function<bool(QWidget*)> spared) : spared_(std::move(spared)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && !spared_(modal)) {
                modal->close();
            }
        });
        timer_.start(20);
    }

private:
    std::function<bool(QWidget*)> spared_;
    QTimer timer_;
};

// Once a dialog of type D runs modally, runs `steps` on it and closes it.
template <typename D>
class DialogDriver {
public:
    explicit DialogDriver(std::function<void(D&)> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            timer_.stop();
            ran = true;
            steps_(*dialog);
            dialog->done(QDialog::Rejected);
        });
        timer_.start(20);
    }

    bool ran = false;

private:
    std::function<void(D&)> steps_;
    QTimer timer_;
};

// What the dialog's steps showed, checked while the dialog is still there: the dialog is the
// console's transient child; every other window the transient child of a shown window: the
// dialog (the console before the dialog first shows), or a dialog of its own that was running
// when it appeared.
void ExpectTransientChildren(const ShownWindows& windows, const QWidget& dialog,
                             const ConsoleDialog& console, int progressWindows, int boxes) {
    int progress = 0;
    int shownBoxes = 0;
    for (const ShownWindows::Shown& shown : windows.shown) {
        SCOPED_TRACE(shown.title.toStdString());
        if (shown.window == &dialog) {
            EXPECT_EQ(shown.transientParent, console.windowHandle());
            continue;
        }
        EXPECT_TRUE(shown.parentShown) << "a compositor keeps a window over a shown one only";
        if (shown.underModal) {
            EXPECT_TRUE(shown.childOfThatModal);
        } else {
            // Before the dialog first shows, over the console it will stand over.
            EXPECT_TRUE(shown.transientParent == dialog.windowHandle() ||
                        shown.transientParent == console.windowHandle());
        }
        progress += shown.progress ? 1 : 0;
        shownBoxes += shown.box ? 1 : 0;
    }
    EXPECT_GE(progress, progressWindows) << "progress windows";
    EXPECT_GE(shownBoxes, boxes) << "boxes";
}

// Runs the command; once its dialog runs, its steps, the check above and the dialog's end.
// Every other modal window, box or question, is answered by closing it.
template <typename D>
void Drive(ConsoleDialog& console, ConsoleCommand command, const std::function<void(D&)>& steps,
           int progressWindows, int boxes) {
    const ShownWindows windows;
    DialogDriver<D> driver([&](D& dialog) {
        steps(dialog);
        ExpectTransientChildren(windows, dialog, console, progressWindows, boxes);
    });
    const ModalCloser closer([](QWidget* modal) { return qobject_cast<D*>(modal) != nullptr; });
    EXPECT_TRUE(console.RunCommand(command));
    EXPECT_TRUE(driver.ran) << "the dialog never ran";
}

TEST_F(ConsoleOnWayland, EveryDialogsProgressWindowAndBoxesAreItsTransientChildren) {
    {
        SCOPED_TRACE("Satellite");
        Drive<SatelliteConfigDialog>(
            console, ConsoleCommand::SatelliteConfiguration,
            [](SatelliteConfigDialog& dialog) { dialog.Send(); }, 1, 1);
    }
    {
        // On loopback the address rules refuse before anything is sent.
        SCOPED_TRACE("Network");
        Drive<NetworkConfigDialog>(
            console, ConsoleCommand::NetworkConfiguration,
            [](NetworkConfigDialog& dialog) { dialog.Send(); }, 0, 1);
    }
    {
        // The table is read before the dialog shows, then sent back.
        SCOPED_TRACE("Content");
        Drive<ContentConfigDialog>(
            console, ConsoleCommand::ContentConfiguration,
            [](ContentConfigDialog& dialog) { dialog.Send(); }, 2, 1);
    }
    {
        SCOPED_TRACE("Manage Device List");
        Drive<DeviceListDialog>(
            console, ConsoleCommand::ManageDeviceList,
            [](DeviceListDialog& dialog) {
                dialog.AutoDetect();
                EXPECT_TRUE(PumpEventsUntil([&] { return !dialog.detecting(); }, 8s));
                dialog.SelectRows({0});
                dialog.CheckDeviceStatus();
            },
            2, 1);
    }
}

}  // namespace
}  // namespace q58

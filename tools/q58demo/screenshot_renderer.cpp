/*
 * Renders the README's screenshots. It starts three demo receivers on loopback and points a
 * ConsoleDialog at a device list in a temporary directory. It pumps the event loop until the
 * status is current and the tray shows locked. Then it grabs the console, status panel, statistics
 * page, menus, tray images and About box into PNG files. Helpers pump events for a time or until a
 * condition, lay pixmaps side by side and save them. A failure stops with a message in error;
 * files written before it stay.
 */
#include "q58demo/screenshot_renderer.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <functional>
#include <vector>

#include "console/about_box.h"
#include "console/console_dialog.h"
#include "controls/console_pictures.h"
#include "platform/instance_lock.h"
#include "q58demo/demo_receivers.h"
#include "status/widgets/status_panel.h"

namespace q58 {
namespace {

using Clock = std::chrono::steady_clock;

// Horizontal spacing in pixels between the pictures SideBySide places next to each other.
constexpr int kGap = 16;

// Runs the event loop until `done` holds or `limit` passes.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        // Each round handles events for up to 20 ms and then sleeps 5 ms, so done is checked
        // roughly every 25 ms and limit can be overrun by about one round.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration) {
    // A condition that never holds turns PumpUntil into a fixed wait.
    PumpUntil([] { return false; }, duration);
}

bool Save(const QPixmap& pixmap, const std::filesystem::path& directory, const char* name,
          std::string& error) {
    const std::filesystem::path path = directory / name;
    if (!pixmap.save(QString::fromStdString(path.string()), "PNG")) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Pictures side by side on the palette's window colour, tops aligned.
QPixmap SideBySide(const std::vector<QPixmap>& pictures) {
    int width = 0;
    int height = 0;
    for (const QPixmap& picture : pictures) {
        // The gap comes before every picture but the first: pictures 100 and 200 wide give 100 +
        // 16 + 200 = 316.
        width += picture.width() + (width > 0 ? kGap : 0);
        height = std::max(height, picture.height());
    }
    QPixmap result(width, height);
    // Filled first, because a shorter picture leaves space uncovered below it.
    result.fill(QApplication::palette().window().color());
    QPainter painter(&result);
    int x = 0;
    for (const QPixmap& picture : pictures) {
        painter.drawPixmap(x, 0, picture);
        x += picture.width() + kGap;
    }
    return result;
}

QPixmap RenderMenu(QMenu* menu) {
    // Shown at the origin and given 100 ms of events, so that it is laid out and painted before
    // the grab.
    menu->popup(QPoint(0, 0));
    PumpFor(std::chrono::milliseconds(100));
    QPixmap picture = menu->grab();
    menu->hide();
    return picture;
}

QPixmap RenderTrayStates() {
    constexpr int kSize = 32;
    // Each 32-pixel icon sits in a 40-pixel cell with a 4-pixel margin; the four tray states run
    // across, one row on a light background and one on a dark one.
    constexpr int kCell = kSize + 8;
    const QColor backgrounds[] = {QColor(0xF0, 0xF0, 0xF0), QColor(0x20, 0x22, 0x26)};
    QPixmap result(4 * kCell, 2 * kCell);
    QPainter painter(&result);
    for (int row = 0; row < 2; ++row) {
        painter.fillRect(0, row * kCell, result.width(), kCell, backgrounds[row]);
        for (int state = 0; state < 4; ++state) {
            painter.drawPixmap(state * kCell + 4, row * kCell + 4, TrayPixmap(state, kSize));
        }
    }
    return result;
}

}  // namespace

bool RenderScreenshots(const std::filesystem::path& directory, std::string& error) {
    std::error_code ec;
    // Gives no error when the directory already exists.
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        error = "cannot create " + directory.string() + ": " + ec.message();
        return false;
    }
    // The receivers use the console's status ports; a running console holds them.
    const InstanceLock lock;
    if (lock.alreadyRunning()) {
        error = "a Q58 Management Console is running; end it first";
        return false;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        error = "cannot create a temporary directory";
        return false;
    }
    const std::filesystem::path workDirectory = work.path().toStdString();
    const auto states = DemoReceivers::DemoStates();
    DemoReceivers receivers;
    // Status every 100 ms, half the demo's default period, so the console gets fresh status
    // sooner.
    if (!receivers.Start(states, 100)) {
        error = "the simulated receivers could not start on 127.0.0.61..63";
        return false;
    }
    if (!WriteDeviceListFile(DemoReceivers::DeviceListFor(states),
                             workDirectory / kDeviceListFileName)) {
        error = "cannot write the device list";
        return false;
    }

    FirmwareVersions firmware;
    ConsoleDialog console(firmware, workDirectory);
    console.Initialise();
    console.show();
    // The receivers need a moment after a retune to find signal and lock.
    const bool ready = PumpUntil(
        [&] {
            return console.statusPanel() != nullptr &&
                   console.state().receiverStatus().IsCurrent() &&
                   console.trayState() == kTrayLocked;
        },
        std::chrono::seconds(8));
    if (!ready || console.statusPanel() == nullptr) {
        error = "the console did not show the receiver's status";
        return false;
    }
    StatusPanel& panel = *console.statusPanel();
    panel.ToggleStatisticsPage();
    // Two and a half seconds of events let the page open before it is checked and grabbed.
    PumpFor(std::chrono::milliseconds(2500));
    if (panel.statisticsPage() == nullptr) {
        error = "the statistics page did not open";
        return false;
    }

    const QPixmap consolePicture = console.grab();
    const QPixmap panelPicture = panel.grab();
    const QPixmap pagePicture = panel.statisticsPage()->grab();
    if (!Save(consolePicture, directory, "console.png", error) ||
        !Save(SideBySide({panelPicture, pagePicture}), directory, "status-panel.png", error)) {
        return false;
    }

    // As the windows stand: the console with the panel below it and the page at its right.
    {
        // Positions are taken relative to the console, and all is their union. Subtracting its
        // top-left moves a window that lies above or left of the console into the picture: a page
        // at x = -50 is drawn at 0.
        const QPoint origin = console.pos();
        const QRect consoleRect(console.pos() - origin, consolePicture.size());
        const QRect panelRect(panel.pos() - origin, panelPicture.size());
        const QRect pageRect(panel.statisticsPage()->pos() - origin, pagePicture.size());
        const QRect all = consoleRect.united(panelRect).united(pageRect);
        QPixmap overview(all.size());
        // Transparent, so the space between the windows stays empty.
        overview.fill(Qt::transparent);
        QPainter painter(&overview);
        painter.drawPixmap(consoleRect.topLeft() - all.topLeft(), consolePicture);
        painter.drawPixmap(panelRect.topLeft() - all.topLeft(), panelPicture);
        painter.drawPixmap(pageRect.topLeft() - all.topLeft(), pagePicture);
        // The painter is ended before the pixmap is saved.
        painter.end();
        if (!Save(overview, directory, "overview.png", error)) {
            return false;
        }
    }

    std::vector<QPixmap> menus;
    // Only menu-bar entries that have a menu are rendered, left to right, followed by the tray's
    // menu.
    for (QAction* action : console.consoleMenuBar()->actions()) {
        if (action->menu() != nullptr) {
            menus.push_back(RenderMenu(action->menu()));
        }
    }
    menus.push_back(RenderMenu(&console.tray().menu()));
    if (!Save(SideBySide(menus), directory, "menus.png", error) ||
        !Save(RenderTrayStates(), directory, "tray-states.png", error)) {
        return false;
    }

    const ReceiverStatus& status = console.state().receiverStatus();
    // The About box shows the firmware versions from the receiver's latest status packet, not the
    // default-constructed firmware the console was made with.
    const FirmwareVersions shown{status.packet().dspFirmware(), status.packet().ucFirmware()};
    AboutBox about(shown, &console);
    about.show();
    PumpFor(std::chrono::milliseconds(100));
    // The box is hidden whether or not saving worked; the result is returned after the console
    // exits.
    const bool aboutSaved = Save(about.grab(), directory, "about.png", error);
    about.hide();

    // The demo's files stay in the temporary directory.
    console.ExitConsole();
    return aboutSaved;
}

}  // namespace q58

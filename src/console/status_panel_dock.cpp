#include "console/status_panel_dock.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <thread>

#include "status/widgets/status_panel.h"

namespace q58 {
namespace {

constexpr int kSlideStep = 10;
constexpr int kSlideWaitMs = 10;
// Holds the slide to a few seconds however tall a panel comes.
constexpr int kMaxSlideSteps = 200;

// Platforms without a screen show no slide, so it is not waited for there.
bool SlideIsVisible() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Lets the window system see each step of a slide while the thread waits between them; input
// and socket reads wait for the slide to end.
void WaitOneSlideStep() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
    std::this_thread::sleep_for(std::chrono::milliseconds(kSlideWaitMs));
}

}  // namespace

StatusPanelDock::StatusPanelDock(QWidget& console, StatusTicker& ticker)
    : console_(console), ticker_(ticker) {}

StatusPanelDock::~StatusPanelDock() = default;

QPoint StatusPanelDock::Position() const {
    const QRect frame = console_.frameGeometry();
    return {frame.left(), frame.top() + frame.height()};
}

void StatusPanelDock::DockInside(QBoxLayout& layout) {
    area_ = new QWidget(&console_);
    auto* outer = new QHBoxLayout(area_);
    outer->setContentsMargins(0, 0, 0, 0);
    // Page against panel, as the page's window stands against the panel's; both to the left.
    row_ = new QHBoxLayout;
    row_->setSpacing(0);
    outer->addLayout(row_);
    outer->addStretch(1);
    layout.addWidget(area_);
    area_->hide();
}

void StatusPanelDock::Open() {
    if (docked()) {
        panel_ = std::make_unique<StatusPanel>(ticker_, area_);
        panel_->setWindowFlags(Qt::Widget);
        panel_->setFixedSize(panel_->sizeHint());
        panel_->DockPageIn(row_);
        row_->addWidget(panel_.get(), 0, Qt::AlignBottom);
        panel_->show();
        area_->show();
        return;
    }
    panel_ = std::make_unique<StatusPanel>(ticker_, &console_);
    StatusPanel& panel = *panel_;
    panel.move(Position());
    if (!SlideIsVisible()) {
        panel.show();
        return;
    }
    // The panel keeps its size and layout; the slide uncovers it from the top, as a window
    // growing downward over fixed children would.
    panel.setMask(QRegion(0, 0, 1, 1));
    panel.show();
    const int width = panel.width();
    const int height = panel.height();
    // What a widget draws while it lies under the mask never reaches the screen, yet Qt counts
    // it as drawn: values set during the slide would stay blank until they change again. So
    // every widget a strip uncovers is drawn afresh; a list's viewport is not redrawn with its
    // parent, hence each widget on its own.
    int uncovered = 0;
    const auto uncoverTo = [&](int bottom) {
        if (bottom > uncovered) {
            const QRect strip(0, uncovered, width, bottom - uncovered);
            panel.update(strip);
            for (QWidget* child : panel.findChildren<QWidget*>()) {
                if (QRect(child->mapTo(&panel, QPoint(0, 0)), child->size()).intersects(strip)) {
                    child->update();
                }
            }
            uncovered = bottom;
        }
    };
    for (int s = 0, step = 0; s < height && step < kMaxSlideSteps; s += kSlideStep, ++step) {
        panel.move(Position());
        panel.setMask(QRegion(0, 0, width, std::max(s, 1)));
        uncoverTo(std::max(s, 1));
        console_.activateWindow();
        WaitOneSlideStep();
    }
    panel.clearMask();
    uncoverTo(height);
    panel.move(Position());
    console_.activateWindow();
}

void StatusPanelDock::Close() {
    if (!panel_) {
        return;
    }
    if (docked()) {
        panel_.reset();
        area_->hide();
        return;
    }
    StatusPanel& panel = *panel_;
    const int width = panel.width();
    const int height = panel.height();
    const int steps =
        SlideIsVisible() ? std::min((height + kSlideStep - 1) / kSlideStep, kMaxSlideSteps) : 0;
    for (int step = 0; step < steps; ++step) {
        panel.move(Position());
        panel.setMask(QRegion(0, 0, width, std::max(height - step * kSlideStep, 1)));
        console_.activateWindow();
        WaitOneSlideStep();
    }
    panel.hide();
    panel_.reset();
}

void StatusPanelDock::Follow() {
    if (panel_ && !docked()) {
        panel_->move(Position());
    }
}

// Docked inside, the panel goes and comes with the console's window as a whole.

void StatusPanelDock::HideWithConsole() {
    if (panel_ && !docked()) {
        panel_->HideWithPage();
    }
}

void StatusPanelDock::ShowWithConsole() {
    if (panel_ && !docked() && panel_->isHidden()) {
        panel_->move(Position());
        panel_->showNormal();
        panel_->ShowPage();
    }
}

}  // namespace q58

#pragma once

// Whether the X server shows what a window holds: the screen read back against the window's
// own rendering, which offscreen tests cannot compare.

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "support/event_pump.h"

namespace q58::test {

// What the X server holds where the window's contents are, read back from the root window so
// that whatever covers the window shows too.
inline QImage OnScreen(const QWidget& window) {
    const QPoint at = window.mapToGlobal(QPoint(0, 0));
    return window.screen()
        ->grabWindow(0, at.x(), at.y(), window.width(), window.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What the window's widgets hold, drawn afresh.
inline QImage OwnRendering(QWidget& window) {
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Waits up to `limit` for the screen to show what the window holds.
inline bool ScreenShowsWidgets(QWidget& window,
                               std::chrono::milliseconds limit = std::chrono::seconds(1)) {
    return PumpEventsUntil([&] { return OnScreen(window) == OwnRendering(window); }, limit);
}

// A shown top-level window with this title, if there is one.
inline QWidget* TopLevelTitled(const QString& title) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == title) {
            return window;
        }
    }
    return nullptr;
}

// Runs a procedure that waits with the event loop going, and watches it with a 10 ms probe
// timer: whether the loop ran meanwhile, its longest stall, and for every step ("60%") of its
// progress window whether the screen showed what the window held.
class ProcedureOnScreen {
public:
    using FindWindow = std::function<QWidget*()>;

    // `progressWindow` finds the progress window while it shows; `onWindow` is called at every
    // tick while it does.
    explicit ProcedureOnScreen(FindWindow progressWindow,
                               std::function<void(QWidget&)> onWindow = {})
        : progressWindow_(std::move(progressWindow)), onWindow_(std::move(onWindow)) {
        probe_.setInterval(10);
        QObject::connect(&probe_, &QTimer::timeout, [this] { Tick(); });
    }

    // False when the procedure had not ended after `limit`.
    bool Run(const std::function<void()>& procedure, std::chrono::milliseconds limit) {
        bool ended = false;
        probe_.start();
        QTimer::singleShot(0, [&] {
            running_ = true;
            lastTick_ = std::chrono::steady_clock::now();
            procedure();
            running_ = false;
            ended = true;
        });
        const bool done = PumpEventsUntil([&] { return ended; }, limit);
        probe_.stop();
        return done;
    }

    int ticks() const { return ticks_; }
    std::chrono::milliseconds longestStall() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(longestStall_);
    }
    // How many steps the window showed.
    std::size_t steps() const { return steps_.size(); }
    // The steps that stood for at least `ticks` probe ticks (time enough for the window to be
    // mapped and exposed) without the screen ever showing the window as it held them.
    std::string StepsNeverDrawn(int ticks = 10) const {
        std::string never;
        for (const auto& [text, step] : steps_) {
            if (step.ticks >= ticks && !step.drawn) {
                never += " " + text.toStdString();
            }
        }
        return never;
    }

private:
    void Tick() {
        const auto now = std::chrono::steady_clock::now();
        if (running_) {
            ++ticks_;
            longestStall_ = std::max(longestStall_, now - lastTick_);
        }
        lastTick_ = now;
        QWidget* window = progressWindow_();
        if (window == nullptr) {
            return;
        }
        if (onWindow_) {
            onWindow_(*window);
        }
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->text().endsWith(QLatin1Char('%'))) {
                Step& step = steps_[label->text()];
                ++step.ticks;
                step.drawn = step.drawn || OnScreen(*window) == OwnRendering(*window);
            }
        }
    }

    FindWindow progressWindow_;
    std::function<void(QWidget&)> onWindow_;
    QTimer probe_;
    bool running_ = false;
    int ticks_ = 0;
    std::chrono::steady_clock::time_point lastTick_;
    std::chrono::steady_clock::duration longestStall_{};
    struct Step {
        int ticks = 0;
        bool drawn = false;
    };
    std::map<QString, Step> steps_;
};

}  // namespace q58::test

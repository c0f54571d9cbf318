#pragma once

// What the console's tests share: a console on a temporary directory, boxes answered without
// anyone (questions with No), detector questions declined, and a way through modal boxes.

#include <QApplication>
#include <QTimer>
#include <functional>
#include <vector>

#include "config/outcome_messages.h"
#include "console/console_dialog.h"
#include "devices/device_detector.h"
#include "platform/prompts.h"
#include "support/temp_dir.h"

namespace q58::test {

// Records every box; answers OK, or No to a question so that no detection run asks for manual
// entries in a loop.
class QuietPrompts : public PromptResponder {
public:
    QuietPrompts() : scope_(*this) {}
    PromptAnswer Answer(const Prompt& prompt) override {
        shown.push_back(prompt);
        return prompt.buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
    }
    std::vector<Prompt> shown;

private:
    ScopedPromptResponder scope_;
};

// Leaves every receiver the detection run finds where it is.
class DecliningDetectorDialogs : public DetectorDialogs {
public:
    bool AskNewAddress(DeviceDetector&, const MacAddress&, const Ipv4Address&) override {
        ++asked;
        return false;
    }
    bool AskManualDevice(DeviceDetector&) override {
        ++asked;
        return false;
    }
    void Report(const Outcome& outcome) override { ShowOutcome(outcome); }
    int asked = 0;
};

// While it lives, every modal window that opens is handed to `inspect` and closed, so that a
// modal loop never waits for a click.
class ModalCloser {
public:
    explicit ModalCloser(std::function<void(QWidget*)> inspect = {})
        : inspect_(std::move(inspect)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++closed;
                if (inspect_) {
                    inspect_(modal);
                }
                modal->close();
            }
        });
        timer_.start();
    }

    int closed = 0;

private:
    std::function<void(QWidget*)> inspect_;
    QTimer timer_;
};

class ConsoleFixture {
public:
    ConsoleFixture() : console(firmware, dir.path()) {
        console.state().detector().SetDialogs(&detectorDialogs);
        QObject::connect(&console, &ConsoleDialog::statusPortBound,
                         [this](std::uint16_t port) { boundPorts.push_back(port); });
        QObject::connect(&console, &ConsoleDialog::trayImageSent,
                         [this](int state) { traySent.push_back(state); });
    }

    TempDir dir;
    QuietPrompts prompts;
    DecliningDetectorDialogs detectorDialogs;
    FirmwareVersions firmware;
    ConsoleDialog console;
    std::vector<std::uint16_t> boundPorts;
    std::vector<int> traySent;
};

}  // namespace q58::test

#pragma once

// What every dialog that runs a receiver procedure shares: its "Transmission Progress" window,
// its place above the console's other windows (given up while the procedure or a window of its
// own needs to be seen), and the Send/Cancel row.

#include <QDialog>

#include <functional>

#include "controls/window_progress.h"

class QLayout;
class QPushButton;

namespace q58 {

class TopClaim;

class ReceiverDialog : public QDialog {
    Q_OBJECT
public:
    const WindowProgress& progress() const { return progress_; }
    // Whether it claims the top now (none of its own windows shows, no procedure runs).
    bool ClaimsTop() const;

protected:
    explicit ReceiverDialog(QWidget* parent = nullptr);

    WindowProgress& progressReporter() { return progress_; }
    // "Send" (the default button) runs `send` and keeps the dialog open; "Cancel" closes it.
    // The row goes to the bottom of the dialog's layout; `sendButton` receives Send.
    QLayout* MakeSendCancelRow(std::function<void()> send, QPushButton*& sendButton);

    // Runs a procedure that may show windows of its own: the dialog stays off the top until it
    // ends and claims it again afterwards.
    template <typename Procedure>
    auto RunProcedure(Procedure&& procedure) {
        const Busy busy(*this);
        return procedure();
    }

private:
    class Busy {
    public:
        explicit Busy(ReceiverDialog& dialog);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        ReceiverDialog& dialog_;
    };

    WindowProgress progress_;
    TopClaim* topClaim_;  // owned by the dialog
    bool busy_ = false;
};

}  // namespace q58

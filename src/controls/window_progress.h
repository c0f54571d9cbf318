#pragma once

// The progress of a dialog's receiver procedure, shown in the "Transmission Progress" window over
// that dialog. The dialog gives up its place on top first, so the window can appear above it.

#include <QPointer>

#include "controls/progress_dialog.h"
#include "platform/progress_reporter.h"

class QWidget;

namespace q58 {

class WindowProgress final : public ProgressReporter {
public:
    explicit WindowProgress(QWidget& owner) : owner_(&owner) {}

    void Open() override;
    void SetProgress(int percent) override { window_.SetProgress(percent); }
    void SetCaption(const QString& caption) { window_.SetCaption(caption); }
    void Close() override { window_.Close(); }

    const ProgressDialog& window() const { return window_; }

private:
    QPointer<QWidget> owner_;
    ProgressDialog window_;
};

}  // namespace q58

#pragma once

// The small modeless "Transmission Progress" window shown while an exchange with a receiver
// blocks the UI thread. Its owner opens it, sets the progress between blocking steps and closes
// it; the same object may be opened again later.

#include <memory>

#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

namespace q58 {

inline constexpr const char* kProgressTitle = "Transmission Progress";

class ProgressDialog {
public:
    ProgressDialog();
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // Creates and shows the window at 0%, centred over anchor when one is given. An open window
    // is closed first.
    void Open(const QString& caption = QString::fromLatin1(kProgressTitle),
              const QWidget* anchor = nullptr);
    // Shows v as "v%" and moves the bar to v + 1 (held inside its range), repainting at once
    // because the caller does not return to the event loop between steps. Nothing when closed.
    void SetProgress(int value);
    void Close();
    // Renames an open window; nothing when closed.
    void SetCaption(const QString& caption);

    bool isOpen() const { return window_ != nullptr; }
    bool isVisible() const;
    QString text() const;
    int barValue() const;
    QString caption() const;

private:
    std::unique_ptr<QWidget> window_;
    QLabel* label_ = nullptr;      // owned by window_
    QProgressBar* bar_ = nullptr;  // owned by window_
};

}  // namespace q58

#pragma once

// The small modeless "Transmission Progress" window shown while an exchange with a receiver
// blocks the UI thread. Its owner opens it, sets the progress between blocking steps and closes
// it; the same object may be opened again later.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace q58 {

inline constexpr const char* kProgressTitle = "Transmission Progress";

class ProgressDialog {
public:
    // `owner`: the window the progress reports on, if one is known when the object is made.
    explicit ProgressDialog(QWidget* owner = nullptr);
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // Creates and shows the window at 0% over the window it reports on (`anchor`, else the
    // owner), or over the nearest shown window that one belongs to while it is not shown yet:
    // centred on it and transient for it, so the window manager keeps it above that window.
    // An open window is closed first.
    void Open(const QString& caption = QString::fromLatin1(kProgressTitle),
              const QWidget* anchor = nullptr);
    // Shows v as "v%" and moves the bar to v + 1 (held inside its range), repainting at once
    // because the caller does not return to the event loop between steps. Nothing when closed.
    void SetProgress(int value);
    void Close();
    // Renames an open window; nothing when closed.
    void SetCaption(const QString& caption);
    // Centres the open window over its window again and raises it, once that window has moved
    // or others (the status panel) have opened over it.
    void FollowOwner();

    bool isOpen() const { return !window_.isNull(); }
    bool isVisible() const;
    QString text() const;
    int barValue() const;
    QString caption() const;
    // The open window, for placement checks.
    QWidget* window() const { return window_.data(); }

private:
    void CentreOver(const QWidget& anchor);

    QPointer<QWidget> owner_;
    QPointer<QWidget> anchor_;
    // Its Qt parent is the window it reports on, which may delete it first.
    QPointer<QWidget> window_;
    QLabel* label_ = nullptr;      // owned by window_
    QProgressBar* bar_ = nullptr;  // owned by window_
};

}  // namespace q58

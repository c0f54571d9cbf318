#include "controls/progress_dialog.h"

#include <algorithm>

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>

namespace q58 {

namespace {

constexpr int kBarMinimum = 0;
constexpr int kBarMaximum = 100;
constexpr int kBarWidth = 260;

// Takes no input: neither Escape nor the window manager's close ends it under the exchange it
// reports on; only its owner does.
class ProgressWindow : public QWidget {
public:
    ProgressWindow()
        : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

ProgressDialog::ProgressDialog() = default;

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::Open(const QString& caption, const QWidget* anchor) {
    Close();
    auto window = std::make_unique<ProgressWindow>();
    window->setWindowTitle(caption);

    auto* layout = new QVBoxLayout(window.get());
    label_ = new QLabel(QStringLiteral("0%"), window.get());
    label_->setAlignment(Qt::AlignCenter);
    bar_ = new QProgressBar(window.get());
    bar_->setRange(kBarMinimum, kBarMaximum);
    bar_->setValue(kBarMinimum);
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(kBarWidth);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    window->setFixedSize(window->sizeHint());

    if (anchor != nullptr) {
        const QRect frame = anchor->window()->frameGeometry();
        window->move(frame.center() - window->rect().center());
        // Transient for the anchor's window, so window managers keep it above that window.
        if (QWindow* over = anchor->window()->windowHandle()) {
            window->winId();
            window->windowHandle()->setTransientParent(over);
        }
    }
    window_ = std::move(window);
    window_->show();
    window_->raise();
    window_->repaint();
}

void ProgressDialog::SetProgress(int value) {
    if (!window_) {
        return;
    }
    label_->setText(QString::asprintf("%d%%", value));
    // A native bar clamps a position outside its range; QProgressBar would ignore it instead.
    const long long position = static_cast<long long>(value) + 1;
    bar_->setValue(
        static_cast<int>(std::clamp<long long>(position, bar_->minimum(), bar_->maximum())));
    window_->repaint();
}

void ProgressDialog::SetCaption(const QString& caption) {
    if (window_) {
        window_->setWindowTitle(caption);
    }
}

void ProgressDialog::Close() {
    if (!window_) {
        return;
    }
    window_->hide();
    label_ = nullptr;
    bar_ = nullptr;
    window_.reset();
}

bool ProgressDialog::isVisible() const {
    return window_ && window_->isVisible();
}

QString ProgressDialog::text() const {
    return label_ ? label_->text() : QString();
}

int ProgressDialog::barValue() const {
    return bar_ ? bar_->value() : kBarMinimum;
}

QString ProgressDialog::caption() const {
    return window_ ? window_->windowTitle() : QString();
}

}  // namespace q58

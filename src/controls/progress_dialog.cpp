#include "controls/progress_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>

namespace q58 {

namespace {

constexpr int kBarMinimum = 0;
constexpr int kBarMaximum = 100;
constexpr int kBarWidth = 260;
// Room in the title bar beside the caption: the window manager's icon, margins and handles.
constexpr int kTitleBarAllowance = 96;

// Takes no input: neither Escape nor the window manager's close ends it under the exchange it
// reports on; only its owner does.
class ProgressWindow : public QWidget {
public:
    explicit ProgressWindow(QWidget* parent)
        : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Wide enough that the title bar shows the whole caption; title bars use a bold face of about
// the application's size.
int CaptionWidth(const QString& caption) {
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarAllowance;
}

}  // namespace

ProgressDialog::ProgressDialog(QWidget* owner) : owner_(owner) {}

ProgressDialog::~ProgressDialog() {
    Close();
}

void ProgressDialog::Open(const QString& caption, const QWidget* anchor) {
    Close();
    anchor_ = const_cast<QWidget*>(anchor != nullptr ? anchor : owner_.data());
    QWidget* parent = anchor_ ? anchor_->window() : nullptr;
    if (parent != nullptr) {
        // The transient hint is taken from the parent's native window when this one is
        // created, even before the parent is first shown.
        parent->winId();
    }
    auto* window = new ProgressWindow(parent);
    window->setWindowTitle(caption);

    auto* layout = new QVBoxLayout(window);
    label_ = new QLabel(QStringLiteral("0%"), window);
    label_->setAlignment(Qt::AlignCenter);
    bar_ = new QProgressBar(window);
    bar_->setRange(kBarMinimum, kBarMaximum);
    bar_->setValue(kBarMinimum);
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(kBarWidth);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    const QSize hint = window->sizeHint();
    window->setFixedSize(std::max(hint.width(), CaptionWidth(caption)), hint.height());

    window_ = window;
    if (anchor_) {
        CentreOver(*anchor_);
    }
    window_->show();
    // Again now that the frame is known.
    FollowOwner();
    window_->repaint();
}

void ProgressDialog::CentreOver(const QWidget& anchor) {
    // move() places the frame, so the frames are what is centred.
    QRect mine = window_->frameGeometry();
    mine.moveCenter(anchor.window()->frameGeometry().center());
    window_->move(mine.topLeft());
}

void ProgressDialog::FollowOwner() {
    if (!window_) {
        return;
    }
    if (anchor_) {
        CentreOver(*anchor_);
    }
    window_->raise();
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
    label_ = nullptr;
    bar_ = nullptr;
    if (window_) {
        window_->hide();
        delete window_.data();
    }
    window_ = nullptr;
}

bool ProgressDialog::isVisible() const {
    return window_ && window_->isVisible();
}

QString ProgressDialog::text() const {
    return window_ ? label_->text() : QString();
}

int ProgressDialog::barValue() const {
    return window_ ? bar_->value() : kBarMinimum;
}

QString ProgressDialog::caption() const {
    return window_ ? window_->windowTitle() : QString();
}

}  // namespace q58

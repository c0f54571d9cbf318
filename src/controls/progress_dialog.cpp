#include "controls/progress_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>

#include "controls/window_placement.h"

namespace q58 {

namespace {

constexpr int kBarMinimum = 0;
constexpr int kBarMaximum = 100;
constexpr int kBarWidth = 260;
// Room in the title bar beside the caption: the window manager's icon, margins and handles.
constexpr int kTitleBarAllowance = 96;
// Where Qt draws the title bar itself (Wayland), the caption is centred between the icon and
// three buttons at the right, so as much room again on the left.
constexpr int kDrawnTitleBarAllowance = 160;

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
    return QFontMetrics(font).horizontalAdvance(caption) +
           (ApplicationPlacesWindows() ? kTitleBarAllowance : kDrawnTitleBarAllowance);
}

// A window system that places every window learns a window's parent when the window is shown,
// and only from a parent already there. A progress window opened before its parent first shows
// (the start-up detection's, before the console) is shown again once the parent is.
class ShowAgainWithParent : public QObject {
public:
    ShowAgainWithParent(QWidget& window, QWindow& parent) : QObject(&window), window_(window) {
        parent.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* parent = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && parent != nullptr && parent->isExposed()) {
            parent->removeEventFilter(this);
            window_.hide();
            window_.show();
        }
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace

ProgressDialog::ProgressDialog(QWidget* owner) : owner_(owner) {}

ProgressDialog::~ProgressDialog() {
    Close();
}

void ProgressDialog::Open(const QString& caption, const QWidget* anchor) {
    Close();
    anchor_ = const_cast<QWidget*>(anchor != nullptr ? anchor : owner_.data());
    QWidget* parent = anchor_ ? anchor_->window() : nullptr;
    // A dialog that reports before it is first shown: over the window it will stand over. A
    // window system that places windows itself keeps a window only over a shown one.
    while (parent != nullptr && !parent->isVisible() && parent->parentWidget() != nullptr) {
        parent = parent->parentWidget()->window();
    }
    anchor_ = parent;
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
    if (parent != nullptr && !parent->isVisible() && !ApplicationPlacesWindows()) {
        new ShowAgainWithParent(*window_, *parent->windowHandle());
    }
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

/*
 * Shows a range of the selected receiver's signal history as a chart in a dialog of its own, and
 * exports that range as CSV. HistoryPage builds a range selector, a receiver label, an export
 * button and a HistoryChartView that reads the same SignalHistory. Choosing a range, or a ticker
 * tick through Refresh, computes the newest range with shownRange. Only when its slot bounds or
 * the history's generation differ from what was last drawn does ShowRange store it in shown_ and
 * hand it to the chart, whose paintEvent draws it with PaintHistoryChart. Ticks come from the
 * subscription made in FollowTicks and are watched only while the dialog is visible.
 */
#include "status/widgets/history_page.h"

#include <ctime>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/prompts.h"
#include "platform/tick.h"
#include "status/widgets/history_chart.h"

namespace q58 {
namespace {

constexpr QSize kMinimumChartSize{480, 300};
constexpr QSize kInitialSize{720, 460};

// Through the prompts seam, as every file dialog of the console.
std::optional<std::filesystem::path> AskExportFileName(QWidget*, const QString&) {
    return AskSaveFileName("CSV files (*.csv);;All Files (*)", "csv");
}

}  // namespace

HistoryChartView::HistoryChartView(const SignalHistory& history, QWidget* parent)
    : QWidget(parent), history_(history) {
    setMinimumSize(kMinimumChartSize);
    // Every pixel is painted, so nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Signal history chart"));
}

// Stores what to draw and only schedules a repaint; Qt merges several update() calls made before
// the next paint into one paintEvent.
void HistoryChartView::Show(const HistoryRange& range, std::size_t slotCount) {
    range_ = range;
    slotCount_ = slotCount;
    update();
}

void HistoryChartView::paintEvent(QPaintEvent*) {
    // Counts real paint events, read through paints(), so it shows how often the chart actually
    // repainted.
    ++paints_;
    QPainter painter(this);
    PaintHistoryChart(painter, rect(), history_, range_, slotCount_);
}

HistoryPage::HistoryPage(SignalHistory& history, QWidget* parent)
    : QDialog(parent), history_(history), askSaveFile_(AskExportFileName) {
    setWindowTitle(QStringLiteral("History"));
    setAccessibleName(QStringLiteral("Signal history"));
    setSizeGripEnabled(true);

    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    rangeSelector_ = new QComboBox(this);
    rangeSelector_->setAccessibleName(QStringLiteral("History range"));
    // Items are added in kHistoryRangeChoices order, so a combo index is also a choice index,
    // which SetRangeChoice relies on.
    for (const HistoryRangeChoice& choice : kHistoryRangeChoices) {
        rangeSelector_->addItem(QString::fromLatin1(choice.label));
    }
    receiver_ = new QLabel(this);
    receiver_->setAccessibleDescription(QStringLiteral("Receiver"));
    exportButton_ = new QPushButton(QStringLiteral("Export..."), this);
    exportButton_->setAccessibleName(QStringLiteral("Export history"));
    // Keeps Enter in the dialog from pressing Export when the button has focus.
    exportButton_->setAutoDefault(false);
    top->addWidget(rangeSelector_);
    top->addWidget(receiver_, 1);
    top->addWidget(exportButton_);
    root->addLayout(top);
    chart_ = new HistoryChartView(history_, this);
    root->addWidget(chart_, 1);
    resize(kInitialSize);

    // currentIndexChanged can report -1 when the combo has no current item; it is clamped to
    // choice 0.
    connect(rangeSelector_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetRangeChoice(static_cast<std::size_t>(std::max(index, 0))); });
    connect(exportButton_, &QPushButton::clicked, this, [this] { Export(); });
    // Fills the label and the chart for choice 0 at once, before any tick arrives.
    ShowRange();
}

void HistoryPage::FollowTicks(StatusTicker& ticker) {
    // The view's contents are ignored: each tick only drives Refresh, which reads the history
    // itself, so Summary detail is enough.
    ticks_ = ticker.Subscribe([this](const StatusView&, const StatusViewChanges&) { Refresh(); },
                              ViewDetail::Summary);
    // FollowTicks may be called after the dialog is shown, so watching starts from its visibility
    // now; showEvent and hideEvent keep it in step later.
    ticks_.SetWatching(isVisible());
}

void HistoryPage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ticks_.SetWatching(true);
}

void HistoryPage::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    ticks_.SetWatching(false);
}

HistoryRange HistoryPage::shownRange() const {
    const HistoryRangeChoice& choice = kHistoryRangeChoices[choice_];
    // Recomputed from the history on every call, so it moves as time advances; shown_ keeps the
    // range last drawn.
    return NewestRange(history_, choice.resolution, choice.slotCount, true);
}

void HistoryPage::ShowRange() {
    shown_ = shownRange();
    // Recorded so that Refresh can tell when the history has started anew even if the slot bounds
    // happen to match.
    shownGeneration_ = history_.generation();
    receiver_->setText(receiverText());
    // A screen reader reads the receiver shown, not what the label is for.
    receiver_->setAccessibleName(receiver_->text());
    chart_->Show(shown_, kHistoryRangeChoices[choice_].slotCount);
}

void HistoryPage::Refresh() {
    // Time is moved on in the history first, so that slots completed since the last datagram count
    // before the range is computed.
    history_.AdvanceTo(Tick());
    const HistoryRange range = shownRange();
    // With 600 one-second slots, a tick in the same second leaves both bounds unchanged and
    // nothing repaints; once the newest completed slot moves from 1000 to 1001, both bounds shift
    // by one and the chart is redrawn.
    if (range.lastSlot != shown_.lastSlot || range.firstSlot != shown_.firstSlot ||
        history_.generation() != shownGeneration_) {
        ShowRange();
    }
}

void HistoryPage::SetRangeChoice(std::size_t index) {
    // An index out of range is ignored and the previous choice stays shown.
    if (index >= kHistoryRangeChoices.size()) {
        return;
    }
    choice_ = index;
    // A call from code sets the combo, whose signal re-enters here once with the same index; when
    // the call came from the combo itself, the indices already match and nothing is set again.
    if (rangeSelector_->currentIndex() != static_cast<int>(index)) {
        rangeSelector_->setCurrentIndex(static_cast<int>(index));
    }
    ShowRange();
}

QString HistoryPage::receiverText() const {
    if (!history_.started()) {
        return QStringLiteral("No status received yet");
    }
    return QStringLiteral("Receiver %1").arg(QString::fromStdString(FormatMac(history_.mac())));
}

QString HistoryPage::SuggestedFileName() const {
    // The end of the newest shown slot in seconds since the epoch: with 10-second slots and
    // lastSlot 5, newest is (5 + 1) * 10 = 60.
    const std::int64_t newest = (shown_.lastSlot + 1) * InfoOf(shown_.resolution).slotSeconds;
    // Before any status arrives, the stamp is the epoch, shown in local time.
    const auto time = static_cast<std::time_t>(history_.started() ? newest : 0);
    std::tm local{};
    localtime_r(&time, &local);
    char stamp[32];
    // The format gives 15 characters plus the terminator, well inside the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // "none" takes the place of the MAC address while no status has been received.
    const std::string mac = history_.started() ? FormatMac(history_.mac()) : "none";
    return QStringLiteral("history-%1-%2.csv")
        .arg(QString::fromStdString(mac), QString::fromLatin1(stamp));
}

bool HistoryPage::Export() {
    // The range is taken before the question, so the file holds what was on screen when the
    // user pressed the button.
    const HistoryRange range = shown_;
    const std::optional<std::filesystem::path> path = askSaveFile_(this, SuggestedFileName());
    // An empty path is treated like a cancel.
    if (!path || path->empty()) {
        return false;
    }
    if (!WriteHistoryCsv(*path, history_, range)) {
        // Failure shows an error naming the path and returns false, as a cancel does.
        ShowError("Could not write the history to " + path->string());
        return false;
    }
    return true;
}

}  // namespace q58

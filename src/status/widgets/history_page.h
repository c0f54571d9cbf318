#pragma once

// The selected receiver's signal history in a window of its own beside the status panel: a
// chosen range drawn by PaintHistoryChart, and "Export..." of that range as CSV. It repaints only
// when a slot of the shown resolution has been completed, or when the history starts anew.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include <QDialog>
#include <QString>
#include <QTimer>

#include "status/history_csv.h"
#include "status/signal_history.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace q58 {

// The ranges the page offers, each drawn from the finest resolution that holds all of it.
struct HistoryRangeChoice {
    const char* label;
    HistoryResolution resolution;
    std::size_t slotCount;
};
inline constexpr std::array<HistoryRangeChoice, 4> kHistoryRangeChoices = {{
    {"Last 10 minutes", HistoryResolution::Seconds, 600},
    {"Last hour", HistoryResolution::Seconds, 3600},
    {"Last 6 hours", HistoryResolution::TenSeconds, 2160},
    {"Last 24 hours", HistoryResolution::Minutes, 1440},
}};

// Draws the chart and nothing else, so that it alone repaints.
class HistoryChartView : public QWidget {
    Q_OBJECT
public:
    HistoryChartView(const SignalHistory& history, QWidget* parent = nullptr);
    void Show(const HistoryRange& range, std::size_t slotCount);
    std::uint64_t paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SignalHistory& history_;
    HistoryRange range_;
    std::size_t slotCount_ = 1;
    std::uint64_t paints_ = 0;
};

class HistoryPage : public QDialog {
    Q_OBJECT
public:
    // Asks where to save, with a suggested file name; nothing when the user cancels.
    using SaveFileAsker =
        std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& name)>;

    static constexpr int kRefreshMs = 500;

    explicit HistoryPage(SignalHistory& history, QWidget* parent = nullptr);

    void SetSaveFileAsker(SaveFileAsker asker) { askSaveFile_ = std::move(asker); }

    // The timer's tick: time passes in the history, and a completed slot repaints the chart.
    void Refresh();
    // An index into kHistoryRangeChoices.
    void SetRangeChoice(std::size_t index);
    std::size_t rangeChoice() const { return choice_; }
    // The completed slots of the chosen range; the one in progress is left out.
    HistoryRange shownRange() const;
    // "Export...": false when the user cancelled or the file could not be written (then with
    // an "Error" box).
    bool Export();
    // The name Export suggests: the receiver's MAC address and the newest time shown.
    QString SuggestedFileName() const;

    HistoryChartView* chart() const { return chart_; }
    QComboBox* rangeSelector() const { return rangeSelector_; }
    QPushButton* exportButton() const { return exportButton_; }
    QString receiverText() const;

private:
    void ShowRange();

    SignalHistory& history_;
    SaveFileAsker askSaveFile_;
    std::size_t choice_ = 0;
    HistoryRange shown_;
    std::uint64_t shownGeneration_ = 0;
    QTimer timer_;
    HistoryChartView* chart_ = nullptr;  // owned by this dialog, as every control
    QComboBox* rangeSelector_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QLabel* receiver_ = nullptr;
};

}  // namespace q58

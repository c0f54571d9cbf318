#pragma once

// The signal history drawn for a range of slots: strength over its green, amber and red bands,
// the Viterbi BER on a log scale, the uncorrectable errors as bars, and no status or lost lock
// as gaps across all three, under a time axis in local time.

#include <cstddef>
#include <cstdint>

#include <QColor>
#include <QRect>

#include "status/history_csv.h"
#include "status/signal_history.h"

class QPainter;

namespace q58 {

// Strength bands in percent of the panel's bar.
inline constexpr int kStrengthAmberFrom = 30;
inline constexpr int kStrengthGreenFrom = 60;
// The BER scale: 1e-10 at the bottom, 1e-1 at the top; 0 and smaller values sit on the bottom.
inline constexpr int kBerLowestExponent = -10;
inline constexpr int kBerHighestExponent = -1;

struct HistoryChartColours {
    QColor background{Qt::white};
    QColor grid{220, 220, 220};
    QColor text{Qt::black};
    QColor red{250, 215, 215};
    QColor amber{252, 236, 200};
    QColor green{218, 242, 218};
    QColor average{20, 60, 160};
    QColor worst{120, 150, 215};
    QColor errors{190, 40, 40};
    QColor noStatus{200, 200, 200};
    QColor lostLock{235, 120, 120};
};

// The window of slotCount slots ending at range.lastSlot, right-aligned, so that the time axis
// keeps its scale while the history is younger than the window.
void PaintHistoryChart(QPainter& painter, const QRect& area, const SignalHistory& history,
                       const HistoryRange& range, std::size_t slotCount,
                       const HistoryChartColours& colours = {});

}  // namespace q58

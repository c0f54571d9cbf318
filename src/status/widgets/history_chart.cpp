/*
 * Paints a three-pane chart of signal history (strength, Viterbi BER and uncorrectable-error
 * counts) over a local-time axis, for a window of slotCount slots ending at range.lastSlot.
 * PaintHistoryChart lays out the panes and builds a SlotScale that maps slot numbers to x. It
 * copies the slots it holds into a vector and draws in layers: strength bands, gap fills,
 * worst-value lines for rolled-up resolutions, average lines, error bars, the time grid and
 * labels, and then frames and scale labels. Each helper gets the same vector, its first slot
 * number and the scale, so entry i sits at slot firstSlot + i.
 */
#include "status/widgets/history_chart.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include <QPainter>
#include <QPolygonF>

namespace q58 {
namespace {

// Strip left of the panes for scale labels; DrawScaleLabel right-aligns text in it, 4 pixels short
// of the pane.
constexpr int kAxisWidth = 64;
constexpr int kMargin = 6;
constexpr int kPaneGap = 8;
// Of the plot height: strength, BER, uncorrectable errors.
constexpr int kStrengthShare = 5;
// With shares 5, 3 and 2 out of 10, a 300-pixel plot height gives panes of 150, 90 and 60 pixels.
constexpr int kBerShare = 3;
constexpr int kErrorShare = 2;

// Outside only seeds the run in DrawGaps, so the first slot starts a new run; StateOf does not
// return it.
enum class SlotState { Outside, NoStatus, LostLock, Good };

// A gap takes precedence over lost lock.
SlotState StateOf(const HistorySlot& slot) {
    if (slot.isGap()) {
        return SlotState::NoStatus;
    }
    return slot.lostLock() ? SlotState::LostLock : SlotState::Good;
}

// Slot numbers to x positions of the window, right-aligned at its newest slot.
class SlotScale {
public:
    // The plot width is split evenly among the slots; 600 pixels over 300 slots gives 2.0 each.
    SlotScale(const QRect& plot, std::int64_t windowFirst, std::size_t slotCount)
        : left_(plot.left()),
          windowFirst_(windowFirst),
          width_(static_cast<double>(plot.width()) / static_cast<double>(slotCount)) {}
    // Slots before windowFirst land left of the plot.
    double Left(std::int64_t slot) const {
        return left_ + static_cast<double>(slot - windowFirst_) * width_;
    }
    double Centre(std::int64_t slot) const { return Left(slot) + width_ / 2; }
    double width() const { return width_; }

private:
    double left_;
    std::int64_t windowFirst_;
    double width_;
};

struct Panes {
    QRect strength;
    QRect ber;
    QRect errors;
    QRect timeAxis;
};

// Stacks the three panes, each with a title line above, and the time axis below, all starting
// kAxisWidth right of the area. Width is at least 1 and the plot height at least 3. For example,
// area top 0, bottom 499 and lineHeight 14 give top 20, a 20-pixel axis and plot height
// 499-20-20-44 = 415, split 207, 124 and 83.
Panes Layout(const QRect& area, int lineHeight) {
    const int left = area.left() + kAxisWidth;
    const int width = std::max(1, area.right() - kMargin - left);
    const int top = area.top() + kMargin + lineHeight;
    const int timeAxisHeight = lineHeight + kMargin;
    const int plotHeight =
        std::max(3, area.bottom() - timeAxisHeight - top - 2 * (kPaneGap + lineHeight));
    const int shares = kStrengthShare + kBerShare + kErrorShare;
    Panes panes;
    panes.strength = QRect(left, top, width, plotHeight * kStrengthShare / shares);
    panes.ber = QRect(left, panes.strength.bottom() + kPaneGap + lineHeight, width,
                      plotHeight * kBerShare / shares);
    panes.errors = QRect(left, panes.ber.bottom() + kPaneGap + lineHeight, width,
                         plotHeight * kErrorShare / shares);
    // The axis starts 2 pixels below the error pane.
    panes.timeAxis = QRect(left, panes.errors.bottom() + 2, width, timeAxisHeight);
    return panes;
}

// Maps 0..100 percent linearly from the pane's bottom to its top, clamping out-of-range values; 50
// in a 200-high pane with bottom 299 gives 199.
double StrengthY(const QRect& pane, double percent) {
    return pane.bottom() - std::clamp(percent, 0.0, 100.0) / 100.0 * pane.height();
}

// Places log10 of the BER between exponents -10 and -1. For example, 1e-4 gives -4, which is
// (-4+10)/9, two thirds of the height up. Zero or negative BER has no logarithm, so it sits on the
// bottom, as does anything below 1e-10.
double BerY(const QRect& pane, double ber) {
    const double exponent =
        ber > 0 ? std::clamp(std::log10(ber), static_cast<double>(kBerLowestExponent),
                             static_cast<double>(kBerHighestExponent))
                : kBerLowestExponent;
    return pane.bottom() - (exponent - kBerLowestExponent) /
                               (kBerHighestExponent - kBerLowestExponent) * pane.height();
}

// A line through the slots that have a value, broken wherever one has none.
template <typename ValueOf>
void DrawBrokenLine(QPainter& painter, const std::vector<HistorySlot>& held, std::int64_t firstSlot,
                    const SlotScale& scale, ValueOf valueOf) {
    // Points of the run being built, drawn and emptied by flush whenever a slot has no value and
    // once more at the end.
    QPolygonF segment;
    const auto flush = [&] {
        if (segment.size() == 1) {
            // A lone sample still shows, as a dash one slot wide.
            const QPointF point = segment.front();
            const double half = std::max(1.0, scale.width() / 2);
            painter.drawLine(QPointF(point.x() - half, point.y()),
                             QPointF(point.x() + half, point.y()));
        } else if (segment.size() > 1) {
            painter.drawPolyline(segment);
        }
        segment.clear();
    };
    for (std::size_t i = 0; i < held.size(); ++i) {
        const HistorySlot& slot = held[i];
        // Lost-lock slots break the line too, even when they carry a value.
        const std::optional<double> y = slot.lostLock() ? std::nullopt : valueOf(slot);
        if (!y) {
            flush();
            continue;
        }
        segment.append(QPointF(scale.Centre(firstSlot + static_cast<std::int64_t>(i)), *y));
    }
    flush();
}

// Walks the slots in runs of equal state and fills each NoStatus or LostLock run as one rectangle
// across all three panes, at least a pixel wide. For example, states Good, Gap, Gap, Good give one
// fill from slot 1's left edge to slot 3's left edge.
void DrawGaps(QPainter& painter, const Panes& panes, const std::vector<HistorySlot>& held,
              std::int64_t firstSlot, const SlotScale& scale, const HistoryChartColours& colours) {
    const auto fill = [&](std::size_t from, std::size_t to, SlotState state) {
        if (state != SlotState::NoStatus && state != SlotState::LostLock) {
            return;
        }
        const double left = scale.Left(firstSlot + static_cast<std::int64_t>(from));
        const double right =
            std::max(left + 1, scale.Left(firstSlot + static_cast<std::int64_t>(to)));
        const QColor colour = state == SlotState::NoStatus ? colours.noStatus : colours.lostLock;
        for (const QRect& pane : {panes.strength, panes.ber, panes.errors}) {
            painter.fillRect(QRectF(left, pane.top(), right - left, pane.height()), colour);
        }
    };
    std::size_t runStart = 0;
    SlotState runState = SlotState::Outside;
    for (std::size_t i = 0; i < held.size(); ++i) {
        const SlotState state = StateOf(held[i]);
        if (state != runState) {
            fill(runStart, i, runState);
            runStart = i;
            runState = state;
        }
    }
    // The last run is filled after the loop, since no state change ends it.
    fill(runStart, held.size(), runState);
}

// Bar heights are scaled against most, which the caller keeps at least 1; a count of 10 with most
// 40 in an 80-high pane gives a 20-pixel bar.
void DrawErrors(QPainter& painter, const QRect& pane, const std::vector<HistorySlot>& held,
                std::int64_t firstSlot, const SlotScale& scale, std::uint32_t most,
                const QColor& colour) {
    const double width = std::max(1.0, scale.width());
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i].uncorrectable == 0) {
            continue;
        }
        const double height = static_cast<double>(held[i].uncorrectable) / most * pane.height();
        painter.fillRect(QRectF(scale.Left(firstSlot + static_cast<std::int64_t>(i)),
                                pane.bottom() - height, width, height),
                         colour);
    }
}

// Label spacing in seconds from the window length: every 2 minutes up to 10 minutes, every 10
// minutes up to an hour, hourly up to 6 hours, and every 4 hours beyond.
std::int64_t TimeLabelStep(std::int64_t windowSeconds) {
    if (windowSeconds <= 600) {
        return 120;
    }
    if (windowSeconds <= 3600) {
        return 600;
    }
    if (windowSeconds <= 6 * 3600) {
        return 3600;
    }
    return 4 * 3600;
}

void DrawTimeAxis(QPainter& painter, const QRect& axis, std::int64_t windowStart,
                  std::int64_t windowEnd, const QColor& text, const QColor& grid,
                  const Panes& panes) {
    // A span of at least 1 keeps the x division below defined.
    const std::int64_t span = std::max<std::int64_t>(1, windowEnd - windowStart);
    const std::int64_t step = TimeLabelStep(span);
    const auto startTime = static_cast<std::time_t>(windowStart);
    std::tm local{};
    localtime_r(&startTime, &local);
    // Labels on round local times, so the offset shifts where the first one falls.
    const std::int64_t offset = local.tm_gmtoff;
    // Rounds the window start up to a multiple of step in local time and converts it back. With
    // offset 3600, step 600 and start 1000, (1000+3600+599)/600*600 = 4800, and 4800 minus 3600
    // gives 1200 as the first label.
    std::int64_t label = ((windowStart + offset + step - 1) / step) * step - offset;
    for (; label <= windowEnd; label += step) {
        // The label's position is its share of the span across the axis width.
        const double x =
            axis.left() + static_cast<double>(label - windowStart) / span * axis.width();
        painter.setPen(grid);
        for (const QRect& pane : {panes.strength, panes.ber, panes.errors}) {
            painter.drawLine(QPointF(x, pane.top()), QPointF(x, pane.bottom()));
        }
        const auto labelTime = static_cast<std::time_t>(label);
        std::tm at{};
        localtime_r(&labelTime, &at);
        const QString textAt = QStringLiteral("%1:%2")
                                   .arg(at.tm_hour, 2, 10, QLatin1Char('0'))
                                   .arg(at.tm_min, 2, 10, QLatin1Char('0'));
        painter.setPen(text);
        // Labels at the ends are pulled in rather than cut off.
        const double width = painter.fontMetrics().horizontalAdvance(textAt) + 4;
        // A label at the left end may hang half its width into the axis strip; at the right end it
        // stops at the axis' right edge.
        const double left =
            std::clamp(x - width / 2, axis.left() - width / 2, axis.right() - width);
        painter.drawText(QRectF(left, axis.top(), width, axis.height()), Qt::AlignCenter, textAt);
    }
}

void DrawPaneFrame(QPainter& painter, const QRect& pane, const QString& title, const QColor& text,
                   int lineHeight) {
    painter.setPen(text);
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one pixel so the frame's right and bottom lines fall inside the pane.
    painter.drawRect(pane.adjusted(0, 0, -1, -1));
    // The title sits in the line-high gap that Layout leaves above each pane.
    painter.drawText(QRect(pane.left(), pane.top() - lineHeight - 1, pane.width(), lineHeight),
                     Qt::AlignLeft | Qt::AlignBottom, title);
}

void DrawScaleLabel(QPainter& painter, const QRect& pane, double y, const QString& label) {
    painter.drawText(QRectF(pane.left() - kAxisWidth, y - 8, kAxisWidth - 4, 16),
                     Qt::AlignRight | Qt::AlignVCenter, label);
}

}  // namespace

void PaintHistoryChart(QPainter& painter, const QRect& area, const SignalHistory& history,
                       const HistoryRange& range, std::size_t slotCount,
                       const HistoryChartColours& colours) {
    painter.save();
    painter.fillRect(area, colours.background);
    const int lineHeight = painter.fontMetrics().height();
    const Panes panes = Layout(area, lineHeight);
    // At least one slot, so SlotScale's width division is defined.
    slotCount = std::max<std::size_t>(1, slotCount);
    const std::int64_t slotSeconds = InfoOf(range.resolution).slotSeconds;
    // The window's first slot number; lastSlot 1000 and 300 slots give 701.
    const std::int64_t windowFirst = range.lastSlot - static_cast<std::int64_t>(slotCount) + 1;
    const SlotScale scale(panes.strength, windowFirst, slotCount);

    // Strength bands under everything else.
    const QRect& strength = panes.strength;
    const auto band = [&](int from, int to, const QColor& colour) {
        const double top = StrengthY(strength, to);
        painter.fillRect(
            QRectF(strength.left(), top, strength.width(), StrengthY(strength, from) - top),
            colour);
    };
    // Bands are drawn first, so the gaps, lines and bars lie over them.
    band(0, kStrengthAmberFrom, colours.red);
    band(kStrengthAmberFrom, kStrengthGreenFrom, colours.amber);
    band(kStrengthGreenFrom, 100, colours.green);

    std::vector<HistorySlot> held;
    // Slots before range.firstSlot are not fetched, so a young history fills only the right part
    // of the window. With firstSlot 900 and windowFirst 701, the 101 held slots start at 900.
    const std::int64_t firstSlot = std::max(range.firstSlot, windowFirst);
    if (history.started() && range.lastSlot >= firstSlot) {
        held.reserve(static_cast<std::size_t>(range.lastSlot - firstSlot + 1));
        for (std::int64_t slot = firstSlot; slot <= range.lastSlot; ++slot) {
            held.push_back(history.At(range.resolution, slot));
        }
    }

    DrawGaps(painter, panes, held, firstSlot, scale, colours);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Worst-value lines are drawn only for rolled-up resolutions and before the averages, which
    // are then painted over them.
    const bool rolledUp = range.resolution != HistoryResolution::Seconds;
    if (rolledUp) {
        painter.setPen(QPen(colours.worst, 1));
        DrawBrokenLine(painter, held, firstSlot, scale,
                       [&](const HistorySlot& slot) -> std::optional<double> {
                           const auto worst = slot.strengthMinimum();
                           return worst ? std::optional(StrengthY(strength, *worst)) : std::nullopt;
                       });
        DrawBrokenLine(painter, held, firstSlot, scale,
                       [&](const HistorySlot& slot) -> std::optional<double> {
                           const auto worst = slot.berMaximum();
                           return worst ? std::optional(BerY(panes.ber, *worst)) : std::nullopt;
                       });
    }
    painter.setPen(QPen(colours.average, 1.5));
    DrawBrokenLine(painter, held, firstSlot, scale,
                   [&](const HistorySlot& slot) -> std::optional<double> {
                       const auto average = slot.strengthAverage();
                       return average ? std::optional(StrengthY(strength, *average)) : std::nullopt;
                   });
    DrawBrokenLine(painter, held, firstSlot, scale,
                   [&](const HistorySlot& slot) -> std::optional<double> {
                       const auto average = slot.berAverage();
                       return average ? std::optional(BerY(panes.ber, *average)) : std::nullopt;
                   });
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Starting at 1 keeps the bar scale defined and the top label at 1 when no slot has errors.
    std::uint32_t most = 1;
    for (const HistorySlot& slot : held) {
        most = std::max(most, slot.uncorrectable);
    }
    DrawErrors(painter, panes.errors, held, firstSlot, scale, most, colours.errors);

    // The axis spans from the window's first second to the end of its last slot, so it keeps its
    // scale while the history is shorter than the window.
    DrawTimeAxis(painter, panes.timeAxis, windowFirst * slotSeconds,
                 (range.lastSlot + 1) * slotSeconds, colours.text, colours.grid, panes);
    DrawPaneFrame(painter, panes.strength, QStringLiteral("Strength (%)"), colours.text,
                  lineHeight);
    DrawPaneFrame(painter, panes.ber, QStringLiteral("Viterbi BER"), colours.text, lineHeight);
    DrawPaneFrame(painter, panes.errors, QStringLiteral("Uncorrectable Errors"), colours.text,
                  lineHeight);
    for (const int percent : {0, kStrengthAmberFrom, kStrengthGreenFrom, 100}) {
        DrawScaleLabel(painter, strength, StrengthY(strength, percent), QString::number(percent));
    }
    // BER scale labels fall at every third exponent: -1, -4, -7 and -10.
    for (int exponent = kBerHighestExponent; exponent >= kBerLowestExponent; exponent -= 3) {
        DrawScaleLabel(painter, panes.ber, BerY(panes.ber, std::pow(10.0, exponent)),
                       QStringLiteral("1e%1").arg(exponent));
    }
    DrawScaleLabel(painter, panes.errors, panes.errors.top(), QString::number(most));
    DrawScaleLabel(painter, panes.errors, panes.errors.bottom(), QStringLiteral("0"));

    // With nothing held, the frames and scales still draw, with this note in the strength pane.
    if (held.empty()) {
        painter.drawText(panes.strength, Qt::AlignCenter, QStringLiteral("No status yet"));
    }
    painter.restore();
}

}  // namespace q58

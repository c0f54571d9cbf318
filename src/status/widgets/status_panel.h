#pragma once

// The live status of the selected receiver, in a small borderless window that the console keeps
// attached below itself (or, where the window system places every window, in the console's own
// window): network settings, tuning and lock, LNB state, error rates, signal strength and the
// active PIDs, and the packet counters on the StatisticsPage, which its ">>" button opens beside
// it. Without a current status it blinks "Not receiving" / "status..." and greys everything
// out. Every value comes from the StatusView; at each tick the panel sets only the widgets whose
// value changed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <QDialog>
#include <QPixmap>

#include "controls/console_pictures.h"
#include "controls/icon_list_box.h"
#include "formats/address_text.h"
#include "status/status_ticker.h"
#include "status/widgets/statistics_page.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace q58 {

class ValueField;

class StatusPanel : public QDialog {
    Q_OBJECT
public:
    using Field = StatusField;
    static constexpr std::size_t kFieldCount = kStatusFieldCount;
    using Led = StatusLed;
    using IndicatorLabel = q58::IndicatorLabel;
    static constexpr std::size_t kIndicatorCount = q58::kIndicatorCount;

    static constexpr int kRefreshMs = static_cast<int>(kStatusTickMs);
    // An indicator's top-left corner relative to its label's.
    static constexpr QPoint kIndicatorOffset{-20, -2};
    // The smallest size; fonts that need more room make the panel larger.
    static constexpr QSize kMinimumPanelSize{470, 390};

    // Shows the ticker's view from the start and follows its ticks while it lives.
    explicit StatusPanel(StatusTicker& ticker, QWidget* parent = nullptr);
    ~StatusPanel() override;

    // Going to the tray and back.
    void HideWithPage();
    void ShowPage();
    // The ">>" / "<<" button: opens the page at the panel's right edge, or closes it.
    void ToggleStatisticsPage();
    // Where the panel is part of a window rather than a window of its own, the page goes into
    // that window too: into `layout`, which holds it beside the panel. Before the page opens.
    void DockPageIn(QBoxLayout* layout) { pageLayout_ = layout; }
    // nullptr while the page is closed.
    StatisticsPage* statisticsPage() const { return page_.get(); }
    // Zeroes the page's totals when it is open.
    void ResetStatisticsTotals();

    QSize sizeHint() const override { return panelSize_; }

    QString fieldText(Field which) const;
    LedColour ledState(Led which) const { return ledStates_[static_cast<std::size_t>(which)]; }
    // What the panel paints beside the label now.
    Indicator indicatorState(IndicatorLabel which) const;
    bool labelEnabled(IndicatorLabel which) const;
    // In the panel's coordinates.
    QPoint indicatorPosition(IndicatorLabel which) const;
    // The bar clamps StrengthBarPosition to its range 0..100.
    int strengthBarValue() const;
    QStringList pidRows() const;
    IconListBox* pidList() const { return pidList_; }
    QPushButton* pageButton() const { return pageButton_; }
    QPushButton* historyButton() const { return historyButton_; }
    QPushButton* resetUncorrectableButton() const { return resetUncorrectable_; }
    std::uint32_t blinkCounter() const { return ticker_.view().blinkCounter(); }
    // How often a tick found a repaint input changed and invalidated the panel.
    std::uint64_t repaintRequests() const { return ticker_.view().repaintRequests(); }
    // How often a tick set one of the panel's widgets.
    std::uint64_t widgetsSet() const { return widgetsSet_; }

signals:
    // The "History" button: the console opens its history page, which the panel does not own.
    void historyRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Escape would hide the panel behind the console's back; the console alone ends it.
    void reject() override {}

private:
    void BuildControls();
    // Left: network settings, then the satellite fields with their reset button.
    QBoxLayout* BuildValueColumn(QWidget* frame);
    // Right: the two LEDs, LNB state, polarity and band, the PID list, the strength bar.
    QBoxLayout* BuildIndicatorColumn(QWidget* frame);
    // A caption and its value field; the grid's group owns both.
    void AddValueRow(QGridLayout* grid, int row, Field which, const char* caption, int valueWidth);
    void AddIndicatorRow(QBoxLayout* box, IndicatorLabel which, QWidget* group);
    void LoadImages();
    // One tick: what changed, from the view.
    void Show(const StatusView& view, const StatusViewChanges& changes);
    void SetLed(Led which, LedColour colour);
    void SetStrength(int value, StrengthBand band);
    void DescribeIndicators();
    void PlacePage();
    QLabel* indicatorLabel(IndicatorLabel which) const {
        return indicatorLabels_[static_cast<std::size_t>(which)];
    }

    StatusTicker& ticker_;

    ImageList pidImages_;
    std::array<QPixmap, 3> ledImages_;        // by LedColour
    std::array<QPixmap, 4> indicatorImages_;  // by Indicator

    std::array<ValueField*, kFieldCount> fields_{};  // owned by this dialog, as every control
    std::array<QLabel*, 2> ledPictures_{};
    std::array<LedColour, 2> ledStates_{LedColour::Grey, LedColour::Grey};
    std::array<QLabel*, kIndicatorCount> indicatorLabels_{};
    QProgressBar* strength_ = nullptr;
    IconListBox* pidList_ = nullptr;
    QPushButton* resetUncorrectable_ = nullptr;
    QPushButton* pageButton_ = nullptr;
    QPushButton* historyButton_ = nullptr;
    QWidget* content_ = nullptr;
    QSize panelSize_;

    std::optional<StrengthBand> strengthBand_;
    bool hiddenWithConsole_ = false;
    std::uint64_t widgetsSet_ = 0;
    std::unique_ptr<StatisticsPage> page_;
    QBoxLayout* pageLayout_ = nullptr;  // owned by the window the panel is docked in
    // Last, so that it ends before the widgets it sets.
    StatusTicker::Subscription ticks_;
};

}  // namespace q58

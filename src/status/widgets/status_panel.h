#pragma once

// The live status of the selected receiver, in a small borderless window that the console keeps
// attached below itself (or, where the window system places every window, in the console's own
// window). Every 200 ms it redraws from the ReceiverStatus: network settings, tuning and lock,
// LNB state, error rates, signal strength and the active PIDs; it feeds the packet counters to
// the StatisticsPage, which its ">>" button opens beside it. Without a current status it blinks
// "Not receiving" / "status..." and greys everything out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include "controls/console_pictures.h"
#include "controls/icon_list_box.h"
#include "formats/address_text.h"
#include "status/receiver_status.h"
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
    enum class Field {
        ReceiverIp,
        DefaultGateway,
        SubnetMask,
        StatusDestIp,
        DvbMac,
        SymbolRate,
        Frequency,
        CodeRate,
        Ber,
        Uncorrectable,
    };
    static constexpr std::size_t kFieldCount = 10;
    enum class Led { Signal, Lock };
    // The labels with an indicator painted beside them.
    enum class IndicatorLabel { IgmpFilter, LnbPower, LnbFault, Horizontal, Vertical, High, Low };
    static constexpr std::size_t kIndicatorCount = 7;

    static constexpr int kRefreshMs = 200;
    // An indicator's top-left corner relative to its label's.
    static constexpr QPoint kIndicatorOffset{-20, -2};
    // The smallest size; fonts that need more room make the panel larger.
    static constexpr QSize kMinimumPanelSize{470, 390};

    // selectedAddress: the selected device's address from the device list, or nothing.
    StatusPanel(ReceiverStatus& status, std::function<std::optional<Ipv4Address>()> selectedAddress,
                QWidget* parent = nullptr);
    ~StatusPanel() override;

    // The 200 ms tick; the panel's own timer calls it.
    void Refresh();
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
    std::uint32_t blinkCounter() const { return blink_; }
    // How often a tick found a repaint input changed and invalidated the panel.
    std::uint64_t repaintRequests() const { return repaintRequests_; }

signals:
    // The "History" button: the console opens its history page, which the panel does not own.
    void historyRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape would hide the panel behind the console's back; the console alone ends it.
    void reject() override {}

private:
    // What the indicators are painted from, as of the last tick.
    struct RepaintInputs {
        bool current = false;
        std::uint8_t lnbFlags = 0;
        std::uint8_t netFlags = 0;   // bits 0 and 2
        std::uint8_t lockFlags = 0;  // bit 2
        bool operator==(const RepaintInputs&) const = default;
    };

    void BuildControls();
    // Left: network settings, then the satellite fields with their reset button.
    QBoxLayout* BuildValueColumn(QWidget* frame);
    // Right: the two LEDs, LNB state, polarity and band, the PID list, the strength bar.
    QBoxLayout* BuildIndicatorColumn(QWidget* frame);
    // A caption and its value field; the grid's group owns both.
    void AddValueRow(QGridLayout* grid, int row, Field which, const char* caption, int valueWidth);
    void AddIndicatorRow(QBoxLayout* box, IndicatorLabel which, QWidget* group);
    void LoadImages();
    void ShowCurrent(const StatusPacket& packet);
    void ShowRfReport(const StatusPacket& packet);
    void ShowNotCurrent();
    void UpdatePidList(const StatusPacket& packet);
    void SetField(Field which, const QString& text);
    void SetLed(Led which, LedColour colour);
    void SetLabelsEnabled(std::initializer_list<IndicatorLabel> labels, bool enabled);
    void DescribeIndicators();
    void PlacePage();
    QLabel* indicatorLabel(IndicatorLabel which) const {
        return indicatorLabels_[static_cast<std::size_t>(which)];
    }

    ReceiverStatus& status_;
    std::function<std::optional<Ipv4Address>()> selectedAddress_;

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

    QTimer timer_;
    std::uint32_t blink_ = 0;
    RepaintInputs painted_;
    std::array<std::uint16_t, kPidSlotCount> shownSlots_{};
    std::uint64_t repaintRequests_ = 0;
    std::unique_ptr<StatisticsPage> page_;
    QBoxLayout* pageLayout_ = nullptr;  // owned by the window the panel is docked in
};

}  // namespace q58

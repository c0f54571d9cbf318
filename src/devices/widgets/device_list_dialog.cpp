/*
 * Shows the console's receivers as a four-column tree backed by a DeviceListEditor, and runs the
 * seven button procedures against that editor. AutoDetect, AddDeviceManually, CheckDeviceStatus
 * and ChangeDeviceAddresses bracket their work with BeginBusy and EndBusy. While busy_ is set,
 * re-entry, reject, saving and the row buttons are all blocked. Auto-detection is asynchronous:
 * AutoDetect hands off to DetectionRun, and FinishDetection later takes the editor's results.
 * After each change, Redraw rebuilds every row from the editor, and UpdateRowButtons works out
 * again which row buttons are enabled.
 */
#include "devices/widgets/device_list_dialog.h"

#include <algorithm>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/outcome_messages.h"
#include "controls/console_pictures.h"
#include "controls/modal_dialog.h"
#include "controls/stay_on_top.h"
#include "controls/wait_pump.h"
#include "devices/widgets/initialize_receiver_dialog.h"

namespace q58 {

// Untested, and any value outside the three named ones, fall through to the same text.
QString DeviceStateText(DeviceState state) {
    switch (state) {
        case DeviceState::Responding:
            return QStringLiteral("Answered");
        case DeviceState::NoResponse:
            return QStringLiteral("Silent");
        case DeviceState::Untested:
            break;
    }
    return QStringLiteral("Not checked yet");
}
namespace {

// Pixels added to a column's widest text, and added once more to the summed widths to give the
// view's minimum.
constexpr int kColumnPadding = 16;

// Indexed by DeviceListButton, so the order here must match that enum's order.
constexpr const char* kButtonTexts[kDeviceListButtonCount] = {
    "Auto-Detect Devices...",      "Add Device Manually...",  "Check Device Status",
    "Change Device IP Address...", "Remove Selected Devices", "Save and Exit",
    "Exit without Saving",
};

}  // namespace

// Members are built in declaration order, so detectionRun_ can take the editor's detector and
// detectionProgress_, both declared before it. The TopClaim is given a callback that reads busy_.
DeviceListDialog::DeviceListDialog(std::filesystem::path portHistoryPath, QWidget* parent)
    : QDialog(parent),
      editor_(std::move(portHistoryPath)),
      detectorDialogs_(this),
      // Over the list it refills, and kept there by the window manager as its transient.
      detectionProgress_(this),
      detectionRun_(editor_.detector(), detectionProgress_),
      checkProgress_(*this),
      stateIcons_(DeviceStateImageList()),
      runDialog_([](QDialog& dialog) { return RunModal(dialog); }),
      view_(new QTreeWidget),
      manualEntry_(new ManualEntryDialog(this)),
      initialize_(new InitializeReceiverDialog(editor_, this)),
      topClaim_(new TopClaim(*this, [this] { return busy_; })) {
    setWindowTitle(tr("Manage Device List"));
    editor_.detector().SetDialogs(&detectorDialogs_);
    editor_.SetWaitPump(PumpWithoutInput);

    view_->setColumnCount(4);
    view_->setHeaderLabels({tr("Device"), tr("IP Address"), tr("Status Port"), tr("Device Type")});
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setIconSize(stateIcons_.imageSize());
    view_->header()->setStretchLastSection(false);
    view_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The classic widths, widened where this font needs more for the widest text of a column.
    const QString widest[] = {QStringLiteral("00-00-00-00-00-00"),
                              QStringLiteral("255.255.255.255"), QStringLiteral("18037 (0x4675)"),
                              tr("Device Type")};
    int total = 0;
    for (int column = 0; column < 4; ++column) {
        const int icon = column == 0 ? view_->iconSize().width() : 0;
        const int needed =
            icon + view_->fontMetrics().horizontalAdvance(widest[column]) + kColumnPadding;
        view_->setColumnWidth(column, std::max(kColumnWidths[column], needed));
        total += view_->columnWidth(column);
    }
    // total sums the widths actually set, widening included, so the view never starts narrower
    // than all four columns.
    view_->setMinimumWidth(total + kColumnPadding);
    connect(view_, &QTreeWidget::itemSelectionChanged, this, &DeviceListDialog::UpdateRowButtons);

    auto* group = new QGroupBox(tr("Current Device List"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(view_);

    auto* column = new QVBoxLayout;
    for (std::size_t i = 0; i < kDeviceListButtonCount; ++i) {
        buttons_[i] = new QPushButton(QString::fromLatin1(kButtonTexts[i]));
        buttons_[i]->setAutoDefault(false);
        // The stretch pushes the two exit buttons to the bottom of the column, apart from the five
        // working buttons.
        if (static_cast<DeviceListButton>(i) == DeviceListButton::SaveAndExit) {
            column->addStretch();
        }
        column->addWidget(buttons_[i]);
    }
    const auto on = [this](DeviceListButton which, void (DeviceListDialog::*procedure)()) {
        connect(&button(which), &QPushButton::clicked, this, procedure);
    };
    on(DeviceListButton::AutoDetect, &DeviceListDialog::AutoDetect);
    on(DeviceListButton::AddManually, &DeviceListDialog::AddDeviceManually);
    on(DeviceListButton::CheckStatus, &DeviceListDialog::CheckDeviceStatus);
    on(DeviceListButton::ChangeAddress, &DeviceListDialog::ChangeDeviceAddresses);
    on(DeviceListButton::Remove, &DeviceListDialog::RemoveSelectedDevices);
    on(DeviceListButton::SaveAndExit, &DeviceListDialog::SaveAndExit);
    on(DeviceListButton::ExitWithoutSaving, &DeviceListDialog::ExitWithoutSaving);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(column);
}

DeviceListDialog::~DeviceListDialog() = default;

// Clears busy_ and enables every button, so each showing starts idle whatever the last one left.
void DeviceListDialog::Load(const DeviceListCopy& copy) {
    editor_.Load(copy);
    busy_ = false;
    SetAllButtonsEnabled(true);
    Redraw();
    UpdateRowButtons();
}

// Walks the items top to bottom, so the result is ascending. Row n is entry n of the editor's
// valid list, as Redraw laid it out.
std::vector<std::size_t> DeviceListDialog::SelectedRows() const {
    std::vector<std::size_t> rows;
    for (int row = 0; row < view_->topLevelItemCount(); ++row) {
        if (view_->topLevelItem(row)->isSelected()) {
            rows.push_back(static_cast<std::size_t>(row));
        }
    }
    return rows;
}

void DeviceListDialog::SelectRows(const std::vector<std::size_t>& rows) {
    view_->clearSelection();
    for (const std::size_t row : rows) {
        // topLevelItem gives null for a row past the end, so such rows are skipped.
        if (QTreeWidgetItem* item = view_->topLevelItem(static_cast<int>(row))) {
            item->setSelected(true);
        }
    }
}

void DeviceListDialog::Redraw() {
    // Signals are blocked, so clearing fires no itemSelectionChanged. Callers run UpdateRowButtons
    // themselves afterwards.
    const QSignalBlocker blocker(view_);
    view_->clear();
    const auto entries = editor_.devices().valid();
    for (std::size_t slot = 0; slot < entries.size(); ++slot) {
        const DeviceEntry& entry = entries[slot];
        auto* item = new QTreeWidgetItem(
            view_, QStringList{QString::fromStdString(FormatMac(entry.macAddress)),
                               QString::fromStdString(FormatIpv4(entry.ipAddress)),
                               QString::fromStdString(FormatStatusPortForList(entry.statusPort)),
                               QString::fromStdString(DeviceTypeName(entry.deviceType))});
        // The state is looked up by the same slot index, so row n shows entry n's state.
        const DeviceState state = editor_.state(slot);
        if (const QPixmap* icon = stateIcons_.image(static_cast<int>(state))) {
            item->setIcon(0, QIcon(*icon));
        }
        // The icon's colour said it to the eye; this says it to a screen reader.
        item->setData(0, Qt::AccessibleDescriptionRole, DeviceStateText(state));
    }
}

void DeviceListDialog::SetAllButtonsEnabled(bool enabled) {
    for (QPushButton* button : buttons_) {
        button->setEnabled(enabled);
    }
}

void DeviceListDialog::UpdateRowButtons() {
    // During a detection or a check every button stays disabled, whatever is selected.
    const bool enabled = !busy_ && !view_->selectedItems().isEmpty();
    button(DeviceListButton::Remove).setEnabled(enabled);
    button(DeviceListButton::ChangeAddress).setEnabled(enabled);
}

void DeviceListDialog::BeginBusy() {
    busy_ = true;
    SetStaysOnTop(*this, false);
}

void DeviceListDialog::EndBusy() {
    busy_ = false;
    topClaim_->Settle();
}

void DeviceListDialog::AutoDetect() {
    if (busy_) {
        return;
    }
    // The procedure returns once listening begins. busy_ stays set and the buttons stay disabled
    // until FinishDetection.
    editor_.PrepareDetection();
    BeginBusy();
    SetAllButtonsEnabled(false);
    detectionRun_.Begin([this] { FinishDetection(); });
}

void DeviceListDialog::FinishDetection() {
    // Busy is cleared before the results are taken, so the list is idle again when
    // detectionFinished reaches listeners.
    EndBusy();
    SetAllButtonsEnabled(true);
    editor_.TakeDetectionResults();
    Redraw();
    UpdateRowButtons();
    emit detectionFinished();
}

bool DeviceListDialog::AcceptManualDevice(const Ipv4Address& address, const MacAddress& mac,
                                          std::uint16_t port) {
    const Outcome accepted = editor_.AcceptManualDevice(address, mac, port);
    // Over the entry dialog it answers, which stands above this one.
    ShowOutcome(accepted, manualEntry_);
    // A false keeps the entry dialog open, because ManualEntryDialog::Confirm accepts only on
    // true.
    return accepted.applied();
}

void DeviceListDialog::AddDeviceManually() {
    if (busy_) {
        return;
    }
    BeginBusy();
    manualEntry_->Initialise(*this, editor_.statusPorts(), editor_.hosts());
    // Only an accepted entry dialog leads to AddPendingDevice. Its outcome is shown over the list,
    // and the list is redrawn only if the device was applied.
    if (runDialog_(*manualEntry_) == QDialog::Accepted) {
        const Outcome added = editor_.AddPendingDevice();
        ShowOutcome(added, this);
        if (added.applied()) {
            Redraw();
        }
    }
    EndBusy();
    UpdateRowButtons();
}

void DeviceListDialog::CheckDeviceStatus() {
    if (busy_) {
        return;
    }
    BeginBusy();
    SetAllButtonsEnabled(false);
    // The editor picks the rows to check from the selection. The buttons come back only after
    // CheckDevices returns.
    const std::vector<std::size_t> rows = editor_.CheckTargets(SelectedRows());
    editor_.CheckDevices(rows, checkProgress_);
    SetAllButtonsEnabled(true);
    EndBusy();
    Redraw();
    UpdateRowButtons();
}

void DeviceListDialog::ChangeDeviceAddresses() {
    if (busy_) {
        return;
    }
    BeginBusy();
    editor_.BeginAddressChanges();
    // Each selected row gets its own showing of the reset dialog in turn. Its result is ignored,
    // so a cancel just moves on. The list is redrawn after each row.
    for (const std::size_t row : SelectedRows()) {
        editor_.SelectForAddressChange(row);
        initialize_->Initialise();
        runDialog_(*initialize_);
        Redraw();
    }
    editor_.EndAddressChanges();
    EndBusy();
    UpdateRowButtons();
}

void DeviceListDialog::RemoveSelectedDevices() {
    if (busy_) {
        return;
    }
    // Not bracketed by BeginBusy, because no window is shown. An empty selection passes an empty
    // list to the editor.
    editor_.RemoveDevices(SelectedRows());
    Redraw();
    UpdateRowButtons();
}

void DeviceListDialog::SaveAndExit() {
    // Ignored while busy, just as reject is. On accept, the console reads Saved().
    if (!busy_) {
        accept();
    }
}

// Goes through the overridden reject, so it is also ignored while busy.
void DeviceListDialog::ExitWithoutSaving() {
    reject();
}

void DeviceListDialog::reject() {
    if (!busy_) {
        QDialog::reject();
    }
}

}  // namespace q58

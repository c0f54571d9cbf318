#pragma once

#include <QDialog>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "controls/icon_list_box.h"
#include "controls/progress_dialog.h"
#include "controls/window_progress.h"
#include "devices/device_list_editor.h"
#include "devices/widgets/detection_run.h"
#include "devices/widgets/interactive_detector_dialogs.h"
#include "devices/widgets/manual_entry_dialog.h"

class QPushButton;
class QTreeWidget;

namespace q58 {

class InitializeReceiverDialog;
class TopClaim;

// The progress of a status check, shown over the dialog it belongs to under the caption of the
// receiver being checked.
class StatusCheckWindow final : public StatusCheckProgress {
public:
    explicit StatusCheckWindow(QWidget& owner) : progress_(owner) {}

    void Open() override { progress_.Open(); }
    void SetProgress(int percent) override { progress_.SetProgress(percent); }
    void SetCaption(const std::string& caption) override {
        progress_.SetCaption(QString::fromStdString(caption));
    }
    void Close() override { progress_.Close(); }

    const ProgressDialog& window() const { return progress_.window(); }

private:
    WindowProgress progress_;
};

enum class DeviceListButton {
    AutoDetect,
    AddManually,
    CheckStatus,
    ChangeAddress,
    Remove,
    SaveAndExit,
    ExitWithoutSaving,
};
inline constexpr std::size_t kDeviceListButtonCount = 7;

// "Manage Device List": the console's receivers as a working copy, detected again, added by
// hand, checked, moved and removed. "Save and Exit" accepts the dialog; the console then takes
// Saved(). Procedures are public so that tests run them without clicking.
// What a row's state icon shows, in words for a screen reader.
QString DeviceStateText(DeviceState state);

class DeviceListDialog : public QDialog, private ManualEntryTarget {
    Q_OBJECT
public:
    // How a child dialog is run: modally unless a test says otherwise.
    using DialogRunner = std::function<int(QDialog&)>;

    // At least these, more where the font needs it.
    static constexpr int kColumnWidths[] = {135, 97, 95, 73};

    explicit DeviceListDialog(std::filesystem::path portHistoryPath, QWidget* parent = nullptr);
    ~DeviceListDialog() override;

    // The initialisation of each run, from the console's copies.
    void Load(const DeviceListCopy& copy);
    DeviceListCopy Saved() const { return editor_.Saved(); }

    void SetDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

    // The buttons' procedures. Auto-detection returns once its listening period has begun;
    // detectionFinished follows when the results are in.
    void AutoDetect();
    void AddDeviceManually();
    void CheckDeviceStatus();
    void ChangeDeviceAddresses();
    void RemoveSelectedDevices();
    void SaveAndExit();
    void ExitWithoutSaving();

    DeviceListEditor& editor() { return editor_; }
    const DeviceListEditor& editor() const { return editor_; }
    QTreeWidget& deviceView() { return *view_; }
    QPushButton& button(DeviceListButton which) {
        return *buttons_[static_cast<std::size_t>(which)];
    }
    // Selected rows in list order.
    std::vector<std::size_t> SelectedRows() const;
    void SelectRows(const std::vector<std::size_t>& rows);
    bool detecting() const { return detectionRun_.running(); }
    const ProgressDialog& detectionProgress() const { return detectionProgress_; }
    const StatusCheckWindow& checkProgress() const { return checkProgress_; }
    ManualEntryDialog& manualEntryDialog() { return *manualEntry_; }
    InitializeReceiverDialog& initializeDialog() { return *initialize_; }
    const ImageList& stateIcons() const { return stateIcons_; }

public slots:
    // Not while a procedure runs: its results would land in a closed dialog.
    void reject() override;

signals:
    void detectionFinished();

private:
    bool AcceptManualDevice(const Ipv4Address& address, const MacAddress& mac,
                            std::uint16_t port) override;
    void FinishDetection();
    void Redraw();
    void SetAllButtonsEnabled(bool enabled);
    void UpdateRowButtons();
    // While a procedure runs the dialog gives up the top, so that its progress windows,
    // child dialogs and boxes stay above it, and claims it again after.
    void BeginBusy();
    void EndBusy();

    DeviceListEditor editor_;
    InteractiveDetectorDialogs detectorDialogs_;
    ProgressDialog detectionProgress_;
    DetectionRun detectionRun_;
    StatusCheckWindow checkProgress_;
    ImageList stateIcons_;
    DialogRunner runDialog_;
    QTreeWidget* view_;
    std::array<QPushButton*, kDeviceListButtonCount> buttons_{};
    ManualEntryDialog* manualEntry_;
    InitializeReceiverDialog* initialize_;
    TopClaim* topClaim_;  // owned by the dialog
    bool busy_ = false;
};

}  // namespace q58

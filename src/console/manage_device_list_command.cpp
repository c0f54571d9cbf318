#include "console/manage_device_list_command.h"

#include "console/console_dialog.h"
#include "devices/widgets/device_list_dialog.h"
#include "session/device_list_handover.h"

namespace q58 {

void RunManageDeviceList(ConsoleDialog& console, DeviceListDialog& dialog,
                         const std::function<int(QDialog&)>& run) {
    // The tray menu still answers while the dialog runs; a second run would start over the
    // user's working copy.
    if (dialog.isVisible()) {
        dialog.raise();
        dialog.activateWindow();
        return;
    }
    ConsoleState& state = console.state();
    const bool reopenPanel = !state.hiddenToTray() && console.statusPanel() != nullptr;
    if (reopenPanel) {
        console.SetShowStatus(false);
    }
    dialog.Load(CopyForDeviceListDialog(state));
    // The dialog listens on the status ports itself.
    state.receiverStatus().CloseStatusSocket();
    console.StopStatusTimer();
    if (run(dialog) == QDialog::Accepted) {
        TakeBackDeviceList(state, dialog.Saved());
    }
    console.RebuildDeviceSelector();
    console.StartStatusTimer();
    if (reopenPanel && !state.hiddenToTray()) {
        console.SetShowStatus(true);
    }
}

}  // namespace q58

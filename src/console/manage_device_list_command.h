#pragma once

// The console's side of "Manage Device List": its status panel, status timer and socket rest
// while the dialog runs on copies of its lists, and it follows whatever the user saved.

#include <functional>

class QDialog;

namespace q58 {

class ConsoleDialog;
class DeviceListDialog;

// `run` runs the dialog modally and returns its result (QDialog::exec unless a test says
// otherwise).
void RunManageDeviceList(ConsoleDialog& console, DeviceListDialog& dialog,
                         const std::function<int(QDialog&)>& run);

}  // namespace q58

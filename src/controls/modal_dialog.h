#pragma once

// Runs dialogs modally in a way that survives the end of the application.

class QDialog;

namespace q58 {

// A dialog whose size its contents fix: no resizing and so no maximise button, only the
// title, the system menu and the close button. Before the dialog is first shown.
void FixDialogSize(QDialog& dialog);

// The dialog's exec(), or Rejected without showing it once the application has begun to end:
// Qt's event loops return at once then, so the dialog would only flash and a flow that asks
// again would never stop.
int RunModal(QDialog& dialog);

}  // namespace q58

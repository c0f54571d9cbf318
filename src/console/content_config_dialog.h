#pragma once

// "Content Configuration": the receiver's PID filter table, downloaded on opening, edited in a
// list and sent back with a verification. The steps live in ContentConfiguration; this holds the
// controls.

#include <QDialog>
#include <optional>

#include "config/content_configuration.h"
#include "controls/icon_list_box.h"
#include "controls/receiver_dialog.h"

class QLineEdit;
class QPushButton;

namespace q58 {

class ConsoleOperations;

class ContentConfigDialog : public ReceiverDialog {
    Q_OBJECT
public:
    explicit ContentConfigDialog(ConsoleOperations& console, QWidget* parent = nullptr);

    // The opening download from the selected receiver. False when the user chose Abort: the
    // dialog is closed and must not be run.
    bool Open();

    // The buttons' and the list's procedures.
    PidEditResult Add();
    void DeleteSelected();
    void DeleteAll();
    bool Send();
    void ConfigureDvbMac();
    void SelectRow(int row);
    void EditRow(int row);

    QLineEdit& pidField() { return *pidField_; }
    IconListBox& list() { return *list_; }
    QPushButton& dvbMacButton() { return *dvbMacButton_; }
    ContentConfiguration& configuration() { return configuration_; }
    const ProgressDialog& progressWindow() const { return progress().window(); }

private:
    void RefreshList();
    std::optional<std::uint16_t> SelectedPid() const;

    ConsoleOperations& console_;
    ContentConfiguration configuration_;
    ImageList images_;
    QLineEdit* pidField_;
    IconListBox* list_;
    QPushButton* dvbMacButton_;
};

}  // namespace q58

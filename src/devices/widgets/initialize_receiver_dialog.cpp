/*
 * Shows the selected receiver's MAC and address for editing. On Change IP it runs the
 * initializer's ChangeIp against the editor, with a progress window and an outcome box. Initialise
 * must run before each showing, because the fields are refilled from the editor's selected index.
 * Whether the dialog closes after an attempt is decided by ReceiverInitializer::KeepsDialogOpen.
 */
#include "devices/widgets/initialize_receiver_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/outcome_messages.h"
#include "controls/ipv4_address_edit.h"
#include "devices/device_list_editor.h"

namespace q58 {

InitializeReceiverDialog::InitializeReceiverDialog(DeviceListEditor& list, QWidget* parent)
    : ReceiverDialog(parent),
      list_(list),
      macField_(new QLineEdit),
      addressField_(new Ipv4AddressEdit) {
    setWindowTitle(tr("Change Device IP Address"));
    macField_->setReadOnly(true);
    // Seventeen characters fit six two-digit groups and their five separators.
    macField_->setMaxLength(17);
    macField_->setAccessibleName(tr("MAC Address"));
    addressField_->setAccessibleName(tr("IP Address"));

    auto* note = new QFrame;
    note->setFrameShape(QFrame::Box);
    auto* noteLayout = new QVBoxLayout(note);
    noteLayout->addWidget(new QLabel(tr("Warning:")));
    noteLayout->addWidget(new QLabel(
        tr("This tool will reset the Q58 network    parameters to their default value.")));

    auto* group = new QGroupBox(tr("Q58"));
    auto* fields = new QFormLayout(group);
    fields->addRow(tr("MAC Address"), macField_);
    fields->addRow(tr("IP Address"), addressField_);

    auto* buttons = new QDialogButtonBox;
    QPushButton* change = buttons->addButton(tr("Change IP"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    change->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &InitializeReceiverDialog::ChangeIp);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(group);
    layout->addWidget(
        new QLabel(tr("The above IP address should be on the same network as this system.")));
    layout->addWidget(buttons);
}

void InitializeReceiverDialog::Initialise() {
    const std::size_t selected = list_.selectedIndex();
    // An index past the end leaves both fields empty instead of reading an entry that is not
    // there.
    if (selected >= list_.deviceCount()) {
        macField_->clear();
        addressField_->SetAddress({});
        return;
    }
    const DeviceEntry& entry = list_.devices().entries[selected];
    macField_->setText(QString::fromStdString(FormatMac(entry.macAddress)));
    addressField_->SetAddress(entry.ipAddress);
    addressField_->setFocus();
}

bool InitializeReceiverDialog::ChangeIp() {
    // Its boxes and progress window must not end up behind it.
    const Outcome outcome = RunProcedure([this] {
        return RunAndShow(progressReporter(), [this](ProgressReporter& progress) {
            // An empty or incomplete address goes in as a default-constructed one. The MAC is
            // passed as the field's raw text, unparsed.
            return initializer_.ChangeIp(list_, addressField_->address().value_or(Ipv4Address{}),
                                         macField_->text().toStdString(), progress);
        });
    });
    // Cancel, by contrast, only rejects and never reaches the initializer.
    if (ReceiverInitializer::KeepsDialogOpen(outcome)) {
        return false;
    }
    accept();
    return true;
}

}  // namespace q58

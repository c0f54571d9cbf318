/*
 * Edits the list of PIDs the selected receiver carries. Open reads the receiver's table under a
 * progress window; the PID field and the list then edit it through the configuration's editor;
 * Send writes it back and shows the outcome. The configuration starts from the console's applied
 * settings and uses the selected link's wait. Open must succeed before any editing, and a failed
 * read rejects the dialog. DVB MAC settings go through a nested dialog made for the selected
 * receiver's IP and MAC address.
 */
#include "console/content_config_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "config/dvb_mac_configuration.h"
#include "config/outcome_messages.h"
#include "console/dvb_mac_config_dialog.h"
#include "controls/console_pictures.h"
#include "controls/modal_dialog.h"
#include "platform/kv_store.h"
#include "session/console_operations.h"

namespace q58 {

// The field, list and DVB MAC button are created without a parent; adding them to this dialog's
// layouts reparents them, so the dialog deletes them.
ContentConfigDialog::ContentConfigDialog(ConsoleOperations& console, QWidget* parent)
    : ReceiverDialog(parent),
      console_(console),
      configuration_(console.state().appliedSettings()),
      images_(PidImageList()),
      pidField_(new QLineEdit),
      list_(new IconListBox),
      dvbMacButton_(new QPushButton(tr("Configure DVB MAC..."))) {
    setWindowTitle(tr("Content Configuration"));
    // The PID table exchanges wait as the console's other procedures do.
    configuration_.channel().wait = console.state().SelectedLink().wait;
    pidField_->setMaxLength(static_cast<int>(kPidFieldMaxChars));
    pidField_->setAccessibleName(tr("PID"));
    list_->SetImageList(&images_);
    list_->setAccessibleName(tr("Selected Contents"));

    auto* addButton = new QPushButton(tr("Add -->"));
    auto* addGroup = new QGroupBox(tr("Add Contents"));
    auto* addLayout = new QHBoxLayout(addGroup);
    addLayout->addWidget(new QLabel(tr("PID")));
    addLayout->addWidget(pidField_);
    addLayout->addWidget(addButton);

    auto* deleteButton = new QPushButton(tr("Delete <--"));
    auto* deleteAllButton = new QPushButton(tr("Delete All <--"));
    auto* removeGroup = new QGroupBox(tr("Remove Contents"));
    auto* removeLayout = new QVBoxLayout(removeGroup);
    removeLayout->addWidget(deleteButton);
    removeLayout->addWidget(deleteAllButton);

    auto* listGroup = new QGroupBox(tr("Selected Contents"));
    auto* listLayout = new QVBoxLayout(listGroup);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new QLabel(tr("MPE")));
    heading->addWidget(new QLabel(tr("PID")), 1);
    listLayout->addLayout(heading);
    listLayout->addWidget(list_);

    auto* dvbGroup = new QGroupBox(tr("DVB MAC"));
    auto* dvbLayout = new QVBoxLayout(dvbGroup);
    dvbLayout->addWidget(dvbMacButton_);

    QPushButton* sendButton = nullptr;
    // MakeSendCancelRow builds the Send and Cancel row, with Send wired to Send(), and hands back
    // the Send button through sendButton.
    QLayout* buttons = MakeSendCancelRow([this] { Send(); }, sendButton);

    auto* left = new QVBoxLayout;
    left->addWidget(addGroup);
    left->addWidget(removeGroup);
    left->addWidget(dvbGroup);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(listGroup, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    connect(addButton, &QPushButton::clicked, this, [this] { Add(); });
    connect(deleteButton, &QPushButton::clicked, this, &ContentConfigDialog::DeleteSelected);
    connect(deleteAllButton, &QPushButton::clicked, this, &ContentConfigDialog::DeleteAll);
    connect(dvbMacButton_, &QPushButton::clicked, this, &ContentConfigDialog::ConfigureDvbMac);
    connect(list_, &IconListBox::rowSelected, this, &ContentConfigDialog::SelectRow);
    connect(list_, &IconListBox::rowDoubleClicked, this, &ContentConfigDialog::EditRow);
}

// The field starts empty on every opening. A read that fails rejects the dialog, and the list is
// never filled.
bool ContentConfigDialog::Open() {
    pidField_->clear();
    const bool opened = RunProcedure([this] {
        return configuration_.Open(console_.state().selectedAddressText(), progressReporter());
    });
    if (!opened) {
        reject();
        return false;
    }
    RefreshList();
    return true;
}

PidEditResult ContentConfigDialog::Add() {
    // The highlighted row's PID goes along with the field's text, or nullopt when no row is
    // chosen.
    const PidEditResult result = configuration_.Add(pidField_->text().toStdString(), SelectedPid());
    // Only these results change the list or end an edit, so only they refill it. Any other result
    // leaves the list as it is and goes back to the caller.
    if (result == PidEditResult::Added || result == PidEditResult::Changed ||
        result == PidEditResult::EditLeft) {
        RefreshList();
    }
    return result;
}

void ContentConfigDialog::DeleteSelected() {
    configuration_.editor().Delete(SelectedPid());
    RefreshList();
}

void ContentConfigDialog::DeleteAll() {
    configuration_.editor().DeleteAll();
    RefreshList();
}

bool ContentConfigDialog::Send() {
    return RunProcedure([this] {
        // The progress window has gone before the box shows.
        const Outcome outcome = configuration_.Send(progressReporter());
        // The outcome is shown inside the procedure, once the progress window has closed. Only an
        // applied outcome counts as success.
        ShowOutcome(outcome, this);
        return outcome.applied();
    });
}

void ContentConfigDialog::ConfigureDvbMac() {
    const DeviceEntry* entry = console_.state().selectedEntry();
    // With no receiver selected, a default-constructed entry supplies the address and MAC.
    const DeviceEntry receiver = entry != nullptr ? *entry : DeviceEntry{};
    DvbMacConfigDialog dialog(
        DvbMacConfiguration(KvStorePath(), receiver.ipAddress, receiver.macAddress), this);
    RunModal(dialog);
}

void ContentConfigDialog::SelectRow(int) {
    // Choosing a row ends any edit begun by a double-click and empties the field, so that edit
    // does not carry over to the new row.
    configuration_.editor().EndEdit();
    pidField_->clear();
}

void ContentConfigDialog::EditRow(int row) {
    // The PID is parsed back from the row's text; a row that does not parse is ignored.
    const auto pid = PidOfRowText(list_->textAt(row).toStdString());
    if (!pid) {
        return;
    }
    configuration_.editor().BeginEdit();
    // The field shows the PID in decimal, ready for Add to apply the change.
    pidField_->setText(QString::number(*pid));
}

void ContentConfigDialog::RefreshList() {
    // Only the user's choice of a row ends a change and empties the field, not a refill.
    const QSignalBlocker quiet(list_);
    list_->ResetContent();
    for (const std::uint16_t pid : configuration_.editor().ListedPids()) {
        // Every row gets the same check icon.
        list_->AddItem(QString::fromStdString(PidRowText(pid)), kPidIconCheck);
    }
}

std::optional<std::uint16_t> ContentConfigDialog::SelectedPid() const {
    const int row = list_->currentRow();
    // No current row gives nullopt; otherwise the row's text is parsed, and a row that does not
    // parse gives nullopt too.
    if (row < 0) {
        return std::nullopt;
    }
    return PidOfRowText(list_->textAt(row).toStdString());
}

}  // namespace q58

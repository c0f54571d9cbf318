/*
 * Builds the DVB MAC dialog's controls, fills them from what the configuration loads, and keeps
 * the current address label up to date with a one-second timer. The mode radio buttons only decide
 * whether the static MAC field can be edited. form() reads every control back into a DvbMacForm,
 * and Save passes that form to the configuration to store and report. The configuration is held by
 * value, and every read and save goes through it.
 */
#include "console/dvb_mac_config_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/ipv4_address_edit.h"

namespace q58 {

// The factory MAC and receiver IP labels are filled from configuration_ here. That works because
// configuration_ is declared before them in the class, and members are initialised in declaration
// order. currentMac_ starts empty and gets its text after Load below.
DvbMacConfigDialog::DvbMacConfigDialog(DvbMacConfiguration configuration, QWidget* parent)
    : QDialog(parent),
      configuration_(std::move(configuration)),
      currentMac_(new QLabel),
      factoryMac_(new QLabel(QString::fromStdString(FormatMac(configuration_.receiverMac())))),
      receiverIp_(new QLabel(QString::fromStdString(FormatIpv4(configuration_.receiverAddress())))),
      staticMode_(new QRadioButton(tr("Static"))),
      dynamicMode_(new QRadioButton(tr("Dynamic"))),
      factoryMode_(new QRadioButton(tr("Factory"))),
      hub_(new Ipv4AddressEdit),
      staticMac_(new QLineEdit) {
    setWindowTitle(tr("DVB MAC Configuration"));
    // Both address labels can be selected with the mouse, so they can be copied but not edited.
    currentMac_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    factoryMac_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hub_->setAccessibleName(tr("Satellite Hub IP"));
    staticMac_->setAccessibleName(tr("Static DVB MAC"));

    auto* statusGroup = new QGroupBox(tr("Status"));
    auto* statusLayout = new QFormLayout(statusGroup);
    statusLayout->addRow(tr("Current DVB MAC:"), currentMac_);
    statusLayout->addRow(tr("Factory MAC:"), factoryMac_);
    statusLayout->addRow(tr("Receiver IP:"), receiverIp_);

    auto* modeGroup = new QGroupBox(tr("DVB MAC Mode"));
    auto* modeLayout = new QVBoxLayout(modeGroup);
    modeLayout->addWidget(staticMode_);
    modeLayout->addWidget(dynamicMode_);
    modeLayout->addWidget(factoryMode_);

    auto* fields = new QFormLayout;
    fields->addRow(tr("Satellite Hub IP:"), hub_);
    fields->addRow(tr("Static DVB MAC:"), staticMac_);

    auto* saveButton = new QPushButton(tr("Save"));
    saveButton->setDefault(true);
    auto* cancelButton = new QPushButton(tr("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(statusGroup);
    layout->addWidget(modeGroup);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // These lambdas run only on user clicks, because setChecked does not emit clicked.
    connect(staticMode_, &QRadioButton::clicked, this, [this] { ChooseMode(DvbMacMode::Static); });
    connect(dynamicMode_, &QRadioButton::clicked, this,
            [this] { ChooseMode(DvbMacMode::Dynamic); });
    connect(factoryMode_, &QRadioButton::clicked, this,
            [this] { ChooseMode(DvbMacMode::Factory); });
    connect(saveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Load runs after the connections, so the fields are filled before the dialog is shown.
    const DvbMacForm loaded = configuration_.Load();
    currentMac_->setText(QString::fromStdString(loaded.currentMac));
    staticMac_->setText(QString::fromStdString(loaded.staticMac));
    hub_->SetAddress(loaded.hubAddress);
    modeButton(loaded.mode).setChecked(true);
    // setChecked above does not emit clicked, so the loaded mode is applied by hand. Without this
    // call, the static field would stay enabled whatever mode was loaded.
    ChooseMode(loaded.mode);

    // The timer starts only after the label holds the loaded current MAC, so the first tick
    // compares against that value.
    refreshTimer_.setInterval(kDvbMacRefreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &DvbMacConfigDialog::Refresh);
    refreshTimer_.start();
}

void DvbMacConfigDialog::Refresh() {
    const QString current = QString::fromStdString(configuration_.ReadCurrentMac());
    // The label is written only when the address changed, so most ticks leave it untouched.
    if (currentMac_->text() != current) {
        currentMac_->setText(current);
    }
}

DvbMacSaveResult DvbMacConfigDialog::Save() {
    // Nothing here accepts or closes the dialog, so it stays open after saving whatever the
    // result.
    return configuration_.SaveAndReport(form());
}

void DvbMacConfigDialog::ChooseMode(DvbMacMode mode) {
    // Only Static makes the field editable. Dynamic and Factory grey it out but keep its text, and
    // form() still reads that text.
    staticMac_->setEnabled(mode == DvbMacMode::Static);
}

DvbMacForm DvbMacConfigDialog::form() const {
    DvbMacForm form;
    // When no button is checked, the mode falls back to Factory, the same as when Factory itself
    // is checked.
    form.mode = staticMode_->isChecked()    ? DvbMacMode::Static
                : dynamicMode_->isChecked() ? DvbMacMode::Dynamic
                                            : DvbMacMode::Factory;
    form.currentMac = currentMac_->text().toStdString();
    form.staticMac = staticMac_->text().toStdString();
    // A blank address field reads as 0.0.0.0, as an address control reports it.
    form.hubAddress = hub_->address().value_or(Ipv4Address{});
    return form;
}

QRadioButton& DvbMacConfigDialog::modeButton(DvbMacMode mode) {
    switch (mode) {
        case DvbMacMode::Static:
            return *staticMode_;
        case DvbMacMode::Dynamic:
            return *dynamicMode_;
        case DvbMacMode::Factory:
            // Factory breaks out of the switch instead of returning. Any value outside the three
            // cases therefore also reaches the factory button, and the function always returns a
            // button.
            break;
    }
    return *factoryMode_;
}

}  // namespace q58

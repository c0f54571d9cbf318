/*
 * Lays out the satellite dialog's symbol rate and frequency fields, its LNB power box, and its
 * polarity and band radio pairs. It fills them from the console state on opening and sends them
 * through SatelliteConfiguration. Send takes the raw texts and flags from fieldTexts, parses them
 * with ReadSatelliteFields, and runs the procedure only when parsing succeeds. The LNB power box
 * decides whether the four radio buttons can be changed.
 */
#include "console/satellite_config_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "formats/number_text.h"
#include "session/console_state.h"

namespace q58 {
namespace {

// Each pair gets its own group box as parent. Qt's auto-exclusive radio buttons group by parent,
// so polarity and band each keep exactly one choice independently of each other.
QGroupBox* RadioPair(const QString& title, QRadioButton* first, QRadioButton* second) {
    auto* group = new QGroupBox(title);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(first);
    layout->addWidget(second);
    return group;
}

}  // namespace

SatelliteConfigDialog::SatelliteConfigDialog(ConsoleState& state, QWidget* parent)
    : ReceiverDialog(parent),
      procedure_(state),
      symbolRate_(new QLineEdit),
      frequency_(new QLineEdit),
      lnbPower_(new QCheckBox(tr("LNB Power On?"))),
      horizontal_(new QRadioButton(tr("Horizontal / Left"))),
      vertical_(new QRadioButton(tr("Vertical / Right"))),
      high_(new QRadioButton(tr("High"))),
      low_(new QRadioButton(tr("Low"))) {
    setWindowTitle(tr("Satellite Configuration"));
    symbolRate_->setAccessibleName(tr("Symbol Rate"));
    frequency_->setAccessibleName(tr("Frequency"));

    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(tr("Symbol Rate")), 0, 0);
    numbers->addWidget(symbolRate_, 0, 1);
    numbers->addWidget(new QLabel(tr("Msps")), 0, 2);
    numbers->addWidget(new QLabel(tr("Frequency")), 1, 0);
    numbers->addWidget(frequency_, 1, 1);
    numbers->addWidget(new QLabel(tr("MHz")), 1, 2);

    QLayout* buttons = MakeSendCancelRow([this] { Send(); }, send_);
    connect(lnbPower_, &QCheckBox::clicked, this, &SatelliteConfigDialog::LnbPowerClicked);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(numbers);
    layout->addWidget(lnbPower_);
    layout->addWidget(RadioPair(tr("Polarity"), horizontal_, vertical_));
    layout->addWidget(RadioPair(tr("Band"), high_, low_));
    layout->addLayout(buttons);

    Fill(SatelliteValuesOnOpening(state));
}

void SatelliteConfigDialog::Fill(const SatelliteValues& values) {
    symbolRate_->setText(QString::fromStdString(FormatNumberField(values.symbolRateMsps)));
    frequency_->setText(QString::fromStdString(FormatNumberField(values.frequencyMhz)));
    lnbPower_->setChecked(values.lnbPower);
    (values.horizontal ? horizontal_ : vertical_)->setChecked(true);
    (values.highBand ? high_ : low_)->setChecked(true);
    // setChecked above does not emit clicked, so LnbPowerClicked never runs during Fill. The radio
    // buttons' enabled state is therefore set here from the loaded value.
    EnableRadioButtons(values.lnbPower);
}

void SatelliteConfigDialog::EnableRadioButtons(bool enabled) {
    for (QRadioButton* button : {horizontal_, vertical_, high_, low_}) {
        button->setEnabled(enabled);
    }
}

void SatelliteConfigDialog::LnbPowerClicked() {
    // Only the buttons' enabled state changes, so their checked choices survive switching the
    // power off and on.
    EnableRadioButtons(lnbPower_->isChecked());
}

SatelliteFieldTexts SatelliteConfigDialog::fieldTexts() const {
    // Only horizontal and high are read. Vertical and low follow from those being unchecked,
    // because each exclusive pair always keeps one button checked.
    return {symbolRate_->text().toStdString(), frequency_->text().toStdString(),
            lnbPower_->isChecked(), horizontal_->isChecked(), high_->isChecked()};
}

bool SatelliteConfigDialog::Send() {
    const std::optional<SatelliteValues> values = ReadSatelliteFields(fieldTexts());
    // If the field texts cannot be parsed, Send returns false and nothing is sent. Otherwise the
    // result is whatever RunProcedure returns.
    return values && RunProcedure([&] { return procedure_.Send(*values, progressReporter()); });
}

}  // namespace q58

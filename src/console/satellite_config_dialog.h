#pragma once

// "Satellite Configuration": the tuner fields of the selected receiver. The procedure behind Send
// lives in SatelliteConfiguration.

#include "controls/receiver_dialog.h"
#include "session/satellite_configuration.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace q58 {

class ConsoleState;

class SatelliteConfigDialog : public ReceiverDialog {
    Q_OBJECT
public:
    // Fills the fields at once; the channel targets the receiver selected now.
    explicit SatelliteConfigDialog(ConsoleState& state, QWidget* parent = nullptr);

    // The Send procedure. The dialog stays open whatever the outcome.
    bool Send();
    // "LNB Power On?" clicked: the polarity and band buttons follow it, keeping their states.
    void LnbPowerClicked();

    SatelliteFieldTexts fieldTexts() const;

    QLineEdit& symbolRateField() { return *symbolRate_; }
    QLineEdit& frequencyField() { return *frequency_; }
    QCheckBox& lnbPowerBox() { return *lnbPower_; }
    QRadioButton& horizontalButton() { return *horizontal_; }
    QRadioButton& verticalButton() { return *vertical_; }
    QRadioButton& highButton() { return *high_; }
    QRadioButton& lowButton() { return *low_; }
    QPushButton& sendButton() { return *send_; }
    const SatelliteConfiguration& procedure() const { return procedure_; }

private:
    void Fill(const SatelliteValues& values);
    void EnableRadioButtons(bool enabled);

    SatelliteConfiguration procedure_;
    QLineEdit* symbolRate_;
    QLineEdit* frequency_;
    QCheckBox* lnbPower_;
    QRadioButton* horizontal_;
    QRadioButton* vertical_;
    QRadioButton* high_;
    QRadioButton* low_;
    QPushButton* send_;
};

}  // namespace q58

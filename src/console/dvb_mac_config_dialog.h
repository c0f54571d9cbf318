#pragma once

// "DVB MAC Configuration": how the DVB MAC address used with the selected receiver is chosen,
// kept in the host's store, with the current address refreshed every second. The store's steps
// live in DvbMacConfiguration; this holds the controls.

#include <QDialog>
#include <QTimer>

#include "config/dvb_mac_configuration.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace q58 {

class Ipv4AddressEdit;

inline constexpr int kDvbMacRefreshMs = 1000;

class DvbMacConfigDialog : public QDialog {
    Q_OBJECT
public:
    // Fills the controls from the store and starts the refresh.
    DvbMacConfigDialog(DvbMacConfiguration configuration, QWidget* parent = nullptr);

    // The timer's tick: the current address read again. Fields the user is typing in are the
    // controls themselves and are left alone.
    void Refresh();
    // "Save": the form as the controls hold it, saved, and one message.
    DvbMacSaveResult Save();
    // The mode buttons' clicks.
    void ChooseMode(DvbMacMode mode);

    DvbMacForm form() const;
    QLabel& currentMacText() { return *currentMac_; }
    QLabel& factoryMacText() { return *factoryMac_; }
    QLabel& receiverIpText() { return *receiverIp_; }
    QRadioButton& modeButton(DvbMacMode mode);
    Ipv4AddressEdit& hubField() { return *hub_; }
    QLineEdit& staticMacField() { return *staticMac_; }
    const QTimer& refreshTimer() const { return refreshTimer_; }

private:
    DvbMacConfiguration configuration_;
    QTimer refreshTimer_;
    QLabel* currentMac_;
    QLabel* factoryMac_;
    QLabel* receiverIp_;
    QRadioButton* staticMode_;
    QRadioButton* dynamicMode_;
    QRadioButton* factoryMode_;
    Ipv4AddressEdit* hub_;
    QLineEdit* staticMac_;
};

}  // namespace q58

#pragma once

#include <QGroupBox>

#include "formats/host_addresses.h"

class QListWidget;

namespace q58 {

// The read-only "Network Information" list of the host's adaptors that the address dialogs
// show beside their address fields.
class NetworkInfoBox : public QGroupBox {
    Q_OBJECT
public:
    explicit NetworkInfoBox(QWidget* parent = nullptr);
    void ShowHosts(const HostAddressList& hosts);
    QStringList lines() const;

private:
    QListWidget* list_;
};

}  // namespace q58

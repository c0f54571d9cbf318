/*
 * Shows the host's adaptor lines from NetworkInfoLines as a list that cannot be selected or
 * focused, inside a titled group box; ShowHosts replaces the list's contents and lines reads them
 * back as text.
 */
#include "devices/widgets/network_info_box.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace q58 {

NetworkInfoBox::NetworkInfoBox(QWidget* parent)
    : QGroupBox(tr("Network Information"), parent), list_(new QListWidget(this)) {
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setAccessibleName(tr("Network Information"));
    // Its own name, not that of the group it stands in.
    setAccessibleName(title());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
}

void NetworkInfoBox::ShowHosts(const HostAddressList& hosts) {
    // Clearing first makes each call replace the earlier hosts rather than append to them.
    list_->clear();
    for (const std::string& line : NetworkInfoLines(hosts)) {
        list_->addItem(QString::fromStdString(line));
    }
}

QStringList NetworkInfoBox::lines() const {
    QStringList result;
    for (int i = 0; i < list_->count(); ++i) {
        result << list_->item(i)->text();
    }
    return result;
}

}  // namespace q58

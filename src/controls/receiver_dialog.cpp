/*
 * Builds what every receiver dialog shares: a progress reporter bound to the dialog, a top claim
 * that counts the dialog busy while a procedure runs or its progress window is open, and the
 * Send/Cancel row. Busy marks a procedure's span, giving up the top at its start and settling the
 * claim again at its end.
 */
#include "controls/receiver_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "controls/stay_on_top.h"

namespace q58 {

ReceiverDialog::ReceiverDialog(QWidget* parent)
    : QDialog(parent),
      progress_(*this),
      topClaim_(new TopClaim(*this, [this] { return busy_ || progress_.window().isOpen(); })) {}

bool ReceiverDialog::ClaimsTop() const {
    return topClaim_->Claims();
}

QLayout* ReceiverDialog::MakeSendCancelRow(std::function<void()> send, QPushButton*& sendButton) {
    sendButton = new QPushButton(tr("Send"));
    sendButton->setDefault(true);
    auto* cancelButton = new QPushButton(tr("Cancel"));
    connect(sendButton, &QPushButton::clicked, this, std::move(send));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(sendButton);
    row->addWidget(cancelButton);
    return row;
}

ReceiverDialog::Busy::Busy(ReceiverDialog& dialog) : dialog_(dialog) {
    dialog_.busy_ = true;
    // Dropped at once rather than at the next event, so the procedure's own windows can open above
    // the dialog.
    SetStaysOnTop(dialog_, false);
}

ReceiverDialog::Busy::~Busy() {
    dialog_.busy_ = false;
    dialog_.topClaim_->Settle();
}

}  // namespace q58

/*
 * Builds a fixed-size About dialog with a picture on the left, the product lines and two firmware
 * lines stacked on the right, and an OK button across the bottom. The firmware labels are kept so
 * that dspLine and ucLine can read back the texts shown.
 */
#include "console/about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/console_pictures.h"

namespace q58 {
namespace {

QLabel* AddLine(QVBoxLayout* layout, const QString& text, QWidget* parent) {
    // Each line's text is also its accessible name, so a screen reader speaks the same words; the
    // parent widget owns the label.
    auto* label = new QLabel(text, parent);
    label->setAccessibleName(text);
    layout->addWidget(label);
    return label;
}

}  // namespace

AboutBox::AboutBox(const FirmwareVersions& versions, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Q58 Management Console"));
    setAccessibleName(windowTitle());

    auto* picture = new QLabel(this);
    picture->setPixmap(AboutPicture());
    picture->setAccessibleName(QStringLiteral("Q58 Management Console picture"));
    picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* lines = new QVBoxLayout;
    AddLine(lines, QStringLiteral("Tavik Q58 Receiver V. 3.0"), this);
    AddLine(lines, QStringLiteral("Management Console Version 3.0"), this);
    // The values of the moment of opening; the box does not follow them while it is open.
    const auto firmware = FirmwareLines(versions);
    // The first of FirmwareLines' texts becomes the line read by dspLine, and the second the one
    // read by ucLine.
    dspLine_ = AddLine(lines, QString::fromStdString(firmware[0]), this);
    ucLine_ = AddLine(lines, QString::fromStdString(firmware[1]), this);
    lines->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0);
    layout->addLayout(lines, 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    layout->setHorizontalSpacing(16);
    // SetFixedSize makes the dialog take its layout's size hint and stops the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString AboutBox::dspLine() const {
    return dspLine_->text();
}

QString AboutBox::ucLine() const {
    return ucLine_->text();
}

}  // namespace q58

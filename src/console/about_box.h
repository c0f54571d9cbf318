#pragma once

// "About Q58 Management Console": the picture, the product lines and the receiver's firmware
// versions as they were when the box opened.

#include <QDialog>

#include "session/firmware_versions.h"

class QLabel;

namespace q58 {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(const FirmwareVersions& versions, QWidget* parent = nullptr);

    QString dspLine() const;
    QString ucLine() const;

private:
    QLabel* dspLine_ = nullptr;
    QLabel* ucLine_ = nullptr;
};

}  // namespace q58

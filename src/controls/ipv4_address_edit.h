#pragma once

// An IPv4 address field as desktop users know it: one sunken field with four octet boxes.
// Typing "." (or a fourth digit after three) moves on to the next box, Backspace at the start of
// a box goes back to the one before, and the arrow keys cross between boxes. A box holds 0..255:
// a digit that would take it past 255 is refused, so the box never shows a value the field would
// silently change. Pasting a dotted address into any box fills the whole field.

#include <array>
#include <optional>

#include <QFrame>
#include <QString>

#include "formats/address_text.h"

class QLineEdit;

namespace q58 {

class Ipv4AddressEdit : public QFrame {
public:
    static constexpr int kOctetCount = 4;

    explicit Ipv4AddressEdit(QWidget* parent = nullptr);

    // Nothing when all four boxes are blank; otherwise a blank box reads as 0.
    std::optional<Ipv4Address> address() const;
    bool isBlank() const;
    void SetAddress(const Ipv4Address& address);
    void Clear();

    // The box of octet index (0..3), for focus order and tests.
    QLineEdit* octetBox(int index) const { return boxes_.at(index); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Caret { SelectAll, Start, End };
    void FocusBox(int index, Caret caret);

    std::array<QLineEdit*, kOctetCount> boxes_{};  // owned by this widget
};

}  // namespace q58

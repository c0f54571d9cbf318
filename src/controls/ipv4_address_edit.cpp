/*
 * Builds one sunken frame holding four borderless line edits separated by dot labels, and steers
 * their keys through an event filter installed on each box. The filter sees each key press before
 * the box does. It handles paste, ".", a digit typed into a full box, Backspace, and unmodified
 * arrows at box edges, mostly by moving focus, and returns false for the rest. A validator keeps
 * each box blank or 0..255. Focus enters through the first box, which is the frame's focus proxy.
 */
#include "controls/ipv4_address_edit.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace q58 {

namespace {

constexpr int kOctetDigits = 3;
constexpr int kOctetMaximum = 255;

// Blank, or up to three digits worth at most 255.
bool IsOctetText(const QString& text) {
    // "25" and "" pass, "256" fails on its value, and "0255" fails on length; "007" passes and
    // reads as 7.
    if (text.size() > kOctetDigits) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return text.isEmpty() || text.toInt() <= kOctetMaximum;
}

// Anything else is refused outright rather than held as intermediate input, so a box can never
// end up out of range.
class OctetValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*pos*/) const override {
        // Invalid makes the line edit reject the edit, so the box keeps its previous text.
        return IsOctetText(input) ? Acceptable : Invalid;
    }
};

// Judged by the text the key produces, so keypad digits count and shifted symbols do not.
bool IsDigitKey(const QKeyEvent& event) {
    const QString text = event.text();
    return text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

}  // namespace

Ipv4AddressEdit::Ipv4AddressEdit(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("IP address"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    // Each box is as wide as four zeros, one more than the digits it can hold.
    const int boxWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000"));
    for (int i = 0; i < kOctetCount; ++i) {
        if (i > 0) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            layout->addWidget(dot);
        }
        auto* box = new QLineEdit(this);
        box->setFrame(false);
        box->setAlignment(Qt::AlignCenter);
        box->setMaxLength(kOctetDigits);
        box->setValidator(new OctetValidator(box));
        box->setFixedWidth(boxWidth);
        box->setAccessibleName(QStringLiteral("IP address octet %1").arg(i + 1));
        // Tab enters the field at its first box and leaves it from any box, as with one field.
        box->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        box->installEventFilter(this);
        layout->addWidget(box);
        boxes_[i] = box;
    }
    // Focus given to the frame goes to the first box.
    setFocusProxy(boxes_[0]);
}

std::optional<Ipv4Address> Ipv4AddressEdit::address() const {
    if (isBlank()) {
        return std::nullopt;
    }
    Ipv4Address address{};
    for (int i = 0; i < kOctetCount; ++i) {
        // A blank box reads as 0.
        address[i] =
            static_cast<std::uint8_t>(std::clamp(boxes_[i]->text().toInt(), 0, kOctetMaximum));
    }
    return address;
}

bool Ipv4AddressEdit::isBlank() const {
    return std::all_of(boxes_.begin(), boxes_.end(),
                       [](const QLineEdit* box) { return box->text().isEmpty(); });
}

void Ipv4AddressEdit::SetAddress(const Ipv4Address& address) {
    for (int i = 0; i < kOctetCount; ++i) {
        boxes_[i]->setText(QString::number(address[i]));
    }
}

void Ipv4AddressEdit::Clear() {
    for (QLineEdit* box : boxes_) {
        box->clear();
    }
}

void Ipv4AddressEdit::FocusBox(int index, Caret caret) {
    QLineEdit* box = boxes_[index];
    box->setFocus(Qt::OtherFocusReason);
    switch (caret) {
        case Caret::SelectAll:
            // What the user types next replaces the box, as after tabbing into a field.
            box->selectAll();
            break;
        case Caret::Start:
            box->setCursorPosition(0);
            break;
        case Caret::End:
            box->setCursorPosition(static_cast<int>(box->text().size()));
            break;
    }
}

bool Ipv4AddressEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QFrame::eventFilter(watched, event);
    }
    const auto found = std::find(boxes_.begin(), boxes_.end(), watched);
    if (found == boxes_.end()) {
        return QFrame::eventFilter(watched, event);
    }
    const int index = static_cast<int>(found - boxes_.begin());
    QLineEdit* box = *found;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // A selection makes both flags false, so a selected box is edited in place: Backspace on a
    // fully selected "12" deletes it instead of jumping back.
    const bool atStart = box->cursorPosition() == 0 && !box->hasSelectedText();
    const bool atEnd = box->cursorPosition() == box->text().size() && !box->hasSelectedText();
    const bool hasNext = index + 1 < kOctetCount;

    if (key.matches(QKeySequence::Paste)) {
        const QString pasted = QApplication::clipboard()->text().trimmed();
        // An address ParseIpv4Text accepts fills all four boxes. A lone octet or blank text is
        // passed to the box's own paste, and anything else is swallowed.
        if (const auto parsed = ParseIpv4Text(pasted.toStdString())) {
            SetAddress(*parsed);
            return true;
        }
        // Anything but a whole address or one octet is refused, rather than cut to three
        // characters by the box.
        return !IsOctetText(pasted);
    }
    // Consumed even in the last box, so a dot never reaches the validator.
    if (key.text() == QLatin1String(".")) {
        if (hasNext) {
            FocusBox(index + 1, Caret::SelectAll);
        }
        return true;
    }
    // Focus moves on with the next box selected, and the digit is re-sent there, replacing that
    // box's text: typing 1 after "192" makes the next box "1". The re-sent key passes through this
    // filter again, but the selection makes atEnd false there, so it is not forwarded twice.
    if (IsDigitKey(key) && hasNext && atEnd && box->text().size() == kOctetDigits) {
        FocusBox(index + 1, Caret::SelectAll);
        QKeyEvent forwarded(QEvent::KeyPress, key.key(), key.modifiers(), key.text());
        QCoreApplication::sendEvent(boxes_[index + 1], &forwarded);
        return true;
    }
    // Moves back without deleting anything; the next Backspace edits the previous box.
    if (key.key() == Qt::Key_Backspace && atStart && index > 0) {
        FocusBox(index - 1, Caret::End);
        return true;
    }
    // Only unmodified arrows cross boxes, so Shift+Left still extends a selection within the box.
    if (key.key() == Qt::Key_Left && key.modifiers() == Qt::NoModifier && atStart && index > 0) {
        FocusBox(index - 1, Caret::End);
        return true;
    }
    if (key.key() == Qt::Key_Right && key.modifiers() == Qt::NoModifier && atEnd && hasNext) {
        FocusBox(index + 1, Caret::Start);
        return true;
    }
    // False lets the box handle the key itself.
    return false;
}

}  // namespace q58

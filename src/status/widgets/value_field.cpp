/*
 * Gives each ValueField an accessible interface that reports the label's text as its value and
 * offers it through the read-only text interface, so a screen reader hears the caption and the
 * current value. The first field built installs a factory, which builds this interface for objects
 * of the ValueField class. SetValue changes the text only when it differs and then, if assistive
 * tools are active, sends an update event that carries the old and new text.
 */
#include "status/widgets/value_field.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QStyle>

namespace q58 {
namespace {

// QLabel's own interface answers with the accessible name alone once one is set, so a screen
// reader would hear the caption and never the value.
class ValueFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ValueFieldAccessible(ValueField* field)
        : QAccessibleWidget(field, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        // Only the value kind is redirected to the label's text. Name, description and the rest
        // keep QAccessibleWidget's answers, so the name stays the caption set in the constructor.
        if (kind == QAccessible::Value) {
            return field().value();
        }
        return QAccessibleWidget::text(kind);
    }

    // Without this branch, a client asking for the text interface would get only what
    // QAccessibleWidget itself offers, and the characters of the value would stay out of reach.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // Read-only text: no selection, the cursor at the start.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}

    QString text(int startOffset, int endOffset) const override {
        const QString value = field().value();
        // A bad range gives an empty string rather than being clamped. An end past the text is
        // left to QString::mid, which stops at the last character. For value "12.5", text(1, 10)
        // gives "2.5" and text(5, 6) gives "".
        if (startOffset < 0 || endOffset < startOffset || startOffset > value.size()) {
            return {};
        }
        return value.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(field().value().size()); }

    // On the screen, where the label draws the character.
    QRect characterRect(int offset) const override {
        const QString value = field().value();
        if (offset < 0 || offset >= value.size()) {
            return {};
        }
        const ValueField& label = field();
        const QFontMetrics metrics = label.fontMetrics();
        // Assumes a single line in the label's font, placed by the label's alignment inside its
        // contents rectangle, which is narrowed on the left by the indent when that is positive.
        const QRect contents =
            label.contentsRect().adjusted(label.indent() > 0 ? label.indent() : 0, 0, 0, 0);
        const QRect line = QStyle::alignedRect(
            label.layoutDirection(), label.alignment(),
            QSize(metrics.horizontalAdvance(value), metrics.height()), contents);
        // The left edge is the width of everything before the character. Offset 2 of "12.5" starts
        // after the advance of "12" and is as wide as ".".
        const QRect character(line.left() + metrics.horizontalAdvance(value.left(offset)),
                              line.top(), metrics.horizontalAdvance(value.at(offset)),
                              line.height());
        // Accessibility clients work in screen coordinates, so the rectangle is mapped from the
        // label's own.
        return QRect(label.mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        // A linear search over the screen rectangles from characterRect. It gives -1 when no
        // character contains the point, which covers empty text.
        for (int offset = 0; offset < characterCount(); ++offset) {
            if (characterRect(offset).contains(point)) {
                return offset;
            }
        }
        return -1;
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    // The factory only creates this interface for a ValueField, so the downcast of widget() holds.
    const ValueField& field() const { return *static_cast<const ValueField*>(widget()); }
};

QAccessibleInterface* ValueFieldFactory(const QString& className, QObject* object) {
    // Any other class name gives nullptr, which leaves that object to other factories or to Qt's
    // defaults.
    if (className == QLatin1String(ValueField::staticMetaObject.className())) {
        if (auto* field = qobject_cast<ValueField*>(object)) {
            return new ValueFieldAccessible(field);
        }
    }
    return nullptr;
}

}  // namespace

ValueField::ValueField(const QString& caption, QWidget* parent) : QLabel(parent) {
    // Qt keeps the factory for the life of the process; one registration serves every field.
    static const bool registered = [] {
        QAccessible::installFactory(&ValueFieldFactory);
        return true;
    }();
    Q_UNUSED(registered);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAccessibleName(caption);
}

void ValueField::SetValue(const QString& value) {
    const QString previous = text();
    // Returning early skips both a needless setText and an update event whose old and new text are
    // the same.
    if (previous == value) {
        return;
    }
    setText(value);
    // The event is only built when an assistive client is listening.
    if (QAccessible::isActive()) {
        // Offset 0 with the whole old and new text reports that the entire text was replaced.
        QAccessibleTextUpdateEvent event(this, 0, previous, value);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace q58

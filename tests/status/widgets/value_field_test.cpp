/*
 * Checks that ValueField shows itself to accessibility tools as static text. Its name is the
 * caption and its value is the text it shows. The test also checks the field's text interface:
 * every range, rectangle and hit-test query must stay inside the text. Last, a QLabel whose buddy
 * is the field must become the field's one Label relation.
 */
#include "status/widgets/value_field.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>

namespace q58 {
namespace {

TEST(ValueFieldTest, NamesItsCaptionAndReadsBackItsValueAsText) {
    ValueField field(QStringLiteral("Viterbi BER"));
    field.resize(120, 20);
    field.SetValue(QStringLiteral("2.50e-005"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&field);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::StaticText);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Viterbi BER"));
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("2.50e-005"));

    QAccessibleTextInterface* text = node->textInterface();
    ASSERT_NE(text, nullptr);
    // "2.50e-005" has nine characters, so offsets 0 to 8 are characters and 9 is the end of the
    // text.
    EXPECT_EQ(text->characterCount(), 9);
    struct Range {
        int start;
        int end;
        const char* expected;
    };
    // Ranges outside the text give nothing rather than reading past it.
    const Range ranges[] = {{0, 9, "2.50e-005"}, {0, 4, "2.50"}, {5, 99, "-005"}, {9, 9, ""},
                            {10, 12, ""},        {-1, 3, ""},    {4, 2, ""}};
    // {5, 99} expects an end past the text to be cut to 9. A start past the end, a negative start
    // or a start after the end each give empty text, and the failure message prints the range.
    for (const Range& r : ranges) {
        EXPECT_EQ(text->text(r.start, r.end).toStdString(), r.expected) << r.start << ".." << r.end;
    }
    EXPECT_TRUE(text->characterRect(-1).isEmpty());
    EXPECT_TRUE(text->characterRect(9).isEmpty());
    // Offsets -1 and 9 have no character, so their rectangles are empty, but the third character
    // has a real one.
    const QRect third = text->characterRect(2);
    ASSERT_FALSE(third.isEmpty());
    EXPECT_GT(third.left(), text->characterRect(1).left());
    // The centre of character 2's rectangle must map back to offset 2, so the rectangles and
    // hit-testing agree.
    EXPECT_EQ(text->offsetAtPoint(third.center()), 2);

    // Clearing the value empties the value text and the character count, while the caption-based
    // name stays.
    field.SetValue(QString());
    EXPECT_EQ(node->text(QAccessible::Value), QString());
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Viterbi BER"));
}

TEST(ValueFieldTest, CaptionLabelStaysItsLabel) {
    QWidget group;
    auto* caption = new QLabel(QStringLiteral("Frequency (MHz)"), &group);
    auto* field = new ValueField(QStringLiteral("Frequency (MHz)"), &group);
    // The buddy link makes Qt report the caption as the field's Label relation, and it must be the
    // only one.
    caption->setBuddy(field);
    const auto labels = QAccessible::queryAccessibleInterface(field)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->object(), caption);
}

}  // namespace
}  // namespace q58

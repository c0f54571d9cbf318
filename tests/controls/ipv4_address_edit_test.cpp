/*
 * Drives an Ipv4AddressEdit through real key clicks and clipboard pastes, then reads back the four
 * octet boxes, which box has the focus, and the parsed address. The fixture shows and activates
 * the field before each test. Type and Press always send to QApplication::focusWidget(), so when
 * the field moves focus to another box, the next key follows it. A parameterised suite covers the
 * 255 limit and the dropping of non-digits.
 */
#include "controls/ipv4_address_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace q58 {
namespace {

// The field shown in an active window, so keys go where a user's keys would: to the box that
// has the focus.
class Ipv4AddressEditTest : public ::testing::Test {
protected:
    // Waiting for the window to become active lets setFocus put the focus into the field. The
    // assertion ends the test if activation never happens.
    void SetUp() override {
        edit.show();
        edit.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
    }

    // Each character goes to whichever widget has the focus at that moment, so a dot or a fourth
    // digit that moves on redirects the rest of the string.
    void Type(const QString& keys) {
        for (const QChar c : keys) {
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    QStringList Boxes() const {
        QStringList texts;
        for (int i = 0; i < Ipv4AddressEdit::kOctetCount; ++i) {
            texts << edit.octetBox(i)->text();
        }
        return texts;
    }
    // Returns -1 when none of the four boxes has the focus.
    int FocusedBox() const {
        for (int i = 0; i < Ipv4AddressEdit::kOctetCount; ++i) {
            if (edit.octetBox(i)->hasFocus()) {
                return i;
            }
        }
        return -1;
    }

    Ipv4AddressEdit edit;
};

TEST_F(Ipv4AddressEditTest, TypingADottedAddressFillsTheFourBoxes) {
    Type("192.168.1.20");
    EXPECT_EQ(Boxes(), (QStringList{"192", "168", "1", "20"}));
    EXPECT_EQ(edit.address(), (Ipv4Address{192, 168, 1, 20}));
}

// Trace: '7' fills box 0 and '.' moves to box 1. Two more dots reach box 3, a further dot stays
// there, and '5' lands in box 3, so the skipped boxes stay empty.
TEST_F(Ipv4AddressEditTest, ADotMovesToTheNextBoxAndStaysInTheLast) {
    Type("7.");
    EXPECT_EQ(FocusedBox(), 1);
    Type("..");
    EXPECT_EQ(FocusedBox(), 3);
    Type(".5");
    EXPECT_EQ(FocusedBox(), 3);
    EXPECT_EQ(Boxes(), (QStringList{"7", "", "", "5"}));
}

// Trace: after "192", the digit '1' opens box 1 and "168" fills it. The next '1' opens box 2, and
// focus stays there with box 3 empty.
TEST_F(Ipv4AddressEditTest, AFourthDigitMovesOnToTheNextBox) {
    Type("1921681");
    EXPECT_EQ(Boxes(), (QStringList{"192", "168", "1", ""}));
    EXPECT_EQ(FocusedBox(), 2);
}

// With the cursor inside "10", the dot moves on and selects all of box 1, so "99" replaces "20"
// instead of joining it.
TEST_F(Ipv4AddressEditTest, MovingOnSelectsTheNextBoxSoTypingReplacesIt) {
    edit.SetAddress({10, 20, 30, 40});
    edit.octetBox(0)->setCursorPosition(2);
    Type(".99");
    EXPECT_EQ(Boxes(), (QStringList{"10", "99", "30", "40"}));
}

struct OctetCase {
    const char* typed;
    const char* shown;
};

class OctetRange : public Ipv4AddressEditTest, public ::testing::WithParamInterface<OctetCase> {};

TEST_P(OctetRange, ADigitThatWouldPass255IsRefused) {
    Type(GetParam().typed);
    EXPECT_EQ(edit.octetBox(0)->text(), GetParam().shown);
    EXPECT_EQ(edit.octetBox(1)->text(), "");
}

// 256 and 300 exceed 255, so their last digit is refused. Letters, the minus and the space in
// "a1-b 2" are dropped, leaving "12".
INSTANTIATE_TEST_SUITE_P(Values, OctetRange,
                         ::testing::Values(OctetCase{"255", "255"}, OctetCase{"256", "25"},
                                           OctetCase{"300", "30"}, OctetCase{"999", "99"},
                                           OctetCase{"0", "0"}, OctetCase{"a1-b 2", "12"}));

// Trace: the first Backspace only moves from the start of box 1 to box 0, the second deletes '2',
// and the third deletes '1'.
TEST_F(Ipv4AddressEditTest, BackspaceAtTheStartOfABoxGoesBack) {
    Type("12.");
    Press(Qt::Key_Backspace);
    EXPECT_EQ(FocusedBox(), 0);
    Press(Qt::Key_Backspace);
    EXPECT_EQ(Boxes(), (QStringList{"1", "", "", ""}));
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);  // nowhere further back to go
    EXPECT_EQ(FocusedBox(), 0);
    EXPECT_TRUE(edit.isBlank());
}

// The second Left crosses from box 1 to the end of box 0, so one Right crosses back to position 0
// of box 1.
TEST_F(Ipv4AddressEditTest, ArrowsCrossBetweenBoxes) {
    Type("1.2");
    Press(Qt::Key_Left);
    Press(Qt::Key_Left);
    EXPECT_EQ(FocusedBox(), 0);
    Press(Qt::Key_Right);
    EXPECT_EQ(FocusedBox(), 1);
    EXPECT_EQ(edit.octetBox(1)->cursorPosition(), 0);
}

// Once any box holds digits, each empty box counts as 0, so "10..5" reads as 10.0.5.0.
TEST_F(Ipv4AddressEditTest, BlankReadsAsNothingAndPartlyBlankBoxesAsZero) {
    EXPECT_EQ(edit.address(), std::nullopt);
    Type("10..5");
    EXPECT_EQ(edit.address(), (Ipv4Address{10, 0, 5, 0}));
    edit.Clear();
    EXPECT_TRUE(edit.isBlank());
    EXPECT_EQ(edit.address(), std::nullopt);
}

TEST_F(Ipv4AddressEditTest, SetAddressRoundTrips) {
    for (const Ipv4Address& address :
         {Ipv4Address{0, 0, 0, 0}, Ipv4Address{255, 255, 255, 255}, Ipv4Address{192, 168, 1, 20}}) {
        edit.SetAddress(address);
        EXPECT_EQ(edit.address(), address);
    }
    edit.SetAddress({10, 0, 0, 1});
    EXPECT_EQ(Boxes(), (QStringList{"10", "0", "0", "1"}));
}

// A full address with surrounding spaces is taken whole. One with an octet over 255 leaves the
// just-cleared field blank.
TEST_F(Ipv4AddressEditTest, PastingAWholeAddressFillsTheFieldAndOtherTextIsRefused) {
    QApplication::clipboard()->setText(" 172.16.0.9 ");
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.address(), (Ipv4Address{172, 16, 0, 9}));

    QApplication::clipboard()->setText("172.16.0.300");
    edit.Clear();
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(edit.isBlank());

    // One octet goes into the box like typed digits.
    QApplication::clipboard()->setText("42");
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Boxes(), (QStringList{"42", "", "", ""}));
}

TEST(Ipv4AddressEdit, NamesItselfAndEachBoxForAssistiveTools) {
    Ipv4AddressEdit edit;
    EXPECT_EQ(edit.accessibleName(), "IP address");
    for (int i = 0; i < Ipv4AddressEdit::kOctetCount; ++i) {
        EXPECT_EQ(edit.octetBox(i)->accessibleName(),
                  QStringLiteral("IP address octet %1").arg(i + 1));
    }
}

}  // namespace
}  // namespace q58

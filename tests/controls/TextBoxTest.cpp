/*
 * Drives the highlighting text box as its container and user would: through its properties,
 * through key events sent to the inner editor, and through late-bound names. The fixture shows one
 * focused box, and the tests then compare its text with the colours found in the inner document.
 * Two ways of counting meet here. Qt positions, used by colourAt and caretTo, count a line break
 * as one character, while the box's own offsets and its text count it as two.
 */
#include "ComponentRegistry.h"
#include "Qorx21SyntTextBox.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace qorx::textbox;

namespace {

const QColor Blue(0, 0, 255);
const QColor Black(0, 0, 0);
const QColor Green(0, 128, 0);

class TextBoxTest : public ::testing::Test
{
protected:
    // Key events need an active window with the focus. The fatal check in here keeps the test body
    // from running when the window does not become active.
    void SetUp() override
    {
        box.resize(300, 120);
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        box.setFocus();
    }
    // The colour of the character at a Qt position.
    QColor colourAt(int position) const
    {
        QTextCursor c(box.rtb()->document());
        // charFormat() describes the character before the cursor, so the cursor goes one past the
        // character asked for.
        c.setPosition(position + 1);
        return c.charFormat().foreground().color();
    }
    void caretTo(int position)
    {
        // textCursor() returns a copy, so moving it does nothing until it is set again.
        QTextCursor c = box.rtb()->textCursor();
        c.setPosition(position);
        box.rtb()->setTextCursor(c);
    }

    Qorx21SyntTextBox box;
};

TEST_F(TextBoxTest, SettingTextColoursAllOfItAndRaisesChangeTwice)
{
    QSignalSpy changes(&box, &Qorx21SyntTextBox::Change);
    box.setText(QStringLiteral("Dim a\r\nx = Mid(s) | note"));
    EXPECT_GE(changes.count(), 2);
    EXPECT_EQ(colourAt(0), Blue);
    // "Dim a" takes 0 to 4 and the break 5, so x is at 6 and Mid starts at 10. In the box's own
    // offsets it would start at 11.
    EXPECT_EQ(colourAt(10), QColor(255, 0, 0)); // Mid on the second line
    EXPECT_EQ(colourAt(19), Green);
    EXPECT_EQ(box.text(), QStringLiteral("Dim a\r\nx = Mid(s) | note"));
}

TEST_F(TextBoxTest, TypedWordIsColouredAsItIsTyped)
{
    QTest::keyClicks(box.rtb(), QStringLiteral("x dim"));
    EXPECT_EQ(box.text(), QStringLiteral("x dim"));
    // The letters d and i are typed before the word is complete, so the last keystroke has to
    // colour the whole line again and not just the new letter.
    EXPECT_EQ(colourAt(2), Blue);
    EXPECT_EQ(colourAt(4), Blue);
}

TEST_F(TextBoxTest, DeletingTheLastCharacterRecoloursTheEnd)
{
    box.setText(QStringLiteral("a Dimx"));
    EXPECT_EQ(colourAt(2), Black);
    // After the deletion the old caret, 6, lies past the end of the five characters left.
    caretTo(6);
    QTest::keyClick(box.rtb(), Qt::Key_Backspace);
    EXPECT_EQ(box.text(), QStringLiteral("a Dim"));
    EXPECT_EQ(colourAt(2), Blue);
}

TEST_F(TextBoxTest, CharacterTypedAtLineStartRecoloursTheLineAbove)
{
    box.setText(QStringLiteral("Dim\r\nx"));
    {
        // Paints the first line over without the box noticing.
        const QSignalBlocker quiet(box.rtb());
        QTextCursor c(box.rtb()->document());
        c.setPosition(0);
        c.setPosition(3, QTextCursor::KeepAnchor);
        // A grey that the highlighter does not use, so finding blue later proves that the line was
        // coloured again.
        QTextCharFormat grey;
        grey.setForeground(QColor(128, 128, 128));
        c.mergeCharFormat(grey);
    }
    // The signal blocker ended with its block; had it lasted until here, the box would not notice
    // the typing either.
    caretTo(4);
    QTest::keyClick(box.rtb(), Qt::Key_QuoteDbl, Qt::NoModifier);
    EXPECT_EQ(box.text(), QStringLiteral("Dim\r\n\"x"));
    EXPECT_EQ(colourAt(0), Blue);
    // The typed quote at 4 has no partner, so the x after it is part of a string.
    EXPECT_EQ(colourAt(5), QColor(255, 0, 255));
}

TEST_F(TextBoxTest, TabInsertsATabReplacingTheSelection)
{
    box.setText(QStringLiteral("abcd"));
    caretTo(1);
    box.setSelLength(2);
    QTest::keyClick(box.rtb(), Qt::Key_Tab);
    EXPECT_EQ(box.text(), QStringLiteral("a\td"));
    // Shift and Ctrl are not looked at.
    QTest::keyClick(box.rtb(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("a\t\td"));
}

TEST_F(TextBoxTest, ContainerSwallowsAKeyBySettingItsCodeToZero)
{
    // The arguments are references that the box reads again after the signal, so the handler has
    // to run directly within the emission, as a lambda without a receiver object does. This one
    // stops Tab only when a modifier is held, and the plain Tab at the end still gets through.
    QObject::connect(&box, &Qorx21SyntTextBox::KeyDown, [](int& code, int& shift) {
        if (code == 9 && shift != 0)
            code = 0;
    });
    box.setText(QStringLiteral("ab"));
    caretTo(1);
    QTest::keyClick(box.rtb(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(box.rtb(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("ab"));
    QTest::keyClick(box.rtb(), Qt::Key_Tab);
    EXPECT_EQ(box.text(), QStringLiteral("a\tb"));
}

TEST_F(TextBoxTest, LockedBoxTakesNoTab)
{
    box.setText(QStringLiteral("ab"));
    box.setLocked(true);
    QTest::keyClick(box.rtb(), Qt::Key_Tab);
    QTest::keyClick(box.rtb(), Qt::Key_X);
    EXPECT_EQ(box.text(), QStringLiteral("ab"));
}

TEST_F(TextBoxTest, KeyPressCodeZeroSwallowsTheCharacter)
{
    // The handler can replace a character as well as drop it: q becomes 0 and vanishes, a becomes
    // A, and b passes unchanged.
    QObject::connect(&box, &Qorx21SyntTextBox::KeyPress, [](int& ascii) {
        if (ascii == 'q')
            ascii = 0;
        else if (ascii == 'a')
            ascii = 'A';
    });
    QTest::keyClicks(box.rtb(), QStringLiteral("qab"));
    EXPECT_EQ(box.text(), QStringLiteral("Ab"));
}

TEST_F(TextBoxTest, HighlightRefreshKeepsCaretAndSelection)
{
    box.setText(QStringLiteral("Dim a\r\nb"));
    caretTo(2);
    // The selection runs from offset 2 to 7, across the break that counts as two, and ends just
    // before the b.
    box.setSelLength(5);
    box.HighlightRefresh();
    EXPECT_EQ(box.selStart(), 2);
    EXPECT_EQ(box.selLength(), 5);
    Qorx21SyntTextBox empty;
    empty.HighlightRefresh();
    EXPECT_EQ(empty.selStart(), 0);
    EXPECT_EQ(empty.text(), QString());
}

TEST_F(TextBoxTest, CommentCharChangesWhatStartsAComment)
{
    box.setText(QStringLiteral("a | b # c"));
    EXPECT_EQ(colourAt(2), Green);
    box.setCommentChar(QStringLiteral("#"));
    // The new comment character takes effect at once, without a call to HighlightRefresh.
    EXPECT_EQ(colourAt(2), Black);
    EXPECT_EQ(colourAt(6), Green);
    EXPECT_EQ(colourAt(4), Black);
}

TEST_F(TextBoxTest, OffsetsCountALineBreakAsTwoCharacters)
{
    box.setText(QStringLiteral("ab\r\ncd\r\nef"));
    box.setSelStart(4); // "c"
    // Four characters cover c, d and both halves of the line break.
    box.setSelLength(4);
    EXPECT_EQ(box.selText(), QStringLiteral("cd\r\n"));
    EXPECT_EQ(box.selStart(), 4);
    EXPECT_EQ(box.selLength(), 4);
    EXPECT_EQ(box.GetLineFromChar(0), 0);
    EXPECT_EQ(box.GetLineFromChar(5), 1);
    EXPECT_EQ(box.GetLineFromChar(8), 2);
    EXPECT_EQ(box.Find(QStringLiteral("EF")), 8);
    // A successful search also moves the selection to the match.
    EXPECT_EQ(box.selStart(), 8);
    EXPECT_EQ(box.Find(QStringLiteral("EF"), 0, QVariant(), 4), -1); // match case
}

TEST_F(TextBoxTest, SelColorIsRedPlusGreenAndBlueInBytes)
{
    box.setText(QStringLiteral("x | c"));
    box.setSelStart(2);
    box.setSelLength(3);
    // The comment's green (0, 128, 0) becomes 256 * 128 = 32768.
    EXPECT_EQ(box.selColor().toLongLong(), 0 + 256 * 128 + 65536 * 0);
    box.setSelStart(0);
    box.setSelLength(5);
    EXPECT_TRUE(box.selColor().isNull()); // several colours
}

TEST_F(TextBoxTest, StoredValuesAreNotAppliedToTheText)
{
    box.setText(QStringLiteral("abc"));
    EXPECT_EQ(box.hWnd(), 0);
    box.setHWnd(4711);
    box.setForeColor(255);
    EXPECT_EQ(box.hWnd(), 4711);
    // As a colour number 255 would be pure red, yet the highlighting keeps its black.
    EXPECT_EQ(colourAt(0), Black);
}

TEST_F(TextBoxTest, TextRtfColoursAreReplacedByTheHighlighting)
{
    box.setTextRtf(QStringLiteral("<p><span style=\"color:#ff8800\">Dim x</span></p>"));
    EXPECT_EQ(box.text(), QStringLiteral("Dim x"));
    EXPECT_EQ(colourAt(0), Blue);
    EXPECT_EQ(colourAt(4), Black);
}

TEST_F(TextBoxTest, PropertyBagReadsColoursAndWritesOnlyChangedValues)
{
    QSignalSpy changed(&box, &Qorx21SyntTextBox::PropertyChanged);
    box.ReadProperties({{QStringLiteral("Text"), QStringLiteral("If x")}, {QStringLiteral("Locked"), true},
                        {QStringLiteral("RightMargin"), 100000.0f}});
    EXPECT_EQ(colourAt(0), Blue);
    EXPECT_TRUE(box.locked());
    // The very large right margin switches wrapping off.
    EXPECT_EQ(box.rtb()->lineWrapMode(), QPlainTextEdit::NoWrap);
    const QVariantMap bag = box.WriteProperties();
    // Exactly the three values that were read come back. QVariantMap sorts its keys, which fixes
    // their order here.
    EXPECT_EQ(bag.keys(), (QStringList{QStringLiteral("Locked"), QStringLiteral("RightMargin"), QStringLiteral("Text")}));
    // A write of a persisted property tells the container; the comment character does not.
    changed.clear();
    box.setText(QStringLiteral("b"));
    box.setCommentChar(QStringLiteral("#"));
    // Two setters were called but one signal is expected; the check is fatal because the next line
    // reads the first entry.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("Text"));
}

} // namespace

namespace {

TEST(TextBoxByClassName, OwnMembersHideTheWidgetsOfTheSameName)
{
    auto object = qorx::ComponentRegistry::instance().create(QStringLiteral("Qorx21TextBox.Qorx21SyntTextBox"));
    auto* box = qobject_cast<Qorx21SyntTextBox*>(object.get());
    ASSERT_NE(box, nullptr);
    // The late-bound name reaches the box's own property, which turns off the inner editor, while
    // the widget's property of the same name stays on.
    qorx::late::setProperty(box, QStringLiteral("enabled"), false);
    EXPECT_FALSE(box->rtb()->isEnabled());
    EXPECT_TRUE(box->isEnabled());
    qorx::late::setProperty(box, QStringLiteral("Text"), QStringLiteral("Dim x"));
    qorx::late::call(box, QStringLiteral("HighlightRefresh"));
    EXPECT_EQ(qorx::late::property(box, QStringLiteral("text")).toString(), QStringLiteral("Dim x"));
}

} // namespace

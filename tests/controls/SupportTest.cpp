/*
 * Checks the helpers that the controls share: the translation of Qt key presses into numeric
 * codes, the conversion between twips and pixels, the prompters that put questions to the user,
 * and the shortening of error descriptions. The larger sets of cases sit in tables whose rows
 * become tests named after them. Tests of the widget prompter open real modal boxes, so the user's
 * action is queued in ModalBoxes before the call that opens the box. Once the call returns, the
 * test compares the answer, whether the queue was used up, and what the box was seen to show.
 */
#include "KeyMapping.h"
#include "ModalBoxes.h"
#include "Prompter.h"
#include "ScriptedPrompter.h"
#include "Twips.h"
#include "UserText.h"

#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace qorx::controls;

namespace {

// One key press and the three numbers expected for it. A new key needs a row in the table below
// and no new code.
struct KeyCase
{
    const char* name;
    KeyPress press;
    int code;
    // A sum of bits: Shift counts 1, Ctrl 2 and Alt 4, so Alt with Shift is 5.
    int shift;
    // Zero means that the press types no character.
    int ascii;
};

class KeyMappingTest : public ::testing::TestWithParam<KeyCase>
{};

TEST_P(KeyMappingTest, GivesTheControlsKeyCodes)
{
    const KeyCase& c = GetParam();
    // The code is worked out from the key alone, while the other two functions take the whole
    // press. So M gives 77 both with Alt and with Alt and Shift, and the modifiers show up in the
    // shift state and the character.
    EXPECT_EQ(keyCode(c.press.key), c.code);
    EXPECT_EQ(shiftState(c.press), c.shift);
    EXPECT_EQ(keyAscii(c.press), c.ascii);
}

// Code and character are independent of each other. Delete has code 46 but types nothing, and é
// has code 0 but types 0xE9. Backtab has no text at all and still has to give character 9, and its
// shift state is 1 even when Qt reports no modifier. The euro sign, U+20AC, lies above 0xFF and
// therefore gives 0.
const KeyCase keyCases[] = {
    {"Tab", {Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")}, 9, 0, 9},
    {"BacktabIsTabWithShift", {Qt::Key_Backtab, Qt::ShiftModifier, {}}, 9, 1, 9},
    {"BacktabWithoutShiftModifierStillShift", {Qt::Key_Backtab, Qt::NoModifier, {}}, 9, 1, 9},
    {"CtrlTab", {Qt::Key_Tab, Qt::ControlModifier, {}}, 9, 2, 9},
    {"Return", {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")}, 13, 0, 13},
    {"KeypadEnter", {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")}, 13, 0, 13},
    {"Escape", {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")}, 27, 0, 27},
    {"Delete", {Qt::Key_Delete, Qt::NoModifier, {}}, 46, 0, 0},
    {"MenuKey", {Qt::Key_Menu, Qt::NoModifier, {}}, 93, 0, 0},
    {"LowerLetterTypesItsCode", {Qt::Key_A, Qt::NoModifier, QStringLiteral("a")}, 65, 0, 97},
    {"ShiftLetter", {Qt::Key_Z, Qt::ShiftModifier, QStringLiteral("Z")}, 90, 1, 90},
    {"AltM", {Qt::Key_M, Qt::AltModifier, QStringLiteral("m")}, 77, 4, 109},
    {"AltShiftM", {Qt::Key_M, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("M")}, 77, 5, 77},
    {"CtrlLetterIsControlCharacter", {Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")}, 67, 2, 3},
    {"Digit", {Qt::Key_7, Qt::NoModifier, QStringLiteral("7")}, 55, 0, 55},
    {"Blank", {Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")}, 32, 0, 32},
    {"LatinOneCharacter", {Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9")}, 0, 0, 0xE9},
    {"CharacterOutsideLatinOneTypesNothing", {Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u20ac")}, 0, 0, 0},
    {"Backspace", {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")}, 8, 0, 8},
    {"ArrowHasCodeButNoCharacter", {Qt::Key_Down, Qt::NoModifier, {}}, 40, 0, 0},
    {"F1", {Qt::Key_F1, Qt::NoModifier, {}}, 112, 0, 0},
};

// GoogleTest builds the test's name from the returned string, so the names in the table must be
// unique and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, KeyMappingTest, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// There are 1440 twips to an inch, so at 96 dots an inch a pixel is 1440 / 96 = 15 twips: 11565 /
// 15 = 771, and 482 * 15 = 7230.
TEST(TwipsScale, FifteenTwipsAPixelAtNinetySixDots)
{
    const TwipsScale scale(96, 96);
    EXPECT_EQ(scale.toPixelsX(11565), 771);
    EXPECT_EQ(scale.toTwipsY(482), 7230);
    // Edges are rounded, so that two elements 105 twips apart stay 7 pixels apart.
    const QRect a = scale.toPixels({1920, 480, 9375, 2175});
    EXPECT_EQ(a, QRect(128, 32, 625, 145));
    // The way back gives the same numbers because all four values are multiples of 15; a value
    // between two pixels would lose its remainder to the rounding.
    EXPECT_EQ(scale.toTwips(a), (TwipsRect{1920, 480, 9375, 2175}));
}

TEST(TwipsScale, OffscreenScreenIsNinetySixDots)
{
    QWidget w;
    // The density comes from the widget here and not from the test. As 1440 twips are one inch,
    // the expected pixel count is the density itself, and the test holds only where the platform
    // reports 96 dots an inch.
    const TwipsScale scale = TwipsScale::of(&w);
    EXPECT_EQ(scale.toPixelsX(1440), 96);
    EXPECT_EQ(scale.toPixelsY(1440), 96);
}

TEST(ScriptedPrompter, AnswersInOrderAndRecordsWhatWasShown)
{
    // Expectations are queued first and then used up in the same order by message(), input() and
    // dialog(), so a change to the order of the calls needs the same change to the order of the
    // expectations.
    qorx::test::ScriptedPrompter prompter;
    prompter.expect(PromptIcon::Question, QStringLiteral("Delete?")).title(QStringLiteral("T")).answer(PromptAnswer::Yes);
    prompter.expectInput(QStringLiteral("Number:")).answer(QStringLiteral("3"));
    // The callback stands in for the user: it receives the dialog passed to dialog(), and the
    // number it returns becomes the dialog's result. The property set here is read back below to
    // show that it worked on that very object.
    prompter.expectDialog(QStringLiteral("Dlg")).then([](QDialog& d) {
        d.setProperty("seen", true);
        return 7;
    });
    EXPECT_EQ(prompter.message({QStringLiteral("Delete?"), QStringLiteral("T"), PromptIcon::Question, PromptButtons::YesNo}),
              PromptAnswer::Yes);
    EXPECT_EQ(prompter.input({QStringLiteral("Number:"), {}, {}, false}), QStringLiteral("3"));
    QDialog d;
    d.setWindowTitle(QStringLiteral("Dlg"));
    EXPECT_EQ(prompter.dialog(d), 7);
    EXPECT_TRUE(d.property("seen").toBool());
    EXPECT_TRUE(prompter.allUsed());
    // An entry of the record joins icon, title and text with bars.
    EXPECT_EQ(prompter.shown().first(), QStringLiteral("question|T|Delete?"));
}

// The widget prompter with real message boxes: each kind of question, each of its buttons, and
// the box closed by Escape, answers what the user chose.
struct BoxCase
{
    const char* name;
    PromptButtons buttons;
    QMessageBox::StandardButton press; // NoButton: Escape
    PromptAnswer answer;
};

class WidgetPrompterBoxTest : public ::testing::TestWithParam<BoxCase>
{};

// message() returns only after its box has closed, so the key or button has to be queued before
// the call; nothing after it could still close the box.
TEST_P(WidgetPrompterBoxTest, AnswersTheButtonPressed)
{
    const BoxCase& c = GetParam();
    qorx::test::ModalBoxes boxes;
    if (c.press == QMessageBox::NoButton)
        boxes.key(Qt::Key_Escape);
    else
        boxes.press(c.press);
    WidgetPrompter prompter;
    EXPECT_EQ(prompter.message({QStringLiteral("Proceed?"), QStringLiteral("Question"), PromptIcon::Question, c.buttons}),
              c.answer);
    EXPECT_TRUE(boxes.allUsed());
    // Stops the test here when no box was recorded, since the next lines index the first entry.
    ASSERT_EQ(boxes.seen().size(), 1U);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Proceed?"));
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Question"));
}

// Escape counts as Cancel where the box has a Cancel button, and as Ok where Ok is the only
// button. The Yes/No question has rows for its two buttons and none for Escape.
const BoxCase boxCases[] = {
    {"OkOnly_Ok", PromptButtons::Ok, QMessageBox::Ok, PromptAnswer::Ok},
    {"OkOnly_Escape", PromptButtons::Ok, QMessageBox::NoButton, PromptAnswer::Ok},
    {"OkCancel_Ok", PromptButtons::OkCancel, QMessageBox::Ok, PromptAnswer::Ok},
    {"OkCancel_Cancel", PromptButtons::OkCancel, QMessageBox::Cancel, PromptAnswer::Cancel},
    {"OkCancel_Escape", PromptButtons::OkCancel, QMessageBox::NoButton, PromptAnswer::Cancel},
    {"YesNo_Yes", PromptButtons::YesNo, QMessageBox::Yes, PromptAnswer::Yes},
    {"YesNo_No", PromptButtons::YesNo, QMessageBox::No, PromptAnswer::No},
    {"YesNoCancel_Yes", PromptButtons::YesNoCancel, QMessageBox::Yes, PromptAnswer::Yes},
    {"YesNoCancel_No", PromptButtons::YesNoCancel, QMessageBox::No, PromptAnswer::No},
    {"YesNoCancel_Cancel", PromptButtons::YesNoCancel, QMessageBox::Cancel, PromptAnswer::Cancel},
    {"YesNoCancel_Escape", PromptButtons::YesNoCancel, QMessageBox::NoButton, PromptAnswer::Cancel},
};

INSTANTIATE_TEST_SUITE_P(Boxes, WidgetPrompterBoxTest, ::testing::ValuesIn(boxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WidgetPrompter, EnterPressesTheDefaultTheQuestionNames)
{
    struct Case
    {
        std::optional<PromptAnswer> defaultAnswer;
        PromptAnswer answer;
    };
    // Without a named default, Enter gives Yes. A named default moves Enter to that button, even
    // to Cancel.
    for (const Case& c : {Case{std::nullopt, PromptAnswer::Yes}, Case{PromptAnswer::No, PromptAnswer::No},
                          Case{PromptAnswer::Cancel, PromptAnswer::Cancel}}) {
        // Made anew for each case, so that allUsed() speaks of this case's key alone.
        qorx::test::ModalBoxes boxes;
        boxes.key(Qt::Key_Return);
        WidgetPrompter prompter;
        PromptMessage m{QStringLiteral("Save?"), QString(), PromptIcon::Question, PromptButtons::YesNoCancel};
        m.defaultAnswer = c.defaultAnswer;
        EXPECT_EQ(prompter.message(m), c.answer);
        EXPECT_TRUE(boxes.allUsed());
    }
}

// What a box may show of an error: no statement, no repository's place, no later entries of an
// error chain; the whole description goes to the box's details.
TEST(UserText, KeepsStatementsPlacesAndChainsForTheDetails)
{
    const struct
    {
        const char* name;
        QString description;
        // What the box itself shows. Of a chain, only the entry before the first semicolon and
        // line break stays. A quoted statement and a bracketed place are cut out, and what is left
        // follows "The repository refused a change:". The statement in the fourth row has quotes
        // of its own, so the cut must not end at the first closing quote. When nothing is left, a
        // fixed sentence is shown.
        QString text;
        // True where something was cut from the text. The details then hold the whole description,
        // and otherwise they are empty, so that a plain error offers no details.
        bool details;
    } cases[] = {
        {"a plain description", "User does Not Exist", "User does Not Exist", false},
        {"a chain", "Error Inserting Record into the Main Queries Table;\r\nError Saving Mapping Object",
         "Error Inserting Record into the Main Queries Table", true},
        {"a refused statement on a repository",
         "The statement \"insert into zqmap130 (mprf) values (?)\" failed: NOT NULL constraint failed: zqmap130.scmod "
         "[Provider=SQLite;Data Source=/home/u/repo.db] in executing query",
         "The repository refused a change: NOT NULL constraint failed: zqmap130.scmod in executing query", true},
        {"a statement that could not be prepared",
         "Cannot prepare the statement \"select \"x\" from t\": no such column [Provider=PostgreSQL;Data Source=h;"
         "Initial Catalog=c;User ID=u;Password=****]",
         "The repository refused a change: no such column", true},
        {"nothing but the place", "[Provider=SQLite;Data Source=/r.db]", "The repository refused it (see the details)",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UserText shown = userText(c.description);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.details, c.details ? c.description : QString());
    }
    // The details are the message box's own, shown only when asked for.
    qorx::test::ModalBoxes boxes;
    // Closes the box; without a queued action the call to message() below would wait for a user.
    boxes.press(QMessageBox::Ok);
    WidgetPrompter prompter;
    PromptMessage m{QStringLiteral("Not saved"), QString(), PromptIcon::Critical};
    m.details = QStringLiteral("2007:chain");
    prompter.message(m);
    ASSERT_EQ(boxes.seen().size(), 1U);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Not saved"));
    EXPECT_EQ(boxes.seen()[0].details, QStringLiteral("2007:chain"));
}

TEST(WidgetPrompter, InputBoxGivesTheTextOnOkAndNothingOnCancel)
{
    WidgetPrompter prompter;
    // Both forms of the input box have to behave alike, so the same two calls are made on each.
    for (const bool multiLine : {false, true}) {
        qorx::test::ModalBoxes boxes;
        boxes.input(QStringLiteral("3"));
        EXPECT_EQ(prompter.input({QStringLiteral("Number:"), QStringLiteral("T"), QString(), multiLine}), QStringLiteral("3"));
        boxes.key(Qt::Key_Escape);
        // Escape gives no value at all, not the initial text "x", so a caller can tell a cancelled
        // box from an accepted one.
        EXPECT_EQ(prompter.input({QStringLiteral("Number:"), QStringLiteral("T"), QStringLiteral("x"), multiLine}),
                  std::nullopt);
        EXPECT_TRUE(boxes.allUsed());
        // One ModalBoxes object watches both calls of a turn, hence two records.
        ASSERT_EQ(boxes.seen().size(), 2U);
        EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Number:"));
    }
}

// A box is as wide as its title, so that the window manager need not shorten it, but no wider
// than the screen: a message, an input box and a multi-line input box, each with a title longer
// than its content and one longer than the screen.
enum class Box { Message, Input, MultiLineInput };

struct TitleCase
{
    const char* name;
    Box box;
    int repeat; // the title's words, again and again
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TitleCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << c.name;
}

class WidgetPrompterTitleTest : public ::testing::TestWithParam<TitleCase>
{};

TEST_P(WidgetPrompterTitleTest, TheBoxIsWideEnoughForItsTitleWithinTheScreen)
{
    const TitleCase& c = GetParam();
    QString title = QStringLiteral("Copying rules to dump : 2");
    // Starts at 1 because the title already holds the words once. Three repeats make 25 + 2 * 28 =
    // 81 characters, and sixty make 25 + 59 * 28 = 1677.
    for (int i = 1; i < c.repeat; ++i)
        title += QStringLiteral(" | Copying rules to dump : 2");
    int width = 0;
    int available = 0;
    qorx::test::ModalBoxes boxes;
    // Runs while the box is open, because its width and screen can be asked only then. It writes
    // to the locals above, which outlive the call that shows the box, and it must close the box,
    // or that call would not return.
    boxes.then([&](QWidget* box) {
        width = box->width();
        available = box->screen()->availableGeometry().width();
        box->close();
    });
    WidgetPrompter prompter;
    if (c.box == Box::Message)
        prompter.notify(QStringLiteral("Done."), PromptIcon::None, title);
    else
        prompter.input({QStringLiteral("Dump:"), title, QString(), c.box == Box::MultiLineInput});
    ASSERT_TRUE(boxes.allUsed());
    ASSERT_EQ(boxes.seen().size(), 1U);
    EXPECT_EQ(boxes.seen()[0].title, title);
    // Measured in the font Qt keeps for the title bars of subwindows, since a window manager's own
    // title font is out of the program's reach.
    const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title);
    // For a title that fits the screen the box must be at least as wide as the title. For a wider
    // one the minimum is the screen's width, and together with the next check that leaves exactly
    // the screen's width.
    EXPECT_GE(width, std::min(titleWidth, available)) << "title " << titleWidth << ", box " << width;
    EXPECT_LE(width, available);
}

const TitleCase titleCases[] = {
    {"Message", Box::Message, 3},
    {"Input", Box::Input, 3},
    {"MultiLineInput", Box::MultiLineInput, 3},
    {"MessageWiderThanTheScreen", Box::Message, 60},
    {"InputWiderThanTheScreen", Box::Input, 60},
    {"MultiLineInputWiderThanTheScreen", Box::MultiLineInput, 60},
};

INSTANTIATE_TEST_SUITE_P(Boxes, WidgetPrompterTitleTest, ::testing::ValuesIn(titleCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include "KeyMapping.h"
#include "ScriptedPrompter.h"
#include "Twips.h"

#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace qorx::controls;

namespace {

struct KeyCase
{
    const char* name;
    KeyPress press;
    int code;
    int shift;
    int ascii;
};

class KeyMappingTest : public ::testing::TestWithParam<KeyCase>
{};

TEST_P(KeyMappingTest, GivesTheOriginalCodes)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(keyCode(c.press.key), c.code);
    EXPECT_EQ(shiftState(c.press), c.shift);
    EXPECT_EQ(keyAscii(c.press), c.ascii);
}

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

INSTANTIATE_TEST_SUITE_P(Keys, KeyMappingTest, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TwipsScale, FifteenTwipsAPixelAtNinetySixDots)
{
    const TwipsScale scale(96, 96);
    EXPECT_EQ(scale.toPixelsX(11565), 771);
    EXPECT_EQ(scale.toTwipsY(482), 7230);
    // Edges are rounded, so that two elements 105 twips apart stay 7 pixels apart.
    const QRect a = scale.toPixels({1920, 480, 9375, 2175});
    EXPECT_EQ(a, QRect(128, 32, 625, 145));
    EXPECT_EQ(scale.toTwips(a), (TwipsRect{1920, 480, 9375, 2175}));
}

TEST(TwipsScale, OffscreenScreenIsNinetySixDots)
{
    QWidget w;
    const TwipsScale scale = TwipsScale::of(&w);
    EXPECT_EQ(scale.toPixelsX(1440), 96);
    EXPECT_EQ(scale.toPixelsY(1440), 96);
}

TEST(ScriptedPrompter, AnswersInOrderAndRecordsWhatWasShown)
{
    qorx::test::ScriptedPrompter prompter;
    prompter.expect(PromptIcon::Question, QStringLiteral("Delete?")).title(QStringLiteral("T")).answer(PromptAnswer::Yes);
    prompter.expectInput(QStringLiteral("Number:")).answer(QStringLiteral("3"));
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
    EXPECT_EQ(prompter.shown().first(), QStringLiteral("question|T|Delete?"));
}

} // namespace

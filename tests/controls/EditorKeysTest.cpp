/*
 * Checks mapEditorKey, which decides from a key press, the kind of event and the pane that has the
 * focus what the editor does with a key. Each table row is one complete call with its expected
 * action, and no state passes between rows.
 */
#include "EditorKeys.h"

#include <gtest/gtest.h>

using namespace qorx::mapeditor;
using qorx::controls::KeyPress;

namespace {

// An expected value of {} is the default action: the editor makes nothing of the key and leaves it
// to the control.
struct KeyCase
{
    const char* name;
    KeyPress press;
    KeyEvent event;
    KeyTarget target;
    KeyAction expected;
};

class EditorKeyTest : public ::testing::TestWithParam<KeyCase>
{};

TEST_P(EditorKeyTest, MeansWhatTheEditorMakesOfIt)
{
    EXPECT_EQ(mapEditorKey(GetParam().press, GetParam().event, GetParam().target), GetParam().expected);
}

// The numbers after the kind of action are the key code, the modifier bits and the character.
// Shift counts 1, Ctrl 2 and Alt 4, so Alt with Shift gives 5 and Ctrl with Shift gives 3. A
// letter's key code is that of its capital, 65 for A, while the character keeps the typed case, 97
// for a. Qt reports Shift+Tab as Key_Backtab, which must still give code 9.
const KeyCase keyCases[] = {
    {"AltLetterIsPreviewedAsShortcut", {Qt::Key_M, Qt::AltModifier, QStringLiteral("m")}, KeyEvent::ShortcutOverride, KeyTarget::Other, {KeyAction::Preview, 77, 4, 0}},
    {"AltShiftLetterIsPreviewedWithBothBits", {Qt::Key_M, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("M")}, KeyEvent::ShortcutOverride, KeyTarget::Other, {KeyAction::Preview, 77, 5, 0}},
    {"PlainLetterIsNoShortcut", {Qt::Key_M, Qt::NoModifier, QStringLiteral("m")}, KeyEvent::ShortcutOverride, KeyTarget::Grid, {}},
    {"LetterInTheGridOpensAnEdit", {Qt::Key_A, Qt::NoModifier, QStringLiteral("a")}, KeyEvent::KeyPress, KeyTarget::Grid, {KeyAction::GridKey, 65, 0, 97}},
    {"TabInTheGridMovesDown", {Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")}, KeyEvent::KeyPress, KeyTarget::Grid, {KeyAction::GridKey, 9, 0, 9}},
    {"ArrowInTheGridIsTheGrids", {Qt::Key_Down, Qt::NoModifier, {}}, KeyEvent::KeyPress, KeyTarget::Grid, {}},
    {"EscapeInTheCellEditor", {Qt::Key_Escape, Qt::NoModifier, {}}, KeyEvent::KeyPress, KeyTarget::CellEditor, {KeyAction::KeyDown, 27, 0, 0}},
    {"LetterInTheCellEditorIsTyped", {Qt::Key_B, Qt::NoModifier, QStringLiteral("b")}, KeyEvent::KeyPress, KeyTarget::CellEditor, {}},
    {"DeleteInTheSourceTables", {Qt::Key_Delete, Qt::NoModifier, {}}, KeyEvent::KeyPress, KeyTarget::SourceTables, {KeyAction::KeyDown, 46, 0, 0}},
    {"CtrlTabNeverTurnsThePage", {Qt::Key_Tab, Qt::ControlModifier, {}}, KeyEvent::KeyPress, KeyTarget::TabControl, {KeyAction::Swallow, 9, 2, 0}},
    {"CtrlShiftTabNeverTurnsThePage", {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, {}}, KeyEvent::KeyPress, KeyTarget::TabControl, {KeyAction::Swallow, 9, 3, 0}},
    {"OtherKeysReachTheTabControl", {Qt::Key_PageDown, Qt::ControlModifier, {}}, KeyEvent::KeyPress, KeyTarget::TabControl, {}},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditorKeyTest, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

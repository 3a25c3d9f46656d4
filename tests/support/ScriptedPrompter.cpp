/*
 * Stands in for the user by answering prompts from a script. Expectations of all four kinds share
 * one queue, so the order across messages, inputs, dialogs and popups is checked too. A prompt is
 * first recorded as shown, then next() takes the front expectation and compares kind and text; the
 * calling method checks what else was set and returns the scripted answer. Failures are reported
 * without stopping the test, so the code under test runs on with a refusal.
 */
#include "ScriptedPrompter.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

#include <gtest/gtest.h>

namespace qorx::test {

using controls::PromptAnswer;
using controls::PromptButtons;
using controls::PromptIcon;

QString iconName(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Critical:
        return QStringLiteral("critical");
    case PromptIcon::Question:
        return QStringLiteral("question");
    case PromptIcon::Exclamation:
        return QStringLiteral("exclamation");
    case PromptIcon::Information:
        return QStringLiteral("information");
    case PromptIcon::None:
        break;
    }
    return QStringLiteral("none");
}

ScriptedPrompter::~ScriptedPrompter()
{
    verify();
}

void ScriptedPrompter::verify()
{
    for (const Expected& e : m_queue)
        ADD_FAILURE() << "expected prompt never shown: " << e.m_match.toStdString();
    // Emptied so that the destructor, which verifies again, does not report the same prompts
    // twice.
    m_queue.clear();
}

ScriptedPrompter::Expected& ScriptedPrompter::expect(PromptIcon icon, const QString& text)
{
    // Adding to the end of a deque leaves references to its other elements valid, so the caller
    // can go on setting up this expectation after queueing more.
    Expected& e = m_queue.emplace_back();
    e.m_kind = Expected::Kind::Message;
    e.m_icon = icon;
    e.m_match = text;
    return e;
}

ScriptedPrompter::Expected& ScriptedPrompter::expectInput(const QString& prompt)
{
    Expected& e = m_queue.emplace_back();
    e.m_kind = Expected::Kind::Input;
    e.m_match = prompt;
    return e;
}

ScriptedPrompter::Expected& ScriptedPrompter::expectDialog(const QString& windowTitle)
{
    Expected& e = m_queue.emplace_back();
    e.m_kind = Expected::Kind::Dialog;
    e.m_match = windowTitle;
    return e;
}

ScriptedPrompter::Expected& ScriptedPrompter::expectPopup()
{
    Expected& e = m_queue.emplace_back();
    // No text is stored, since next() does not compare one for popups.
    e.m_kind = Expected::Kind::Popup;
    return e;
}

ScriptedPrompter::Expected* ScriptedPrompter::next(Expected::Kind kind, const QString& what)
{
    if (m_queue.empty()) {
        ADD_FAILURE() << "unexpected prompt: " << what.toStdString();
        return nullptr;
    }
    // The copy must outlast later calls: a dialog's action may raise further prompts, which come
    // back here while that action is still running.
    m_used.push_back(m_queue.front());
    m_queue.pop_front();
    Expected* e = &m_used.back();
    // A mismatch still uses up the expectation, so the following prompt is compared with the one
    // after it.
    if (e->m_kind != kind || (kind != Expected::Kind::Popup && e->m_match != what)) {
        ADD_FAILURE() << "unexpected prompt: " << what.toStdString()
                      << "\n  expected: " << e->m_match.toStdString();
        return nullptr;
    }
    return e;
}

PromptAnswer ScriptedPrompter::message(const controls::PromptMessage& message)
{
    m_shown << iconName(message.icon) + QLatin1Char('|') + message.title + QLatin1Char('|') + message.text;
    // The answer if the prompt was not expected: Ok where that is the only button, No for YesNo,
    // Cancel for other sets.
    const PromptAnswer refusal = message.buttons == PromptButtons::Ok        ? PromptAnswer::Ok
                                 : message.buttons == PromptButtons::YesNo ? PromptAnswer::No
                                                                           : PromptAnswer::Cancel;
    Expected* e = next(Expected::Kind::Message, message.text);
    if (!e)
        return refusal;
    EXPECT_EQ(iconName(message.icon).toStdString(), iconName(e->m_icon).toStdString())
        << "icon of " << message.text.toStdString();
    if (e->m_title)
        EXPECT_EQ(message.title.toStdString(), e->m_title->toStdString()) << "title of " << message.text.toStdString();
    if (e->m_buttons)
        EXPECT_EQ(int(message.buttons), int(*e->m_buttons)) << "buttons of " << message.text.toStdString();
    return e->m_answer;
}

std::optional<QString> ScriptedPrompter::input(const controls::InputPrompt& prompt)
{
    m_shown << QStringLiteral("input|") + prompt.title + QLatin1Char('|') + prompt.prompt;
    Expected* e = next(Expected::Kind::Input, prompt.prompt);
    if (!e)
        return std::nullopt;
    if (e->m_title)
        EXPECT_EQ(prompt.title.toStdString(), e->m_title->toStdString()) << "title of " << prompt.prompt.toStdString();
    // An expectation given no answer returns an empty string; only cancel() makes this nullopt.
    return e->m_text;
}

int ScriptedPrompter::dialog(QDialog& dialog)
{
    m_shown << QStringLiteral("dialog||") + dialog.windowTitle();
    Expected* e = next(Expected::Kind::Dialog, dialog.windowTitle());
    if (!e || !e->m_dialogAction)
        return QDialog::Rejected;
    // The dialog is not executed here: the action works on it directly, and its return value
    // serves as the result code.
    return e->m_dialogAction(dialog);
}

QAction* ScriptedPrompter::popup(QMenu& menu, const QPoint&)
{
    m_shown << QStringLiteral("popup||") + menu.title();
    Expected* e = next(Expected::Kind::Popup, menu.title());
    if (!e || e->m_choice.isEmpty())
        return nullptr;
    // Only the menu's own actions are searched, not those in submenus, and the text must match
    // exactly, including any "&".
    for (QAction* action : menu.actions())
        if (action->text() == e->m_choice)
            return action;
    ADD_FAILURE() << "popup has no action " << e->m_choice.toStdString();
    return nullptr;
}

} // namespace qorx::test

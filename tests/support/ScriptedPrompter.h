#pragma once

// A Prompter for tests: a queue of the prompts a test expects, each with its answer. A prompt
// that is not the next one expected fails the test (and is answered with Cancel, No or nothing, so
// that nothing waits); the destructor fails the test when an expected prompt never came.
//
//   ScriptedPrompter prompter;
//   prompter.expect(PromptIcon::Question, "Delete?").answer(PromptAnswer::Yes);
//   prompter.expectInput("Please enter ...").answer("3");
//   prompter.expectDialog("Precondition Text").then([](QDialog& d) { ...; return 1; });

#include "Prompter.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace qorx::test {

class ScriptedPrompter : public controls::Prompter
{
public:
    class Expected
    {
    public:
        // Checks the title too.
        Expected& title(const QString& title)
        {
            m_title = title;
            return *this;
        }
        Expected& buttons(controls::PromptButtons buttons)
        {
            m_buttons = buttons;
            return *this;
        }
        Expected& answer(controls::PromptAnswer answer)
        {
            m_answer = answer;
            return *this;
        }
        Expected& answer(const QString& text)
        {
            m_text = text;
            return *this;
        }
        Expected& cancel()
        {
            m_text.reset();
            return *this;
        }
        // For a dialog: what the user does in it; the result is the dialog's result code.
        Expected& then(std::function<int(QDialog&)> action)
        {
            m_dialogAction = std::move(action);
            return *this;
        }
        // For a popup: the text of the action chosen (empty: none).
        Expected& choose(const QString& actionText)
        {
            m_choice = actionText;
            return *this;
        }

    private:
        friend class ScriptedPrompter;
        enum class Kind { Message, Input, Dialog, Popup };
        Kind m_kind = Kind::Message;
        controls::PromptIcon m_icon = controls::PromptIcon::None;
        QString m_match;
        std::optional<QString> m_title;
        std::optional<controls::PromptButtons> m_buttons;
        controls::PromptAnswer m_answer = controls::PromptAnswer::Ok;
        std::optional<QString> m_text = QString();
        std::function<int(QDialog&)> m_dialogAction;
        QString m_choice;
    };

    ScriptedPrompter() = default;
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    Expected& expect(controls::PromptIcon icon, const QString& text);
    Expected& expectInput(const QString& prompt);
    // Matched against the dialog's window title.
    Expected& expectDialog(const QString& windowTitle);
    Expected& expectPopup();

    // Fails the test for every expected prompt that has not come; empties the queue.
    void verify();
    bool allUsed() const { return m_queue.empty(); }
    // Every prompt shown, as "icon|title|text" for messages and "input|title|prompt" for inputs.
    const QStringList& shown() const { return m_shown; }

    controls::PromptAnswer message(const controls::PromptMessage& message) override;
    std::optional<QString> input(const controls::InputPrompt& prompt) override;
    int dialog(QDialog& dialog) override;
    QAction* popup(QMenu& menu, const QPoint& globalPosition) override;

private:
    Expected* next(Expected::Kind kind, const QString& what);

    std::deque<Expected> m_queue;
    std::deque<Expected> m_used; // keeps the front alive while its answer is read
    QStringList m_shown;
};

QString iconName(controls::PromptIcon icon);

} // namespace qorx::test

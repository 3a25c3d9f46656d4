#pragma once

#include <QString>

#include <optional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

// Everything modal a control shows goes through a Prompter: message boxes, input boxes, its own
// dialogs and popup menus. The controls get one injected; tests give them a scripted one, so that
// no test ever waits for a window.
namespace qorx::controls {

enum class PromptIcon { None, Critical, Question, Exclamation, Information };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

struct PromptMessage
{
    QString text;
    QString title; // empty: the application's name, as a message box without a title of its own
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    // The button Enter presses; none: the box's own choice (the first of OK and Yes).
    std::optional<PromptAnswer> defaultAnswer = std::nullopt;
    // Shown only when the user asks for the details (an error chain; never in the text itself).
    QString details = {};
};

struct InputPrompt
{
    QString prompt;
    QString title;
    QString defaultText;
    bool multiLine = false;
};

// What closing a box without pressing a button answers.
PromptAnswer closedAnswer(PromptButtons buttons);

class Prompter
{
public:
    virtual ~Prompter() = default;

    virtual PromptAnswer message(const PromptMessage& message) = 0;
    // The text entered, or nothing when the user cancelled.
    virtual std::optional<QString> input(const InputPrompt& prompt) = 0;
    // Shows a dialog modally and gives its result code.
    virtual int dialog(QDialog& dialog) = 0;
    // Shows a popup menu at a global position; the action chosen, or none.
    virtual QAction* popup(QMenu& menu, const QPoint& globalPosition) = 0;

    // A message with an OK button only.
    void notify(const QString& text, PromptIcon icon = PromptIcon::None, const QString& title = {})
    {
        message({text, title, icon, PromptButtons::Ok});
    }
};

// A control keeps one prompter for its life and hands it to its presenter; the host may point it
// at another (tests: a scripted one) at any time.
class ForwardingPrompter : public Prompter
{
public:
    explicit ForwardingPrompter(Prompter* target) : m_target(target) {}
    void setTarget(Prompter* target) { m_target = target; }
    PromptAnswer message(const PromptMessage& m) override { return m_target->message(m); }
    std::optional<QString> input(const InputPrompt& p) override { return m_target->input(p); }
    int dialog(QDialog& d) override { return m_target->dialog(d); }
    QAction* popup(QMenu& menu, const QPoint& at) override { return m_target->popup(menu, at); }

private:
    Prompter* m_target;
};

// The prompter of a running program: Qt's message box, input dialog (for several lines one of its
// own, with the programs' text box), exec() and menu.
class WidgetPrompter : public Prompter
{
public:
    explicit WidgetPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    PromptAnswer message(const PromptMessage& message) override;
    std::optional<QString> input(const InputPrompt& prompt) override;
    int dialog(QDialog& dialog) override;
    QAction* popup(QMenu& menu, const QPoint& globalPosition) override;

private:
    QWidget* m_parent;
};

} // namespace qorx::controls

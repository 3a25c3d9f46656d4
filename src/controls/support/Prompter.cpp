/*
 * Shows prompts as modal Qt windows and turns their results back into the prompt types. A message
 * passes through the icon and button mappings into a QMessageBox, and the button pressed is mapped
 * back to an answer. Input goes to a QInputDialog for one line, or to a dialog built around
 * PlainTextBox for several; either gives nothing unless it is accepted. Each call blocks in a
 * nested event loop until its window closes.
 */
#include "Prompter.h"

#include "PlainTextBox.h"
#include "ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

namespace qorx::controls {
namespace {

QString titleOf(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

QMessageBox::Icon iconOf(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::None:
        // Leaves the switch for the return below it; without a default label a compiler can warn
        // when a new enumerator is not handled.
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton buttonOf(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    }
    // Reached only by a value outside the enumeration.
    return QMessageBox::NoButton;
}

// Qt's multi-line input dialog, with the program's own text box in it: the prompt as the box's
// label, the box, OK and Cancel.
std::optional<QString> multiLineInput(QWidget* parent, const InputPrompt& prompt)
{
    // Lives on the stack and owns the widgets created below, so they go with it on return; the
    // text is copied out before that.
    QDialog dialog(parent);
    dialog.setWindowTitle(titleOf(prompt.title));
    auto* label = new QLabel(prompt.prompt, &dialog);
    auto* box = new PlainTextBox(&dialog);
    box->setPlainText(prompt.defaultText);
    // A mnemonic in the prompt moves the focus to the box.
    label->setBuddy(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(box);
    layout->addWidget(buttons);
    // Comes after the title and the layout are set, since it measures both.
    fitToTitle(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return box->toPlainText();
}

} // namespace

// The answer is always one that the given buttons offer, so a caller need not handle one it did
// not ask for.
PromptAnswer closedAnswer(PromptButtons buttons)
{
    // Closing a box that has a Cancel button counts as Cancel; one with OK only as OK, one with
    // Yes and No as No.
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
        break;
    }
    return PromptAnswer::Cancel;
}

PromptAnswer WidgetPrompter::message(const PromptMessage& message)
{
    QMessageBox box(iconOf(message.icon), titleOf(message.title), message.text, buttonsOf(message.buttons),
                    m_parent);
    if (message.defaultAnswer)
        box.setDefaultButton(buttonOf(*message.defaultAnswer));
    if (!message.details.isEmpty())
        box.setDetailedText(message.details);
    // A message box sizes itself as it is shown, allowing its title less room than a window
    // manager's bar takes ("Changes Are Updated" under "qorx20recoding"): a row as wide as the
    // title needs keeps it whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer has no height and spans all columns of a new last row, so it only forces a
        // width. The layout's side margins already count towards the window's width and are taken
        // off: a title needing 400 pixels with margins of 11 on each side gives a spacer of 378.
        // The grid takes ownership of it.
        const QMargins margins = grid->contentsMargins();
        grid->addItem(new QSpacerItem(titleBarWidth(box) - margins.left() - margins.right(), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    // Any result that is not one of the four buttons counts as closing the box.
    default:
        return closedAnswer(message.buttons);
    }
}

std::optional<QString> WidgetPrompter::input(const InputPrompt& prompt)
{
    if (prompt.multiLine)
        return multiLineInput(m_parent, prompt);
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(titleOf(prompt.title));
    dialog.setLabelText(prompt.prompt);
    dialog.setTextValue(prompt.defaultText);
    fitToTitle(dialog);
    // An accepted empty text is returned as an empty string, which keeps it distinct from a
    // cancelled dialog.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

int WidgetPrompter::dialog(QDialog& dialog)
{
    return dialog.exec();
}

QAction* WidgetPrompter::popup(QMenu& menu, const QPoint& globalPosition)
{
    return menu.exec(globalPosition);
}

} // namespace qorx::controls

#include "PlainTextBox.h"

#include <QKeyEvent>
#include <QMimeData>

namespace qorx::controls {

bool PlainTextBox::isRedoKey(const QKeyEvent& event)
{
    return event.matches(QKeySequence::Redo) ||
           (event.key() == Qt::Key_Y && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier);
}

bool PlainTextBox::event(QEvent* event)
{
    // The box's own key before any shortcut of its window.
    if (event->type() == QEvent::ShortcutOverride && isRedoKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void PlainTextBox::keyPressEvent(QKeyEvent* event)
{
    if (isRedoKey(*event) && !event->matches(QKeySequence::Redo)) {
        if (!isReadOnly())
            redo();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool PlainTextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText() && QPlainTextEdit::canInsertFromMimeData(source);
}

void PlainTextBox::insertFromMimeData(const QMimeData* source)
{
    // A plain-text box takes nothing but text from mime data anyway.
    if (source && source->hasText())
        QPlainTextEdit::insertFromMimeData(source);
}

} // namespace qorx::controls

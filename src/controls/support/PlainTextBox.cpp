#include "PlainTextBox.h"

#include <QMimeData>

namespace qorx::controls {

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

#pragma once

#include <QPlainTextEdit>

// The multi-line text box of every window of the desktop programs. Each multi-line box is one of
// these, so that one guard covers them all: mime data without text inserts nothing. Qt 6.4 crashes
// in QWidgetTextControl::insertFromMimeData on mime data without any format, which is what a paste
// gets while nothing owns the clipboard (after a login, after the program that copied has ended);
// Ctrl+V, Shift+Insert and a middle click all paste that way. Ctrl+Y redoes in each of them as
// Ctrl+Shift+Z does.
namespace qorx::controls {

class PlainTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // The platform's redo keys and Ctrl+Y, which the key bindings of an X11 desktop lack.
    static bool isRedoKey(const QKeyEvent& event);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace qorx::controls

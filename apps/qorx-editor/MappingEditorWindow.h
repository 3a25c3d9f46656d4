#pragma once

#include "EditorSession.h"

#include <QMainWindow>

class QAction;
class QTextStream;

namespace qorx::controls {
class Prompter;
}
namespace qorx::mapeditor {
class ctlMappingControl;
}

namespace qorx::editorapp {

// The window that edits one mapping object: the editor control, Save and Close. Save hands the
// edited XML to the mapping-object saver; the builders the control asks for are, until they
// exist, text boxes filled with what the control sends.
class MappingEditorWindow : public QMainWindow
{
    Q_OBJECT
public:
    MappingEditorWindow(const EditorSession& session, const QString& object, const QString& xml, bool view,
                        controls::Prompter& prompter, QTextStream& err, QWidget* parent = nullptr);

    mapeditor::ctlMappingControl* control() const { return m_control; }
    QAction* saveAction() const { return m_save; }
    // Writes the edited object back; false (the error printed and shown) when the saver refused.
    bool save();

signals:
    // The object was written back (the browser window shows its new state).
    void objectSaved();

private:
    void answerBuilder(const QString& title, const QString& text, void (mapeditor::ctlMappingControl::*answer)(const QString&),
                       bool multiLine = true);

    EditorSession m_session;
    QString m_object;
    controls::Prompter& m_prompter;
    QTextStream& m_err;
    mapeditor::ctlMappingControl* m_control;
    QAction* m_save;
};

} // namespace qorx::editorapp

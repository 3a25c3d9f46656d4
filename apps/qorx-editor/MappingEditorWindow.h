#pragma once

#include "EditorSession.h"
#include "RepositoryWrite.h"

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
// edited XML to the mapping-object saver; the builders the control asks for are text boxes filled
// with what the control sends.
class MappingEditorWindow : public QMainWindow
{
    Q_OBJECT
public:
    MappingEditorWindow(const EditorSession& session, const QString& object, const QString& xml, bool view,
                        controls::Prompter& prompter, QTextStream& err, QWidget* parent = nullptr);

    mapeditor::ctlMappingControl* control() const { return m_control; }
    QAction* saveAction() const { return m_save; }
    // Writes the edited object back; false (the error printed and shown) when the saver refused,
    // or when the repository stayed locked by another program and the user gave up (the edits
    // stay in the window).
    bool save();
    // True when the object differs from what was loaded or last saved.
    bool hasUnsavedEdits() const;
    // Tells why an object asked for editing was opened for viewing (saveRefusal), in a message
    // and in the status bar. Call once the window shows.
    void tellWhyViewOnly(const QString& reason);

signals:
    // The object was written back (the browser window shows its new state).
    void objectSaved();

protected:
    // Asks whether to save unsaved edits before the window goes; a failed save keeps it open.
    void closeEvent(QCloseEvent* event) override;

private:
    void answerBuilder(const QString& title, const QString& text, void (mapeditor::ctlMappingControl::*answer)(const QString&),
                       bool multiLine = true);

    // Tells why the edits were not saved, in the status bar and a box; `details` (an error chain)
    // only in the box's details, `remedy` (how to mend what the window cannot) only in its text.
    void refuseSave(const QString& why, const QString& details = {}, const QString& remedy = {});
    // Asks before a save drops a main query, or the rules of a dump, that the repository holds;
    // true to go on.
    bool dropsAgreed(const QString& xml);

    EditorSession m_session;
    QString m_object;
    controls::Prompter& m_prompter;
    QTextStream& m_err;
    mapeditor::ctlMappingControl* m_control;
    QAction* m_save;
    controls::RepositoryWrite m_write;
    bool m_saving = false;
    bool m_view;
    // The object as the control returned it after loading, then after each save: loading tidies
    // the document, so the loaded text itself is no measure of what the user changed.
    QString m_unchanged;
    // The object as the repository holds it: as read, then as last saved.
    QString m_stored;
};

} // namespace qorx::editorapp

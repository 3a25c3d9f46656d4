#pragma once

#include "EditorSession.h"
#include "RepositoryWrite.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QTabWidget;
class QTextStream;

namespace qorx {
class EventSink;
class QorxError;
namespace db {
class Connection;
}
namespace controls {
class Prompter;
}
namespace browsers {
struct SelectedRow;
class BrowserControl;
class FunctionControl;
class ShowMapObjectCtl;
} // namespace browsers
} // namespace qorx

namespace qorx::editorapp {

class BrowserCommands;
class MappingEditorWindow;

// The window that lists a profile's mapping objects ("Conversion Objects") and library functions
// ("Includes") in the two browser controls. It builds their record strings from the repository,
// opens an object in the editor window when the browser asks to edit or view it, and re-fills a
// list for its show-all and show-latest commands. Check-out, check-in and undo of both browsers
// run through the configuration-management component and re-fill the list; the object browser's
// Print shows the object's rule listing. Commands of subsystems that do not exist yet are
// reported as such.
class BrowserWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Throws QorxError when the profile cannot be read.
    BrowserWindow(const EditorSession& session, bool includes, controls::Prompter& prompter, QTextStream& err,
                  QWidget* parent = nullptr);
    ~BrowserWindow() override;

    browsers::ShowMapObjectCtl* objects() const { return m_objects; }
    browsers::FunctionControl* functions() const { return m_functions; }
    QTabWidget* tabs() const { return m_tabs; }
    // The editor windows opened from the list and still open.
    QList<MappingEditorWindow*> editors() const;

    // Fill a list from the repository, keeping its selected row; false when the fill failed (the
    // error printed and shown).
    bool fillObjects();
    bool fillFunctions();

private:
    void objectEvent(const QString& event);
    void functionEvent(const QString& event);
    void openObject(bool view);
    // The object browser's selected row, its object named by the code its record holds.
    browsers::SelectedRow selectedObject() const;
    void runScm(const QString& event, bool function);
    void printRules();
    void notAvailable(const QString& event, browsers::BrowserControl& control, const QString& name);
    void showError(const QorxError& error);
    // Printed, shown in the status bar and through the Prompter.
    void report(const QString& text);
    // Runs a read of a list with the wait of the writes; false when another program's lock held it
    // up and the user gave up (the status bar says so). Throws the read's own failure.
    bool readList(const QString& title, const std::function<void()>& read);

    EditorSession m_session;
    std::shared_ptr<db::Connection> m_connection;
    controls::Prompter& m_prompter;
    QTextStream& m_err;
    controls::RepositoryWrite m_write;
    std::unique_ptr<BrowserCommands> m_commands;
    QTabWidget* m_tabs;
    browsers::ShowMapObjectCtl* m_objects;
    browsers::FunctionControl* m_functions;
    std::unique_ptr<EventSink> m_objectEvents;
    std::unique_ptr<EventSink> m_functionEvents;
    QList<QPointer<MappingEditorWindow>> m_editors;
    // The status bar's text while nothing newer is to be told.
    QString m_baseStatus;
};

} // namespace qorx::editorapp

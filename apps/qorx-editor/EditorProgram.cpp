#include "EditorProgram.h"

#include "BrowserWindow.h"
#include "EditorSession.h"
#include "MappingEditorWindow.h"
#include "Prompter.h"
#include "QorxError.h"
#include "RepoOption.h"
#include "ctlMappingControl.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTextStream>

#include <memory>

namespace qorx::editorapp {

namespace {

const char* const kUsage =
    "Usage: qorx-editor --user NAME [--profile N] [--repo CONNECTION] [--includes] [--screenshot FILE.png]\n"
    "       qorx-editor --object CODE --user NAME [--profile N] [--view] [--repo CONNECTION]\n"
    "                   [--page condition|rules] [--screenshot FILE.png]\n\n"
    "Without --object: lists the mapping objects (\"Conversion Objects\") and the library functions\n"
    "(\"Includes\") of the profile and its parents in the two object browsers. Opening or viewing an\n"
    "object from the list shows it in the mapping editor; the view buttons switch between all\n"
    "objects and only the latest of each. Check Out, Check In (asking for a comment and an issue\n"
    "id) and Undo Check Out of an object or a function work as `qorx scm` does, as the user NAME;\n"
    "Print shows an object's rule listing as `qorx print-rules` prints it. The browsers' other\n"
    "commands have no action here: they are printed on stderr as \"event NAME profile version\n"
    "release customer object\" and reported as not available.\n\n"
    "With --object: opens the mapping object CODE in the mapping editor: the condition page\n"
    "(pre-condition, main queries, source tables) and the rules page (dumps and field rules).\n"
    "Save writes the edited object back into the repository as `qorx mo save` does; closing the\n"
    "window with edits not saved asks whether to save them. The external editor is the user's\n"
    "(zqusr100), else $QORX_EDITOR, else notepad.\n\n"
    "  --user NAME        the user who reads and saves\n"
    "  --profile N        the migration profile number (default: the user's working profile);\n"
    "                     the browser offers the objects of another profile for viewing only\n"
    "  --repo CONNECTION  a file path (SQLite) or a connection string (default: $QORX_REPO,\n"
    "                     else ./qorx.db)\n"
    "  --includes         open the browser window on the \"Includes\" tab\n"
    "  --object CODE      the object's 8-character table code (legacy objects are not edited here)\n"
    "  --view             open for reading only\n"
    "  --page PAGE        the page to show first: condition (default) or rules\n"
    "  --screenshot FILE  show the window, write its picture as PNG to FILE and exit\n";

// A screenshot run waits for nobody: every question is printed and answered as closing it would.
class PrintingPrompter : public controls::Prompter
{
public:
    explicit PrintingPrompter(QTextStream& err) : m_err(err) {}
    controls::PromptAnswer message(const controls::PromptMessage& m) override
    {
        m_err << "qorx-editor: " << m.text << "\n";
        m_err.flush();
        return controls::closedAnswer(m.buttons);
    }
    std::optional<QString> input(const controls::InputPrompt&) override { return std::nullopt; }
    int dialog(QDialog&) override { return 0; }
    QAction* popup(QMenu&, const QPoint&) override { return nullptr; }

private:
    QTextStream& m_err;
};

bool wantsHelp(const QStringList& args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

int editObject(QStringList args, QTextStream& out, QTextStream& err, controls::Prompter* given)
{
    const QString command = QStringLiteral("qorx-editor");
    const QString object = host::takeOptionValue(args, QStringLiteral("--object"), command);
    const bool view = host::takeFlag(args, QStringLiteral("--view"));
    const QString page = host::takeOptionValue(args, QStringLiteral("--page"), command);
    const QString screenshot = host::takeOptionValue(args, QStringLiteral("--screenshot"), command);
    if (!page.isEmpty() && page != QLatin1String("condition") && page != QLatin1String("rules"))
        throw QorxError(err::InvalidCall, command, QStringLiteral("--page is condition or rules"));
    const EditorSession session = openSession(args);
    if (!args.isEmpty())
        throw QorxError(err::InvalidCall, command, QStringLiteral("unexpected argument '%1'").arg(args.first()));

    const QString xml = readMappingObject(session, object, view);

    PrintingPrompter printing(err);
    std::unique_ptr<controls::WidgetPrompter> widgets;
    controls::Prompter* prompter = given;
    if (!prompter && !screenshot.isEmpty())
        prompter = &printing;
    if (!prompter) {
        widgets = std::make_unique<controls::WidgetPrompter>();
        prompter = widgets.get();
    }
    MappingEditorWindow window(session, object, xml, view, *prompter, err);
    if (widgets)
        widgets->setParent(&window);
    window.show();
    if (page == QLatin1String("rules"))
        window.control()->findChild<QTabWidget*>(QStringLiteral("MainTab"))->setCurrentIndex(1);
    if (screenshot.isEmpty())
        return QApplication::exec();
    QApplication::processEvents();
    if (!window.grab().save(screenshot, "PNG"))
        throw QorxError(err::PathFileAccess, command, QStringLiteral("cannot write %1").arg(screenshot));
    out << "Wrote " << screenshot << "\n";
    return 0;
}

int browse(QStringList args, QTextStream& out, QTextStream& err, controls::Prompter* given)
{
    const QString command = QStringLiteral("qorx-editor");
    const bool includes = host::takeFlag(args, QStringLiteral("--includes"));
    const QString screenshot = host::takeOptionValue(args, QStringLiteral("--screenshot"), command);
    const EditorSession session = openSession(args);
    if (!args.isEmpty())
        throw QorxError(err::InvalidCall, command, QStringLiteral("unexpected argument '%1'").arg(args.first()));

    PrintingPrompter printing(err);
    std::unique_ptr<controls::WidgetPrompter> widgets;
    controls::Prompter* prompter = given;
    if (!prompter && !screenshot.isEmpty())
        prompter = &printing;
    if (!prompter) {
        widgets = std::make_unique<controls::WidgetPrompter>();
        prompter = widgets.get();
    }
    BrowserWindow window(session, includes, *prompter, err);
    if (widgets)
        widgets->setParent(&window);
    window.show();
    if (screenshot.isEmpty())
        return QApplication::exec();
    QApplication::processEvents();
    if (!window.grab().save(screenshot, "PNG"))
        throw QorxError(err::PathFileAccess, command, QStringLiteral("cannot write %1").arg(screenshot));
    out << "Wrote " << screenshot << "\n";
    return 0;
}

} // namespace

int runEditorProgram(const QStringList& args, QTextStream& out, QTextStream& err, controls::Prompter* prompter)
{
    if (wantsHelp(args)) {
        out << kUsage;
        return 0;
    }
    try {
        if (!args.contains(QStringLiteral("--object")))
            return browse(args, out, err, prompter);
        return editObject(args, out, err, prompter);
    } catch (const QorxError& e) {
        err << "qorx-editor: " << e.description() << "\n";
        return e.number() == err::InvalidCall ? 2 : 1;
    }
}

} // namespace qorx::editorapp

/*
 * Turns a command line into either one mapping editor or the browser window and yields the
 * process's exit code. The arguments are parsed into a CommandLine without touching the
 * repository; then a session is opened, a prompter chosen and the window shown. The run ends with
 * the event loop or, for a screenshot, once the picture is written. Failures travel as QorxError
 * up to runEditorProgram, which prints them and picks the code. answerWithoutDisplay uses the same
 * parser to settle help and usage errors without creating a window.
 */
#include "EditorProgram.h"

#include "BrowserWindow.h"
#include "EditorSession.h"
#include "FileSystem.h"
#include "MappingEditorWindow.h"
#include "Prompter.h"
#include "QorxError.h"
#include "RepoOption.h"
#include "RepositoryWrite.h"
#include "ctlMappingControl.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QTabWidget>
#include <QTextStream>

#include <memory>

namespace qorx::editorapp {

namespace {

// Goes to the output stream with exit code 0 when help is asked for. The options here have to
// match what parseCommandLine reads, and the "event" line what BrowserWindow::notAvailable prints.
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
    "window with edits not saved asks whether to save them. An object that NAME could not save (the\n"
    "profile is not NAME's working profile, or under revision control NAME does not hold its\n"
    "check-out) opens for viewing, and a message says why. The external editor is the user's\n"
    "(zqusr100), else $QORX_EDITOR, else notepad.\n\n"
    "  --user NAME        the user who reads and saves\n"
    "  --profile N        the migration profile number (default: the user's working profile);\n"
    "                     the browser offers the objects of another profile for viewing only\n"
    "  --repo CONNECTION  a file path (SQLite) or a connection string (default: $QORX_REPO,\n"
    "                     else ./qorx.db)\n"
    "  --includes         open the browser window on the \"Includes\" tab\n"
    "  --object CODE      the object's 8-character table code (legacy objects, and the objects\n"
    "                     of a profile whose source is legacy, are not edited here)\n"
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
        // The answer is derived from the buttons offered, so the caller takes the same path as
        // when a user closes the box.
        return controls::closedAnswer(m.buttons);
    }
    // No text, a rejected dialog (0 is QDialog::Rejected) and no menu entry: the dialog and the
    // menu are never shown, so nothing can block the run.
    std::optional<QString> input(const controls::InputPrompt&) override { return std::nullopt; }
    int dialog(QDialog&) override { return 0; }
    QAction* popup(QMenu&, const QPoint&) override { return nullptr; }

private:
    QTextStream& m_err;
};

// The command line checked as far as it can be without the repository: the window it asks for and
// its options. Throws QorxError 5 for a usage error.
struct CommandLine
{
    // When set, the other fields keep their defaults, so it has to be tested first.
    bool help = false;
    bool editObject = false; // --object: the editor; else the browser
    QString object;
    bool view = false;
    // Empty means the page the editor starts on; otherwise "condition" or "rules". Only set
    // together with editObject.
    QString page;
    bool includes = false;
    QString screenshot;
    SessionOptions session;
};

// Reads the options in two steps: the host parser splits the arguments by the list of known
// options, then only those that suit the chosen window are asked for. What nobody asked for is an
// error at the end.
CommandLine parseCommandLine(const QStringList& args)
{
    const QString command = QStringLiteral("qorx-editor");
    // The entries with 0 are plain switches, asked for with has(); the others carry a value.
    const host::CommandLine line = host::CommandLine::read(args,
                                                           {host::kRepoOptionSpec,
                                                            {"--profile"},
                                                            {"--user"},
                                                            {"--object"},
                                                            {"--view", 0},
                                                            {"--page"},
                                                            {"--includes", 0},
                                                            {"--screenshot"}},
                                                           command);
    CommandLine c;
    // Returns before the checks below, so help is given even beside a bad --page or an option of
    // the other window.
    if (line.helpWanted()) {
        c.help = true;
        return c;
    }
    c.editObject = line.has("--object");
    // Only one branch reads its options, which is how misplaced ones are found: with "--object X
    // --includes" the first branch runs, --includes stays unread and is refused below as an
    // unexpected argument.
    if (c.editObject) {
        c.object = line.value("--object");
        c.view = line.has("--view");
        c.page = line.value("--page");
        // An empty value passes and counts as no choice.
        if (!c.page.isEmpty() && c.page != QLatin1String("condition") && c.page != QLatin1String("rules"))
            throw QorxError(err::InvalidCall, command, QStringLiteral("--page is condition or rules"));
    } else {
        c.includes = line.has("--includes");
    }
    c.screenshot = line.value("--screenshot");
    c.session = sessionOptions(line);
    // The editor's options without --object, the browser's with it.
    const QStringList left = line.unread() + line.operands();
    // Must come after every has() and value() call, including those in sessionOptions; an option
    // read later than this would be refused as unexpected. Only the first leftover is named.
    if (!left.isEmpty())
        throw QorxError(err::InvalidCall, command, QStringLiteral("unexpected argument '%1'").arg(left.first()));
    return c;
}

// The prompter of a run: the caller's, a printing one for a screenshot, else message boxes.
struct RunPrompter
{
    // The caller's prompter wins even for a screenshot. The pointer may refer to this object's own
    // member, so the object must stay in place and outlive the windows using it; both callers
    // declare it before their window.
    RunPrompter(controls::Prompter* given, const QString& screenshot, QTextStream& err) : printing(err)
    {
        prompter = given;
        if (!prompter && !screenshot.isEmpty())
            prompter = &printing;
        if (!prompter) {
            widgets = std::make_unique<controls::WidgetPrompter>();
            prompter = widgets.get();
        }
    }
    PrintingPrompter printing;
    std::unique_ptr<controls::WidgetPrompter> widgets;
    controls::Prompter* prompter;
};

// Without a file name this blocks in the event loop and returns its exit code. With one, the
// window must already be shown and set to the wanted page.
int showOrPicture(QWidget& window, const QString& screenshot, QTextStream& out)
{
    if (screenshot.isEmpty())
        return QApplication::exec();
    // Handles the events still pending from show(), such as layout and painting, before the
    // picture is taken.
    QApplication::processEvents();
    QBuffer picture;
    picture.open(QBuffer::WriteOnly);
    // The PNG is made in memory first, so a failed encoding leaves a file already at that path
    // untouched.
    if (!window.grab().save(&picture, "PNG"))
        throw QorxError(err::PathFileAccess, QStringLiteral("qorx-editor"), QStringLiteral("cannot write %1").arg(screenshot));
    fs::writeFileReplacing(screenshot, picture.data());
    out << "Wrote " << screenshot << "\n";
    return 0;
}

int editObject(const CommandLine& c, QTextStream& out, QTextStream& err, controls::Prompter* given)
{
    RunPrompter prompts(given, c.screenshot, err);
    // Declared outside the read below because the window needs all three afterwards.
    EditorSession session;
    std::optional<QString> refusal;
    QString xml;
    // No window shows yet: the wait is told on stderr, beside the busy cursor.
    controls::RepositoryWrite wait(*prompts.prompter, [&err](const QString& text) {
        // An empty text only clears a message, which has no meaning on stderr.
        if (!text.isEmpty()) {
            err << "qorx-editor: " << text << "\n";
            err.flush();
        }
    });
    const bool read = wait.read(
        [&] {
            // Opening the session is part of the guarded read, so a lock met there is waited for
            // as well. The order matters: the check and the read both need the open session, and a
            // refusal makes the object be read for viewing.
            session = openSession(c.session);
            refusal = c.view ? std::nullopt : saveRefusal(session, c.object);
            xml = readMappingObject(session, c.object, c.view || refusal);
        },
        QStringLiteral("Open"), QStringLiteral("Nothing was opened."));
    // An abandoned wait becomes error 1, and so exit code 1.
    if (!read)
        throw QorxError(1, QStringLiteral("qorx-editor"),
                        QStringLiteral("%1 was not opened: the repository is locked by another program").arg(c.object));
    const bool view = c.view || refusal;
    MappingEditorWindow window(session, c.object, xml, view, *prompts.prompter, err);
    // The message boxes could have no parent during the read, as the window did not exist yet. For
    // a prompter given by the caller or the printing one, widgets is null and nothing is set.
    if (prompts.widgets)
        prompts.widgets->setParent(&window);
    window.show();
    if (refusal)
        window.tellWhyViewOnly(*refusal);
    // Index 1 is the rules page. The tab widget is found by its object name, so a new name in the
    // control must be followed here. This has to precede showOrPicture, which blocks or takes the
    // picture.
    if (c.page == QLatin1String("rules"))
        window.control()->findChild<QTabWidget*>(QStringLiteral("MainTab"))->setCurrentIndex(1);
    return showOrPicture(window, c.screenshot, out);
}

int browse(const CommandLine& c, QTextStream& out, QTextStream& err, controls::Prompter* given)
{
    // Opened before there is a prompter, so a failure here goes straight to runEditorProgram,
    // which prints it.
    const EditorSession session = openSession(c.session);
    RunPrompter prompts(given, c.screenshot, err);
    // Reads the profile's settings and fills both lists while being constructed; a profile without
    // a row throws from here.
    BrowserWindow window(session, c.includes, *prompts.prompter, err);
    if (prompts.widgets)
        prompts.widgets->setParent(&window);
    window.show();
    return showOrPicture(window, c.screenshot, out);
}

} // namespace

int runEditorProgram(const QStringList& args, QTextStream& out, QTextStream& err, controls::Prompter* prompter)
{
    try {
        const CommandLine c = parseCommandLine(args);
        if (c.help) {
            out << kUsage;
            return 0;
        }
        return c.editObject ? editObject(c, out, err, prompter) : browse(c, out, err, prompter);
    } catch (const QorxError& e) {
        err << "qorx-editor: " << e.description() << "\n";
        // A usage error such as "--object X --page foo" gives 2; other QorxErrors, such as the
        // error 1 of a locked repository, give 1.
        return e.number() == err::InvalidCall ? 2 : 1;
    }
}

// An empty result means the program has to go on with its windows; a number is the finished exit
// code. An argument like "-platform" postpones the check, and so does a negative value such as the
// "-5" in "--profile -5".
std::optional<int> answerWithoutDisplay(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // A single-dash option other than -h is the GUI application's own (-platform, -style ...);
    // such a command line is read once the application has taken its options.
    for (const QString& a : args)
        if (a.startsWith(QLatin1Char('-')) && !a.startsWith(QLatin1String("--")) && !host::isHelp(a))
            return std::nullopt;
    // The parsed options are dropped except for help; runEditorProgram parses again. As the parser
    // leaves the repository alone, "--page foo" with --object ends here with 2, while a missing
    // profile only shows later.
    try {
        if (parseCommandLine(args).help) {
            out << kUsage;
            return 0;
        }
    } catch (const QorxError& e) {
        err << "qorx-editor: " << e.description() << "\n";
        err << "Try qorx-editor --help.\n";
        return 2;
    }
    return std::nullopt;
}

} // namespace qorx::editorapp

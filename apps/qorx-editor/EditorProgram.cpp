#include "EditorProgram.h"

#include "ComponentRegistry.h"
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
#include <QXmlStreamReader>

#include <memory>

namespace qorx::editorapp {

namespace {

const char* const kUsage =
    "Usage: qorx-editor --object CODE --profile N --user NAME [--view] [--repo CONNECTION]\n"
    "                   [--page condition|rules] [--screenshot FILE.png]\n\n"
    "Opens the mapping object CODE of migration profile N in the mapping editor: the condition page\n"
    "(pre-condition, main queries, source tables) and the rules page (dumps and field rules).\n"
    "Save writes the edited object back into the repository as `qorx mo save` does; the external\n"
    "editor is the user's (zqusr100), else $QORX_EDITOR, else notepad.\n\n"
    "  --object CODE      the object's 8-character table code (legacy objects are not edited here)\n"
    "  --profile N        the migration profile number\n"
    "  --user NAME        the user who reads and saves\n"
    "  --view             open for reading only\n"
    "  --repo CONNECTION  a file path (SQLite) or a connection string (default: $QORX_REPO,\n"
    "                     else ./qorx.db)\n"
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
        return m.buttons == controls::PromptButtons::Ok     ? controls::PromptAnswer::Ok
               : m.buttons == controls::PromptButtons::YesNo ? controls::PromptAnswer::No
                                                             : controls::PromptAnswer::Cancel;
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

// The XML of one object, or the reader's error.
QString readObject(const EditorSession& s, const QString& object, bool view)
{
    auto reader = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
    late::setProperty(reader.get(), QStringLiteral("ConnectionString"), s.repo);
    late::setProperty(reader.get(), QStringLiteral("MOProfile"), s.profile);
    late::setProperty(reader.get(), QStringLiteral("MOName"), object);
    late::setProperty(reader.get(), QStringLiteral("User"), s.user);
    late::setProperty(reader.get(), QStringLiteral("MOEditMode"), view ? 0 : 1);
    if (!late::call(reader.get(), QStringLiteral("GetMOXML")).toBool())
        throw QorxError(1, QStringLiteral("qorx-editor"), late::property(reader.get(), QStringLiteral("MOError")).toString());
    return late::property(reader.get(), QStringLiteral("MOXML")).toString();
}

// True when the document names a target table with fields: a code the dictionary does not know
// and no object defines gives a document without any.
bool hasTargetTable(const QString& xml)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    int tartab = -1;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (tartab > 0 && depth == tartab + 1)
                return true;
            if (depth == 2 && reader.name() == QLatin1String("TARTAB"))
                tartab = depth;
            break;
        case QXmlStreamReader::EndElement:
            if (depth == tartab)
                tartab = -1;
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

// The table code of the root element.
QString rootName(const QString& xml)
{
    const qsizetype start = xml.indexOf(QLatin1Char('<')) + 1;
    qsizetype end = start;
    while (end < xml.size() && !xml.at(end).isSpace() && xml.at(end) != QLatin1Char('>') && xml.at(end) != QLatin1Char('/'))
        ++end;
    return xml.mid(start, end - start);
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

    // Legacy objects have longer, mixed-case names that the editor's 8-character paths cannot
    // reach; they are refused before anything is shown.
    if (object.size() != 8)
        throw QorxError(1, command,
                        QStringLiteral("%1 is no standard mapping object: the editor edits objects of 8-character "
                                       "table codes, not legacy ones")
                            .arg(object));
    const QString xml = readObject(session, object, view);
    const QString root = rootName(xml);
    if (root.size() != 8)
        throw QorxError(1, command,
                        QStringLiteral("%1 is a legacy mapping object (root %2); the editor edits standard objects of "
                                       "8-character table codes")
                            .arg(object, root));

    if (!hasTargetTable(xml))
        throw QorxError(1, command,
                        QStringLiteral("profile %1 has no mapping object %2 and the dictionary no such target table")
                            .arg(session.profile)
                            .arg(object));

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

} // namespace

int runEditorProgram(const QStringList& args, QTextStream& out, QTextStream& err, controls::Prompter* prompter)
{
    if (wantsHelp(args)) {
        out << kUsage;
        return 0;
    }
    try {
        if (!args.contains(QStringLiteral("--object"))) {
            err << "qorx-editor: --object is required; see qorx-editor --help\n";
            return 2;
        }
        return editObject(args, out, err, prompter);
    } catch (const QorxError& e) {
        err << "qorx-editor: " << e.description() << "\n";
        return e.number() == err::InvalidCall ? 2 : 1;
    }
}

} // namespace qorx::editorapp

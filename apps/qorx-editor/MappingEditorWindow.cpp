#include "MappingEditorWindow.h"

#include "ComponentRegistry.h"
#include "DroppedDumps.h"
#include "Prompter.h"
#include "QorxError.h"
#include "ScreenFit.h"
#include "UserText.h"
#include "ctlMappingControl.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QStatusBar>
#include <QTextStream>
#include <QToolBar>
#include <QXmlStreamReader>

namespace qorx::editorapp {

using controls::PromptIcon;

namespace {

// The source tables of the main queries (QUERY elements with text) of an object's XML.
QStringList querySources(const QString& xml)
{
    QStringList sources;
    QXmlStreamReader reader(xml);
    int depth = 0;
    QString source;
    bool withText = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth == 2 && reader.name() == QLatin1String("QUERY")) {
                source = reader.attributes().value(QLatin1String("ST")).toString();
                withText = !reader.readElementText(QXmlStreamReader::IncludeChildElements).isEmpty();
                --depth;
                if (withText)
                    sources << source;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return sources;
}

// The first description of the saver's error chain ("number:sources:descriptions"), as a box may
// show it.
QString plainSaverError(const QString& chain)
{
    const qsizetype numberEnd = chain.indexOf(QLatin1Char(':'));
    const qsizetype sourcesEnd = numberEnd < 0 ? -1 : chain.indexOf(QLatin1Char(':'), numberEnd + 1);
    return controls::userText(sourcesEnd < 0 ? chain : chain.mid(sourcesEnd + 1)).text;
}

// Whether the saver refused a rule for a field the target table lacks. The rules grid lists only
// the table's own fields, so such a rule has no row in the window to remove it from.
bool refusedRuleOfNoField(const QString& chain)
{
    return chain.section(QLatin1Char(':'), 1, 1).section(QStringLiteral(";\r\n"), 0, 0) == QLatin1String("Check Rules");
}

} // namespace

MappingEditorWindow::MappingEditorWindow(const EditorSession& session, const QString& object,
                                         const QString& xml, bool view, controls::Prompter& prompter,
                                         QTextStream& err, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_object(object), m_prompter(prompter), m_err(err),
      m_control(new mapeditor::ctlMappingControl(this)),
      m_write(prompter, [this](const QString& text) { statusBar()->showMessage(text); }), m_view(view)
{
    setObjectName(QStringLiteral("MappingEditorWindow"));
    setWindowTitle(QStringLiteral("%1 - profile %2%3").arg(object).arg(session.profile).arg(view ? QStringLiteral(" (view)") : QString()));
    m_control->setPrompter(&prompter);
    const QSize designed = m_control->size();
    // Below the control's least size (a small screen at a large font) the window scrolls it
    // rather than cut off its lower or right part.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("ControlScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(m_control);
    setCentralWidget(scroller);

    QToolBar* tools = addToolBar(QStringLiteral("Mapping object"));
    tools->setObjectName(QStringLiteral("Tools"));
    tools->setMovable(false);
    m_save = tools->addAction(QStringLiteral("&Save"), this, [this] { save(); });
    m_save->setObjectName(QStringLiteral("Save"));
    m_save->setShortcut(QKeySequence::Save);
    m_save->setEnabled(!view);
    QAction* close = tools->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);

    connect(m_control, &mapeditor::ctlMappingControl::SaveDoneDisabled, this, [this] { m_save->setEnabled(false); });
    connect(m_control, &mapeditor::ctlMappingControl::SaveDoneEnabled, this, [this, view] { m_save->setEnabled(!view); });
    connect(m_control, &mapeditor::ctlMappingControl::ShowConditionBuilderPopUp, this,
            [this](const QString& condition, const QString&) {
                answerBuilder(QStringLiteral("Pre-condition"), condition, &mapeditor::ctlMappingControl::setPreCondition);
            });
    connect(m_control, &mapeditor::ctlMappingControl::ShowQueryBuilderPopUp, this,
            [this](const QString& query, const QString&) {
                answerBuilder(QStringLiteral("Main query"), query, &mapeditor::ctlMappingControl::setMainQuery);
            });
    connect(m_control, &mapeditor::ctlMappingControl::ShowFunctionBuilderPopUp, this,
            [this](const QString& rule, const QString&) {
                answerBuilder(QStringLiteral("Field rule"), rule, &mapeditor::ctlMappingControl::setFieldMapping);
            });
    connect(m_control, &mapeditor::ctlMappingControl::ShowSourceTablesPopUp, this, [this](const QString& tables) {
        answerBuilder(QStringLiteral("Source tables"), tables, &mapeditor::ctlMappingControl::setSourceTables, false);
    });

    // Root element name: the 8-character table code the object's paths begin with.
    const int start = int(xml.indexOf(QLatin1Char('<'))) + 1;
    qsizetype end = start;
    while (end < xml.size() && !xml.at(end).isSpace() && xml.at(end) != QLatin1Char('>') && xml.at(end) != QLatin1Char('/'))
        ++end;
    m_control->setTargetTable(xml.mid(start, end - start));
    m_control->setMappingObjectXML(xml);
    m_stored = xml;
    m_control->setEdit(!view);
    m_control->setEditor(session.editorCommand);
    m_control->ShowControl();
    try {
        m_unchanged = m_control->mappingObjectXML();
    } catch (const QorxError&) {
        // Nothing to compare with: any close asks.
    }
    statusBar()->showMessage(QStringLiteral("%1 in profile %2, user %3").arg(object).arg(session.profile).arg(session.user));
    resize(designed.width(), designed.height() + tools->sizeHint().height() + statusBar()->sizeHint().height());
    // The designed size at a high resolution may be larger than a small screen.
    controls::fitIntoScreen(*this);
}

void MappingEditorWindow::answerBuilder(const QString& title, const QString& text,
                                        void (mapeditor::ctlMappingControl::*answer)(const QString&), bool multiLine)
{
    const std::optional<QString> built = m_prompter.input({title, title, text, multiLine});
    if (!built)
        return;
    try {
        (m_control->*answer)(*built);
    } catch (const QorxError& e) {
        const controls::UserText shown = controls::userText(e.description());
        controls::PromptMessage box{QStringLiteral("Error %1: %2").arg(e.number()).arg(shown.text), {}, PromptIcon::Critical};
        box.details = shown.details;
        m_prompter.message(box);
    }
}

bool MappingEditorWindow::save()
{
    // Judged by what the window shows: reading the object reloads the panes.
    if (const std::optional<QString> mistake = m_control->presenter().saveMistake()) {
        refuseSave(*mistake);
        return false;
    }
    QString xml;
    try {
        xml = m_control->mappingObjectXML();
    } catch (const QorxError& e) {
        m_err << "qorx-editor: " << e.description() << "\n";
        m_err.flush();
        const controls::UserText shown = controls::userText(e.description());
        refuseSave(shown.text, shown.details);
        return false;
    }
    if (!dropsAgreed(xml))
        return false;
    QString error;
    const auto saveOnce = [&] {
        // A saver keeps the errors of its runs: each run gets one of its own.
        auto saver = ComponentRegistry::instance().create(m_session.build.saverClass());
        late::setProperty(saver.get(), QStringLiteral("ConnectionString"), m_session.repo);
        late::setProperty(saver.get(), QStringLiteral("MigrationProfile"), m_session.profile);
        late::setProperty(saver.get(), QStringLiteral("User"), m_session.user);
        late::setProperty(saver.get(), QStringLiteral("MappingObjectName"), m_session.build.objectCode(m_object));
        late::setProperty(saver.get(), QStringLiteral("MappingObject"), xml);
        // The generators place only the table's own fields: a rule for another would be dropped unseen.
        late::setProperty(saver.get(), QStringLiteral("CheckRuleFields"), true);
        const bool saved = late::call(saver.get(), QStringLiteral("SaveMappingObject")).toBool();
        error = late::property(saver.get(), QStringLiteral("MappingObjectError")).toString();
        return saved;
    };
    m_saving = true;
    const std::optional<bool> saved = m_write.run(saveOnce, QStringLiteral("Save"),
                                                  QStringLiteral("Nothing was saved; your edits are kept."));
    m_saving = false;
    if (!saved) {
        statusBar()->showMessage(QStringLiteral("Not saved: the repository is locked by another program"));
        return false;
    }
    if (!*saved) {
        m_err << "qorx-editor: " << error << "\n";
        m_err.flush();
        refuseSave(plainSaverError(error), error,
                   refusedRuleOfNoField(error)
                       ? QStringLiteral("This window shows only the table's own fields; the rule can be removed "
                                        "with qorx mo read and qorx mo save.")
                       : QString());
        return false;
    }
    // A save can succeed with elements missing from the XML; say which.
    if (!error.isEmpty()) {
        m_err << "qorx-editor: warning: " << error << "\n";
        m_err.flush();
    }
    m_unchanged = xml;
    m_stored = xml;
    statusBar()->showMessage(QStringLiteral("Saved %1 in profile %2").arg(m_object).arg(m_session.profile));
    emit objectSaved();
    return true;
}

void MappingEditorWindow::refuseSave(const QString& why, const QString& details, const QString& remedy)
{
    statusBar()->showMessage(QStringLiteral("Not saved: %1").arg(why));
    const QString remedyPart = remedy.isEmpty() ? QString() : remedy + QStringLiteral("\n\n");
    controls::PromptMessage box{QStringLiteral("%1 was not saved: %2\n\n%3Your edits are kept.").arg(m_object, why, remedyPart),
                                QStringLiteral("Save"), PromptIcon::Critical};
    box.details = details;
    m_prompter.message(box);
}

bool MappingEditorWindow::dropsAgreed(const QString& xml)
{
    QStringList queries;
    const QStringList kept = querySources(xml);
    for (const QString& source : querySources(m_stored))
        if (!kept.contains(source))
            queries << source;
    const mo::DumpsLeftOut dumps = mo::dumpsLeftOut(m_stored, xml);
    if (queries.isEmpty() && dumps.dumps.empty())
        return true;
    QStringList drops;
    QStringList stays;
    if (!queries.isEmpty()) {
        const QString what = (queries.size() == 1 ? QStringLiteral("the main query of %1")
                                                  : QStringLiteral("the main queries of %1"))
                                 .arg(queries.join(QStringLiteral(", ")));
        drops << what + QStringLiteral(", which no migrate line names");
        stays << QStringLiteral("the main query of %1").arg(queries.join(QStringLiteral(", ")));
    }
    // The saver deletes every rule of the object and writes those of the document: the rules of a
    // dump whose declaration went are gone with the save.
    const QString rules = mo::droppedDumpsText(dumps.dumps, dumps.mscript);
    if (!rules.isEmpty()) {
        drops << rules + QStringLiteral(", which no script declares");
        stays << rules;
    }
    controls::PromptMessage ask{
        QStringLiteral("Saving drops %1. Save anyway?").arg(drops.join(QStringLiteral(", and "))),
        QStringLiteral("Save"), PromptIcon::Question, controls::PromptButtons::YesNo};
    ask.defaultAnswer = controls::PromptAnswer::No;
    if (m_prompter.message(ask) == controls::PromptAnswer::Yes)
        return true;
    const bool one =
        stays.size() == 1 && (queries.isEmpty() ? rules.startsWith(QLatin1String("the rule of")) : true);
    statusBar()->showMessage(
        QStringLiteral("Not saved: %1 %2 kept")
            .arg(stays.join(QStringLiteral(" and ")), one ? QStringLiteral("is") : QStringLiteral("are")));
    return false;
}

void MappingEditorWindow::tellWhyViewOnly(const QString& reason)
{
    statusBar()->showMessage(reason);
    m_prompter.notify(reason, PromptIcon::Information);
}

bool MappingEditorWindow::hasUnsavedEdits() const
{
    if (m_view)
        return false;
    // A query the object has no place for is an edit that only the user can keep.
    if (m_control->presenter().saveMistake())
        return true;
    try {
        return m_control->mappingObjectXML() != m_unchanged;
    } catch (const QorxError&) {
        return true; // what cannot be returned cannot be judged unchanged
    }
}

void MappingEditorWindow::closeEvent(QCloseEvent* event)
{
    // A save waiting for the repository ends first.
    if (m_saving) {
        event->ignore();
        return;
    }
    // Reading the object, the question and the save are one action: a fault the scripts' scan
    // finds is told once, and the question then defaults to No, so that Enter keeps the faulty
    // text out of the repository.
    bool closes = false;
    m_control->asOneAction([&] {
        const bool boxText = !m_view && m_control->openTextBoxChanged();
        if (!boxText && !hasUnsavedEdits()) {
            closes = true;
            return;
        }
        controls::PromptMessage question{QStringLiteral("Save the changes to %1 before closing?").arg(m_object),
                                         QStringLiteral("Close"), PromptIcon::Question,
                                         controls::PromptButtons::YesNoCancel};
        if (m_control->presenter().faultShown())
            question.defaultAnswer = controls::PromptAnswer::No;
        const controls::PromptAnswer answer = m_prompter.message(question);
        if (answer == controls::PromptAnswer::Yes && boxText)
            m_control->acceptOpenTextBox();
        closes = answer == controls::PromptAnswer::No || (answer == controls::PromptAnswer::Yes && save());
    });
    if (closes)
        event->accept();
    else
        event->ignore();
}

} // namespace qorx::editorapp

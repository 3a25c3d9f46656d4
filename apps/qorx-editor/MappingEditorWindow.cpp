#include "MappingEditorWindow.h"

#include "ComponentRegistry.h"
#include "Prompter.h"
#include "QorxError.h"
#include "ScreenFit.h"
#include "ctlMappingControl.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QStatusBar>
#include <QTextStream>
#include <QToolBar>

namespace qorx::editorapp {

using controls::PromptIcon;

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
        m_prompter.notify(QStringLiteral("Error %1: %2").arg(e.number()).arg(e.description()), PromptIcon::Critical);
    }
}

bool MappingEditorWindow::save()
{
    QString xml;
    try {
        xml = m_control->mappingObjectXML();
    } catch (const QorxError& e) {
        m_err << "qorx-editor: " << e.description() << "\n";
        m_err.flush();
        m_prompter.notify(e.description(), PromptIcon::Critical, QStringLiteral("Save"));
        return false;
    }
    QString error;
    const auto saveOnce = [&] {
        // A saver keeps the errors of its runs: each run gets one of its own.
        auto saver = ComponentRegistry::instance().create(m_session.build.saverClass());
        late::setProperty(saver.get(), QStringLiteral("ConnectionString"), m_session.repo);
        late::setProperty(saver.get(), QStringLiteral("MigrationProfile"), m_session.profile);
        late::setProperty(saver.get(), QStringLiteral("User"), m_session.user);
        late::setProperty(saver.get(), QStringLiteral("MappingObjectName"), m_session.build.objectCode(m_object));
        late::setProperty(saver.get(), QStringLiteral("MappingObject"), xml);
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
        m_prompter.notify(error, PromptIcon::Critical, QStringLiteral("Save"));
        return false;
    }
    // A save can succeed with elements missing from the XML; say which.
    if (!error.isEmpty()) {
        m_err << "qorx-editor: warning: " << error << "\n";
        m_err.flush();
    }
    m_unchanged = xml;
    statusBar()->showMessage(QStringLiteral("Saved %1 in profile %2").arg(m_object).arg(m_session.profile));
    emit objectSaved();
    return true;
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

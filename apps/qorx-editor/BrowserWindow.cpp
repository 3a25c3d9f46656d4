/*
 * Runs the window in which a user browses a profile's mapping objects and library functions. The
 * constructor reads the profile's settings, hands them to two list controls and listens to both
 * through event sinks. A signal arrives by name and is dispatched to a handler that re-fills a
 * list, runs a configuration-management command, prints rules or opens an editor window; a name
 * without a handler is only reported. Reads of the lists and of an object go through one
 * RepositoryWrite, which waits when another program has locked the repository. Handlers work on
 * the row selected at that moment and show a QorxError instead of passing it on.
 */
#include "BrowserWindow.h"

#include "ScreenFit.h"

#include "BrowserCommands.h"
#include "BrowserRecords.h"
#include "ComponentRegistry.h"
#include "FunctionControl.h"
#include "MappingEditorWindow.h"
#include "Prompter.h"
#include "QorxError.h"
#include "RulesDialog.h"
#include "ShowMapObjectCtl.h"
#include "UserText.h"
#include "db/Database.h"

#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>

namespace qorx::editorapp {

namespace {

// Events are the control class's own signals; the sink also hears the widget's.
bool ownEvent(const QMetaObject& meta, const QString& event)
{
    // The lookup needs the full signature, so only signals callable without arguments are found;
    // an unknown name gives -1. methodOffset() is the index of the first method the class itself
    // declares, so an inherited signal such as QObject's destroyed() has a lower index and is
    // refused, as is -1.
    const int index = meta.indexOfSignal(QMetaObject::normalizedSignature((event + QStringLiteral("()")).toLatin1()));
    return index >= meta.methodOffset();
}

// A template because the same setters are called on both control classes. It must run before the
// first fill, which reads showAll back from the control; the 0 set here makes that fill list the
// rows of the profile and its parents.
template <typename Control>
void applySettings(Control* control, const BrowserSettings& s, const EditorSession& session)
{
    control->setScm(s.scm);
    control->setLoggedInUser(session.user);
    control->setRuxUserName(s.owner);
    // The user's own working profile, not the one listed: rows of another profile offer viewing,
    // never editing, which the saver would refuse.
    control->setWorkingProfile(qint16(session.workingProfile));
    control->setProfileType(s.profileType);
    control->setShowAll(0);
}

} // namespace

BrowserWindow::BrowserWindow(const EditorSession& session, bool includes, controls::Prompter& prompter,
                             QTextStream& err, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_connection(db::Connection::open(session.repo)),
      m_prompter(prompter), m_err(err),
      m_write(prompter, [this](const QString& text) { statusBar()->showMessage(text); }),
      m_commands(std::make_unique<BrowserCommands>(session, prompter, m_write)), m_tabs(new QTabWidget(this)),
      m_objects(new browsers::ShowMapObjectCtl), m_functions(new browsers::FunctionControl)
{
    setObjectName(QStringLiteral("BrowserWindow"));
    setWindowTitle(QStringLiteral("Profile %1 - %2").arg(session.profile).arg(session.user));
    m_tabs->setObjectName(QStringLiteral("BrowserTabs"));
    // Taken before the controls become tab pages, since the tab widget's layout sizes its pages
    // from then on.
    const QSize designed = m_objects->size().expandedTo(m_functions->size());
    m_tabs->addTab(m_objects, QStringLiteral("Conversion Objects"));
    m_tabs->addTab(m_functions, QStringLiteral("Includes"));
    setCentralWidget(m_tabs);
    m_objects->setPrompter(&prompter);
    m_functions->setPrompter(&prompter);
    m_objects->setEmptyListText(QStringLiteral("No conversion objects in profile %1").arg(session.profile));
    m_functions->setEmptyListText(QStringLiteral("No includes in profile %1").arg(session.profile));

    // Throws when the profile has no row, and the constructor lets that through. The controls
    // already belong to the tab widget by now, so unwinding deletes them with the window.
    const BrowserSettings settings = BrowserRecords(*m_connection, session.profile).settings();
    applySettings(m_objects, settings, session);
    applySettings(m_functions, settings, session);
    // Connected after the settings are applied, so a signal sent by a setter is not taken for a
    // user's command.
    m_objectEvents = std::make_unique<EventSink>(m_objects, [this](const QString& event, const QVariantList&) {
        if (ownEvent(browsers::ShowMapObjectCtl::staticMetaObject, event))
            objectEvent(event);
    });
    m_functionEvents = std::make_unique<EventSink>(m_functions, [this](const QString& event, const QVariantList&) {
        if (ownEvent(browsers::FunctionControl::staticMetaObject, event))
            functionEvent(event);
    });

    fillObjects();
    fillFunctions();
    // The indexes follow the order of the addTab calls: 0 is the objects, 1 the includes. The tab
    // is chosen before currentChanged is connected below, when m_baseStatus is already filled.
    m_tabs->setCurrentIndex(includes ? 1 : 0);
    m_baseStatus = QStringLiteral("Profile %1, user %2").arg(session.profile).arg(session.user);
    statusBar()->showMessage(m_baseStatus);
    // What the status bar told of one list's command is no news on the other list.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { statusBar()->showMessage(m_baseStatus); });
    resize(designed.width() + 8, designed.height() + m_tabs->tabBar()->sizeHint().height() + 8 +
                                     statusBar()->sizeHint().height());
    // The designed size at a large font may be more than a small screen holds.
    controls::fitIntoScreen(*this);
}

BrowserWindow::~BrowserWindow()
{
    // The sinks go before the controls they listen to.
    m_objectEvents.reset();
    m_functionEvents.reset();
    // The editors have no parent, so nothing else deletes the ones still open; those closed
    // earlier are null here and deleting null does nothing. It has to happen in the destructor's
    // body, because their destroyed handlers still use this window's status bar and m_baseStatus.
    for (const QPointer<MappingEditorWindow>& w : std::as_const(m_editors))
        delete w.data();
}

QList<MappingEditorWindow*> BrowserWindow::editors() const
{
    QList<MappingEditorWindow*> open;
    // An editor deletes itself on close, which turns its QPointer null but leaves the entry in the
    // list.
    for (const QPointer<MappingEditorWindow>& w : m_editors)
        if (w)
            open << w.data();
    return open;
}

void BrowserWindow::showError(const QorxError& error)
{
    report(error.description());
}

void BrowserWindow::report(const QString& text)
{
    // Stderr gets the full text, flushed before the message box can block; the status bar and the
    // box get the wording userText makes of it, with the remainder as the box's details.
    m_err << "qorx-editor: " << text << "\n";
    m_err.flush();
    const controls::UserText shown = controls::userText(text);
    statusBar()->showMessage(shown.text);
    controls::PromptMessage box{shown.text, {}, controls::PromptIcon::Critical};
    box.details = shown.details;
    m_prompter.message(box);
}

bool BrowserWindow::readList(const QString& title, const std::function<void()>& read)
{
    // A QorxError thrown by the read itself is not caught here; it passes to the catch of the
    // calling fill. False therefore means only that the wait for the lock was given up.
    if (m_write.read(read, title, QStringLiteral("The list was not read.")))
        return true;
    statusBar()->showMessage(QStringLiteral("Not read: the repository is locked by another program"));
    return false;
}

// The selection is read from the control as arguments of the very call that replaces its rows, so
// the control can select the same row again. False covers both the abandoned wait and a reported
// error.
bool BrowserWindow::fillObjects()
{
    try {
        return readList(QStringLiteral("Conversion Objects"), [this] {
            BrowserRecords records(*m_connection, m_session.profile);
            // A non-zero showAll asks for the latest rows only, despite its name; objectEvent sets
            // it in the same sense.
            m_objects->Populate_Mapping_Object(records.objects(m_objects->showAll() != 0),
                                               m_objects->selectedMappingObject(), m_objects->selectedVersion(),
                                               m_objects->selectedRelease(), m_objects->selectedCustomer(),
                                               m_objects->selectedProfile());
        });
    } catch (const QorxError& e) {
        showError(e);
        return false;
    }
}

bool BrowserWindow::fillFunctions()
{
    try {
        return readList(QStringLiteral("Includes"), [this] {
            BrowserRecords records(*m_connection, m_session.profile);
            // As in fillObjects, a non-zero showAll means the latest rows only.
            m_functions->Populate_Mapping_Object(records.functions(m_functions->showAll() != 0),
                                                 m_functions->selectedFunction(), m_functions->selectedVersion(),
                                                 m_functions->selectedRelease(), m_functions->selectedCustomer(),
                                                 m_functions->selectedProfile());
        });
    } catch (const QorxError& e) {
        showError(e);
        return false;
    }
}

void BrowserWindow::objectEvent(const QString& event)
{
    if (event == QLatin1String("EditMappingObject"))
        openObject(false);
    else if (event == QLatin1String("ViewMappingObject"))
        openObject(true);
    else if (event == QLatin1String("ShowAllMappingObjects") || event == QLatin1String("ShowLatestMappingObjects")) {
        // The value runs against the name: "ShowAllMappingObjects" stores 0, so fillObjects calls
        // objects(false) and gets the rows of every level; "ShowLatestMappingObjects" stores 1 and
        // gets objects(true), the nearest row of each object. Changing one side alone would swap
        // the two buttons.
        m_objects->setShowAll(event == QLatin1String("ShowAllMappingObjects") ? 0 : 1);
        fillObjects();
    } else if (BrowserCommands::isScmEvent(event))
        runScm(event, false);
    else if (event == QLatin1String("PrintMappingObject"))
        printRules();
    else
        notAvailable(event, *m_objects, m_objects->selectedMappingObject());
}

void BrowserWindow::functionEvent(const QString& event)
{
    if (event == QLatin1String("ShowAllFunctionObjects") || event == QLatin1String("ShowLatestFunctionObjects")) {
        // The same reversed sense as for the objects: 0 lists the rows of every level, 1 only the
        // nearest.
        m_functions->setShowAll(event == QLatin1String("ShowAllFunctionObjects") ? 0 : 1);
        fillFunctions();
    } else if (BrowserCommands::isScmEvent(event))
        runScm(event, true);
    else
        notAvailable(event, *m_functions, m_functions->selectedFunction());
}

void BrowserWindow::runScm(const QString& event, bool function)
{
    // Copied before the command runs, since the fill afterwards replaces the rows. Objects go
    // through selectedObject() to get the code from the record; functions use the presenter's row
    // as it is.
    const browsers::SelectedRow row = function ? m_functions->presenter().selected() : selectedObject();
    CommandOutcome outcome;
    try {
        outcome = function ? m_commands->functionScm(event, row) : m_commands->objectScm(event, row);
    } catch (const QorxError& e) {
        // Turned into an outcome instead of being shown at once, so that the list is re-filled
        // after a thrown failure too.
        outcome = {CommandOutcome::Result::Refused, e.description()};
    }
    // A cancelled command leaves the list as it was, without another read.
    if (outcome.result == CommandOutcome::Result::Cancelled) {
        statusBar()->showMessage(QStringLiteral("%1 cancelled").arg(event));
        return;
    }
    // The list shows what the repository holds now, also after a refusal: another user may have
    // changed the row since the last fill.
    function ? fillFunctions() : fillObjects();
    // Told after the fill, so that the command's result is the text left in the status bar. Done
    // and Locked need no message box; other outcomes also go to stderr and the prompter.
    if (outcome.result == CommandOutcome::Result::Done || outcome.result == CommandOutcome::Result::Locked)
        statusBar()->showMessage(outcome.text);
    else
        report(outcome.text);
}

browsers::SelectedRow BrowserWindow::selectedObject() const
{
    const browsers::BrowserPresenter& p = m_objects->presenter();
    browsers::SelectedRow row = p.selected();
    // The table code as the record carries it: the list shows a legacy profile's objects by name
    // alone and selects them as "zqtbl" + name, which misses the package and module of others.
    if (p.current() >= 0 && std::size_t(p.current()) < p.rows().size()) {
        // The code is joined from fields 5, 6 and 7, so the record needs at least eight fields.
        // One with seven ends at index 6 and keeps the object the presenter gave, as does a list
        // with no current row.
        const QStringList& f = p.rows()[std::size_t(p.current())].fields;
        if (f.size() > 7)
            row.object = f[5] + f[6] + f[7];
    }
    return row;
}

void BrowserWindow::printRules()
{
    const browsers::SelectedRow row = selectedObject();
    try {
        // Profile type 2 marks a legacy source application. Failure comes in two ways: a listing
        // not printed, with its own message, or a thrown QorxError.
        const host::RulesListing listing = m_commands->rules(row, m_objects->profileType() == 2);
        if (!listing.printed) {
            report(listing.errorMessage);
            return;
        }
        RulesDialog dialog(row.object, listing.listing, this);
        m_prompter.dialog(dialog);
    } catch (const QorxError& e) {
        showError(e);
    }
}

void BrowserWindow::notAvailable(const QString& event, browsers::BrowserControl& control, const QString& name)
{
    // The order of the fields is the one the program's usage text promises for "event" lines, so
    // the two must change together.
    const browsers::SelectedRow& s = control.presenter().selected();
    m_err << "event " << event << ' ' << s.profile << ' ' << s.version << ' ' << s.release << ' ' << s.customer << ' '
          << name << "\n";
    m_err.flush();
    statusBar()->showMessage(QStringLiteral("%1: not available yet").arg(event));
}

void BrowserWindow::openObject(bool view)
{
    // A copy, because the row may belong to a parent: with profile 12 listed and a row of profile
    // 7 selected, the copy gets profile 7 and that profile's build, while m_session stays on 12
    // for the list.
    EditorSession session = m_session;
    session.profile = m_objects->selectedProfile();
    const QString object = m_objects->selectedMappingObject();
    try {
        std::optional<QString> refusal;
        QString xml;
        // The build lookup, the check of the right to save and the read of the object share one
        // wait, so giving up leaves nothing opened.
        const bool read = m_write.read(
            [&] {
                // A parent profile's objects are read and saved by the build of that profile.
                if (session.profile != m_session.profile)
                    session.build = host::mappingObjectBuildOf(*db::Connection::open(session.repo), session.profile);
                // The list may be older than a check-out made since.
                refusal = view ? std::nullopt : saveRefusal(session, object);
                xml = readMappingObject(session, object, view || refusal);
            },
            QStringLiteral("Open"), QStringLiteral("Nothing was opened."));
        if (!read) {
            statusBar()->showMessage(
                QStringLiteral("%1 not opened: the repository is locked by another program").arg(object));
            return;
        }
        // A refusal to save does not stop the opening, it only makes the window read-only. The
        // read above was given the same condition, so both agree.
        view = view || refusal;
        // Created without a parent; it deletes itself on close, or the destructor above does it.
        auto* window = new MappingEditorWindow(session, object, xml, view, m_prompter, m_err);
        window->setAttribute(Qt::WA_DeleteOnClose);
        connect(window, &MappingEditorWindow::objectSaved, this, [this] { fillObjects(); });
        m_editors << window;
        window->show();
        const QString opened =
            QStringLiteral("%1 opened%2").arg(object, view ? QStringLiteral(" for reading") : QString());
        statusBar()->showMessage(opened);
        // Clears the "opened" text only if it is still showing, so a newer message survives the
        // closing of the editor. With this window as context, the connection ends when the window
        // goes.
        connect(window, &QObject::destroyed, this, [this, opened] {
            if (statusBar()->currentMessage() == opened)
                statusBar()->showMessage(m_baseStatus);
        });
        // Told last, when the window is visible and its connections are made.
        if (refusal)
            window->tellWhyViewOnly(*refusal);
    } catch (const QorxError& e) {
        showError(e);
    }
}

} // namespace qorx::editorapp

/*
 * Takes the utility from its command line to its exit code, with one session shared by the login
 * and the search window. start() gives the login window openSearch() as its callback; a search
 * window that loads takes the login's place, and one that fails is dropped while the login stays.
 * Cancelling the login or closing the search emits finished(), which ends the event loop in
 * runRecodingProgram().
 */
#include "RecodingProgram.h"

#include "FrmLogin.h"
#include "FrmMain.h"
#include "LoginPresenter.h"
#include "Prompter.h"
#include "QorxError.h"
#include "RegistryReader.h"
#include "SearchCriteria.h"
#include "SearchPresenter.h"
#include "UserText.h"

#include <QApplication>
#include <QTextStream>

namespace qorx::recoding {

RecodingProgram::RecodingProgram(controls::Prompter& prompter,
                                 MappingObjectLocaliser::HandlerFactory handlers)
    : m_prompter(prompter), m_handlers(std::move(handlers))
{
}

RecodingProgram::~RecodingProgram()
{
    // The windows refer to the session and the login presenter, which are members here, so they
    // must go first. A window Qt has already deleted reads as null, and deleting null does
    // nothing.
    delete m_search.data();
    delete m_login.data();
}

FrmLogin* RecodingProgram::login() const
{
    return m_login.data();
}

FrmMain* RecodingProgram::search() const
{
    return m_search.data();
}

bool RecodingProgram::start(const RegistryReader& registry)
{
    m_loginPresenter = std::make_unique<LoginPresenter>(m_session, m_prompter);
    if (!m_loginPresenter->start(registry))
        return false;
    m_login = new FrmLogin(*m_loginPresenter, [this] { return openSearch(); });
    connect(m_login, &QDialog::rejected, this, [this] { emit finished(0); });
    m_login->show();
    return true;
}

bool RecodingProgram::openSearch()
{
    // Owned locally until load() succeeds, so a failure destroys the window on return and m_search
    // stays untouched.
    auto search = std::make_unique<FrmMain>(m_session, m_prompter, m_handlers);
    try {
        search->load();
    } catch (const QorxError& e) {
        // The error of the engine or of the login check; the gateway never puts the password in it.
        const controls::UserText shown = controls::userText(e.description());
        controls::PromptMessage box{shown.text, kSearchTitle, controls::PromptIcon::Critical};
        box.details = shown.details;
        m_prompter.message(box);
        return false;
    }
    m_search = search.release();
    // From here Qt deletes the window when it closes, and the QPointer turns null by itself.
    m_search->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_search, &FrmMain::closed, this, [this] { emit finished(0); });
    m_search->show();
    // This runs inside the login window's own callback, so the window may only be deleted once
    // control is back in the event loop.
    if (m_login)
        m_login->deleteLater();
    return true;
}

std::optional<int> recodingArguments(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Only a lone --help or -h counts; "--help x" falls through to the error and gives 2.
    if (args == QStringList{QStringLiteral("--help")} || args == QStringList{QStringLiteral("-h")}) {
        out << "Usage: qorx20recoding\n\n"
               "The recoding utility: log in to a repository, pick a profile, a conversion code, domains "
               "and\n"
               "a table range, review the field rules found beside their GetCode lookups and apply them.\n"
               "It takes no arguments. The login window's defaults come from the registry file named by\n"
               "$QORX_REGISTRY, section [HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvo\\Zelk\\Zelk2.0], values "
               "Server,\n"
               "Database and User (and Provider=SQLite for an SQLite repository, whose file is the "
               "server).\n\n"
               "Exit status: 0 after Cancel, 1 when the registry values are missing.\n";
        return 0;
    }
    if (!args.isEmpty()) {
        err << "qorx20recoding: takes no arguments; see qorx20recoding --help\n";
        return 2;
    }
    return std::nullopt;
}

void nameRecodingApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("qorx20recoding"));
}

int runRecodingProgram(QApplication& app)
{
    controls::WidgetPrompter prompter;
    RecodingProgram program(prompter);
    if (!program.start(RegistryReader()))
        return 1;
    int code = 0;
    QObject::connect(&program, &RecodingProgram::finished, &app, [&](int exitCode) {
        code = exitCode;
        app.quit();
    });
    app.exec();
    return code;
}

} // namespace qorx::recoding

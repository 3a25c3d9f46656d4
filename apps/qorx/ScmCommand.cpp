/*
 * Carries out the source configuration actions on a profile, its objects and its library
 * functions. runScm parses the line once and picks a function by the action word; that function
 * reads its options, refuses the rest through noMoreArguments, looks up the profile's data where
 * it needs them and calls one method of the QorxSConfigMgt component. The component tells of
 * failure by its result and its error properties, which report prints. Errors found on this side
 * are thrown as QorxError and become a message and a status in runScm.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "Hints.h"
#include "RepoOption.h"
#include "ScmTarget.h"

#include "ComponentRegistry.h"
#include "QorxError.h"
#include "QorxSConfigMgt.h"
#include "db/Database.h"

#include <optional>

namespace qorx::host {

namespace {

const char* const kUsage =
    "Usage: qorx scm checkout|checkin|undo --profile N --object CODE --user NAME [--children C1,C2]\n"
    "                [--revision R] [--new] [--comment TEXT] [--issue ID] [--repo CONNECTION]\n"
    "       qorx scm checkin-all|undo-all|delete-revisions --profile N --user NAME --log-dir DIR\n"
    "                [--comment TEXT] [--issue ID] [--repo CONNECTION]\n"
    "       qorx scm status (--profile N | --user NAME) [--repo CONNECTION]\n"
    "       qorx scm function checkout|undo|checkin --profile N --name F --user NAME [--revision R]\n"
    "                [--comment TEXT] [--issue ID] [--repo CONNECTION]\n\n"
    "Source configuration management of a migration profile under revision control\n"
    "(Qorx20ConfigMgt.QorxSConfigMgt). Each command is one transaction: when it fails, nothing\n"
    "has changed.\n\n"
    "checkout          copies a mapping object (or stored revision R) into the profile's development\n"
    "                  VRC and locks it for NAME; `qorx mo read` and `qorx mo save` then work on that\n"
    "                  copy. A code that names no object of the profile or its parents is refused\n"
    "                  unless --new asks for a new, empty object\n"
    "checkin           writes the copy back as the object's next revision (--comment is required;\n"
    "                  the first check-in of an object first records it as revision 1) and frees it\n"
    "undo              throws the copy away and frees the object\n"
    "checkin-all       checks in every checked-out object of the profile, whoever holds it, each in\n"
    "                  its own transaction, stopping at the first that fails\n"
    "undo-all          throws every copy of the profile away\n"
    "delete-revisions  deletes every revision of the profile, after writing each row to a log\n"
    "status            tells whether anything is checked out in the profile, or by the user, and\n"
    "                  names each object checked out and its holder\n"
    "function ...      the same three for a library function\n\n"
    "  --profile N        the migration profile; its VRC comes from the profile\n"
    "  --object CODE      the object's table code (8 characters); an M-script's tables come from\n"
    "                     its structure unless --children lists them\n"
    "  --new              check out an object that does not exist yet (checkout only)\n"
    "  --log-dir DIR      the folder that holds (or gets) the SCMLogs folder of the log files;\n"
    "                     the paths of the logs written are printed\n"
    "  --repo CONNECTION  a file path (SQLite) or a connection string (default: $QORX_REPO,\n"
    "                     else ./qorx.db)\n\n"
    "Exit status: 0 done, 1 refused or failed (the reason is printed), 2 bad usage.\n";

// Also the source of the usage errors, by which runScm recognises them and exits with 2.
const QString kCommand = QStringLiteral("qorx scm");

[[noreturn]] void usage(const QString& message)
{
    throw QorxError(err::InvalidCall, kCommand, message);
}

// Keeps an option left out (no value) apart from one given empty. Asking for an option here also
// counts it as read, which noMoreArguments relies on.
std::optional<QString> take(const CommandLine& line, const char* option)
{
    if (!line.has(option))
        return std::nullopt;
    return line.value(option);
}

// Stricter than take: an option given with an empty value is refused like one left out.
QString required(const CommandLine& line, const char* option)
{
    const std::optional<QString> value = take(line, option);
    if (!value || value->isEmpty())
        usage(QLatin1String(option) + QStringLiteral(" is required"));
    return *value;
}

// Checks the form only; the option's name serves the message. Empty text is no number and is
// refused as well.
int number(const QString& text, const QString& option)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        usage(option + QStringLiteral(" needs a number"));
    return n;
}

// The returned pointer owns the component, and scm points to that same object. A caller must keep
// the result for as long as it uses scm, which is why each holds an owner it never mentions again.
std::unique_ptr<QObject> component(const QString& repo, scm::QorxSConfigMgt*& scm)
{
    auto object = ComponentRegistry::instance().create(QStringLiteral("Qorx20ConfigMgt.QorxSConfigMgt"));
    // Set before the caller can reach any method, since this is the only place here that gives the
    // component its connection.
    late::setProperty(object.get(), QStringLiteral("OpenConnection"), repo);
    scm = qobject_cast<scm::QorxSConfigMgt*>(object.get());
    if (!scm)
        throw QorxError(err::CannotCreateObject, kCommand,
                        QStringLiteral("Qorx20ConfigMgt.QorxSConfigMgt is not loaded"));
    return object;
}

// Callers pass the component's call itself as the first argument. As s is a reference and is read
// only in the body, the error text and log files are those left by that call, whatever order the
// arguments are evaluated in.
int report(bool done, const scm::QorxSConfigMgt& s, const QString& success, Io& io)
{
    if (done) {
        io.out << success << "\n";
        for (const QString& log : s.logFiles())
            io.out << "Log: " << log << "\n";
        return 0;
    }
    io.err << "qorx scm: " << s.errDescription() << "\n";
    // The component's words name no remedy: a profile takes revisions only once its VRC has a
    // development VRC.
    if (s.errDescription().contains(QLatin1String("Developement VRC")))
        io.err << "qorx scm: the profile is not under revision control: it needs scme \"Y\" in zqmap100 and a "
                  "development VRC row for its version, release and customer in zqmap105 (see docs/scm.md)\n";
    // Printed without decimals or exponent: in the default format for a double, 1234567 would come
    // out as 1.23457e+06.
    if (s.errorNumber() != 0)
        io.err << "qorx scm: error " << QString::number(s.errorNumber(), 'f', 0) << "\n";
    // A call that failed may have written logs before it stopped, so they are listed here too.
    for (const QString& log : s.logFiles())
        io.err << "Log: " << log << "\n";
    return 1;
}

// Refuses an option of another action, or an operand after the first `taken`.
void noMoreArguments(const CommandLine& line, qsizetype taken = 0)
{
    // Must run after the action has asked for all its options, because unread holds those nobody
    // asked for. With operands "checkout x" and taken 1, mid leaves "x", which is then refused.
    const QStringList left = line.unread() + line.operands().mid(taken);
    if (!left.isEmpty())
        usage(QStringLiteral("unexpected argument '%1'; see qorx scm --help").arg(left.first()));
}

// Handles checkout, checkin and undo of one mapping object. The checks that need only the command
// line come first, then those that need the repository, and the component is created last.
int objectCommand(const QString& action, const CommandLine& args, const QString& repo, Io& io)
{
    const int profileNumber = number(required(args, "--profile"), QStringLiteral("--profile"));
    const QString object = required(args, "--object");
    const QString user = required(args, "--user");
    const std::optional<QString> children = take(args, "--children");
    const std::optional<QString> revision = take(args, "--revision");
    const std::optional<QString> comment = take(args, "--comment");
    const QString issue = take(args, "--issue").value_or(QString());
    const bool createNew = args.has("--new");
    noMoreArguments(args);
    // Every action's options pass the parser, and this one was read above, so noMoreArguments does
    // not catch it for checkin or undo. The same holds for --new below.
    if (revision && action != QLatin1String("checkout"))
        usage(QStringLiteral("--revision is for checkout only"));
    if (createNew && action != QLatin1String("checkout"))
        usage(QStringLiteral("--new is for checkout only"));
    // The check-in below uses the comment without testing that it is there, and relies on this
    // line.
    if (action == QLatin1String("checkin") && !comment)
        usage(QStringLiteral("--comment is required"));
    // The component cuts a code of another length into parts that name no object, or none at all.
    if (object.size() != 8)
        usage(QStringLiteral("--object needs the object's 8-character table code; see qorx scm --help"));

    auto db = db::Connection::open(repo);
    const ScmObject target = scmObjectOf(*db, profileVrcOf(*db, profileNumber, kCommand), object);
    // A mistyped code would otherwise become an empty object that a check-in makes real.
    if (action == QLatin1String("checkout") && !createNew && !objectInProfileChain(*db, profileNumber, object))
        throw QorxError(1, QStringLiteral("Check_Out"),
                        QStringLiteral("no mapping object %1 in profile %2 or its parents").arg(object).arg(profileNumber));
    // The look-ups are over, so their connection is dropped before the component starts to work on
    // the same repository through its own.
    db.reset();
    const ProfileVrc& p = target.profile;
    // A --children list replaces the members found for the object and is not added to them: with
    // C1,C2 found and --children C3, the component gets C3 alone.
    const QString members = children.value_or(target.members);
    // These names, like p, refer into target, which therefore has to live until the calls below
    // are done.
    const QString &pac = target.pac, &mod = target.mod, &flno = target.flno;
    scm::QorxSConfigMgt* s = nullptr;
    auto owner = component(repo, s);
    if (action == QLatin1String("checkout")) {
        // 0 stands for no stored revision asked for. A --revision that is not a number is refused
        // here, before the component is called.
        const int r = revision ? number(*revision, QStringLiteral("--revision")) : 0;
        return report(
            s->Check_Out(p.number, p.vers, p.rele, p.cust, pac, mod, flno, user, members, target.mscript, r),
            *s, QStringLiteral("Checked out %1 in profile %2 for %3").arg(object).arg(p.number).arg(user),
            io);
    }
    if (action == QLatin1String("checkin"))
        return report(s->Check_In(p.number, p.vers, p.rele, p.cust, pac, mod, flno, user, *comment, issue,
                                  members, target.mscript),
                      *s, QStringLiteral("Checked in %1 in profile %2").arg(object).arg(p.number), io);
    // Only undo is left, since runScm sends no other action here.
    return report(
        s->Undo_Check_Out(p.number, p.vers, p.rele, p.cust, pac, mod, flno, user, members, target.mscript),
        *s, QStringLiteral("Check-out of %1 in profile %2 undone").arg(object).arg(p.number), io);
}

// Handles the three actions on a whole profile. Each passes the log folder on to the component, so
// --log-dir is required for all of them.
int profileCommand(const QString& action, const CommandLine& args, const QString& repo, Io& io)
{
    const int profileNumber = number(required(args, "--profile"), QStringLiteral("--profile"));
    const QString user = required(args, "--user");
    const QString logs = required(args, "--log-dir");
    const QString comment = take(args, "--comment").value_or(QString());
    const QString issue = take(args, "--issue").value_or(QString());
    noMoreArguments(args);
    auto db = db::Connection::open(repo);
    const ProfileVrc p = profileVrcOf(*db, profileNumber, kCommand);
    db.reset();
    scm::QorxSConfigMgt* s = nullptr;
    auto owner = component(repo, s);
    if (action == QLatin1String("checkin-all"))
        return report(s->Global_Check_In(user, comment, p.number, p.vers, p.rele, p.cust, logs, issue), *s,
                      QStringLiteral("Checked in every object of profile %1").arg(p.number), io);
    if (action == QLatin1String("undo-all"))
        return report(s->Global_Undo_Check_Out(user, p.number, p.vers, p.rele, p.cust, logs), *s,
                      QStringLiteral("Every check-out of profile %1 undone").arg(p.number), io);
    // Reached by elimination: runScm lets three words through and two were handled above. An
    // action added to that dispatch without a branch of its own before this line would delete the
    // profile's revisions.
    return report(s->Delete_Revisions(p.number, p.vers, p.rele, p.cust, user, logs), *s,
                  QStringLiteral("Deleted the revisions of profile %1").arg(p.number), io);
}

// Asks about a profile or about a user, never both; the one not asked about goes to the component
// as 0 or as an empty name.
int statusCommand(const CommandLine& args, const QString& repo, Io& io)
{
    const std::optional<QString> profile = take(args, "--profile");
    const std::optional<QString> user = take(args, "--user");
    noMoreArguments(args);
    // Equal has_value results mean that both were given or neither. An empty --user is refused
    // here, an empty --profile by number below.
    if (profile.has_value() == user.has_value() || (user && user->isEmpty()))
        usage(QStringLiteral("give either --profile or --user"));
    const int n = profile ? number(*profile, QStringLiteral("--profile")) : 0;
    scm::QorxSConfigMgt* s = nullptr;
    auto owner = component(repo, s);
    // The check succeeds when nothing is checked out, hence the wording of the success texts.
    // Something checked out comes back as a failure and gives status 1.
    const int rc = report(s->Check_Check_Out(n, user.value_or(QString())), *s,
                          user ? QStringLiteral("Nothing is checked out by %1").arg(*user)
                               : QStringLiteral("Nothing is checked out in profile %1").arg(n),
                          io);
    // Only the start of the component's text tells a check-out found from a check that failed, and
    // only the first calls for the list. If that wording changes, the list no longer appears.
    if (rc != 0 && s->errDescription().startsWith(QLatin1String("Some components are checked out")))
        listCheckedOut(repo, n, user.value_or(QString()), io);
    return rc;
}

// The word after "function" is not an option, so it arrives as the first operand; noMoreArguments
// is told to let that one pass.
int functionCommand(const CommandLine& args, const QString& repo, Io& io)
{
    if (args.operands().isEmpty())
        usage(QStringLiteral("function needs checkout, undo or checkin"));
    const QString action = args.operands().first();
    const int profileNumber = number(required(args, "--profile"), QStringLiteral("--profile"));
    const QString name = required(args, "--name");
    const QString user = required(args, "--user");
    const std::optional<QString> revision = take(args, "--revision");
    const QString comment = take(args, "--comment").value_or(QString());
    const QString issue = take(args, "--issue").value_or(QString());
    noMoreArguments(args, 1);
    if (revision && action != QLatin1String("checkout"))
        usage(QStringLiteral("--revision is for checkout only"));
    auto db = db::Connection::open(repo);
    const ProfileVrc p = profileVrcOf(*db, profileNumber, kCommand);
    db.reset();
    scm::QorxSConfigMgt* s = nullptr;
    auto owner = component(repo, s);
    if (action == QLatin1String("checkout"))
        return report(s->Func_Check_out(p.number, p.vers, p.rele, p.cust, name, user,
                                        revision ? number(*revision, QStringLiteral("--revision")) : 0),
                      *s, QStringLiteral("Checked out function %1 for %2").arg(name, user), io);
    if (action == QLatin1String("undo"))
        return report(s->Func_UnDoChekOut(p.number, p.vers, p.rele, p.cust, name, user), *s,
                      QStringLiteral("Check-out of function %1 undone").arg(name), io);
    if (action == QLatin1String("checkin"))
        return report(s->Func_Check_In(p.number, p.vers, p.rele, p.cust, name, user, issue, comment), *s,
                      QStringLiteral("Checked in function %1").arg(name), io);
    // An unknown word is noticed only here, so a missing --name or an unknown profile is reported
    // before it. No return follows because usage always throws.
    usage(QStringLiteral("unknown function action '%1'").arg(action));
}

} // namespace

int runScm(const QStringList& arguments, Io& io)
{
    // The first argument is the action word, so help in its place is handled before any parsing.
    // An empty line gets the same text but counts as bad usage.
    if (arguments.isEmpty() || isHelp(arguments.first())) {
        io.out << kUsage;
        return arguments.isEmpty() ? 2 : 0;
    }
    try {
        // The table holds the options of all actions together, so the parser accepts any of them
        // after any action word; the action's own function then refuses those it did not ask for.
        // The word itself is left out by mid(1).
        const std::optional<CommandLine> args = readCommandLine(arguments.mid(1),
                         {kRepoOptionSpec,
                          {"--profile"},
                          {"--object"},
                          {"--user"},
                          {"--children"},
                          {"--revision"},
                          {"--comment"},
                          {"--issue"},
                          {"--new", 0},
                          {"--log-dir"},
                          {"--name"}},
                         kCommand, io.err);
        if (!args)
            return 2;
        if (args->helpWanted()) {
            io.out << kUsage;
            return 0;
        }
        // Done before the dispatch for each action alike, which also has --repo read by the time
        // noMoreArguments looks for leftovers.
        const QString repo = repoConnection(*args);
        const QString action = arguments.first();
        if (action == QLatin1String("checkout") || action == QLatin1String("checkin") ||
            action == QLatin1String("undo"))
            return objectCommand(action, *args, repo, io);
        if (action == QLatin1String("checkin-all") || action == QLatin1String("undo-all") ||
            action == QLatin1String("delete-revisions"))
            return profileCommand(action, *args, repo, io);
        if (action == QLatin1String("status"))
            return statusCommand(*args, repo, io);
        if (action == QLatin1String("function"))
            return functionCommand(*args, repo, io);
        usage(QStringLiteral("unknown action '%1'; see qorx scm --help").arg(action));
    } catch (const QorxError& e) {
        io.err << "qorx scm: " << e.description() << "\n";
        // The source matters as much as the number: an InvalidCall that comes from the component
        // or the database is a failed action, status 1, and not a badly written line.
        if (e.number() == err::InvalidCall && (e.source() == kCommand || e.source() == QLatin1String("qorx")))
            return 2;
        // Numbers 1 and 0 add nothing to the message, so only others are printed.
        if (e.number() != 1 && e.number() != 0)
            io.err << "qorx scm: error " << e.number() << "\n";
        return 1;
    }
}

} // namespace qorx::host

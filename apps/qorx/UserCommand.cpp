/*
 * Runs the qorx user command, which adds, changes and checks the users of a repository. The entry
 * point parses the options, settles the connection string and the password source, and hands over
 * to one function per action, which opens the repository itself. Exit code 0 means done; 2 is
 * returned for an unreadable command line, too few operands, an unknown action or a set with
 * nothing to change. Refusals return 1, as does a QorxError, which the helpers throw and the entry
 * point turns into one line on standard error.
 */
#include "Commands.h"

#include "CommandOptions.h"
#include "Hints.h"
#include "PasswordCipher.h"
#include "PasswordReader.h"
#include "QorxError.h"
#include "QorxUserDetails.h"
#include "RepoOption.h"
#include "UserAccounts.h"
#include "db/Database.h"

namespace qorx::host {
namespace {

// The stream is the caller's choice: standard output when help was asked for, standard error when
// operands are missing.
void printHelp(QTextStream& out)
{
    out << "Usage: qorx user add NAME --profile N [--name FULL] [--editor PATH] [--password-stdin]\n"
        << "       qorx user set NAME [--profile N] [--name FULL] [--editor PATH]\n"
        << "       qorx user passwd NAME [--password-stdin]\n"
        << "       qorx user check NAME [--password-stdin]\n\n"
        << "Maintains the users of the repository (qorx list users lists them).\n"
        << "  add     creates the user with a working profile and a password\n"
        << "  set     changes the working profile, full name or editor of a user; what is not given\n"
        << "          stays as it is. A user or a profile that is not there is refused\n"
        << "  passwd  changes the user's password after checking the old one\n"
        << "  check   checks the user's password; exits 0 when it is right, 1 when not\n\n"
        << "Passwords are asked for without echo; with --password-stdin they are read from standard\n"
        << "input instead, one a line (passwd: the old password, then the new one).\n"
        << "Options: --repo CONNECTION (default $QORX_REPO, else ./qorx.db)\n";
}

// Checks what it can on the command line before asking for a password, and opens the repository
// last. Nothing is written until the profile is known to exist.
int add(const QString& repo, const QString& user, const CommandLine& line, PasswordReader& reader, Io& io)
{
    const bool hasProfile = line.has("--profile");
    const QString profileText = line.value("--profile");
    const QString fullName = line.value("--name");
    const QString editor = line.value("--editor");
    // Operand 0 is the action and operand 1 the user, so a third one is a stray word, such as the
    // second half of a full name given without quotes.
    if (line.operands().size() > 2)
        throw QorxError(err::InvalidCall, QStringLiteral("qorx user add"),
                        QStringLiteral("unexpected ") + line.operands().at(2));
    // toInt sets the flag to false for text such as "12a" and for an empty value, so neither
    // passes as profile 0.
    bool numeric = false;
    const int profile = profileText.toInt(&numeric);
    if (!hasProfile || !numeric)
        throw QorxError(err::InvalidCall, QStringLiteral("qorx user add"),
                        QStringLiteral("--profile needs the number of the working migration profile"));
    const QString password = reader.readNew(QStringLiteral("Password for %1: ").arg(user));
    // Anyone may log in as a user with an empty password, by leaving the field empty.
    if (password.isEmpty())
        throw QorxError(err::InvalidCall, QStringLiteral("qorx user add"),
                        QStringLiteral("the password is empty; give the user a password"));
    // From here on the enciphered form is used: addUser is never given the password as typed.
    QString enciphered;
    usermgt::PasswordCipher().EncryptPasswordSafe(password, enciphered);
    auto connection = db::Connection::open(repo);
    // The working profile is where the user's reads and saves go: one that does not exist would
    // leave the user unable to work.
    if (connection->scalar(QStringLiteral("select count(*) from zqmap100 where mprf = ?"), {profile})
            .toLongLong() == 0) {
        io.err << "qorx user: the migration profile " << profile << " does not exist\n";
        explainMissingProfile(QStringLiteral("user add"), repo, io);
        return 1;
    }
    usermgt::UserAccounts(*connection).addUser(user, fullName, profile, editor, enciphered);
    io.out << "User " << user << " added\n";
    return 0;
}

// Changes what is given of the user's record through the user component, which writes all of it:
// the rest is read first and written back as it was.
int set(const QString& repo, const QString& user, const CommandLine& line, Io& io)
{
    // Whether an option was given is kept apart from its value: an empty --editor is a change to
    // an empty editor, while a missing one leaves the stored editor alone.
    const bool hasProfile = line.has("--profile");
    const QString profileText = line.value("--profile");
    const bool hasName = line.has("--name");
    const bool hasEditor = line.has("--editor");
    const QString fullName = line.value("--name");
    const QString editor = line.value("--editor");
    if (line.operands().size() > 2)
        throw QorxError(err::InvalidCall, QStringLiteral("qorx user set"),
                        QStringLiteral("unexpected ") + line.operands().at(2));
    if (!hasProfile && !hasName && !hasEditor) {
        io.err << "qorx user set: give --profile, --name or --editor: what to change\n";
        return 2;
    }
    // Starts as true so that a call without --profile passes the test below. The 0 then standing
    // in for the profile is not used, because later uses ask hasProfile first.
    bool numeric = true;
    const int profile = hasProfile ? profileText.toInt(&numeric) : 0;
    if (!numeric)
        throw QorxError(err::InvalidCall, QStringLiteral("qorx user set"),
                        QStringLiteral("--profile needs the number of the working migration profile"));
    auto connection = db::Connection::open(repo);
    usermgt::UserAccounts accounts(*connection);
    // The record serves twice: its absence refuses an unknown user, and its fields fill in
    // whatever the command line leaves out.
    const std::optional<usermgt::UserAccounts::Record> record = accounts.record(user);
    if (!record) {
        io.err << "qorx user: the user " << user << " is not in the repository: add it with qorx user add " << user
               << " --profile " << (hasProfile ? profileText : QStringLiteral("N")) << "\n";
        return 1;
    }
    // A stored profile that is merely kept is not looked up again; the test is for a newly given
    // number.
    if (hasProfile && !accounts.profileExists(profile)) {
        io.err << "qorx user: the migration profile " << profile << " does not exist\n";
        explainMissingProfile(QStringLiteral("user set"), repo, io);
        return 1;
    }
    // The stored profile may be absent, and the update below dereferences it when --profile is
    // missing, so this case has to be refused first.
    if (!hasProfile && !record->profile)
        throw QorxError(err::InvalidCall, QStringLiteral("qorx user set"),
                        QStringLiteral("the user %1 has no working profile: give --profile").arg(user));
    usermgt::QorxUserDetails details;
    details.setConnection(connection);
    // Package and module have no option here and are passed back as read; leaving them out would
    // lose them, since the whole record is written.
    if (!details.UpdateUserData(user, hasName ? fullName : record->fullName, hasProfile ? profile : *record->profile,
                                record->package, record->module, hasEditor ? editor : record->editor)) {
        io.err << "qorx user set: " << details.errDescription() << "\n";
        return 1;
    }
    // Lists what was given, whether or not it differs from the stored value: --profile 12 --editor
    // vi reports "working profile 12, editor vi". It cannot be empty, as a call without changes
    // was turned away above.
    QStringList changed;
    if (hasProfile)
        changed << QStringLiteral("working profile %1").arg(profile);
    if (hasName)
        changed << QStringLiteral("full name \"%1\"").arg(fullName);
    if (hasEditor)
        changed << QStringLiteral("editor %1").arg(editor);
    io.out << "User " << user << ": " << changed.join(QStringLiteral(", ")) << "\n";
    return 0;
}

// The old password is not compared here: both are handed to UpdateUserPassword, whose refusal is
// printed with its own description.
int passwd(const QString& repo, const QString& user, PasswordReader& reader, Io& io)
{
    // With --password-stdin this order is the input format: the first line is the old password and
    // the second the new one. Swapping the two reads would break scripts that feed them.
    const QString oldPassword = reader.read(QStringLiteral("Old password for %1: ").arg(user));
    const QString newPassword = reader.readNew(QStringLiteral("New password: "));
    usermgt::QorxUserDetails details;
    details.setConnection(db::Connection::open(repo));
    if (!details.UpdateUserPassword(user, oldPassword, newPassword)) {
        io.err << "qorx user passwd: " << details.errDescription() << "\n";
        return 1;
    }
    io.out << "Password of " << user << " changed\n";
    return 0;
}

// The answer is the exit code, for use in scripts. A repository that cannot be opened ends in 1 as
// well, by way of the QorxError caught in runUser, so the message tells the cases apart.
int check(const QString& repo, const QString& user, PasswordReader& reader, Io& io)
{
    const QString password = reader.read(QStringLiteral("Password for %1: ").arg(user));
    usermgt::QorxUserDetails details;
    details.setConnection(db::Connection::open(repo));
    if (!details.ValidateUser(user, password)) {
        io.err << "qorx user check: " << details.errDescription() << "\n";
        return 1;
    }
    io.out << "Password of " << user << " is right\n";
    return 0;
}

} // namespace

int runUser(const QStringList& arguments, Io& io)
{
    const std::optional<CommandLine> line =
        readCommandLine(arguments, {kRepoOptionSpec, {"--password-stdin", 0}, {"--profile"}, {"--name"}, {"--editor"}},
                        QStringLiteral("qorx user"), io.err);
    // An unusable command line needs no message here, as the parser was given the error stream.
    if (!line)
        return 2;
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    try {
        const QString repo = repoConnection(*line);
        const bool fromStdin = line->has("--password-stdin");
        const QStringList& args = line->operands();
        if (args.size() < 2) {
            printHelp(io.err);
            return 2;
        }
        const QString action = args.at(0);
        const QString user = args.at(1);
        PasswordReader reader(fromStdin, io.err, QStringLiteral("qorx user"));
        if (action == QStringLiteral("add"))
            return add(repo, user, *line, reader, io);
        if (action == QStringLiteral("set")) {
            // This branch returns before the general test for leftovers below, so set has to
            // refuse the option itself.
            if (line->has("--password-stdin"))
                throw QorxError(err::InvalidCall, QStringLiteral("qorx user set"),
                                QStringLiteral("unexpected --password-stdin: set changes no password"));
            return set(repo, user, *line, io);
        }
        // Only add and set take the options of the user's record.
        const QStringList unexpected = line->unread() + args.mid(2);
        // Stray input is reported before an unknown action: "qorx user foo anna extra" complains
        // of "extra" and returns 1, while "qorx user foo anna" reaches the last message and
        // returns 2.
        if (!unexpected.isEmpty())
            throw QorxError(err::InvalidCall, QStringLiteral("qorx user"),
                            QStringLiteral("unexpected ") + unexpected.first());
        if (action == QStringLiteral("passwd"))
            return passwd(repo, user, reader, io);
        if (action == QStringLiteral("check"))
            return check(repo, user, reader, io);
        io.err << "qorx user: unknown action '" << action << "'; see qorx user --help\n";
        return 2;
    } catch (const QorxError& e) {
        io.err << "qorx user: " << e.description() << "\n";
        return 1;
    }
}

} // namespace qorx::host

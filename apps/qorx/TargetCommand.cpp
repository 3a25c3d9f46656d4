/*
 * Implements the target command: runTarget parses the arguments against one option table and hands
 * them to the function for the chosen action. Each action takes its options, refuses leftovers
 * through noneLeft, and then works through its own TarvoServerFyloInfo object. The environment
 * listing from that object is split into records, from which the actions build the "~|~"-joined
 * settings strings they pass back to it. Errors reach the user in two ways: a call that reports
 * failure goes through fail, and a thrown QorxError is turned into an exit code at the end of
 * runTarget.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "PasswordCipher.h"
#include "PasswordReader.h"
#include "RepoOption.h"

#include "EnvironmentListing.h"
#include "KqcFiles.h"
#include "QorxError.h"
#include "TarvoServerFyloInfo.h"
#include "db/Database.h"

#include <QFileInfo>

namespace qorx::host {
namespace {

// Besides naming the command in messages, this is the error source that runTarget compares with to
// tell bad usage from failure, so errors of this command have to carry it.
const QString CommandName = QStringLiteral("qorx target");

// The caller picks the stream: standard output when help was asked for, standard error when the
// arguments were missing.
void printHelp(QTextStream& out)
{
    out << "Usage: qorx target list [--raw]\n"
        << "       qorx target kqc create|modify|delete --env ENV --file NAME [--host H] [--dxr D] [--user U]\n"
        << "                  [--procvm P] [--command C] [--protocol P] [--port N] [--password-stdin]\n"
        << "       qorx target compile --env ENV --kqc NAME --scripts DIR --target DIR --profile N\n"
        << "                  [--objects C,... | --range FROM TO] [--windows-target] [--package-comb PC]\n"
        << "                  [--option N] [--flag F] [--count] [--split-info]\n"
        << "                  [--password-stdin | --profile-password] [--repo CONNECTION]\n"
        << "       qorx target run --env ENV --kqc NAME --command CMD [--parameters TEXT] [--package-comb PC]\n"
        << "                  [--password-stdin]\n"
        << "       qorx target split-info --profile N --out FILE [--repo CONNECTION]\n\n"
        << "Works with the target-ERP environments of this machine (registry: $QORX_REGISTRY) and their client\n"
        << "configuration files (<root>/Lib/User/*.kqc).\n"
        << "  list      lists every environment and configuration file with its settings (--raw: the exact\n"
        << "            listing string, records joined by ~^~)\n"
        << "  kqc       creates (from the environment's first .kqc or empty.txt; refuses an existing file),\n"
        << "            changes or deletes a configuration file; options not given keep the listed values;\n"
        << "            create and modify always ask for the target-server password\n"
        << "  compile   writes ListOfScripts, mscripts and (--split-info) splitinfo into the script folder\n"
        << "            and compiles the scripts on the target server through the client (<root>/bin/rq);\n"
        << "            without --objects or --range every script of the folder is compiled. The target\n"
        << "            folder gets the profile number appended; --windows-target uses \"\\\" there.\n"
        << "            --profile-password takes the profile's stored target-server password\n"
        << "  run       runs one target-ERP command under a configuration file, then restores its command\n"
        << "  split-info writes the split information of the repository's split definitions\n\n"
        << "Passwords are asked for without echo, or read from standard input with --password-stdin.\n"
        << "The client may run $QORX_CLIENT_TIMEOUT seconds (default 3600). Exits 0 on success, 1 on failure\n"
        << "(an environment, configuration file, folder, profile or stored password that is not there, or\n"
        << "a configuration file that is there already, included), 2 for bad usage.\n";
}

// The pair of InvalidCall and CommandName is what makes runTarget exit with 2. Changing either one
// here would turn bad usage into an ordinary failure with code 1.
QorxError usage(const QString& text)
{
    return QorxError(err::InvalidCall, CommandName, text);
}

// Something the command was rightly told to use is not there: a failure (1), not bad usage (2).
QorxError missing(const QString& text)
{
    return QorxError(err::FileNotFound, CommandName, text);
}

// Something the command would make is there already: a refusal (1), not bad usage either.
QorxError alreadyThere(const QString& text)
{
    return QorxError(err::FileAlreadyExists, CommandName, text);
}

// An empty text counts as not given and yields the fallback. The range is checked on the int
// before the cast, because 40000 parses well as an int but would become -25536 as a qint16.
qint16 number(const QString& option, const QString& text, qint16 fallback)
{
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < -32768 || n > 32767)
        throw usage(option + QStringLiteral(" needs a whole number, not ") + text);
    return static_cast<qint16>(n);
}

qint16 takeNumber(const CommandLine& line, const char* option, qint16 fallback)
{
    return number(QLatin1String(option), line.value(option), fallback);
}

// Refuses what the action did not take: an option of another action, or an operand after the
// first `taken`.
void noneLeft(const CommandLine& line, qsizetype taken = 0)
{
    // An option counts as left until the action has asked for it, so this check has to come after
    // the action has read each option it knows. Operands are counted from the front: with taken =
    // 1 the first one is accepted and a second one is refused.
    const QStringList left = line.unread() + line.operands().mid(taken);
    if (!left.isEmpty())
        throw usage(QStringLiteral("unexpected ") + left.first());
}

// One record of the environment listing: label -> value (the first of a label wins), with the
// quotation marks the listing carried as character 1.
using Record = QList<QPair<QString, QString>>;

// Labels are compared with their closing colon, as in "HOSTNAME:". A label that is absent gives
// the same empty string as one listed without a value, so callers can't tell the two apart.
QString value(const Record& r, const QString& label)
{
    for (const auto& f : r)
        if (f.first == label)
            return f.second;
    return {};
}

// Records are separated by ~^~ and the fields in them by ~|~; empty pieces are dropped. The
// records keep the order of the listing, which kqc relies on when it takes the first one as the
// base of a new file.
std::vector<Record> parseListing(QString listing)
{
    listing.replace(QChar(1), QLatin1Char('"'));
    std::vector<Record> records;
    for (const QString& text : listing.split(QStringLiteral("~^~"), Qt::SkipEmptyParts)) {
        Record r;
        for (const QString& field : text.split(QStringLiteral("~|~"), Qt::SkipEmptyParts)) {
            // Only the first colon divides label from value, so "HOSTNAME:srv:80" becomes
            // "HOSTNAME:" and "srv:80". Without a colon, indexOf gives -1, which leaves the label
            // empty and puts the whole text into the value.
            const qsizetype colon = field.indexOf(QLatin1Char(':'));
            r.append({field.left(colon + 1), field.mid(colon + 1)});
        }
        records.push_back(r);
    }
    return records;
}

// Gives copies of the records of one environment, in listing order, and throws rather than return
// an empty vector; callers may therefore use front() unchecked. The error for an empty listing
// names another source than CommandName, which is why runTarget ends with 1 for it in spite of the
// InvalidCall number.
std::vector<Record> environmentRecords(serverinfo::TarvoServerFyloInfo& info, const QString& env)
{
    const QString listing = info.GetAllFYLOinfo();
    // The environments could not be listed: the run fails (1); the command line was right.
    if (listing.isEmpty())
        throw QorxError(err::InvalidCall, QStringLiteral("TarvoServerFyloInfo"), info.error());
    std::vector<Record> found;
    for (const Record& r : parseListing(listing))
        if (value(r, QStringLiteral("ENVIRONMENT:")) == env)
            found.push_back(r);
    if (found.empty())
        throw missing(QStringLiteral("no environment ") + env + QStringLiteral("; see qorx target list"));
    return found;
}

// The pointer leads into the caller's vector, so it holds only while that vector lives and is not
// changed. Null means that no record has exactly this file name, letter case included.
const Record* findFile(const std::vector<Record>& records, const QString& file)
{
    for (const Record& r : records)
        if (value(r, QStringLiteral("KQCFILENAME:")) == file)
            return &r;
    return nullptr;
}

// The settings string of a configuration file: the listed values, changed by the options given.
QString settingsString(const Record& base, const QString& file, const QString& env, const CommandLine& line,
                       const QString& password)
{
    // The order of the fields is the format. Places 0 to 4 are file, environment, path, version
    // and service; the table below fills 5 to 13: host, dxr, domain, user, password, procvm,
    // command, protocol and port. A new entry in the middle would move all that follow, and the
    // port check on fields[13] with them.
    QStringList fields{file, env, value(base, QStringLiteral("KQCFILEPATH:")), value(base, QStringLiteral("RQVERSION:")),
                       value(base, QStringLiteral("SERVICE:"))};
    // A null option marks a place that the command line can't change. If the label is null as
    // well, the place belongs to the password.
    struct Option
    {
        const char* option;
        const char* label;
    };
    // The domain is listed but not an option (create and modify leave it as the file has it).
    const Option options[] = {{"--host", "HOSTNAME:"}, {"--dxr", "DXR:"},         {nullptr, "DOMAIN:"},
                              {"--user", "USERNAME:"}, {nullptr, nullptr},        {"--procvm", "PROCVM:"},
                              {"--command", "COMMAND:"}, {"--protocol", "PROTOCOL:"}, {"--port", "PORTNUMBER:"}};
    for (const Option& o : options) {
        if (!o.option) {
            fields << (o.label ? value(base, QLatin1String(o.label)) : password);
            continue;
        }
        // Asking has() instead of testing for an empty value lets an option given as empty clear
        // the listed setting, while an option left out keeps it.
        fields << (line.has(o.option) ? line.value(o.option) : value(base, QLatin1String(o.label)));
    }
    bool numeric = false;
    // An empty port is accepted. In the comma expression toInt is called only to set numeric, and
    // its result is dropped.
    if (!fields[13].isEmpty() && (fields[13].toInt(&numeric), !numeric))
        throw usage(QStringLiteral("--port needs a number, not ") + fields[13]);
    // A separator inside a value would split it in two and shift the fields behind it. The check
    // covers the listed values and the password as well as the options.
    for (const QString& f : fields)
        if (f.contains(QStringLiteral("~|~")) || f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r')))
            throw usage(QStringLiteral("a value may not hold ~|~ or a line break"));
    return fields.join(QStringLiteral("~|~"));
}

// Reports the last failure of the component and returns 1, so that callers can return its result
// directly. It reads the error from the object whose call just failed, so no other call on that
// object should come in between.
int fail(serverinfo::TarvoServerFyloInfo& info, Io& io)
{
    // The component's words speak of a web server's permissions, which have nothing to do with
    // this machine: here the environments come from the file $QORX_REGISTRY names, and only that
    // is said.
    if (info.error().contains(QLatin1String("Unable to Access the Server Registry"))) {
        // A variable that is unset and one that is set to nothing both read as empty here and get
        // the same advice.
        const QString file = qEnvironmentVariable("QORX_REGISTRY");
        if (file.isEmpty())
            io.err << "qorx target: $QORX_REGISTRY is not set: point it to the file that lists the target-ERP "
                      "environments (see docs/target-server.md)\n";
        else
            io.err << "qorx target: " << file
                   << " ($QORX_REGISTRY) lists no environment under [HKEY_LOCAL_MACHINE\\Software\\Tarvo] "
                      "(see docs/target-server.md)\n";
        return 1;
    }
    io.err << "qorx target: " << info.error() << "\n";
    return 1;
}

int list(const CommandLine& line, Io& io)
{
    const bool raw = line.has("--raw");
    noneLeft(line);
    serverinfo::TarvoServerFyloInfo info;
    // An empty listing is treated as a failure, not as a machine without environments.
    const QString listing = info.GetAllFYLOinfo();
    if (listing.isEmpty())
        return fail(info, io);
    // The raw form skips parseListing, so quotation marks still appear as character 1 and the
    // records stay joined.
    if (raw) {
        io.out << listing << "\n";
        return 0;
    }
    for (const Record& r : parseListing(listing)) {
        io.out << value(r, QStringLiteral("ENVIRONMENT:")) << "  " << value(r, QStringLiteral("KQCFILENAME:"))
               << (value(r, QStringLiteral("BOLD:")) == QLatin1String("True") ? "  (default)" : "") << "\n";
        // The first two fields are passed over by their position, ENVIRONMENT: and PASSWORD: by
        // their label wherever they stand. Chopping the colon and lowering the case prints
        // "HOSTNAME:" as "hostname: " and its value.
        for (qsizetype i = 2; i < r.size(); ++i)
            if (r[i].first != QLatin1String("ENVIRONMENT:") && r[i].first != QLatin1String("PASSWORD:"))
                io.out << "    " << r[i].first.chopped(1).toLower() << ": " << r[i].second << "\n";
    }
    return 0;
}

// The environment is looked up before the action word is checked, so an unknown action in an
// unknown environment is reported as the missing environment. Create needs the file to be absent
// from the listing, modify and delete need it to be there.
int kqc(const CommandLine& line, Io& io)
{
    if (line.operands().isEmpty())
        throw usage(QStringLiteral("kqc needs create, modify or delete"));
    const QString action = line.operands().first();
    const bool fromStdin = line.has("--password-stdin");
    const QString env = line.value("--env");
    const QString file = line.value("--file");
    if (env.isEmpty() || file.isEmpty())
        throw usage(QStringLiteral("--env and --file are needed"));
    serverinfo::TarvoServerFyloInfo info;
    // Has to stay alive and unchanged to the end of the function, because existing points into it.
    const std::vector<Record> records = environmentRecords(info, env);
    const Record* existing = findFile(records, file);
    if (action == QLatin1String("delete")) {
        // The one operand taken is the action word. Delete has not read the setting options, so
        // --host or --port given with it is refused here.
        noneLeft(line, 1);
        if (!existing)
            throw missing(QStringLiteral("no configuration file ") + file + QStringLiteral(" in ") + env);
        // Deleting needs only the first three places of the settings string: file, environment and
        // path.
        const QString settings =
            QStringList{file, env, value(*existing, QStringLiteral("KQCFILEPATH:"))}.join(QStringLiteral("~|~"));
        if (!info.DeleteKQC(settings))
            return fail(info, io);
        io.out << "Deleted " << file << "\n";
        return 0;
    }
    if (action != QLatin1String("create") && action != QLatin1String("modify"))
        throw usage(QStringLiteral("unknown kqc action ") + action);
    const bool create = action == QLatin1String("create");
    if (create && existing)
        throw alreadyThere(file + QStringLiteral(" exists already in ") + env + QStringLiteral("; use kqc modify"));
    if (!create && !existing)
        throw missing(QStringLiteral("no configuration file ") + file + QStringLiteral(" in ") + env);
    // A new file starts from the values of the file it is derived from.
    Record base = create ? records.front() : *existing;
    if (create) {
        const QString source = serverinfo::templateFile(value(base, QStringLiteral("KQCFILEPATH:")));
        // A template file that has no record in the listing is read directly. Its fields go in
        // front of the first record's, so value() finds the template's setting first and falls
        // back on the record for labels the template lacks: with PROTOCOL:EXEC in the template and
        // another protocol in the record, EXEC is used.
        if (!source.isEmpty() && !findFile(records, QFileInfo(source).fileName())) {
            const std::vector<Record> own = parseListing(serverinfo::configurationFields(source));
            if (!own.empty())
                base = own.front() + base; // the first of a label wins: the template's own values
        }
    }
    // This first result is thrown away. The call is made so that a bad --port or a forbidden
    // separator ends the command before the user is asked for a password.
    QString settings = settingsString(base, file, env, line, QString()); // checks the options first
    // Must follow settingsString, which is what reads --host, --user, --port and the other
    // settings; placed before it, this check would refuse them all as unexpected.
    noneLeft(line, 1);
    const QString password = PasswordReader(fromStdin, io.err, CommandName).read(QStringLiteral("Target-server password: "));
    // Built again with the password in place 9, which also puts the password through the separator
    // check.
    settings = settingsString(base, file, env, line, password);
    const bool ok = create ? info.CreateNewKQC(settings) : info.ModifyExisitingKQC(settings);
    if (!ok) {
        // fail prints the component's own message first, so that the hint below follows it; its
        // code is kept for the return.
        const int rc = fail(info, io);
        // The component names no file a new configuration could start from; say which it looks for.
        if (info.error().contains(QLatin1String("No KQC Configuration File Exist")))
            io.err
                << "qorx target: a new configuration file starts from one of the environment's .kqc files or "
                   "from the template empty.txt, in "
                << value(base, QStringLiteral("KQCFILEPATH:"))
                << "/Lib/User: put an empty.txt of setting lines "
                << "there, such as service=NAME, protocol=EXEC and portnumber=512 (see "
                   "docs/target-server.md)\n";
        return rc;
    }
    io.out << (create ? "Created " : "Changed ") << file << "\n";
    return 0;
}

// Fetches the password stored with the profile, so that compile can do without asking. The stored
// text is not usable as it is and goes through PasswordCipher first.
QString profilePassword(const QString& repo, qint16 profile)
{
    auto connection = db::Connection::open(repo);
    const QVariant stored = connection->scalar(QStringLiteral("select pswd from zqmap100 where mprf = ?"), {profile});
    // An invalid QVariant means that no row was found, a null one that the row holds no password.
    // Since isNull() is true for an invalid QVariant too, this test has to come first for the
    // right message.
    if (!stored.isValid())
        throw missing(QStringLiteral("no profile %1").arg(profile));
    if (stored.isNull() || stored.toString().isEmpty())
        throw missing(QStringLiteral("profile %1 has no stored target-server password").arg(profile));
    return usermgt::PasswordCipher().CryptPassword(stored.toString(), false);
}

// Builds the short settings string, file, environment and path, that compile and run use to name
// an existing configuration file. It throws if the environment or the file is not listed, so
// callers get a usable string or none at all.
QString settingsOf(serverinfo::TarvoServerFyloInfo& info, const QString& env, const QString& file)
{
    const std::vector<Record> records = environmentRecords(info, env);
    const Record* r = findFile(records, file);
    if (!r)
        throw missing(QStringLiteral("no configuration file ") + file + QStringLiteral(" in ") + env +
                      QStringLiteral("; see qorx target list"));
    return QStringList{file, env, value(*r, QStringLiteral("KQCFILEPATH:"))}.join(QStringLiteral("~|~"));
}

// Passes the client's two output streams on separately. The callers do this before they test for
// success, so that the client's own messages are seen when a run fails.
void printRun(const serverinfo::TarvoServerFyloInfo& info, Io& io)
{
    const serverinfo::ClientOutcome& run = info.lastClientRun();
    if (!run.standardOutput.isEmpty())
        io.out << run.standardOutput;
    if (!run.standardError.isEmpty())
        io.err << run.standardError;
}

// The checks run from cheap to costly: options first, then the script folder, then the environment
// and its file, and the password last. A command that can't work is thus refused before anyone has
// to type a password.
int compile(const CommandLine& line, Io& io)
{
    const QString repo = repoConnection(line);
    const bool fromStdin = line.has("--password-stdin");
    const bool fromProfile = line.has("--profile-password");
    const QString env = line.value("--env");
    const QString file = line.value("--kqc");
    // The compile program runs in the server's folder: the script folder goes to it absolute.
    const QString scriptsGiven = line.value("--scripts");
    // An empty value is kept empty, so that the check below reports the option as missing.
    const QString scripts = scriptsGiven.isEmpty() ? QString() : QFileInfo(scriptsGiven).absoluteFilePath();
    const QString target = line.value("--target");
    const QString objects = line.value("--objects");
    const QStringList range = line.values("--range");
    const QString packageComb = line.value("--package-comb");
    const QString flag = line.value("--flag");
    const bool windows = line.has("--windows-target");
    const bool counting = line.has("--count");
    const bool splitInfo = line.has("--split-info");
    const qint16 option = takeNumber(line, "--option", 0);
    // Taken as text at first, so that a missing profile is reported along with the other needed
    // options and not replaced by a fallback number.
    const QString profileText = line.value("--profile");
    noneLeft(line);
    if (env.isEmpty() || file.isEmpty() || scripts.isEmpty() || target.isEmpty() || profileText.isEmpty())
        throw usage(QStringLiteral("--env, --kqc, --scripts, --target and --profile are needed"));
    if (!objects.isEmpty() && !range.isEmpty())
        throw usage(QStringLiteral("--objects and --range exclude each other"));
    if (fromStdin && fromProfile)
        throw usage(QStringLiteral("--password-stdin and --profile-password exclude each other"));
    // The fallback of 0 can't come into play, because an empty profileText has been refused above.
    const qint16 profile = number(QStringLiteral("--profile"), profileText, 0);
    if (!QFileInfo(scripts).isDir())
        throw missing(QStringLiteral("no script folder ") + scripts);

    serverinfo::TarvoServerFyloInfo info;
    const QString settings = settingsOf(info, env, file);
    const QString password = fromProfile ? profilePassword(repo, profile)
                                         : PasswordReader(fromStdin, io.err, CommandName).read(QStringLiteral("Target-server password: "));
    // These settings have to be in place before CompileScripts is called, since they are not among
    // its arguments.
    info.setConnectionString(repo);
    info.setConsiderSplitInfo(splitInfo);
    info.setRecCounting(counting);
    // Progress goes to standard error, which leaves standard output to the client's output and the
    // closing count. The flush makes each step visible while the work is still going on. The
    // lambda refers to io, which outlives info.
    info.setProgress([&](const QString& text) {
        io.err << text << "\n";
        io.err.flush();
    });
    // Without codes or a range every script of the folder is listed.
    const QString from = range.isEmpty() ? QStringLiteral("aaaaa000") : range[0];
    // range[1] is within bounds because the table in runTarget asks for two values after --range.
    const QString to = range.isEmpty() ? QStringLiteral("zzzzz999") : range[1];
    // With --objects the range passed along is the widest one, as the two options exclude each
    // other; the codes go in the last argument.
    const bool ok = info.CompileScripts(windows ? 1 : 0, {}, {}, password, settings, scripts, target, packageComb, from,
                                        to, option, {}, flag, {}, profile, objects);
    // Shown before the result is tested, so that a failed compilation also tells which client
    // command was used.
    if (!info.lastClientRun().commandLine.isEmpty())
        io.err << "Client: " << info.lastClientRun().commandLine << "\n";
    printRun(info, io);
    if (!ok)
        return fail(info, io);
    io.out << "Compiled " << info.listedScripts() << " scripts\n";
    return 0;
}

// Here --command is the command to execute, whereas for kqc the same option is a setting of the
// configuration file. No repository is involved, so --repo is not read and noneLeft refuses it.
int run(const CommandLine& line, Io& io)
{
    const bool fromStdin = line.has("--password-stdin");
    const QString env = line.value("--env");
    const QString file = line.value("--kqc");
    const QString command = line.value("--command");
    const QString parameters = line.value("--parameters");
    const QString packageComb = line.value("--package-comb");
    noneLeft(line);
    if (env.isEmpty() || file.isEmpty() || command.isEmpty())
        throw usage(QStringLiteral("--env, --kqc and --command are needed"));
    serverinfo::TarvoServerFyloInfo info;
    const QString settings = settingsOf(info, env, file);
    const QString password = PasswordReader(fromStdin, io.err, CommandName).read(QStringLiteral("Target-server password: "));
    info.setProgress([&](const QString& text) {
        io.err << text << "\n";
        io.err.flush();
    });
    // An empty parameters text is allowed and passed on as it is; only the command itself is
    // required.
    const bool ok = info.ExecuteCommand({}, {}, password, settings, {}, packageComb, command, parameters);
    if (!info.lastClientRun().commandLine.isEmpty())
        io.err << "Client: " << info.lastClientRun().commandLine << "\n";
    printRun(info, io);
    if (!ok)
        return fail(info, io);
    return 0;
}

// Works from the repository alone: no environment is looked up and no password is needed.
int splitInfo(const CommandLine& line, Io& io)
{
    const QString repo = repoConnection(line);
    // The fallback of -1 stands for a missing option, which keeps 0 usable as a profile number. A
    // negative number typed by the user is reported as missing too.
    const qint16 profile = takeNumber(line, "--profile", -1);
    const QString out = line.value("--out");
    noneLeft(line);
    if (profile < 0 || out.isEmpty())
        throw usage(QStringLiteral("--profile and --out are needed"));
    serverinfo::TarvoServerFyloInfo info;
    info.setConnectionString(repo);
    if (!info.ConstructSplitInfoFile(profile, out))
        return fail(info, io);
    io.out << "Wrote " << out << "\n";
    return 0;
}

} // namespace

// The exit codes are 0 for success or requested help, 1 for failure and 2 for bad usage, including
// a call without arguments.
int runTarget(const QStringList& arguments, Io& io)
{
    if (!arguments.isEmpty() && isHelp(arguments.first())) {
        printHelp(io.out);
        return 0;
    }
    if (arguments.isEmpty()) {
        printHelp(io.err);
        return 2;
    }
    const QString action = arguments.first();
    // One table serves all actions, so an option that belongs to another action passes here and is
    // refused later by noneLeft. The number is how many values follow: 0 for a switch, 2 for
    // --range, and one where none is stated. A new option needs an entry here as well as a read in
    // its action.
    const std::optional<CommandLine> line = readCommandLine(arguments.mid(1),
                     {kRepoOptionSpec,
                      {"--raw", 0},
                      {"--password-stdin", 0},
                      {"--profile-password", 0},
                      {"--windows-target", 0},
                      {"--count", 0},
                      {"--split-info", 0},
                      {"--env"},
                      {"--file"},
                      {"--host"},
                      {"--dxr"},
                      {"--user"},
                      {"--procvm"},
                      {"--command"},
                      {"--protocol"},
                      {"--port"},
                      {"--kqc"},
                      {"--scripts"},
                      {"--target"},
                      {"--objects"},
                      {"--range", 2},
                      {"--package-comb"},
                      {"--flag"},
                      {"--option"},
                      {"--profile"},
                      {"--parameters"},
                      {"--out"}},
                     CommandName, io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    try {
        if (action == QLatin1String("list"))
            return list(*line, io);
        if (action == QLatin1String("kqc"))
            return kqc(*line, io);
        if (action == QLatin1String("compile"))
            return compile(*line, io);
        if (action == QLatin1String("run"))
            return run(*line, io);
        if (action == QLatin1String("split-info"))
            return splitInfo(*line, io);
        io.err << "qorx target: unknown action '" << action << "'; see qorx target --help\n";
        return 2;
    } catch (const QorxError& e) {
        // Both parts of the test matter. A --port that is no number has CommandName and
        // InvalidCall and gives 2; a missing file has CommandName but FileNotFound and gives 1; a
        // failed listing has InvalidCall from another source and gives 1. Exceptions of other
        // types are not caught here.
        io.err << "qorx target: " << e.description() << "\n";
        return e.source() == CommandName && e.number() == err::InvalidCall ? 2 : 1;
    }
}

} // namespace qorx::host

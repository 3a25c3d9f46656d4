/*
 * Runs one FTP action, or a local folder copy, and gives its answer as an exit status. The options
 * are loaded into a ClsFTP first; then the action and its argument count are checked against a
 * table, so mistakes there show before a password is asked for. copy-dir branches off at that
 * point, while the other actions go on through the host and user check, the password, Connect, the
 * transfer mode, the action and Disconnect. The component reports failure as false with a text in
 * ftp.error(), which gives 1; a thrown QorxError gives 2.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "PasswordReader.h"
#include "RepoOption.h"

#include "ClsFTP.h"
#include "QorxError.h"

#include <QHash>

namespace qorx::host {
namespace {

const QString CommandName = QStringLiteral("qorx ftp");

void printHelp(QTextStream& out)
{
    out << "Usage: qorx ftp --host H[:PORT] --user U [--password-stdin] [--passive] [--proxy P]\n"
        << "                [--login-dir D] [--replace] [--ignore-old] [--binary] [--stall-timeout S]\n"
        << "                ACTION ARGS\n"
        << "       qorx ftp copy-dir SRC DEST [--replace]\n\n"
        << "Moves files and folder trees by FTP (port 21 unless given). Actions:\n"
        << "  get REMOTE LOCAL        download a file       put LOCAL REMOTE        upload a file\n"
        << "  get-dir REMOTE LOCALDIR download a folder tree into LOCALDIR\n"
        << "  put-dir LOCALDIR REMOTE upload a folder tree below REMOTE\n"
        << "  exists REMOTE           is there such a file  mkdir REMOTE            create a folder\n"
        << "  delete REMOTE           delete a file         is-empty REMOTE         no generated scripts below\n"
        << "  copy-dir SRC DEST       copy a local folder into DEST (no server)\n\n"
        << "  --passive     passive mode (default: active)   --proxy P   connect through this proxy\n"
        << "  --login-dir D start in D                       --binary    binary transfers (default ASCII),\n"
        << "  --replace     replace an existing folder                   of files and trees alike\n"
        << "  --ignore-old  skip *.old files when downloading\n"
        << "  --stall-timeout S  give up when the server answers or moves nothing for S seconds (30)\n\n"
        << "The password is asked for without echo, or read from standard input with --password-stdin.\n"
        << "Exits 0 when the answer is True, 1 when False (the error goes to standard error), 2 for bad usage.\n";
}

// Only builds the error. The callers write throw themselves, which shows at the call that control
// ends there; the catch in runFtp prints the text and returns 2.
QorxError usage(const QString& text)
{
    return QorxError(err::InvalidCall, CommandName, text);
}

// Accepts 1 to 86400 seconds, which is one day. "0", "-5" and "30s" are refused: the first two by
// the range, the last because toInt needs the whole text to be a number.
long stallSeconds(const QString& text)
{
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 1 || seconds > 86400)
        throw usage(QStringLiteral("--stall-timeout takes a number of seconds from 1 to 86400, not ") + text);
    return seconds;
}

// False can mean a plain no or a failure, and both give 1. The error text tells them apart: a no
// without a text prints nothing, while a failure with one is explained on io.err. When the result
// is true, a text left in ftp.error() is not shown.
int answer(bool result, serverinfo::ClsFTP& ftp, Io& io)
{
    if (!result && !ftp.error().isEmpty())
        io.err << "qorx ftp: " << ftp.error() << "\n";
    return result ? 0 : 1;
}

} // namespace

int runFtp(const QStringList& arguments, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(arguments,
                     {{"--password-stdin", 0},
                      {"--passive", 0},
                      {"--replace", 0},
                      {"--ignore-old", 0},
                      {"--binary", 0},
                      {"--host"},
                      {"--user"},
                      {"--proxy"},
                      {"--login-dir"},
                      {"--stall-timeout"}},
                     CommandName, io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        printHelp(io.out);
        return 0;
    }
    try {
        serverinfo::ClsFTP ftp;
        const bool fromStdin = line->has("--password-stdin");
        ftp.setPassivemode(line->has("--passive"));
        ftp.setReplaceDirectoryIfExists(line->has("--replace"));
        ftp.setIgnoreDotOldExtensions(line->has("--ignore-old"));
        // Only noted here; it reaches the session or the transfer calls after Connect.
        const int mode = line->has("--binary") ? serverinfo::ClsFTP::FTPBINARY : serverinfo::ClsFTP::FTPASCII;
        ftp.setRemoteHost(line->value("--host"));
        ftp.setUserName(line->value("--user"));
        ftp.setProxy(line->value("--proxy"));
        ftp.setSetDirectoryAtLogin(line->value("--login-dir"));
        const QString stall = line->value("--stall-timeout");
        // Without the option the session keeps its own limit, so an empty text never reaches
        // stallSeconds.
        if (!stall.isEmpty())
            ftp.session().settings.stallSeconds = stallSeconds(stall);
        // A copy of the operands, because takeFirst below removes the action from it. After "get
        // /a b" the action is get and args holds /a and b, so args[0] is the action's own first
        // argument.
        QStringList args = line->operands();
        if (args.isEmpty())
            throw usage(QStringLiteral("an action is needed; see qorx ftp --help"));
        const QString action = args.takeFirst();
        // The table is both the list of known actions and the number of arguments each takes. A
        // new action needs an entry here and a branch in the chain below; with the entry alone it
        // would connect, do nothing and answer False.
        const QHash<QString, int> arity = {{QStringLiteral("get"), 2},     {QStringLiteral("put"), 2},
                                           {QStringLiteral("get-dir"), 2}, {QStringLiteral("put-dir"), 2},
                                           {QStringLiteral("exists"), 1},  {QStringLiteral("mkdir"), 1},
                                           {QStringLiteral("delete"), 1},  {QStringLiteral("is-empty"), 1},
                                           {QStringLiteral("copy-dir"), 2}};
        if (!arity.contains(action))
            throw usage(QStringLiteral("unknown action ") + action);
        // This check is what makes args[0] and args[1] valid further down. "get /a" leaves one
        // argument where the table says 2, so it ends as "get takes 2 arguments".
        if (args.size() != arity.value(action))
            throw usage(action + QStringLiteral(" takes %1 arguments").arg(arity.value(action)));
        // Must stay ahead of the host and user check, as a local copy needs neither. --replace has
        // already been passed to the component above.
        if (action == QLatin1String("copy-dir"))
            return answer(ftp.CopyDirectory(args[0], args[1]), ftp, io);
        // Checked before the password is read, so nobody types one for a run that cannot start.
        if (ftp.remoteHost().isEmpty() || ftp.userName().isEmpty())
            throw usage(QStringLiteral("--host and --user are needed"));
        // There is no option that takes the password itself, so it does not show up among the
        // process's arguments.
        ftp.setPassword(PasswordReader(fromStdin, io.err, CommandName).read(QStringLiteral("FTP password: ")));
        if (!ftp.Connect())
            return answer(false, ftp, io);
        // A tree goes in the mode the user chose: UpLoadDirectory takes the instance's mode, and the
        // component's DownloadDirectory, which sets ASCII and so changes binary files, is bypassed.
        ftp.session().transferMode = mode;
        // Stays false unless a branch sets it, so the answer is True only when an action said so.
        bool result = false;
        // TransferFile takes the remote path first in both directions, while the command line puts
        // the source first. That is why put swaps its arguments: "put a.txt /in/a.txt" calls it
        // with /in/a.txt and then a.txt.
        if (action == QLatin1String("get"))
            result = ftp.TransferFile(args[0], args[1], mode, serverinfo::ClsFTP::GCTGETFILE);
        else if (action == QLatin1String("put"))
            result = ftp.TransferFile(args[1], args[0], mode, serverinfo::ClsFTP::GCTPUTFILE);
        else if (action == QLatin1String("get-dir"))
            result = ftp.session().downloadDirectory(args[0], args[1], mode);
        else if (action == QLatin1String("put-dir"))
            result = ftp.UpLoadDirectory(args[0], args[1]);
        else if (action == QLatin1String("exists"))
            result = ftp.FileExists(args[0]);
        else if (action == QLatin1String("mkdir"))
            result = ftp.CreateRemoteDirectory(args[0]);
        else if (action == QLatin1String("delete"))
            result = ftp.DeleteFile(args[0]);
        else if (action == QLatin1String("is-empty"))
            result = ftp.IsDirEmpty(args[0]);
        // The answer is formed before Disconnect, so the text printed is the one the action left
        // in ftp.error(), whatever disconnecting does to it.
        const int rc = answer(result, ftp, io);
        ftp.Disconnect();
        return rc;
    } catch (const QorxError& e) {
        io.err << "qorx ftp: " << e.description() << "\n";
        return 2;
    }
}

} // namespace qorx::host

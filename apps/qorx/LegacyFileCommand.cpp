/*
 * Deciphers, enciphers and checks files with FileCipher. runLegacyFile parses the arguments, picks
 * the action and turns errors into exit statuses; the three actions share readWhole, and decipher
 * and check also share decipheredDocument, which accepts a file when its plain bytes form
 * well-formed XML. Error 321 stands for a file that fails that test, and the callers treat it as a
 * finding about the file rather than a breakdown.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "RepoOption.h"

#include "FileCipher.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "RuleText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace qorx::host {

namespace {

const char* const kUsage =
    "Usage: qorx legacy-file decipher FILE\n"
    "       qorx legacy-file encipher FILE --out FILE [--salt HEX]\n"
    "       qorx legacy-file check FILE...\n\n"
    "The files that the legacy XML generator hands to the legacy script generator (documents and\n"
    "xConversionCodes) are enciphered by the file cipher: a salt of 10 bytes, then the cipher text.\n"
    "The key is the cipher setting ($QORX_CIPHER_KEY, else the built-in key).\n\n"
    "  decipher FILE        write the plain bytes of FILE to standard output; a file that check\n"
    "                       refuses is refused (exit code 1, nothing written)\n"
    "  encipher FILE        encipher the bytes of FILE into the file --out names\n"
    "    --salt HEX         the salt as 20 hexadecimal digits: 10 bytes, byte k being k or k + 1\n"
    "                       (default: a new salt)\n"
    "  check FILE...        decipher each file and check it is one well-formed XML document;\n"
    "                       exit code 1 when any is not\n\n"
    "FILE must be a regular file: a FIFO, a device or a folder is refused before it is read.\n";

// Besides starting the messages, this is the error source that runLegacyFile compares with to tell
// bad usage from a failed action.
const QString CommandName = QStringLiteral("qorx legacy-file");

QByteArray readWhole(const QString& path)
{
    QFile f(path);
    // Tested before open() because a failed open is reported as PermissionDenied, which would
    // mislead for a path that does not exist.
    if (!QFileInfo::exists(path))
        throw QorxError(err::FileNotFound, path,
                        runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + path);
    // A FIFO would block the command, a device feed it without end.
    fs::refuseIfNotRegularFile(path);
    if (!f.open(QIODevice::ReadOnly))
        throw QorxError(err::PermissionDenied, path,
                        runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + path);
    return f.readAll();
}

// The name of the root element of a well-formed document.
QString rootName(const QString& text)
{
    // Takes the characters after the first angle bracket up to a blank, a slash or a closing
    // bracket, so a text starting with <docs id="1"> gives docs.
    static const QRegularExpression root(QStringLiteral("^\\s*<([^\\s/>?!]+)"));
    return root.match(text).captured(1);
}

// The plain document of an enciphered file; what is not one (an empty, cut, random or plain
// file deciphers to bytes that are no well-formed XML document) raises 321.
QByteArray decipheredDocument(const FileCipher& cipher, const QString& path)
{
    // Latin-1 maps each byte to one character, so the conversion for the XML test cannot fail on a
    // byte. The caller gets the untouched bytes, not the converted text.
    const QByteArray plain = cipher.decipher(readWhole(path));
    if (!xmlgen::isValidXml(QString::fromLatin1(plain)))
        throw QorxError(321, path, QStringLiteral("NOT WELL-FORMED once deciphered"));
    return plain;
}

int decipher(const QStringList& args, Io& io)
{
    if (args.size() != 1) {
        io.err << CommandName << ": decipher takes one file; see " << CommandName << " --help\n";
        return 2;
    }
    // The whole document is deciphered and tested before a byte is written, so a refused file
    // leaves standard output empty.
    QByteArray plain;
    try {
        plain = decipheredDocument(FileCipher(), args.first());
    } catch (const QorxError& e) {
        // Just the refusal is reported here, with the file's name; a missing or unreadable file
        // goes up to runLegacyFile, whose messages already carry the path.
        if (e.number() != 321)
            throw;
        io.err << CommandName << ": " << args.first() << ": " << e.description() << "\n";
        return 1;
    }
    // The bytes go straight to the device so that no text encoding changes them. Text still
    // buffered in the stream must go out first or it would land after them.
    io.out.flush();
    // A QTextStream that writes into a string has no device; the document is then added as Latin-1
    // text.
    if (QIODevice* device = io.out.device())
        device->write(plain);
    else
        io.out << QString::fromLatin1(plain);
    return 0;
}

int encipher(const CommandLine& line, Io& io)
{
    const QString out = line.value("--out");
    const QString saltHex = line.value("--salt");
    const QStringList& args = line.operands();
    if (args.size() != 1 || out.isEmpty()) {
        io.err << CommandName << ": encipher takes one file and --out FILE; see " << CommandName
               << " --help\n";
        return 2;
    }
    QByteArray salt;
    if (!saltHex.isEmpty()) {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{20}$"));
        // fromHex() skips characters that are no hexadecimal digits, so its result alone does not
        // prove the input good; the pattern is matched against the text as typed. The digits
        // 0102030405060708090a give the ten bytes 1 to 10.
        salt = QByteArray::fromHex(saltHex.toLatin1());
        if (!hex.match(saltHex).hasMatch() || !FileCipher::isDrawnSalt(salt)) {
            io.err << CommandName << ": --salt needs 20 hexadecimal digits, byte k being k or k + 1 (such as "
                   << "0102030405060708090a)\n";
            return 2;
        }
    }
    // Read whole and closed before the output is written, which matters when --out names the input
    // file itself.
    const QByteArray plain = readWhole(args.first());
    const FileCipher cipher;
    // An empty salt means --salt was not given, and the cipher then supplies its own. The plain
    // bytes are not tested for XML here, so check may refuse a file made by this action.
    fs::writeFileReplacing(out, salt.isEmpty() ? cipher.encipher(plain) : cipher.encipher(plain, salt));
    return 0;
}

int check(const QStringList& files, Io& io)
{
    if (files.isEmpty()) {
        io.err << CommandName << ": check needs at least one file; see " << CommandName << " --help\n";
        return 2;
    }
    int failures = 0;
    const FileCipher cipher;
    for (const QString& file : files) {
        // The try stands inside the loop so that one bad or missing file does not stop the rest.
        // Of three files with one bad, all three get a line and the exit status is 1.
        try {
            const QString text = QString::fromLatin1(decipheredDocument(cipher, file));
            io.out << file << ": well-formed, root <" << rootName(text) << ">\n";
            continue;
        } catch (const QorxError& e) {
            io.out << file << ": " << e.description() << "\n";
        }
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int runLegacyFile(const QStringList& arguments, Io& io)
{
    // The test for an empty list must come first, since first() needs an element. Both cases print
    // the usage, but a call without arguments exits 2.
    if (arguments.isEmpty() || isHelp(arguments.first())) {
        io.out << kUsage;
        return arguments.isEmpty() ? 2 : 0;
    }
    const QString action = arguments.first();
    const std::optional<CommandLine> line = readCommandLine(arguments.mid(1), {{"--out"}, {"--salt"}}, CommandName, io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        io.out << kUsage;
        return 0;
    }
    try {
        // Only encipher writes a file of its own.
        const bool reads = action == QLatin1String("decipher") || action == QLatin1String("check");
        // decipher and check read no option, so --out or --salt given to them is still unread and
        // is refused. encipher is left out because it reads its options later, inside its own
        // function.
        if (reads && !line->unread().isEmpty()) {
            io.err << CommandName << ": " << action << " takes no " << line->unread().first() << "; see "
                   << CommandName << " --help\n";
            return 2;
        }
        if (action == QLatin1String("decipher"))
            return decipher(line->operands(), io);
        if (action == QLatin1String("encipher"))
            return encipher(*line, io);
        if (action == QLatin1String("check"))
            return check(line->operands(), io);
    } catch (const QorxError& e) {
        io.err << CommandName << ": " << e.description() << "\n";
        // Status 2 needs both the number and this command as source; errors from readWhole carry
        // the path as source and give 1.
        return e.number() == err::InvalidCall && e.source() == CommandName ? 2 : 1;
    }
    io.err << CommandName << ": unknown action '" << action << "'; see " << CommandName << " --help\n";
    return 2;
}

} // namespace qorx::host

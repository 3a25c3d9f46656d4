/*
 * Turns the words of the bulk-copy command line into one BcpArguments value, and that value into a
 * repository connection string. parseArguments reads three positional words first and then walks
 * the options. Every fault it finds leaves through usage(), which throws, so a returned value has
 * passed all the checks here. connectionString chooses the engine from the database name alone and
 * can be called once that name is filled in.
 */
#include "BcpArguments.h"

#include "QorxError.h"
#include "db/Database.h"

#include <QFileInfo>

namespace qorx::bcp {

namespace {

[[noreturn]] void usage(const QString& message)
{
    throw QorxError(err::InvalidCall, QStringLiteral("bcp"), message);
}

// Values may arrive still wrapped in the double quotes of the command text.
QString unquote(const QString& value)
{
    // The size test stops a lone quote character from counting as both the opening and the closing
    // one: it comes back unchanged, while a pair of quotes gives an empty string.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// The tool's escapes in terminators: \t, \n, \r, \0 and \\.
QString unescape(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash swallows the next character only when the pair is a known escape. Otherwise
        // both stay, as does a backslash at the very end. Pairs are read from the left, so
        // backslash, backslash, t gives one backslash and a plain t, not a tab.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value.at(i + 1);
            if (n == QLatin1Char('t')) { out += QLatin1Char('\t'); ++i; continue; }
            if (n == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; continue; }
            if (n == QLatin1Char('r')) { out += QLatin1Char('\r'); ++i; continue; }
            if (n == QLatin1Char('0')) { out += QChar(0); ++i; continue; }
            if (n == QLatin1Char('\\')) { out += QLatin1Char('\\'); ++i; continue; }
        }
        out += c;
    }
    return out;
}

bool looksLikeFile(const QString& database)
{
    // A bare name without a known ending still counts as a file when one exists under it, so the
    // answer can depend on the working folder.
    return database.contains(QLatin1Char('/')) || database.contains(QLatin1Char('\\')) ||
           database.endsWith(QLatin1String(".db"), Qt::CaseInsensitive) ||
           database.endsWith(QLatin1String(".sqlite"), Qt::CaseInsensitive) ||
           database.endsWith(QLatin1String(".sqlite3"), Qt::CaseInsensitive) || QFileInfo(database).isFile();
}

} // namespace

QString BcpArguments::connectionString() const
{
    db::ConnectionInfo info;
    // For a file, the server, user and password are left out of the connection string even when
    // they were given.
    if (looksLikeFile(database)) {
        info.engine = db::Engine::SQLite;
        info.dataSource = database;
    } else {
        info.engine = db::Engine::PostgreSQL;
        info.dataSource = server;
        info.initialCatalog = database;
        info.userId = user;
        info.password = password;
    }
    return info.toString();
}

BcpArguments parseArguments(const QStringList& args, const QString& passwordFromEnvironment)
{
    if (args.size() < 3)
        usage(QStringLiteral("usage: bcp DATABASE..TABLE in FILE [options]"));
    BcpArguments a;
    const QString target = unquote(args.at(0));
    // The last ".." splits the target, so a path may hold dots itself: "../x.db..tab" gives
    // "../x.db" and "tab". The next test refuses a missing separator (-1), an empty database (0)
    // and an empty table.
    const qsizetype dots = target.lastIndexOf(QLatin1String(".."));
    if (dots <= 0 || dots + 2 >= target.size())
        usage(QStringLiteral("'%1' is not DATABASE..TABLE").arg(target));
    a.database = target.left(dots);
    a.table = target.mid(dots + 2);
    if (args.at(1).compare(QLatin1String("in"), Qt::CaseInsensitive) != 0)
        usage(QStringLiteral("only 'in' is supported, not '%1'").arg(args.at(1)));
    a.file = unquote(args.at(2));
    a.options.separator = QStringLiteral("\t");

    for (qsizetype i = 3; i < args.size(); ++i) {
        const QString opt = args.at(i);
        // Takes the next word and moves the loop index past it, so each option must call this
        // exactly once per value. The word is taken whatever it looks like, even with a leading
        // dash.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                usage(QStringLiteral("option %1 needs a value").arg(opt));
            return unquote(args.at(++i));
        };
        if (opt == QLatin1String("/c") || opt == QLatin1String("-c")) {
            continue;
        } else if (opt == QLatin1String("-m") || opt == QLatin1String("-b") || opt == QLatin1String("-C")) {
            // The value is dropped but must still be consumed, or the loop would read it as the
            // next option and refuse it as unknown.
            value(); // error limit, batch size, code page: the load is all or nothing, bytes stay as they are
        } else if (opt == QLatin1String("-t")) {
            a.options.separator = unescape(value());
        } else if (opt == QLatin1String("-r")) {
            // A row terminator "|" (before the line break) is the ORACLE form of the lines.
            const QString term = unescape(value());
            // Line breaks are removed before the comparison: a bar followed by \n leaves "|" and
            // sets the flag, while \r\n alone leaves nothing and changes nothing.
            QString before = term;
            before.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            if (before == QLatin1String("|"))
                a.options.oracleTerminator = true;
            else if (!before.isEmpty())
                usage(QStringLiteral("row terminator '%1' is not supported").arg(term));
        } else if (opt == QLatin1String("-S")) {
            a.server = value();
        } else if (opt == QLatin1String("-U")) {
            a.user = value();
        } else if (opt == QLatin1String("-P")) {
            a.password = value();
            a.passwordGiven = true;
        } else if (opt == QLatin1String("-e")) {
            a.options.errorFile = value();
        } else if (opt == QLatin1String("-T")) {
            continue;
        } else {
            usage(QStringLiteral("unknown option '%1'").arg(opt));
        }
    }
    // The flag is tested rather than the text, so an empty password given with -P stays empty and
    // does not fall back to the environment.
    if (!a.passwordGiven)
        a.password = passwordFromEnvironment;
    return a;
}

} // namespace qorx::bcp

#include "DatabaseInternal.h"

#include <QRegularExpression>

namespace qorx::db {

namespace {

// Whether a key names a password: "Password", "PWD", "passwd", "DatabasePassword" ... in any case.
bool namesPassword(QStringView key)
{
    key = key.trimmed();
    return key.endsWith(QLatin1String("password"), Qt::CaseInsensitive) ||
           key.endsWith(QLatin1String("passwd"), Qt::CaseInsensitive) ||
           key.endsWith(QLatin1String("pwd"), Qt::CaseInsensitive);
}

// Splits "a=1;b='x;y'" into key/value pairs. Values may be quoted with ' or " so that they can
// hold a ';'; a doubled quote inside a quoted value stands for one quote.
QList<QPair<QString, QString>> splitPairs(const QString& text)
{
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int eq = text.indexOf(QLatin1Char('='), i);
        const int semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            const QString rest = text.mid(i, semi < 0 ? -1 : semi - i).trimmed();
            // After a password the piece is likely the rest of it, cut at a ';' left unquoted.
            if (!rest.isEmpty() && !pairs.isEmpty() &&
                (namesPassword(pairs.last().first) ||
                 maskPasswords(pairs.last().second) != pairs.last().second))
                fail(QStringLiteral("Malformed connection string: the text after the value of '%1' is not a "
                                    "key=value pair (a value that holds ';' is written between quotes)")
                         .arg(pairs.last().first));
            if (!rest.isEmpty())
                fail(QStringLiteral("Malformed connection string: '%1' is not a key=value pair").arg(rest));
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        if (key.isEmpty())
            fail(QStringLiteral("Malformed connection string: a value has no key"));
        int j = eq + 1;
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && (text.at(j) == QLatin1Char('\'') || text.at(j) == QLatin1Char('"'))) {
            const QChar quote = text.at(j++);
            bool closed = false;
            while (j < n) {
                if (text.at(j) == quote) {
                    if (j + 1 < n && text.at(j + 1) == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    closed = true;
                    break;
                }
                value += text.at(j++);
            }
            if (!closed)
                fail(QStringLiteral("Malformed connection string: the value of '%1' has no closing quote").arg(key));
            const int next = text.indexOf(QLatin1Char(';'), j);
            if (!text.mid(j, next < 0 ? -1 : next - j).trimmed().isEmpty())
                fail(QStringLiteral("Malformed connection string: text after the quoted value of '%1'").arg(key));
            i = next < 0 ? n : next + 1;
        } else {
            const int next = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, next < 0 ? -1 : next - j).trimmed();
            i = next < 0 ? n : next + 1;
        }
        pairs.append({key, value});
    }
    return pairs;
}

QString quoteIfNeeded(const QString& value)
{
    if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('\'')) &&
        !value.startsWith(QLatin1Char('"')) && value.trimmed() == value)
        return value;
    return quotedConnectionValue(value);
}

Engine engineOfProvider(const QString& provider)
{
    const QString p = provider.trimmed().toLower();
    if (p == QLatin1String("sqlite") || p == QLatin1String("qsqlite") || p == QLatin1String("sqlite3"))
        return Engine::SQLite;
    if (p == QLatin1String("postgresql") || p == QLatin1String("postgres") || p == QLatin1String("pgsql") ||
        p == QLatin1String("qpsql"))
        return Engine::PostgreSQL;
    fail(QStringLiteral("Unknown provider '%1': use Provider=SQLite or Provider=PostgreSQL").arg(provider));
}

} // namespace

QString maskPasswords(const QString& text)
{
    if (!text.contains(QLatin1String("pwd"), Qt::CaseInsensitive) &&
        !text.contains(QLatin1String("passw"), Qt::CaseInsensitive))
        return text;
    // The keys namesPassword names, with their '='.
    static const QRegularExpression key(
        QStringLiteral(R"((?<![\w.:-])[\w.:-]*(?:password|passwd|pwd)\s*=[ \t]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QLatin1String masked("****");
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = key.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < copied)
            continue;
        const qsizetype from = m.capturedEnd();
        qsizetype to = from;
        const qsizetype n = text.size();
        if (QStringView(text).sliced(from).startsWith(masked)) {
            continue;
        } else if (to < n && (text.at(to) == QLatin1Char('\'') || text.at(to) == QLatin1Char('"'))) {
            // Quoted: a doubled quote, or one after a backslash (libpq), stays inside.
            const QChar quote = text.at(to++);
            while (to < n) {
                if (text.at(to) == QLatin1Char('\\') && to + 1 < n) {
                    to += 2;
                } else if (text.at(to) == quote) {
                    if (to + 1 < n && text.at(to + 1) == quote) {
                        to += 2;
                    } else {
                        ++to;
                        break;
                    }
                } else {
                    ++to;
                }
            }
        } else {
            // After ';' or at the start the pair is one of a connection string, whose value may
            // hold blanks; elsewhere blanks separate pairs (libpq) or end the text around it.
            qsizetype before = m.capturedStart();
            while (before > 0 && text.at(before - 1).isSpace())
                --before;
            const bool wholeValue = before == 0 || text.at(before - 1) == QLatin1Char(';');
            // A quote or bracket opened before the pair on its line, and not closed, closes
            // around it: "database '... password=x': ..." or "[...;PWD=x]".
            qsizetype lineStart = before;
            while (lineStart > 0 && text.at(lineStart - 1) != QLatin1Char('\n'))
                --lineStart;
            const QStringView ahead = QStringView(text).sliced(lineStart, before - lineStart);
            const bool inSingle = ahead.count(QLatin1Char('\'')) % 2 == 1;
            const bool inDouble = ahead.count(QLatin1Char('"')) % 2 == 1;
            const bool inSquare = ahead.count(QLatin1Char('[')) > ahead.count(QLatin1Char(']'));
            const bool inRound = ahead.count(QLatin1Char('(')) > ahead.count(QLatin1Char(')'));
            while (to < n) {
                const QChar c = text.at(to);
                if (c == QLatin1Char(';') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
                    (!wholeValue && c.isSpace()) || (inSingle && c == QLatin1Char('\'')) ||
                    (inDouble && c == QLatin1Char('"')) || (inSquare && c == QLatin1Char(']')) ||
                    (inRound && c == QLatin1Char(')')))
                    break;
                ++to;
            }
            while (to > from && text.at(to - 1).isSpace())
                --to;
        }
        if (to == from)
            continue;
        out += QStringView(text).sliced(copied, from - copied);
        out += masked;
        copied = to;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).sliced(copied);
    return out;
}

QString quotedConnectionValue(const QString& value)
{
    QString q = value;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// ---------------------------------------------------------------------------------------------
// ConnectionInfo

// "host", "host:port" or, as SQL Server writes it, "host,port".
static int portSeparator(const QString& ds)
{
    const qsizetype comma = ds.lastIndexOf(QLatin1Char(','));
    if (comma > 0)
        return int(comma);
    if (ds.startsWith(QLatin1Char('[')))
        return ds.contains(QLatin1String("]:")) ? int(ds.indexOf(QLatin1String("]:")) + 1) : -1;
    const qsizetype colon = ds.lastIndexOf(QLatin1Char(':'));
    return colon > 0 && ds.count(QLatin1Char(':')) == 1 ? int(colon) : -1;
}

QString ConnectionInfo::host() const
{
    const QString ds = dataSource.trimmed();
    const int sep = portSeparator(ds);
    QString h = sep > 0 ? ds.left(sep) : ds;
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    return h.isEmpty() ? QStringLiteral("localhost") : h;
}

int ConnectionInfo::port() const
{
    const QString explicitPort = keys.value(QStringLiteral("port"));
    if (!explicitPort.isEmpty()) {
        bool ok = false;
        const int p = explicitPort.toInt(&ok);
        if (ok)
            return p;
    }
    const QString ds = dataSource.trimmed();
    const int sep = portSeparator(ds);
    if (sep > 0) {
        bool ok = false;
        const int p = ds.mid(sep + 1).trimmed().toInt(&ok);
        if (ok)
            return p;
    }
    return 5432;
}

ConnectionInfo ConnectionInfo::parse(const QString& connectionString)
{
    const QString text = connectionString.trimmed();
    if (text.isEmpty())
        fail(QStringLiteral("The connection string is empty"));
    ConnectionInfo info;
    if (!text.contains(QLatin1Char('='))) {
        info.engine = Engine::SQLite;
        info.provider = QStringLiteral("SQLite");
        info.dataSource = text;
        info.keys.insert(QStringLiteral("provider"), info.provider);
        info.keys.insert(QStringLiteral("data source"), text);
        return info;
    }
    for (const auto& [key, value] : splitPairs(text))
        info.keys.insert(key.toLower(), value);

    auto pick = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const auto it = info.keys.constFind(QLatin1String(n));
            if (it != info.keys.constEnd())
                return it.value();
        }
        return QString();
    };
    info.provider = pick({"provider", "driver"});
    info.engine = info.provider.isEmpty() ? Engine::SQLite : engineOfProvider(info.provider);
    if (info.provider.isEmpty())
        info.provider = QStringLiteral("SQLite");
    info.dataSource = pick({"data source", "server", "host", "datasource"});
    info.initialCatalog = pick({"initial catalog", "database", "dbname"});
    info.userId = pick({"user id", "uid", "user", "username"});
    info.password = pick({"password", "pwd"});
    if (info.dataSource.isEmpty() && info.engine == Engine::SQLite)
        fail(QStringLiteral("The connection string names no Data Source (the SQLite file)"));
    if (info.engine == Engine::PostgreSQL && info.initialCatalog.isEmpty())
        fail(QStringLiteral("The connection string names no Initial Catalog (the PostgreSQL database)"));
    return info;
}

QString ConnectionInfo::withDefaultPassword(const QString& connectionString, const QString& password)
{
    if (password.isEmpty() || !connectionString.contains(QLatin1Char('=')))
        return connectionString;
    const ConnectionInfo info = parse(connectionString);
    if (info.keys.contains(QStringLiteral("password")) || info.keys.contains(QStringLiteral("pwd")))
        return connectionString;
    QString text = connectionString.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text + QStringLiteral(";Password=") + quoteIfNeeded(password);
}

QString ConnectionInfo::toString() const
{
    QStringList parts;
    parts << QStringLiteral("Provider=") + (engine == Engine::SQLite ? QStringLiteral("SQLite")
                                                                     : QStringLiteral("PostgreSQL"));
    parts << QStringLiteral("Data Source=") + quoteIfNeeded(dataSource);
    if (!initialCatalog.isEmpty())
        parts << QStringLiteral("Initial Catalog=") + quoteIfNeeded(initialCatalog);
    if (!userId.isEmpty())
        parts << QStringLiteral("User ID=") + quoteIfNeeded(userId);
    if (!password.isEmpty())
        parts << QStringLiteral("Password=") + quoteIfNeeded(password);
    if (keys.contains(QStringLiteral("port")))
        parts << QStringLiteral("Port=") + keys.value(QStringLiteral("port"));
    return parts.join(QLatin1Char(';'));
}

QString ConnectionInfo::redacted() const
{
    ConnectionInfo copy = *this;
    if (!copy.password.isEmpty())
        copy.password = QStringLiteral("****");
    // Another value may hold one of its own (a libpq-style "host=... password=..." data source).
    return maskPasswords(copy.toString());
}

} // namespace qorx::db

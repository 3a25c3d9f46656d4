#include "DatabaseInternal.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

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

// "scheme://" at the start of a text (a letter, then letters, digits, "+", "." or "-"): an
// address rather than a path or a connection string. Read by hand: a regular expression is
// compiled at its first use, which cost every program that opens a repository up to 140,000
// instructions.
bool isAddress(const QString& text)
{
    const qsizetype end = text.indexOf(QLatin1String("://"));
    if (end <= 0)
        return false;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'.' || c == u'-';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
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
            // After a password (of its own key, of a user name "user:password" or of an address)
            // the piece is likely the rest of it, cut at a ';' left unquoted.
            const auto holdsPassword = [](const QString& key, const QString& value) {
                const QString pair = key + QLatin1Char('=') + value;
                return namesPassword(key) || maskPasswords(pair) != pair || isAddress(value.trimmed());
            };
            if (!rest.isEmpty() && !pairs.isEmpty() && holdsPassword(pairs.last().first, pairs.last().second))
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

QString decoded(QStringView part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

// The pieces of a PostgreSQL address as libpq finds them in what follows "scheme://": the user
// name and password end at the first "@" before any "/" (so that "?", "#", quotes, ";" and blanks
// stand in a password as they are), the host part at "/" or "?", the database at "?".
struct AddressParts
{
    bool hasUserInfo = false;
    QStringView userInfo;
    QStringView hostPart;
    QStringView database;
    bool hasQuery = false;
    QStringView query;
};

AddressParts splitAddress(QStringView rest)
{
    AddressParts parts;
    qsizetype end = 0;
    while (end < rest.size() && rest.at(end) != QLatin1Char('@') && rest.at(end) != QLatin1Char('/'))
        ++end;
    if (end < rest.size() && rest.at(end) == QLatin1Char('@')) {
        parts.hasUserInfo = true;
        parts.userInfo = rest.first(end);
        rest = rest.sliced(end + 1);
    }
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        parts.hasQuery = true;
        parts.query = rest.sliced(q + 1);
        rest = rest.first(q);
    }
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        parts.database = rest.sliced(slash + 1);
        rest = rest.first(slash);
    }
    parts.hostPart = rest;
    return parts;
}

// A PostgreSQL address as libpq reads it:
// postgresql://[user[:password]@][host][:port][/database][?key=value&...], each part
// percent-encoded; "postgres://" alike. Keys of the query take the place of its pieces (host,
// port, dbname, user, password); the others are kept among the keys. No error names any part of
// the address: where libpq's reading splits a password, what the error shows would hold a piece of
// it.
ConnectionInfo fromAddress(const QString& text)
{
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    const QString scheme = text.left(schemeEnd).toLower();
    if (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres"))
        fail(QStringLiteral("An address of the scheme '%1' is not one of a PostgreSQL database "
                            "(postgresql://user@host:port/database); "
                            "an SQLite repository is named by its file path")
                 .arg(text.left(schemeEnd)));
    const AddressParts parts = splitAddress(QStringView(text).sliced(schemeEnd + 3));
    // An "@" beyond the user name and password is one libpq reads into the host or the database,
    // where it was surely meant to end them (or stand in them): refused rather than guessed.
    if (parts.hostPart.contains(QLatin1Char('@')) || parts.database.contains(QLatin1Char('@')))
        fail(QStringLiteral("The PostgreSQL address holds an \"@\" that libpq does not read as the end of its "
                            "user name and password, which end at the first \"@\" before any \"/\": write an "
                            "\"@\" in them as %40 and a \"/\" as %2F"));
    QString user, password;
    bool passwordGiven = false;
    if (parts.hasUserInfo) {
        const qsizetype colon = parts.userInfo.indexOf(QLatin1Char(':'));
        user = decoded(colon < 0 ? parts.userInfo : parts.userInfo.first(colon));
        if (colon >= 0) {
            password = decoded(parts.userInfo.sliced(colon + 1));
            passwordGiven = true;
        }
    }
    QString database = decoded(parts.database);
    const QStringView query = parts.query;
    QStringView rest = parts.hostPart;
    if (rest.contains(QLatin1Char(',')))
        fail(QStringLiteral("The PostgreSQL address names more than one host; name one"));
    QString host, port;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0 || (close + 1 < rest.size() && rest.at(close + 1) != QLatin1Char(':')))
            fail(QStringLiteral("The PostgreSQL address has a malformed host"));
        host = rest.first(close + 1).toString();
        port = rest.sliced(std::min(rest.size(), close + 2)).toString();
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        host = decoded(colon < 0 ? rest : rest.first(colon));
        port = colon < 0 ? QString() : rest.sliced(colon + 1).toString();
    }
    ConnectionInfo info;
    info.engine = Engine::PostgreSQL;
    info.provider = QStringLiteral("PostgreSQL");
    for (const QStringView pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            fail(QStringLiteral("The PostgreSQL address has a query part that is not key=value"));
        const QString key = decoded(pair.first(eq)).toLower();
        const QString value = decoded(pair.sliced(eq + 1));
        if (key == QLatin1String("host"))
            host = value;
        else if (key == QLatin1String("port"))
            port = value;
        else if (key == QLatin1String("dbname"))
            database = value;
        else if (key == QLatin1String("user"))
            user = value;
        else if (key == QLatin1String("password"))
            password = value, passwordGiven = true;
        else
            info.keys.insert(key, value);
    }
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number <= 0 || number > 65535)
            fail(QStringLiteral("The PostgreSQL address gives a port that is not a number from 1 to 65535"));
    }
    if (database.isEmpty())
        fail(QStringLiteral("The PostgreSQL address names no database (postgresql://user@host:port/database)") +
             (parts.userInfo.contains(QLatin1Char('?'))
                  ? QStringLiteral("; libpq reads all before its first \"@\" as the user name and password, "
                                   "so an \"@\" in its query is written %40")
                  : QString()));
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    info.dataSource = port.isEmpty() ? host : host + QLatin1Char(':') + port;
    info.initialCatalog = database;
    info.userId = user;
    info.password = password;
    info.keys.insert(QStringLiteral("provider"), info.provider);
    info.keys.insert(QStringLiteral("data source"), info.dataSource);
    info.keys.insert(QStringLiteral("initial catalog"), database);
    if (!user.isEmpty())
        info.keys.insert(QStringLiteral("user id"), user);
    if (passwordGiven)
        info.keys.insert(QStringLiteral("password"), password);
    return info;
}

} // namespace

namespace {

const QLatin1String kMasked("****");

// Where the value that begins at `from` ends; `pairStart` is where its key begins. A quoted value
// ends at its closing quote: a doubled quote, or one after a backslash (libpq), stays inside; in
// a value quoted with the same quote around the pair, whose quotes are doubled, the value opens
// with a doubled quote and ends at the next doubled one.
qsizetype valueEnd(const QString& text, qsizetype from, qsizetype pairStart)
{
    const qsizetype n = text.size();
    qsizetype to = from;
    // A quote or bracket opened before the pair on its line, and not closed, closes around it:
    // "database '... password=x': ..." or "[...;PWD=x]".
    qsizetype lineStart = pairStart;
    while (lineStart > 0 && text.at(lineStart - 1) != QLatin1Char('\n'))
        --lineStart;
    const QStringView ahead = QStringView(text).sliced(lineStart, pairStart - lineStart);
    if (to < n && (text.at(to) == QLatin1Char('\'') || text.at(to) == QLatin1Char('"'))) {
        const QChar quote = text.at(to);
        const auto quotes = [&](qsizetype at, int count) {
            for (int k = 0; k < count; ++k)
                if (at + k >= n || text.at(at + k) != quote)
                    return false;
            return true;
        };
        if (ahead.count(quote) % 2 == 1 && quotes(to, 2) && !quotes(to, 3)) {
            to += 2;
            while (to < n) {
                if (quotes(to, 4))
                    to += 4;
                else if (quotes(to, 2))
                    return to + 2;
                else if (text.at(to) == quote)
                    return to;
                else
                    to += text.at(to) == QLatin1Char('\\') && to + 1 < n ? 2 : 1;
            }
            return to;
        }
        ++to;
        while (to < n) {
            if (text.at(to) == QLatin1Char('\\') && to + 1 < n) {
                to += 2;
            } else if (text.at(to) == quote) {
                if (!quotes(to + 1, 1))
                    return to + 1;
                to += 2;
            } else {
                ++to;
            }
        }
        return to;
    }
    // After ';' or at the start the pair is one of a connection string, whose value may hold
    // blanks; elsewhere blanks separate pairs (libpq) or end the text around it.
    qsizetype before = pairStart;
    while (before > 0 && text.at(before - 1).isSpace())
        --before;
    const bool wholeValue = before == 0 || text.at(before - 1) == QLatin1Char(';');
    qsizetype valueLineStart = before;
    while (valueLineStart > 0 && text.at(valueLineStart - 1) != QLatin1Char('\n'))
        --valueLineStart;
    const QStringView aheadOfValue = QStringView(text).sliced(valueLineStart, before - valueLineStart);
    const bool inSingle = aheadOfValue.count(QLatin1Char('\'')) % 2 == 1;
    const bool inDouble = aheadOfValue.count(QLatin1Char('"')) % 2 == 1;
    const bool inSquare = aheadOfValue.count(QLatin1Char('[')) > aheadOfValue.count(QLatin1Char(']'));
    const bool inRound = aheadOfValue.count(QLatin1Char('(')) > aheadOfValue.count(QLatin1Char(')'));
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
    return to;
}

struct Span
{
    qsizetype from;
    qsizetype to;
};

// The values of keys that name a password.
void passwordValues(const QString& text, QList<Span>& spans)
{
    if (!text.contains(QLatin1String("pwd"), Qt::CaseInsensitive) &&
        !text.contains(QLatin1String("passw"), Qt::CaseInsensitive))
        return;
    // The keys namesPassword names, with their '='.
    static const QRegularExpression key(
        QStringLiteral(R"((?<![\w.:-])[\w.:-]*(?:password|passwd|pwd)\s*=[ \t]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator it = key.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype from = m.capturedEnd();
        if (QStringView(text).sliced(from).startsWith(kMasked))
            continue;
        spans.append({from, valueEnd(text, from, m.capturedStart())});
    }
}

// A user name given with its password in address form, "User ID=user:password": what follows
// the colon.
void passwordsOfUsers(const QString& text, QList<Span>& spans)
{
    if (!text.contains(QLatin1Char(':')))
        return;
    static const QRegularExpression key(
        QStringLiteral(R"((?<![\w.:-])(?:user[ _]?id|uid|user|user[ _]?name|login)\s*=[ \t]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator it = key.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype from = m.capturedEnd();
        qsizetype to = valueEnd(text, from, m.capturedStart());
        const qsizetype colon = text.indexOf(QLatin1Char(':'), from);
        if (colon < 0 || colon >= to)
            continue;
        if (to > colon + 1 && (text.at(to - 1) == QLatin1Char('\'') || text.at(to - 1) == QLatin1Char('"')) &&
            text.at(from) == text.at(to - 1))
            --to;
        if (to > colon + 1 && !QStringView(text).sliced(colon + 1).startsWith(kMasked))
            spans.append({colon + 1, to});
    }
}

// The password of every address, "scheme://user:password@host...": from the first ':' of the
// user name and password, which libpq ends at the first '@' before any '/', up to the last '@'
// before that '/' (or the end of the line), so that an '@', '?', '#', quote, ';' or blank in the
// password hides the whole of it.
void passwordsOfAddresses(const QString& text, QList<Span>& spans)
{
    static const QRegularExpression scheme(
        QStringLiteral(R"((?<![A-Za-z0-9+.-])[A-Za-z][A-Za-z0-9+.-]*://)"));
    QRegularExpressionMatchIterator it = scheme.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedEnd();
        qsizetype end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('/') && text.at(end) != QLatin1Char('\n') &&
               text.at(end) != QLatin1Char('\r'))
            ++end;
        const qsizetype firstAt = text.indexOf(QLatin1Char('@'), start);
        if (firstAt < 0 || firstAt >= end)
            continue;
        const qsizetype colon = text.indexOf(QLatin1Char(':'), start);
        const qsizetype lastAt = text.lastIndexOf(QLatin1Char('@'), end - 1);
        if (colon < 0 || colon > firstAt || colon + 1 == lastAt ||
            QStringView(text).sliced(colon + 1, lastAt - colon - 1) == kMasked)
            continue;
        spans.append({colon + 1, lastAt});
    }
}

} // namespace

QString maskPasswords(const QString& text)
{
    QList<Span> spans;
    passwordValues(text, spans);
    passwordsOfUsers(text, spans);
    passwordsOfAddresses(text, spans);
    if (spans.isEmpty())
        return text;
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    QString out;
    qsizetype copied = 0;
    for (const Span& span : spans) {
        if (span.to <= span.from)
            continue;
        if (span.from < copied) {
            // Overlapping spans hide their union.
            copied = std::max(copied, span.to);
            continue;
        }
        out += QStringView(text).sliced(copied, span.from - copied);
        out += kMasked;
        copied = span.to;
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
    if (isAddress(text))
        return fromAddress(text);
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
    if (isAddress(info.dataSource.trimmed())) {
        // What the address names stands where the string gives no key of their own.
        const ConnectionInfo address = fromAddress(info.dataSource.trimmed());
        if (!pick({"provider", "driver"}).isEmpty() && info.engine != Engine::PostgreSQL)
            fail(QStringLiteral(
                     "The connection string gives Provider=%1 and the address of a PostgreSQL database")
                     .arg(info.provider));
        info.engine = Engine::PostgreSQL;
        info.provider = address.provider;
        info.dataSource = address.dataSource;
        if (info.initialCatalog.isEmpty())
            info.initialCatalog = address.initialCatalog;
        if (info.userId.isEmpty())
            info.userId = address.userId;
        if (!info.keys.contains(QStringLiteral("password")) && !info.keys.contains(QStringLiteral("pwd")))
            info.password = address.password;
        for (auto it = address.keys.constBegin(); it != address.keys.constEnd(); ++it)
            if (it.key() == QLatin1String("data source") || !info.keys.contains(it.key()))
                info.keys.insert(it.key(), it.value());
    }
    if (info.dataSource.isEmpty() && info.engine == Engine::SQLite)
        fail(QStringLiteral("The connection string names no Data Source (the SQLite file)"));
    if (info.engine == Engine::PostgreSQL && info.initialCatalog.isEmpty())
        fail(QStringLiteral("The connection string names no Initial Catalog (the PostgreSQL database)"));
    return info;
}

QString ConnectionInfo::withDefaultPassword(const QString& connectionString, const QString& password)
{
    if (password.isEmpty())
        return connectionString;
    if (isAddress(connectionString.trimmed())) {
        if (parse(connectionString).keys.contains(QStringLiteral("password")))
            return connectionString;
        const QString text = connectionString.trimmed();
        // A '?' of the user name is no query's.
        const AddressParts parts = splitAddress(QStringView(text).sliced(text.indexOf(QLatin1String("://")) + 3));
        const QString joint = !parts.hasQuery ? QStringLiteral("?") : parts.query.isEmpty() ? QString() : QStringLiteral("&");
        return text + joint + QStringLiteral("password=") + QString::fromLatin1(QUrl::toPercentEncoding(password));
    }
    if (!connectionString.contains(QLatin1Char('=')))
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
    // Each value masked before it is written: quoting it again would double the quotes the mask
    // reads a quoted password by.
    ConnectionInfo copy = *this;
    if (!copy.password.isEmpty())
        copy.password = QStringLiteral("****");
    copy.dataSource = maskPasswords(dataSource);
    copy.initialCatalog = maskPasswords(initialCatalog);
    if (const qsizetype colon = userId.indexOf(QLatin1Char(':')); colon >= 0)
        copy.userId = userId.left(colon + 1) + kMasked;
    // Another value may hold one of its own (a libpq-style "host=... password=..." data source).
    return maskPasswords(copy.toString());
}

} // namespace qorx::db

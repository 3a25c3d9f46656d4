/*
 * Expands library function includes in a block of rule variables and gathers the source tables
 * those functions declare. includedFunctions cuts out one #include directive at a time and passes
 * its name through functionDefinition to lookUp, which fetches the body from the repository and
 * has tableDeclarations strip its table lines. Both loops share the scan helpers: find a keyword,
 * read the name after it, cut the directive, then search again from the same place. Positions are
 * 1-based qint64 values, and 0 means not found. Fetched bodies are not searched for further
 * #include directives.
 */
#include "FunctionLibrary.h"

#include "LegacyContext.h"
#include "RepositoryKeys.h"
#include "RuleLexer.h"
#include "Vb.h"
#include "XmlRepository.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

using qorx::vb::Compare;

namespace qorx::xmlgen::legacy {

namespace {

const QString WordDelimiters = QStringLiteral(" ~!@#$%^&*()`?'\\|.,[]{}<>-\"\r\n\t");
// Lacks the full stop that WordDelimiters has, so a qualified name such as db.orders is read as
// one table name.
const QString TableDelimiters = QStringLiteral(" ~!@#$%^&*()`?'\\|,[]{}<>-\"\r\n\t");

QChar at(const QString& s, qint64 pos) // 1-based; a null character outside the text
{
    return pos >= 1 && pos <= s.size() ? s[pos - 1] : QChar();
}

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

qint64 skipBlanks(const QString& text, qint64 p)
{
    while (p <= text.size() && isBlankOrTab(at(text, p)))
        ++p;
    return p;
}

// The host's window stays responsive during a long scan. A run scans every document's
// variables: handing over at most every 50 ms keeps the window as responsive to the eye as
// handing over per directive, at a fraction of its cost.
void yieldToHost()
{
    constexpr qint64 YieldIntervalMs = 50;
    thread_local QElapsedTimer sinceLast;
    if (!QCoreApplication::instance() || (sinceLast.isValid() && sinceLast.elapsed() < YieldIntervalMs))
        return;
    QCoreApplication::processEvents();
    // Restarted after the events have run, so time spent in their handlers does not count towards
    // the next interval.
    sinceLast.start();
}

QList<qint64> profileNumbers(const QString& list)
{
    QList<qint64> numbers;
    // "3,,7" gives 3 and 7, because empty parts are dropped, but "3, ,7" throws: a part holding
    // just a blank is kept and is not a number.
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = vb::Trim(item).toLongLong(&ok);
        if (!ok)
            throw QorxError::runtime(err::TypeMismatch, QStringLiteral("Get_Function_Definition"));
        numbers << n;
    }
    return numbers;
}

} // namespace

namespace scan {

qint64 findKeyword(qint64 start, const QString& text, const QString& keyword)
{
    // A start beyond the text is normal: cutting a directive on the last line can leave the
    // caller's position there. The plain substring test avoids tokenizing text that cannot match.
    if (start < 1 || start > text.size() || !text.contains(keyword, Qt::CaseInsensitive))
        return 0;
    // Comments and literals are read as the rules' own: an apostrophe or a quote inside a
    // literal, or a quote inside a comment, hides no directive after it.
    const lex::Tokens tokens = lex::tokenize(text, lex::LegacyStoredRuleSyntax);
    const auto isCode = [&](qint64 position) {
        const qsizetype at = qsizetype(position - 1);
        // Finds the first token ending after the 0-based position; the binary search relies on
        // tokens being in text order.
        const auto token = std::lower_bound(tokens.begin(), tokens.end(), at,
                                            [](const lex::Token& t, qsizetype a) { return t.end() <= a; });
        return token == tokens.end() ||
               !(lex::isLiteral(token->kind) || token->kind == lex::TokenKind::Comment);
    };
    qint64 point = start;
    for (;;) {
        const qint64 hit = vb::InStr(point, text, keyword, Compare::Text);
        if (hit == 0)
            return 0;
        const bool wordBefore = hit == 1 || WordDelimiters.contains(at(text, hit - 1));
        const qint64 after = hit + keyword.size();
        const bool wordAfter = after > text.size() || WordDelimiters.contains(at(text, after));
        if (isCode(hit) && wordBefore && wordAfter)
            return hit;
        point = after + 1;
        if (point >= text.size())
            return 0;
    }
}

// Reads the name between angle brackets, with blanks allowed around it. For "#include < Calc >"
// and position 9, the bracket is at 10, the name runs from 12 to 15, and end becomes 17, the
// closing bracket. An empty result means a bracket or the name is missing.
QString includeName(qint64 position, const QString& text, qint64& end)
{
    qint64 p = skipBlanks(text, position);
    if (at(text, p) != QLatin1Char('<')) {
        end = p;
        return {};
    }
    p = skipBlanks(text, p + 1);
    const qint64 start = p;
    while (p <= text.size() && !WordDelimiters.contains(at(text, p)))
        ++p;
    const QString name = text.mid(start - 1, p - start);
    p = skipBlanks(text, p);
    end = p;
    return at(text, p) == QLatin1Char('>') ? name : QString();
}

QString tableName(qint64 position, const QString& text, qint64& end)
{
    qint64 p = skipBlanks(text, position);
    if (at(text, p) == QLatin1Char('\r') || at(text, p) == QLatin1Char('\n')) {
        end = p;
        return {};
    }
    const qint64 start = p;
    while (p <= text.size() && !TableDelimiters.contains(at(text, p)))
        ++p;
    end = p;
    const QChar stop = at(text, p);
    // The name must be followed by a blank, a line break or the end of the text. "table a,b" stops
    // at the comma and yields an empty name, which the caller reports as an error, so a
    // declaration holds one table.
    const bool terminated = p > text.size() || stop == QLatin1Char(' ') || stop == QLatin1Char('\r') ||
                            stop == QLatin1Char('\n') || stop == QLatin1Char('\t');
    return terminated ? text.mid(start - 1, p - start) : QString();
}

// Removes the text from hit up to the line break, including anything after the name on that line.
// Text before the directive and the break itself stay, so the line count is unchanged.
QString cutDirective(const QString& text, qint64 hit, qint64 from)
{
    qint64 brk = vb::InStr(std::max<qint64>(from, 1), text, QStringLiteral("\r"));
    if (brk == 0)
        brk = vb::InStr(std::max<qint64>(from, 1), text, QStringLiteral("\n"));
    return brk == 0 ? text.left(hit - 1) : text.left(hit - 1) + text.mid(brk - 1);
}

} // namespace scan

void FunctionLibrary::includedFunctions(QString& variables, QString& functions, QString& sourceTables)
{
    const QString keyword = QStringLiteral("#include");
    QString copy = variables;
    QString collected;
    qint64 hit = scan::findKeyword(1, copy, keyword);
    while (hit != 0) {
        qint64 end = 0;
        const QString name = scan::includeName(hit + keyword.size(), copy, end);
        if (name.isEmpty())
            throw QorxError(1000, QString(), QStringLiteral("Function name missing"));
        QString tables;
        collected += QStringLiteral("\r\n") + functionDefinition(name, tables);
        // sourceTables is extended and keeps what the caller passed in, whereas functions is
        // replaced at the end. If a later include throws, variables and functions are untouched
        // but sourceTables may already have grown.
        if (!vb::Trim(tables).isEmpty())
            sourceTables =
                vb::Trim(sourceTables).isEmpty() ? tables : sourceTables + QStringLiteral(" , ") + tables;
        copy = scan::cutDirective(copy, hit, end);
        yieldToHost();
        hit = scan::findKeyword(hit, copy, keyword);
    }
    variables = copy;
    functions = collected;
}

QString FunctionLibrary::functionDefinition(const QString& name, QString& tables)
{
    if (name.isEmpty())
        return {};
    try {
        return lookUp(name, tables);
    } catch (...) {
        throw QorxError(1000, QString(),
                        name + QStringLiteral("Function does not exist in the function repository."));
    }
}

QString FunctionLibrary::lookUp(const QString& name, QString& tables)
{
    XmlRepository& repo = m_ctx.repo();
    const qint64 mprf =
        repo.libraryFunctionProfile(name, profileNumbers(m_ctx.parentProfileList)).value_or(0);
    QString vers, rele, cust, dver, drel, dcus;
    bool revisionControl = false;
    if (const std::optional<Record> profile = repo.profile(mprf)) {
        vers = text(*profile, "vers");
        rele = text(*profile, "rele");
        cust = text(*profile, "cust");
        revisionControl = schema::underRevisionControl(text(*profile, "scme"));
    }
    if (revisionControl) {
        if (const std::optional<Record> dev = repo.developmentVrc(mprf)) {
            dver = text(*dev, "dver");
            drel = text(*dev, "drel");
            dcus = text(*dev, "dcus");
        }
    }
    QString body;
    // One non-empty part of the development key is enough to try it. If that row is missing or its
    // fdef is empty, the profile's own key is used below.
    if (!QString(dver + drel + dcus).isEmpty() && m_ctx.considerCheckedOut) {
        if (const std::optional<Record> row = repo.libraryFunction(mprf, dver, drel, dcus, name))
            body = text(*row, "fdef");
    }
    if (body.isEmpty()) {
        // A missing row is an error here, but a row with an empty fdef is not: the empty body is
        // returned and tables stays as it was.
        const std::optional<Record> row = repo.libraryFunction(mprf, vers, rele, cust, name);
        if (!row)
            throw QorxError(1000, QString(), QStringLiteral("not found"));
        body = text(*row, "fdef");
    }
    if (!body.isEmpty())
        tableDeclarations(body, tables);
    return body;
}

// Moves the table declarations out of body into a list that replaces tables. "table
// orders\r\ntable db.items\r\nx=1" leaves two empty lines before x=1 and gives "orders ,
// db.items". Both outputs are assigned after the loop, so a missing name leaves them unchanged.
void FunctionLibrary::tableDeclarations(QString& body, QString& tables)
{
    const QString keyword = QStringLiteral("table");
    QString copy = body;
    QString list;
    qint64 hit = scan::findKeyword(1, copy, keyword);
    while (hit != 0) {
        qint64 end = 0;
        const QString name = scan::tableName(hit + keyword.size(), copy, end);
        if (name.isEmpty())
            throw QorxError(1000, QString(), QStringLiteral("Tablename missing in table declaration."));
        list = list.isEmpty() ? name : list + QStringLiteral(" , ") + name;
        copy = scan::cutDirective(copy, hit, end);
        yieldToHost();
        // Searching from hit again works because the cut moved the rest of the text up to that
        // position.
        hit = scan::findKeyword(hit, copy, keyword);
    }
    body = copy;
    tables = list;
}

} // namespace qorx::xmlgen::legacy

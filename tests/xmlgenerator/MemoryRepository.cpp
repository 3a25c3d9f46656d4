/*
 * Answers repository queries by filtering and sorting rows held in memory. Every query reaches
 * where(), directly or through another method; it first checks the simulated connection, then
 * copies the matching rows of one table and sorts them if asked. The public methods differ mainly
 * in table name, predicate and order columns, and the single-row ones take the first row left or
 * return nothing. Methods that return a reference first store their result in m_rules or m_cache,
 * and they run the query again on each call, so changed rows and a failing connection show at
 * once.
 */
#include "MemoryRepository.h"

#include "QorxError.h"
#include "Vb.h"

#include <algorithm>

namespace qorx::xmlgen::test {

namespace {

bool eq(const Record& r, const char* column, const QString& value)
{
    // A null column matches no value, not even an empty one, as in an SQL comparison. Trailing
    // blanks of the value looked for are dropped, so "td  " finds a stored "td".
    return !isNull(r, column) && text(r, column) == vb::RTrim(value);
}

// All seven key parts must match. The last three column names are parameters because zqmap170
// holds two table codes per row, one under cpac, cmod, cflno and one under bpac, bmod, bflno; the
// defaults suit the tables with a single object key.
bool keyMatches(const Record& r, const ObjectKey& k, const char* pac = "tcpac", const char* mod = "tcmod",
                const char* tbl = "tflno")
{
    return r.value(QStringLiteral("mprf")).toLongLong() == k.mprf && eq(r, "vers", k.vers) && eq(r, "rele", k.rele) &&
           eq(r, "cust", k.cust) && eq(r, pac, k.pac) && eq(r, mod, k.mod) && eq(r, tbl, k.tbl);
}

bool tableMatches(const Record& r, const QString& appl, const QString& code)
{
    // The rows hold a table code in three columns, so the joined code is split first and compared
    // part by part.
    const CodeParts p = splitCode(code);
    return eq(r, "appl", appl) && eq(r, "cpac", p.pac) && eq(r, "cmod", p.mod) && eq(r, "flno", p.tbl);
}

} // namespace

RepositoryRows& RepositoryRows::add(const QString& table, std::initializer_list<std::pair<const char*, QVariant>> columns)
{
    Record r;
    for (const auto& [name, value] : columns)
        r.insert(QLatin1String(name), value);
    // The first row added creates the table's entry. Rows keep the order of the add() calls, which
    // decides which row an unsorted single-row query finds.
    tables[table].push_back(r);
    return *this;
}

void MemoryRepository::check() const
{
    // where() calls this before it looks at a row, so a failing connection throws even for a table
    // that has no rows.
    if (m_fail)
        throw QorxError(-2147467259, QStringLiteral("Database"), QStringLiteral("connection lost"));
}

std::vector<Record> MemoryRepository::where(const QString& table, const std::function<bool(const Record&)>& pred,
                                            const QStringList& orderBy)
{
    check();
    std::vector<Record> out;
    // A table that was never filled gives an empty list here instead of an error, and value() adds
    // no entry for it, as operator[] would.
    for (const Record& r : m_rows.tables.value(table))
        if (pred(r))
            out.push_back(r);
    // The sort is stable, so rows equal in every order column stay in the order they were added.
    // Without order columns the rows keep that order altogether.
    if (!orderBy.isEmpty())
        std::stable_sort(out.begin(), out.end(), [&](const Record& a, const Record& b) {
            for (const QString& c : orderBy) {
                // The values are compared as variants, not as text: the integers 2 and 10 sort in
                // that order, while the strings "10" and "2" sort with "10" first.
                const QVariant va = a.value(c), vb = b.value(c);
                // A pair that has no defined order counts as equal here, and the next column
                // decides.
                const int cmp = QVariant::compare(va, vb) == QPartialOrdering::Less      ? -1
                                : QVariant::compare(va, vb) == QPartialOrdering::Greater ? 1
                                                                                         : 0;
                if (cmp != 0)
                    return cmp < 0;
            }
            // Rows equal in all columns must compare as not less in both directions, since
            // std::stable_sort requires a strict ordering.
            return false;
        });
    return out;
}

std::optional<Record> MemoryRepository::profile(qint64 mprf)
{
    auto rows = where(QStringLiteral("zqmap100"), [&](const Record& r) { return r.value(QStringLiteral("mprf")).toLongLong() == mprf; });
    return rows.empty() ? std::nullopt : std::optional<Record>(rows.front());
}

std::optional<Record> MemoryRepository::profileByVrc(const QString& vers, const QString& rele, const QString& cust)
{
    // Several profiles can share a VRC. Sorting by mprf makes the lowest number win: of profiles 7
    // and 3 with the same VRC, 3 is returned whichever was added first.
    auto rows = where(QStringLiteral("zqmap100"),
                      [&](const Record& r) { return eq(r, "vers", vers) && eq(r, "rele", rele) && eq(r, "cust", cust); },
                      {QStringLiteral("mprf")});
    return rows.empty() ? std::nullopt : std::optional<Record>(rows.front());
}

std::optional<Record> MemoryRepository::developmentVrc(qint64 mprf)
{
    auto rows = where(QStringLiteral("zqmap105"), [&](const Record& r) { return r.value(QStringLiteral("mprf")).toLongLong() == mprf; });
    return rows.empty() ? std::nullopt : std::optional<Record>(rows.front());
}

namespace {
// Keeps the order and the number of the rows, so sorting is left to the query that supplies them.
TableCodeList codesOf(const std::vector<Record>& rows)
{
    TableCodeList codes;
    for (const Record& r : rows)
        codes.push_back(TableCode{text(r, "cpac"), text(r, "cmod"), text(r, "flno")});
    return codes;
}
} // namespace

TableCodeList MemoryRepository::targetTables(const QString& appl, const QStringList& codes)
{
    return codesOf(where(
        QStringLiteral("zqddi140"),
        [&](const Record& r) {
            // Codes that are not exactly 8 characters long are passed over. Each row is tested
            // once against the whole list, so a code given twice still yields its table once, and
            // the result follows the sort columns, not the order of the list. An empty list
            // selects nothing.
            for (const QString& c : codes)
                if (c.size() == 8 && tableMatches(r, appl, c))
                    return true;
            return false;
        },
        {QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}));
}

TableCodeList MemoryRepository::targetTables(const QString& appl, const TableRange& g)
{
    // Both bounds are inclusive and lose their trailing blanks before the comparison, which is by
    // characters and not by number.
    auto between = [](const QString& v, const QString& lo, const QString& hi) {
        return v >= vb::RTrim(lo) && v <= vb::RTrim(hi);
    };
    return codesOf(where(
        QStringLiteral("zqddi140"),
        [&](const Record& r) {
            // Each part must lie in its own range; the code is not compared as a whole. From td,
            // aaa, 100 to td, zzz, 200 the table td, mmm, 300 is left out, although its joined
            // code lies between the two joined bounds.
            return eq(r, "appl", appl) && between(text(r, "cpac"), g.fromPac, g.toPac) &&
                   between(text(r, "cmod"), g.fromMod, g.toMod) && between(text(r, "flno"), g.fromTbl, g.toTbl);
        },
        {QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}));
}

std::optional<Record> MemoryRepository::header(const ObjectKey& key, const QStringList& statuses)
{
    auto rows = where(QStringLiteral("zqmap120"), [&](const Record& r) {
        // An empty status list means that a header of any status will do.
        return keyMatches(r, key) && (statuses.isEmpty() || statuses.contains(text(r, "stat")));
    });
    return rows.empty() ? std::nullopt : std::optional<Record>(rows.front());
}

const std::vector<Record>& MemoryRepository::rules(const ObjectKey& key)
{
    // The assignment replaces the rows of the previous call, so a reference obtained for one key
    // shows the rows of the next key asked for. Copy the rows if two keys are needed at once.
    return m_rules = where(QStringLiteral("zqmap140"), [&](const Record& r) { return keyMatches(r, key); },
                           {QStringLiteral("dnum"), QStringLiteral("fdnm")});
}

std::vector<Record> MemoryRepository::queryParts(const ObjectKey& key)
{
    return where(QStringLiteral("zqmap130"), [&](const Record& r) { return keyMatches(r, key); },
                 {QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno"), QStringLiteral("icod")});
}

std::optional<Record> MemoryRepository::functions(const ObjectKey& key)
{
    auto rows = where(QStringLiteral("zqmap160"), [&](const Record& r) { return keyMatches(r, key); });
    return rows.empty() ? std::nullopt : std::optional<Record>(rows.front());
}

std::optional<Record> MemoryRepository::mscriptBase(const ObjectKey& child)
{
    // Looks the object up in the child columns; the row returned also carries the base columns
    // bpac, bmod and bflno.
    auto rows = where(QStringLiteral("zqmap170"), [&](const Record& r) { return keyMatches(r, child, "cpac", "cmod", "cflno"); });
    return rows.empty() ? std::nullopt : std::optional<Record>(rows.front());
}

QStringList MemoryRepository::mscriptChildren(const ObjectKey& base)
{
    QStringList codes;
    // The reverse of mscriptBase(): the key is matched against the base columns of the same table,
    // and the child columns of each hit are joined into one code.
    for (const Record& r : where(QStringLiteral("zqmap170"),
                                 [&](const Record& r) { return keyMatches(r, base, "bpac", "bmod", "bflno"); },
                                 {QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("cflno")}))
        codes << text(r, "cpac") + text(r, "cmod") + text(r, "cflno");
    return codes;
}

bool MemoryRepository::hasSplitDefinition(const QString& targetCode)
{
    // The target code is compared as passed, without trimming, unlike the comparisons made through
    // eq().
    return !where(QStringLiteral("zqmap300"), [&](const Record& r) { return text(r, "ttbl") == targetCode; }).empty();
}

std::optional<Record> MemoryRepository::splitDefinition(const QString& targetCode, const QString& sourceCode)
{
    auto rows = where(QStringLiteral("zqmap300"), [&](const Record& r) {
        return text(r, "ttbl") == targetCode && text(r, "stbl") == sourceCode;
    });
    return rows.empty() ? std::nullopt : std::optional<Record>(rows.front());
}

const std::vector<Record>& MemoryRepository::fields(const QString& appl, const QString& tableCode)
{
    // The prefix keeps the field list of a table apart from its index list, which is stored in the
    // same hash under the same application and table code.
    const QString key = QStringLiteral("f|") + appl + QLatin1Char('|') + tableCode;
    // The entry is overwritten on every call. The hash gives the returned reference something to
    // refer to; it does not save a query.
    m_cache[key] = where(QStringLiteral("zqddi150"), [&](const Record& r) { return tableMatches(r, appl, tableCode); },
                         {QStringLiteral("fdno")});
    return m_cache[key];
}

std::vector<Record> MemoryRepository::childFields(const QString& appl, const QString& tableCode, const QString& field)
{
    // The field name must match exactly, including its case.
    return where(QStringLiteral("zqddi160"),
                 [&](const Record& r) { return tableMatches(r, appl, tableCode) && text(r, "fdnm") == field; },
                 {QStringLiteral("sern")});
}

const std::vector<Record>& MemoryRepository::indexes(const QString& appl, const QString& tableCode)
{
    const QString key = QStringLiteral("i|") + appl + QLatin1Char('|') + tableCode;
    m_cache[key] = where(QStringLiteral("zqddi200"), [&](const Record& r) { return tableMatches(r, appl, tableCode); },
                         {QStringLiteral("indn")});
    return m_cache[key];
}

std::optional<Record> MemoryRepository::domain(const QString& appl, const QString& domainCode)
{
    auto rows = where(QStringLiteral("zqddi220"), [&](const Record& r) {
        // Comparing the joined text avoids having to know where the first part of the domain code
        // ends: "tc" and "yesno" match "tcyesno".
        return eq(r, "appl", appl) && text(r, "cpac") + text(r, "cdom") == domainCode;
    });
    return rows.empty() ? std::nullopt : std::optional<Record>(rows.front());
}

std::optional<QVariant> MemoryRepository::enumConstant(const QString& appl, const QString& key)
{
    auto rows = where(QStringLiteral("zqddi230"), [&](const Record& r) {
        // The key is the domain code, a point and the constant's name, so "tc", "yesno" and "yes"
        // match "tcyesno.yes".
        return eq(r, "appl", appl) && text(r, "cpac") + text(r, "cdom") + QLatin1Char('.') + text(r, "ctnm") == key;
    });
    // No result means that the constant is unknown. A row whose cnst has no value still gives a
    // result, one that holds a null variant.
    return rows.empty() ? std::nullopt : std::optional<QVariant>(rows.front().value(QStringLiteral("cnst")));
}

// Legacy sources.

namespace {
qint64 number(const Record& r, const char* column)
{
    // A value that is null or not a number becomes 0, so callers that must tell null from 0 have
    // to test isNull() themselves.
    return r.value(QLatin1String(column)).toLongLong();
}
const QStringList ByCode = {QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")};
} // namespace

QList<qint64> MemoryRepository::parentProfiles(qint64 mprf)
{
    QList<qint64> parents;
    // The parents come in ascending levl, not in the order of their profile numbers.
    for (const Record& r : where(QStringLiteral("zqmap101"), [&](const Record& r) { return number(r, "mprf") == mprf; },
                                 {QStringLiteral("levl")}))
        parents << number(r, "pprf");
    return parents;
}

bool MemoryRepository::isTargetErpApplication(const QString& appl)
{
    return !where(QStringLiteral("zqddi100"), [&](const Record& r) {
                // An application without a row, or with a null extn, is not a target ERP
                // application.
                return eq(r, "appl", appl) && !isNull(r, "extn") && number(r, "extn") == 1;
            }).empty();
}

std::optional<Record> MemoryRepository::applicationConnection(const QString& appl)
{
    auto rows = where(QStringLiteral("zqddi101"), [&](const Record& r) { return eq(r, "appl", appl); });
    return rows.empty() ? std::nullopt : std::optional<Record>(rows.front());
}

TableCodeList MemoryRepository::legacyTables(const QString& appl, const QStringList& codes)
{
    return codesOf(where(
        QStringLiteral("zqlgy140"),
        [&](const Record& r) {
            for (const QString& c : codes) {
                const CodeParts p = splitCode(c);
                // There is no fixed length for these codes, unlike in targetTables(); only a code
                // whose table part is empty is passed over. The table part is compared as
                // splitCode() returns it.
                if (!p.tbl.isEmpty() && eq(r, "appl", appl) && eq(r, "cpac", p.pac) && eq(r, "cmod", p.mod) &&
                    text(r, "flno") == p.tbl)
                    return true;
            }
            return false;
        },
        ByCode));
}

TableCodeList MemoryRepository::legacyTables(const QString& appl, const TableRange& g)
{
    auto between = [](const QString& v, const QString& lo, const QString& hi) { return v >= lo && v <= hi; };
    return codesOf(where(
        QStringLiteral("zqlgy140"),
        [&](const Record& r) {
            // Only the first two parts have their bounds trimmed; the table bounds are used as
            // passed. A lower bound of "abc " therefore leaves out the table "abc", because the
            // longer string sorts after it.
            return eq(r, "appl", appl) && between(text(r, "cpac"), vb::RTrim(g.fromPac), vb::RTrim(g.toPac)) &&
                   between(text(r, "cmod"), vb::RTrim(g.fromMod), vb::RTrim(g.toMod)) &&
                   between(text(r, "flno"), g.fromTbl, g.toTbl);
        },
        ByCode));
}

const std::vector<Record>& MemoryRepository::legacyTableRows(const QString& appl, const QString& name)
{
    const QString key = QStringLiteral("t|") + appl + QLatin1Char('|') + name;
    // Only the table name is compared, ignoring case, so tables of the same name under different
    // cpac or cmod are all returned. The cache key keeps the name as written, so "Abc" and "abc"
    // fill two entries with the same rows.
    m_cache[key] = where(QStringLiteral("zqlgy140"),
                         [&](const Record& r) { return eq(r, "appl", appl) && text(r, "flno").toLower() == name.toLower(); },
                         ByCode);
    return m_cache[key];
}

const std::vector<Record>& MemoryRepository::legacyFiles(const QString& appl)
{
    const QString key = QStringLiteral("l|") + appl;
    m_cache[key] = where(QStringLiteral("zqlgy141"), [&](const Record& r) { return eq(r, "appl", appl); }, ByCode);
    return m_cache[key];
}

const std::vector<Record>& MemoryRepository::legacyFields(const QString& appl, const QString& name)
{
    // The prefix differs from the "l|" of legacyFiles() in its second character, so the two kinds
    // of key cannot meet.
    const QString key = QStringLiteral("lf|") + appl + QLatin1Char('|') + name;
    // The sequence number sorts first, so the fields of two tables with the same name are
    // interleaved: 1, 1, 2, 2 rather than 1, 2, 1, 2.
    m_cache[key] = where(QStringLiteral("zqlgy150"),
                         [&](const Record& r) { return eq(r, "appl", appl) && text(r, "flno").toLower() == name.toLower(); },
                         {QStringLiteral("seqn"), QStringLiteral("flno"), QStringLiteral("cmod")});
    return m_cache[key];
}

std::vector<Record> MemoryRepository::conversionCodes()
{
    return where(QStringLiteral("zqlgy115"), [](const Record&) { return true; },
                 {QStringLiteral("code"), QStringLiteral("ival")});
}

std::optional<qint64> MemoryRepository::libraryFunctionProfile(const QString& name, const QList<qint64>& profiles)
{
    std::optional<qint64> best;
    for (const Record& r : where(QStringLiteral("zqlib100"), [&](const Record& r) {
             return text(r, "fnam").toLower() == name.toLower() && profiles.contains(number(r, "mprf"));
         }))
        if (!best || number(r, "mprf") > *best)
            best = number(r, "mprf");
    return best;
}

std::optional<Record> MemoryRepository::libraryFunction(qint64 mprf, const QString& vers, const QString& rele,
                                                        const QString& cust, const QString& name)
{
    // The function name ignores case, while the VRC parts must match in case and lose only the
    // trailing blanks of the value passed.
    auto rows = where(QStringLiteral("zqlib100"), [&](const Record& r) {
        return number(r, "mprf") == mprf && eq(r, "vers", vers) && eq(r, "rele", rele) && eq(r, "cust", cust) &&
               text(r, "fnam").toLower() == name.toLower();
    });
    return rows.empty() ? std::nullopt : std::optional<Record>(rows.front());
}

std::vector<Record> MemoryRepository::legacyQueryParts(const ObjectKey& key)
{
    // Selection and failure handling are those of queryParts(); only the order is changed here.
    std::vector<Record> rows = queryParts(key);
    // Part letters descending within each source table.
    std::stable_sort(rows.begin(), rows.end(), [](const Record& a, const Record& b) {
        // The separator keeps the parts distinct: without it "a" and "bc" would give the same text
        // as "ab" and "c", and the rows of two tables would be mixed.
        const QString ka = text(a, "scpac") + QChar(0x1f) + text(a, "scmod") + QChar(0x1f) + text(a, "sflno");
        const QString kb = text(b, "scpac") + QChar(0x1f) + text(b, "scmod") + QChar(0x1f) + text(b, "sflno");
        if (ka != kb)
            return ka < kb;
        // Within one source table the parts a, b, c come out as c, b, a, the opposite of
        // queryParts().
        return text(a, "icod") > text(b, "icod");
    });
    return rows;
}

QStringList MemoryRepository::splitTargets()
{
    QStringList targets;
    // A target has one row per source table, so each name is taken only the first time it appears;
    // the sorted read makes the result sorted as well.
    for (const Record& r : where(QStringLiteral("zqmap300"), [](const Record&) { return true; }, {QStringLiteral("ttbl")}))
        if (!targets.contains(text(r, "ttbl")))
            targets << text(r, "ttbl");
    return targets;
}

std::vector<Record> MemoryRepository::splitDefinitions(const QString& targetCode)
{
    return where(QStringLiteral("zqmap300"), [&](const Record& r) { return text(r, "ttbl") == targetCode; },
                 {QStringLiteral("stbl")});
}

} // namespace qorx::xmlgen::test

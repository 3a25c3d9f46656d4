#include "SqlXmlRepository.h"

#include "GeneratorContext.h"
#include "QorxError.h"
#include "Vb.h"
#include "db/Database.h"

#include <algorithm>
#include <initializer_list>

namespace qorx::xmlgen {

namespace {

// Fixed-width codes and VRC parts are stored without their padding blanks; the values are
// trimmed before binding so that the comparison matches what a blank-padding server compared.
QVariant code(const QString& s)
{
    return vb::RTrim(s);
}

QString tableKey(const QString& appl, const QString& tableCode)
{
    const CodeParts p = splitCode(tableCode);
    return vb::RTrim(appl) + QChar(0x1f) + p.pac + QChar(0x1f) + p.mod + QChar(0x1f) + p.tbl;
}

QVariantList tableParams(const QString& appl, const QString& tableCode)
{
    const CodeParts p = splitCode(tableCode);
    return {code(appl), p.pac, p.mod, p.tbl};
}

// The JSON array of `items` as the engine's dialect writes it: items of plain printable ASCII
// (no quote, no backslash), as table codes are, are written here in the same bytes without a
// JSON document on the way; any other item leaves the whole array to the dialect.
QString jsonArrayOf(const QStringList& items)
{
    qsizetype size = 2;
    for (const QString& item : items) {
        for (const QChar ch : item) {
            const char16_t c = ch.unicode();
            if (c < 0x20 || c >= 0x7f || c == u'"' || c == u'\\')
                return db::Dialect::jsonArray(items);
        }
        size += item.size() + 3;
    }
    QString json;
    json.reserve(size);
    json += u'[';
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            json += u',';
        json += u'"';
        json += items[i];
        json += u'"';
    }
    json += u']';
    return json;
}

QString tableOf(const QString& pac, const QString& mod, const QString& tbl)
{
    return vb::RTrim(pac) + QChar(0x1f) + vb::RTrim(mod) + QChar(0x1f) + vb::RTrim(tbl);
}

QString tableOf(const ObjectKey& key)
{
    return tableOf(key.pac, key.mod, key.tbl);
}

// The lower-case names of a statement's columns from `from` on, each once, and the place of each
// column's value in a row: the rows of the statement share the names. A column named twice
// ("t.cpac, ..., t.*") keeps one place, filled by its last reading.
struct ColumnSlots
{
    QStringList names;
    std::vector<qsizetype> slot;

    ColumnSlots(db::Rows& rows, int from)
    {
        const int columns = rows.columnCount();
        slot.assign(size_t(columns), 0);
        for (int c = from; c < columns; ++c) {
            const QString name = rows.columnName(c).toLower();
            qsizetype at = names.indexOf(name);
            if (at < 0) {
                at = names.size();
                names << name;
            }
            slot[size_t(c)] = at;
        }
    }
};

// A column of the order a table's rows are wanted in: an integer, or a text in the order of its
// characters' numbers (SQLite's binary order, the UTF-8 bytes).
struct OrderColumn
{
    QLatin1StringView name;
    bool text = false;
};

// Whether the row's order values leave no doubt about their place: integers, and texts without a
// UTF-16 unit from 0xD800 up (below it the units' order is the characters' order).
bool plainOrderValues(const Record& row, std::initializer_list<OrderColumn> columns)
{
    for (const OrderColumn& c : columns) {
        if (!c.text) {
            qlonglong n = 0;
            if (!row.integerAt(c.name, n))
                return false;
            continue;
        }
        const QString* t = row.textAt(c.name);
        if (!t)
            return false;
        for (const QChar ch : *t)
            if (ch.unicode() >= 0xD800)
                return false;
    }
    return true;
}

// The order values of a row as the comparison reads them: at most two columns are compared.
struct OrderKey
{
    qlonglong number[2] = {0, 0};
    QStringView text[2];
};

OrderKey orderKey(const Record& row, std::initializer_list<OrderColumn> columns)
{
    OrderKey k;
    int c = 0;
    for (const OrderColumn& column : columns) {
        if (column.text)
            k.text[c] = QStringView(*row.textAt(column.name));
        else
            row.integerAt(column.name, k.number[c]);
        ++c;
    }
    return k;
}

int compareOrder(const OrderKey& a, const OrderKey& b, std::initializer_list<OrderColumn> columns)
{
    int c = 0;
    for (const OrderColumn& column : columns) {
        if (column.text) {
            const int t = a.text[c].compare(b.text[c]);
            if (t != 0)
                return t < 0 ? -1 : 1;
        } else if (a.number[c] != b.number[c]) {
            return a.number[c] < b.number[c] ? -1 : 1;
        }
        ++c;
    }
    return 0;
}

// Puts each table's rows in the order of `columns` (one or two), as an ORDER BY of the engine
// would: only when no two rows of a table share their order values and every value is plain.
// False when a table is in doubt (the engine's own order of equal values cannot be told here):
// the rows must then be read again in the engine's order.
bool putInOrder(std::unordered_map<QString, std::vector<Record>, TextHash, std::equal_to<>>& byTable,
                std::initializer_list<OrderColumn> columns)
{
    std::vector<std::pair<OrderKey, size_t>> keys;
    for (auto& [table, rows] : byTable) {
        keys.clear();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!plainOrderValues(rows[i], columns))
                return false;
            keys.emplace_back(orderKey(rows[i], columns), i);
        }
        bool sorted = true;
        for (size_t i = 1; i < keys.size() && sorted; ++i)
            sorted = compareOrder(keys[i - 1].first, keys[i].first, columns) < 0;
        if (sorted)
            continue;
        std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
            return compareOrder(a.first, b.first, columns) < 0;
        });
        for (size_t i = 1; i < keys.size(); ++i)
            if (compareOrder(keys[i - 1].first, keys[i].first, columns) == 0)
                return false;
        std::vector<Record> ordered;
        ordered.reserve(rows.size());
        for (const auto& k : keys)
            ordered.push_back(std::move(rows[k.second]));
        rows = std::move(ordered);
    }
    return true;
}

template <typename Map> std::vector<Record> rowsOf(const Map& byTable, const QString& table)
{
    const auto it = byTable.find(table);
    return it == byTable.end() ? std::vector<Record>() : it->second;
}

const QString KeyWhere = QStringLiteral(
    " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");

} // namespace

SqlXmlRepository::SqlXmlRepository(QString connectionString) : m_connectionString(std::move(connectionString)) {}

SqlXmlRepository::SqlXmlRepository(std::shared_ptr<db::Connection> connection) : m_connection(std::move(connection)) {}

SqlXmlRepository::~SqlXmlRepository() = default;

namespace {
// Table entries kept across objects (a source table that many objects read stays read once).
constexpr size_t KeptTables = 32;
} // namespace

void SqlXmlRepository::objectDone()
{
    m_lastFields = nullptr;
    m_fields.objectDone(KeptTables);
    m_children.objectDone(KeptTables);
    m_indexes.objectDone(KeptTables);
    m_splits.objectDone(KeptTables);
    m_legacyTables.objectDone(KeptTables);
    m_legacyFields.objectDone(KeptTables);
    m_lastHeader.reset();
}

void SqlXmlRepository::runStarts()
{
    m_lastFields = nullptr;
    m_fields = {};
    m_children = {};
    m_indexes = {};
    m_domains.clear();
    m_constants.clear();
    m_splits = {};
    m_legacyTables = {};
    m_legacyFiles.clear();
    m_legacyFields = {};
    m_lastAheadAsked = false;
    m_ahead.reset();
    m_profiles.clear();
    m_profilesByVrc.clear();
    m_developmentVrcs.clear();
    m_functionProfiles.clear();
    m_libraryFunctions.clear();
    m_lastHeader.reset();
    m_rules.clear();
}

template <typename Put>
void SqlXmlRepository::selectByTable(const QString& sql, const QVariantList& params, bool keyInRecord, Put put)
{
    db::Rows rows = connection().query(sql, params);
    ++m_statements;
    const int columns = rows.columnCount();
    // The first column is the number of the batch's element the row matched, the next three the
    // table's package, module and table: the rows of one element share them, so they are read
    // and the table's key made once per element, not once per row.
    const int from = keyInRecord ? 1 : 4;
    const ColumnSlots layout(rows, from);
    QString table;
    bool first = true;
    qlonglong element = 0;
    // On SQLite the values are kept as cells, each read once by its own type: a text, an integer
    // or NULL. A row with any other value (a real, a blob) is read again as QVariants. A text
    // equal to the same column's text of the row before shares its storage (flags, domains and
    // initial values mostly repeat from field to field).
    if (connection().engine() == db::Engine::SQLite) {
        std::vector<QString> before(static_cast<size_t>(columns));
        auto read = [&rows, &before](int c, Record::Cell& cell) {
            QString& text = before[size_t(c)];
            switch (rows.cell(c, text, cell.number)) {
            case db::Rows::Cell::Null:
                // A column named twice keeps its last reading.
                cell = Record::Cell();
                return true;
            case db::Rows::Cell::Text:
                cell.text = text;
                cell.kind = Record::Cell::Text;
                return true;
            case db::Rows::Cell::Integer:
                cell.kind = Record::Cell::Integer;
                return true;
            case db::Rows::Cell::Other:
                break;
            }
            return false;
        };
        Record::Cell keys[3];
        bool keysPlain = true;
        QString noText;
        while (rows.next()) {
            qlonglong e = 0;
            if (rows.cell(0, noText, e) != db::Rows::Cell::Integer)
                e = rows.value(0).toLongLong();
            const bool newTable = first || e != element;
            element = e;
            if (newTable) {
                keysPlain = true;
                for (int c = 0; c < 3; ++c) {
                    keys[c] = Record::Cell();
                    keysPlain = read(1 + c, keys[c]) && keysPlain;
                }
                table = tableOf(keys[0].toText(), keys[1].toText(), keys[2].toText());
                first = false;
            }
            bool plain = keysPlain;
            QList<Record::Cell> cells(layout.names.size());
            for (int c = from; c < columns && plain; ++c) {
                Record::Cell& cell = cells[layout.slot[size_t(c)]];
                if (c < 4)
                    cell = keys[c - 1];
                else
                    plain = read(c, cell);
            }
            if (plain) {
                put(table, Record(layout.names, std::move(cells)), newTable);
                continue;
            }
            if (newTable) {
                QVariant v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = rows.value(1 + c);
                table = tableOf(v[0].toString(), v[1].toString(), v[2].toString());
            }
            QVariantList values(layout.names.size());
            for (int c = from; c < columns; ++c) {
                QVariant v = rows.value(c);
                values[layout.slot[size_t(c)]] = v.isNull() ? QVariant() : std::move(v);
            }
            put(table, Record(layout.names, std::move(values)), newTable);
        }
        return;
    }
    QVariant keys[3];
    while (rows.next()) {
        const qlonglong e = rows.value(0).toLongLong();
        const bool newTable = first || e != element;
        element = e;
        if (newTable) {
            for (int c = 0; c < 3; ++c) {
                QVariant v = rows.value(1 + c);
                keys[c] = v.isNull() ? QVariant() : std::move(v);
            }
            table = tableOf(keys[0].toString(), keys[1].toString(), keys[2].toString());
            first = false;
        }
        QVariantList values(layout.names.size());
        for (int c = from; c < columns; ++c) {
            if (c < 4) {
                values[layout.slot[size_t(c)]] = keys[c - 1];
                continue;
            }
            QVariant v = rows.value(c);
            values[layout.slot[size_t(c)]] = v.isNull() ? QVariant() : std::move(v);
        }
        put(table, Record(layout.names, std::move(values)), newTable);
    }
}

void SqlXmlRepository::readAhead(const ReadAhead& next)
{
    m_lastFields = nullptr;
    m_lastAheadAsked = false;
    m_ahead.reset();
    if (next.tables.empty())
        return;
    Ahead a;
    a.mprf = next.mprf;
    a.vers = vb::RTrim(next.vers);
    a.rele = vb::RTrim(next.rele);
    a.cust = vb::RTrim(next.cust);
    a.appl = vb::RTrim(next.targetAppl);
    a.statuses = next.statuses;
    a.legacyParts = next.legacyParts;
    // Each table travels as package (2 characters), module (3) and table, as one bound JSON array
    // whatever the number of tables; each part is compared without its trailing blanks, as the
    // statements of a single object bind it.
    QStringList items;
    items.reserve(qsizetype(next.tables.size()));
    for (const TableCode& t : next.tables) {
        // A table asked for twice travels once: each element's rows are filed under its table,
        // so a second element of the same table would add its rows a second time.
        if (!a.tables.insert(tableOf(t.pac.left(2), t.mod.left(3), t.tbl)).second)
            continue;
        items << t.pac.left(2).leftJustified(2, QLatin1Char(' ')) +
                     t.mod.left(3).leftJustified(3, QLatin1Char(' ')) + t.tbl;
    }
    const db::Engine e = connection().engine();
    const QString json = jsonArrayOf(items);
    // The rows of `table` whose key matches an element, looked up element by element: SQLite
    // keeps the order of a cross join, PostgreSQL that of a lateral subquery it cannot pull up
    // ("offset 0"), where it would otherwise hash every row of the profile once per batch.
    // Further conditions follow with "and".
    auto join = [&](const QString& table, const QString& match) -> QString {
        const QString source = db::Dialect::jsonTexts(e, QStringLiteral("j"));
        // The elements are numbered from 1 here, from 0 on SQLite (json_each's key): only
        // equality of the numbers is used.
        if (e == db::Engine::PostgreSQL)
            return QStringLiteral(
                       " from json_array_elements_text(cast(? as json)) with ordinality j(value, key) "
                       "cross join lateral (select * from ") +
                   table + QStringLiteral(" t where ") + match + QStringLiteral(" offset 0) t where true");
        return QStringLiteral(" from ") + source + QStringLiteral(" cross join ") + table + QStringLiteral(" t where ") +
               match;
    };
    // Each row starts with the number of the element it matched (see selectByTable).
    const QString element = QStringLiteral("j.key, ");
    auto objects = [&](const QString& columns, const QString& table) -> QString {
        return QStringLiteral("select ") + element + QStringLiteral("t.tcpac, t.tcmod, t.tflno, ") + columns +
               join(table,
                    QStringLiteral(
                        "t.tcpac = rtrim(substr(j.value, 1, 2)) and t.tcmod = rtrim(substr(j.value, 3, 3)) "
                        "and t.tflno = rtrim(substr(j.value, 6)) and t.mprf = ? and t.vers = ? and "
                        "t.rele = ? and t.cust = ?"));
    };
    const QVariantList key{json, a.mprf, a.vers, a.rele, a.cust};
    QString headerSql = objects(QStringLiteral("t.stat, t.prtx, t.comt, t.stbl, t.isms, t.vari"), QStringLiteral("zqmap120"));
    QVariantList headerParams = key;
    if (!a.statuses.isEmpty()) {
        QStringList marks;
        for (const QString& s : a.statuses) {
            marks << QStringLiteral("?");
            headerParams << s;
        }
        headerSql += QStringLiteral(" and t.stat in (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    selectByTable(headerSql, headerParams, false,
                  [&a](const QString& t, Record r, bool) { a.headers.insert_or_assign(t, std::move(r)); });
    // Rows come table by table: the table's list is looked up when the table changes, not per row.
    // A table's list starts with the room the previous table's rows took: tables of a batch
    // mostly have alike numbers of rows.
    auto into = [](AheadRows& byTable) {
        return [&byTable, rows = static_cast<std::vector<Record>*>(nullptr)](const QString& t, Record r,
                                                                             bool newTable) mutable {
            if (newTable || !rows) {
                const size_t room = rows ? rows->size() : 0;
                rows = &byTable[t];
                rows->reserve(std::max(rows->size() + 1, room));
            }
            rows->push_back(std::move(r));
        };
    };
    // An engine sorts the rows of a whole batch where each table's rows are wanted in order (on
    // PostgreSQL the sort costs more than the rest of the statement): the rows are read as they come
    // (table by table, most in order from the index) and put in order here, table by table. Where
    // the order cannot be told for certain (equal or uncommon order values), the batch is read
    // again with the engine's sort.
    auto inOrder = [&](AheadRows& rows, const QString& sql, const QVariantList& params, bool keyInRecord,
                       const QString& order, std::initializer_list<OrderColumn> columns) {
        selectByTable(sql, params, keyInRecord, into(rows));
        if (putInOrder(rows, columns))
            return;
        rows.clear();
        selectByTable(sql + order, params, keyInRecord, into(rows));
    };
    inOrder(a.rules, objects(QStringLiteral("t.fdnm, t.mrul, t.type, t.dnum"), QStringLiteral("zqmap140")),
            key, false,
            QStringLiteral(" order by t.tcpac, t.tcmod, t.tflno, t.dnum, ") +
                db::Dialect::orderByText(e, QStringLiteral("t.fdnm")),
            {{QLatin1StringView("dnum"), false}, {QLatin1StringView("fdnm"), true}});
    selectByTable(
        objects(QStringLiteral("t.scpac, t.scmod, t.sflno, t.icod, t.qury"), QStringLiteral("zqmap130")) +
            QStringLiteral(" order by t.tcpac, t.tcmod, t.tflno, ") +
            db::Dialect::orderByText(e, QStringLiteral("t.scpac")) + QStringLiteral(", ") +
            db::Dialect::orderByText(e, QStringLiteral("t.scmod")) + QStringLiteral(", ") +
            db::Dialect::orderByText(e, QStringLiteral("t.sflno")) + QStringLiteral(", ") +
            db::Dialect::orderByText(e, QStringLiteral("t.icod")) +
            (a.legacyParts ? QStringLiteral(" desc") : QString()),
        key, false, into(a.parts));
    selectByTable(objects(QStringLiteral("t.func"), QStringLiteral("zqmap160")), key, false,
                  [&a](const QString& t, Record r, bool) {
                      a.functions.try_emplace(
                          t, std::move(r)); // the first row, as a read of one object takes it
                  });
    // The dictionary statements' rows start with the table's package, module and table, as the
    // rows of one table's statement hold them.
    auto dictionary = [&](const QString& columns, const QString& table) -> QString {
        return QStringLiteral("select ") + element + columns +
               join(table,
                    QStringLiteral(
                        "t.cpac = rtrim(substr(j.value, 1, 2)) and t.cmod = rtrim(substr(j.value, 3, 3)) "
                        "and t.flno = rtrim(substr(j.value, 6)) and t.appl = ?"));
    };
    inOrder(a.fields,
            dictionary(QStringLiteral(
                           "t.cpac, t.cmod, t.flno, t.fdnm, t.fdno, t.comb, t.cdom, t.dept, t.mand, t.iniv"),
                       QStringLiteral("zqddi150")),
            {json, a.appl}, true, QStringLiteral(" order by t.cpac, t.cmod, t.flno, t.fdno"),
            {{QLatin1StringView("fdno"), false}});
    inOrder(a.indexes, dictionary(QStringLiteral("t.cpac, t.cmod, t.flno, t.*"), QStringLiteral("zqddi200")),
            {json, a.appl}, true, QStringLiteral(" order by t.cpac, t.cmod, t.flno, t.indn"),
            {{QLatin1StringView("indn"), false}});
    m_ahead = std::move(a);
}

const QString* SqlXmlRepository::aheadTable(const ObjectKey& key) const
{
    if (!m_ahead)
        return nullptr;
    // A document asks for its object's rows several times in a row: the answer for the last key
    // is kept until the rows read ahead change.
    if (m_lastAheadAsked && key.mprf == m_lastAheadKey.mprf && key.tbl == m_lastAheadKey.tbl &&
        key.mod == m_lastAheadKey.mod && key.pac == m_lastAheadKey.pac && key.cust == m_lastAheadKey.cust &&
        key.rele == m_lastAheadKey.rele && key.vers == m_lastAheadKey.vers)
        return m_lastAheadHeld ? &m_lastAheadTable : nullptr;
    m_lastAheadAsked = true;
    m_lastAheadKey = key;
    m_lastAheadTable = tableOf(key);
    m_lastAheadHeld = key.mprf == m_ahead->mprf && vb::RTrim(key.vers) == m_ahead->vers &&
                      vb::RTrim(key.rele) == m_ahead->rele && vb::RTrim(key.cust) == m_ahead->cust &&
                      m_ahead->tables.find(m_lastAheadTable) != m_ahead->tables.end();
    return m_lastAheadHeld ? &m_lastAheadTable : nullptr;
}

const std::vector<Record>* SqlXmlRepository::aheadDictionary(const AheadRows Ahead::*rows,
                                                             const QString& appl,
                                                             const QString& tableCode) const
{
    if (!m_ahead || vb::RTrim(appl) != m_ahead->appl)
        return nullptr;
    const CodeParts p = splitCode(tableCode);
    const QString t = tableOf(p.pac, p.mod, p.tbl);
    if (m_ahead->tables.find(t) == m_ahead->tables.end())
        return nullptr;
    static const std::vector<Record> none;
    const auto it = ((*m_ahead).*rows).find(t);
    return it == ((*m_ahead).*rows).end() ? &none : &it->second;
}

db::Connection& SqlXmlRepository::connection()
{
    if (!m_connection)
        m_connection = db::Connection::open(m_connectionString);
    return *m_connection;
}

std::vector<Record> SqlXmlRepository::select(const QString& sql, const QVariantList& params)
{
    db::Rows rows = connection().query(sql, params);
    ++m_statements;
    std::vector<Record> out;
    const int columns = rows.columnCount();
    const ColumnSlots layout(rows, 0);
    while (rows.next()) {
        QVariantList values(layout.names.size());
        for (int c = 0; c < columns; ++c) {
            // One read per column: each read of the gateway builds the row's field list anew.
            QVariant v = rows.value(c);
            values[layout.slot[size_t(c)]] = v.isNull() ? QVariant() : std::move(v);
        }
        out.emplace_back(layout.names, std::move(values));
    }
    return out;
}

TableCodeList SqlXmlRepository::selectCodes(const QString& sql, const QVariantList& params)
{
    db::Rows rows = connection().query(sql, params);
    ++m_statements;
    TableCodeList out;
    auto textOf = [&rows](int c) {
        const QVariant v = rows.value(c);
        return v.isNull() ? QString() : v.toString();
    };
    while (rows.next())
        out.push_back(TableCode{textOf(0), textOf(1), textOf(2)});
    out.squeeze();
    return out;
}

std::optional<Record> SqlXmlRepository::first(const QString& sql, const QVariantList& params)
{
    std::vector<Record> rows = select(sql, params);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

QVariantList SqlXmlRepository::keyParams(const ObjectKey& key)
{
    return {key.mprf, code(key.vers), code(key.rele), code(key.cust), code(key.pac), code(key.mod), code(key.tbl)};
}

QString SqlXmlRepository::ordered(const QStringList& columns)
{
    QStringList parts;
    const db::Engine engine = connection().engine();
    for (const QString& c : columns)
        parts << db::Dialect::orderByText(engine, c);
    return QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

// Profile rows are a run's settings: each is read once per run.
std::optional<Record> SqlXmlRepository::profile(qint64 mprf)
{
    const QString key = QString::number(mprf);
    const auto it = m_profiles.constFind(key);
    if (it != m_profiles.constEnd())
        return *it;
    std::optional<Record> row = first(QStringLiteral("select * from zqmap100 where mprf = ?"), {mprf});
    m_profiles.insert(key, row);
    return row;
}

std::optional<Record> SqlXmlRepository::profileByVrc(const QString& vers, const QString& rele, const QString& cust)
{
    const QString key = vb::RTrim(vers) + QChar(0x1f) + vb::RTrim(rele) + QChar(0x1f) + vb::RTrim(cust);
    const auto it = m_profilesByVrc.constFind(key);
    if (it != m_profilesByVrc.constEnd())
        return *it;
    std::optional<Record> row =
        first(QStringLiteral("select * from zqmap100 where vers = ? and rele = ? and cust = ? order by mprf"),
              {code(vers), code(rele), code(cust)});
    m_profilesByVrc.insert(key, row);
    return row;
}

std::optional<Record> SqlXmlRepository::developmentVrc(qint64 mprf)
{
    const QString key = QString::number(mprf);
    const auto it = m_developmentVrcs.constFind(key);
    if (it != m_developmentVrcs.constEnd())
        return *it;
    std::optional<Record> row = first(QStringLiteral("select dver, drel, dcus from zqmap105 where mprf = ?") +
                                          ordered({QStringLiteral("vers"), QStringLiteral("rele"), QStringLiteral("cust")}),
                                      {mprf});
    m_developmentVrcs.insert(key, row);
    return row;
}

TableCodeList SqlXmlRepository::targetTables(const QString& appl, const QStringList& codes)
{
    QStringList wanted;
    for (const QString& c : codes)
        if (c.size() == 8) // the concatenated code of a dictionary table has 8 characters
            wanted << c;
    if (wanted.isEmpty())
        return {};
    // The list travels as one bound JSON array, whatever its length; the code is compared part by
    // part, each part without its trailing blanks, and each table comes once.
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqddi140 t where appl = ? and exists (select 1 from ") +
                      db::Dialect::jsonTexts(connection().engine(), QStringLiteral("j")) +
                      QStringLiteral(" where t.cpac = rtrim(substr(j.value, 1, 2)) and t.cmod = rtrim(substr(j.value, 3, 3)) "
                                     "and t.flno = rtrim(substr(j.value, 6, 3)))") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  {appl, db::Dialect::jsonArray(wanted)});
}

TableCodeList SqlXmlRepository::targetTables(const QString& appl, const TableRange& r)
{
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqddi140 where appl = ? and cpac between ? and ? "
                                 "and cmod between ? and ? and flno between ? and ?") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  {appl, code(r.fromPac), code(r.toPac), code(r.fromMod), code(r.toMod), code(r.fromTbl),
                   code(r.toTbl)});
}

std::optional<Record> SqlXmlRepository::header(const ObjectKey& key, const QStringList& statuses)
{
    QString sql = QStringLiteral("select stat, prtx, comt, stbl, isms, vari from zqmap120") + KeyWhere;
    QVariantList params = keyParams(key);
    // The key is the table's primary key: the row found under a status filter is the row itself.
    if (statuses.isEmpty() && m_lastHeader && m_lastHeader->first == params)
        return m_lastHeader->second;
    const QVariantList keyValues = params;
    const QString* table = nullptr;
    if (statuses == (m_ahead ? m_ahead->statuses : QStringList()) && (table = aheadTable(key))) {
        const auto it = m_ahead->headers.find(*table);
        if (it == m_ahead->headers.end())
            return std::nullopt;
        m_lastHeader.emplace(keyValues, it->second);
        return it->second;
    }
    if (!statuses.isEmpty()) {
        QStringList marks;
        for (const QString& s : statuses) {
            marks << QStringLiteral("?");
            params << s;
        }
        sql += QStringLiteral(" and stat in (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    std::optional<Record> row = first(sql, params);
    if (row)
        m_lastHeader.emplace(keyValues, *row);
    return row;
}

const std::vector<Record>& SqlXmlRepository::rules(const ObjectKey& key)
{
    if (const QString* table = aheadTable(key)) {
        static const std::vector<Record> none;
        const auto it = m_ahead->rules.find(*table);
        return it == m_ahead->rules.end() ? none : it->second;
    }
    return m_rules = select(QStringLiteral("select fdnm, mrul, type, dnum from zqmap140") + KeyWhere +
                                QStringLiteral(" order by dnum, ") +
                                db::Dialect::orderByText(connection().engine(), QStringLiteral("fdnm")),
                            keyParams(key));
}

std::vector<Record> SqlXmlRepository::queryParts(const ObjectKey& key)
{
    if (const QString* table = aheadTable(key); table && !m_ahead->legacyParts)
        return rowsOf(m_ahead->parts, *table);
    return select(QStringLiteral("select scpac, scmod, sflno, icod, qury from zqmap130") + KeyWhere +
                      ordered({QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno"),
                               QStringLiteral("icod")}),
                  keyParams(key));
}

std::optional<Record> SqlXmlRepository::functions(const ObjectKey& key)
{
    if (const QString* table = aheadTable(key)) {
        const auto it = m_ahead->functions.find(*table);
        if (it == m_ahead->functions.end())
            return std::nullopt;
        return it->second;
    }
    return first(QStringLiteral("select func from zqmap160") + KeyWhere, keyParams(key));
}

std::optional<Record> SqlXmlRepository::mscriptBase(const ObjectKey& child)
{
    return first(QStringLiteral("select bpac, bmod, bflno from zqmap170 where mprf = ? and vers = ? and rele = ? and "
                                "cust = ? and cpac = ? and cmod = ? and cflno = ?"),
                 keyParams(child));
}

QStringList SqlXmlRepository::mscriptChildren(const ObjectKey& base)
{
    QStringList codes;
    for (const Record& r : select(QStringLiteral("select cpac, cmod, cflno from zqmap170 where mprf = ? and vers = ? "
                                                 "and rele = ? and cust = ? and bpac = ? and bmod = ? and bflno = ?") +
                                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("cflno")}),
                                  keyParams(base)))
        codes << text(r, "cpac") + text(r, "cmod") + text(r, "cflno");
    return codes;
}

const std::vector<Record>& SqlXmlRepository::splitRows(const QString& targetCode)
{
    if (const std::vector<Record>* rows = m_splits.find(targetCode))
        return *rows;
    return m_splits.insert(targetCode, select(QStringLiteral("select * from zqmap300 where ttbl = ?") +
                                                  ordered({QStringLiteral("stbl")}),
                                              {targetCode}));
}

bool SqlXmlRepository::hasSplitDefinition(const QString& targetCode)
{
    return !splitRows(targetCode).empty();
}

std::optional<Record> SqlXmlRepository::splitDefinition(const QString& targetCode, const QString& sourceCode)
{
    for (const Record& r : splitRows(targetCode))
        if (text(r, "stbl") == sourceCode)
            return r;
    return std::nullopt;
}

std::vector<Record> SqlXmlRepository::splitDefinitions()
{
    return select(QStringLiteral("select * from zqmap300") + ordered({QStringLiteral("ttbl"), QStringLiteral("stbl")}), {});
}

const std::vector<Record>& SqlXmlRepository::fields(const QString& appl, const QString& tableCode)
{
    if (m_lastFields && tableCode == m_lastFieldsCode && appl == m_lastFieldsAppl)
        return *m_lastFields;
    m_lastFieldsAppl = appl;
    m_lastFieldsCode = tableCode;
    m_lastFields = nullptr;
    if (const std::vector<Record>* rows = aheadDictionary(&Ahead::fields, appl, tableCode))
        return *(m_lastFields = rows);
    const QString key = tableKey(appl, tableCode);
    if (const std::vector<Record>* rows = m_fields.find(key))
        return *(m_lastFields = rows);
    return *(m_lastFields = &m_fields.insert(key, select(QStringLiteral("select cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, iniv "
                                                      "from zqddi150 where appl = ? and cpac = ? and "
                                                      "cmod = ? and flno = ? order by fdno"),
                                       tableParams(appl, tableCode))));
}

std::vector<Record> SqlXmlRepository::childFields(const QString& appl, const QString& tableCode, const QString& field)
{
    const QString key = tableKey(appl, tableCode);
    const QHash<QString, std::vector<Record>>* byField = m_children.find(key);
    if (!byField) {
        QHash<QString, std::vector<Record>> rows;
        for (Record& r : select(QStringLiteral("select fdnm, chld from zqddi160 where appl = ? and cpac = ? and cmod = ? and "
                                               "flno = ? order by sern"),
                                tableParams(appl, tableCode)))
            rows[text(r, "fdnm")].push_back(std::move(r));
        byField = &m_children.insert(key, std::move(rows));
    }
    return byField->value(field);
}

const std::vector<Record>& SqlXmlRepository::indexes(const QString& appl, const QString& tableCode)
{
    if (const std::vector<Record>* rows = aheadDictionary(&Ahead::indexes, appl, tableCode))
        return *rows;
    const QString key = tableKey(appl, tableCode);
    if (const std::vector<Record>* rows = m_indexes.find(key))
        return *rows;
    return m_indexes.insert(key, select(QStringLiteral("select * from zqddi200 where appl = ? and cpac = ? and "
                                                       "cmod = ? and flno = ? order by indn"),
                                        tableParams(appl, tableCode)));
}

std::optional<Record> SqlXmlRepository::domain(const QString& appl, const QString& domainCode)
{
    auto it = m_domains.find(appl);
    if (it == m_domains.end()) {
        DomainRows byCode;
        for (Record& r : select(QStringLiteral("select * from zqddi220 where appl = ?"), {code(appl)})) {
            // The first row wins, as a query reading only its first row.
            byCode.try_emplace(text(r, "cpac") + text(r, "cdom"), std::move(r));
        }
        it = m_domains.emplace(appl, std::move(byCode)).first;
    }
    const auto found = it->second.find(domainCode);
    if (found == it->second.end())
        return std::nullopt;
    return found->second;
}

std::optional<QVariant> SqlXmlRepository::enumConstant(const QString& appl, const QString& key)
{
    // The key is package (2) + domain name, ".", constant name.
    const qsizetype dot = key.indexOf(QLatin1Char('.'), 2);
    if (dot < 0)
        return std::nullopt;
    const QString domainCode = key.left(dot);
    const QString cacheKey = appl + QChar(0x1f) + domainCode;
    auto it = m_constants.find(cacheKey);
    if (it == m_constants.end()) {
        QHash<QString, QVariant> byName;
        for (const Record& r : select(QStringLiteral("select ctnm, cnst from zqddi230 where appl = ? and cpac = ? and "
                                                     "cdom = ?"),
                                      {code(appl), domainCode.left(2), domainCode.mid(2)}))
            if (!byName.contains(text(r, "ctnm")))
                byName.insert(text(r, "ctnm"), r.value(QStringLiteral("cnst")));
        it = m_constants.insert(cacheKey, byName);
    }
    const auto found = it->constFind(key.mid(dot + 1));
    if (found == it->constEnd())
        return std::nullopt;
    return *found;
}

// Legacy sources.

namespace {
QString nameKey(const QString& appl, const QString& name)
{
    return vb::RTrim(appl) + QChar(0x1f) + name;
}
} // namespace

QList<qint64> SqlXmlRepository::parentProfiles(qint64 mprf)
{
    QList<qint64> parents;
    for (const Record& r : select(QStringLiteral("select pprf from zqmap101 where mprf = ? order by levl"), {mprf}))
        parents << r.value(QStringLiteral("pprf")).toLongLong();
    return parents;
}

bool SqlXmlRepository::isTargetErpApplication(const QString& appl)
{
    return first(QStringLiteral("select appl from zqddi100 where appl = ? and extn = 1"), {code(appl)}).has_value();
}

std::optional<Record> SqlXmlRepository::applicationConnection(const QString& appl)
{
    return first(QStringLiteral("select sour, logn, pswd from zqddi101 where appl = ?"), {code(appl)});
}

TableCodeList SqlXmlRepository::legacyTables(const QString& appl, const QStringList& codes)
{
    QStringList terms;
    QVariantList params{code(appl)};
    for (const QString& c : codes) {
        const CodeParts p = splitCode(c);
        if (p.tbl.isEmpty())
            continue; // no table has a code without a name
        terms << QStringLiteral("(cpac = ? and cmod = ? and flno = ?)");
        params << p.pac << p.mod << p.tbl;
    }
    if (terms.isEmpty())
        return {};
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqlgy140 where appl = ? and (") +
                      terms.join(QStringLiteral(" or ")) + QStringLiteral(")") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  params);
}

TableCodeList SqlXmlRepository::legacyTables(const QString& appl, const TableRange& r)
{
    return selectCodes(QStringLiteral("select cpac, cmod, flno from zqlgy140 where appl = ? and cpac between ? and ? "
                                 "and cmod between ? and ? and flno between ? and ?") +
                      ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                  {code(appl), code(r.fromPac), code(r.toPac), code(r.fromMod), code(r.toMod), r.fromTbl, r.toTbl});
}

const std::vector<Record>& SqlXmlRepository::legacyTableRows(const QString& appl, const QString& name)
{
    const QString key = nameKey(appl, name);
    if (const std::vector<Record>* rows = m_legacyTables.find(key))
        return *rows;
    return m_legacyTables.insert(
        key, select(QStringLiteral("select * from zqlgy140 where appl = ? and lower(flno) = lower(?)") +
                        ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                    {code(appl), name}));
}

const std::vector<Record>& SqlXmlRepository::legacyFiles(const QString& appl)
{
    const QString key = vb::RTrim(appl);
    auto it = m_legacyFiles.find(key);
    if (it == m_legacyFiles.end())
        it = m_legacyFiles.insert(
            key, select(QStringLiteral("select * from zqlgy141 where appl = ?") +
                            ordered({QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")}),
                        {key}));
    return *it;
}

const std::vector<Record>& SqlXmlRepository::legacyFields(const QString& appl, const QString& name)
{
    const QString key = nameKey(appl, name);
    if (const std::vector<Record>* rows = m_legacyFields.find(key))
        return *rows;
    return m_legacyFields.insert(
        key, select(QStringLiteral("select * from zqlgy150 where appl = ? and lower(flno) = lower(?) order by seqn, ") +
                        db::Dialect::orderByText(connection().engine(), QStringLiteral("flno")) +
                        QStringLiteral(", ") + db::Dialect::orderByText(connection().engine(), QStringLiteral("cmod")),
                    {code(appl), name}));
}

std::vector<Record> SqlXmlRepository::conversionCodes()
{
    return select(QStringLiteral("select code, ival, oval from zqlgy115") +
                      ordered({QStringLiteral("code"), QStringLiteral("ival")}),
                  {});
}

std::optional<qint64> SqlXmlRepository::libraryFunctionProfile(const QString& name, const QList<qint64>& profiles)
{
    if (profiles.isEmpty())
        return std::nullopt;
    QString cacheKey = name;
    for (qint64 p : profiles)
        cacheKey += QChar(0x1f) + QString::number(p);
    const auto cached = m_functionProfiles.constFind(cacheKey);
    if (cached != m_functionProfiles.constEnd())
        return *cached;
    QStringList marks;
    QVariantList params{name};
    for (qint64 p : profiles) {
        marks << QStringLiteral("?");
        params << p;
    }
    const std::optional<Record> row =
        first(QStringLiteral("select mprf from zqlib100 where lower(fnam) = lower(?) and mprf in (") +
                  marks.join(QStringLiteral(", ")) + QStringLiteral(") order by mprf desc"),
              params);
    const std::optional<qint64> found =
        row ? std::optional<qint64>(row->value(QStringLiteral("mprf")).toLongLong()) : std::nullopt;
    m_functionProfiles.insert(cacheKey, found);
    return found;
}

std::optional<Record> SqlXmlRepository::libraryFunction(qint64 mprf, const QString& vers, const QString& rele,
                                                        const QString& cust, const QString& name)
{
    const QString cacheKey = QString::number(mprf) + QChar(0x1f) + vb::RTrim(vers) + QChar(0x1f) + vb::RTrim(rele) +
                             QChar(0x1f) + vb::RTrim(cust) + QChar(0x1f) + name;
    const auto cached = m_libraryFunctions.constFind(cacheKey);
    if (cached != m_libraryFunctions.constEnd())
        return *cached;
    std::optional<Record> row = first(QStringLiteral("select * from zqlib100 where mprf = ? and vers = ? and rele = ? "
                                                     "and cust = ? and lower(fnam) = lower(?)"),
                                      {mprf, code(vers), code(rele), code(cust), name});
    m_libraryFunctions.insert(cacheKey, row);
    return row;
}

std::vector<Record> SqlXmlRepository::legacyQueryParts(const ObjectKey& key)
{
    if (const QString* table = aheadTable(key); table && m_ahead->legacyParts)
        return rowsOf(m_ahead->parts, *table);
    return select(QStringLiteral("select scpac, scmod, sflno, icod, qury from zqmap130") + KeyWhere +
                      ordered({QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno")}) +
                      QStringLiteral(", ") + db::Dialect::orderByText(connection().engine(), QStringLiteral("icod")) +
                      QStringLiteral(" desc"),
                  keyParams(key));
}

QStringList SqlXmlRepository::splitTargets()
{
    QStringList targets;
    for (const Record& r : select(QStringLiteral("select ttbl from zqmap300 group by ttbl") +
                                      ordered({QStringLiteral("ttbl")}),
                                  {}))
        targets << text(r, "ttbl");
    return targets;
}

std::vector<Record> SqlXmlRepository::splitDefinitions(const QString& targetCode)
{
    return splitRows(targetCode);
}

bool withRepository(GeneratorContext& ctx, std::shared_ptr<XmlRepository> repository,
                    const QString& connectionString, TextStream* log, const std::function<bool()>& operation,
                    const std::function<QString(const QorxError&)>& describe)
{
    if (!repository)
        repository = std::make_shared<SqlXmlRepository>(connectionString);
    ctx.repository = repository.get();
    ctx.log = log;
    bool ok = false;
    try {
        ok = operation();
    } catch (...) {
        ctx.errorDescription = describe(asQorxError(std::current_exception()));
        ok = false;
    }
    ctx.repository = nullptr;
    return ok;
}

} // namespace qorx::xmlgen

// The rows of a run's next objects, one statement per table for the whole batch (headers, rules,
// main-query parts, functions, the target tables' fields and indexes), read in turn, sent ahead
// and read in turn, or read on a second thread.

#include "SqlXmlRepositoryInternal.h"

#include "QorxError.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <mutex>
#include <thread>

namespace qorx::xmlgen {

using detail::ColumnSlots;
using detail::Elements;
using detail::keyColumnNames;
using detail::selectByTable;
using detail::selectListsByTable;
using detail::OrderColumn;
using detail::putInOrder;
using detail::RecordSink;

namespace {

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

// The package, module and table of a batch element as a dictionary row that matched it holds
// them: the statements' conditions compare each column with a piece of the element cut by
// characters (2, 3 and the rest) and without its trailing blanks, and both engines compare
// texts byte for byte.
std::array<QString, 3> keyColumnsOf(const QString& item)
{
    qsizetype at = 0;
    auto cut = [&](qsizetype characters) {
        qsizetype end = at;
        for (qsizetype n = 0; end < item.size() && (characters < 0 || n < characters); ++n)
            end += item[end].isHighSurrogate() && end + 1 < item.size() && item[end + 1].isLowSurrogate() ? 2 : 1;
        QStringView piece = QStringView(item).mid(at, end - at);
        at = end;
        while (!piece.isEmpty() && piece.back() == QLatin1Char(' '))
            piece.chop(1);
        return piece.toString();
    };
    std::array<QString, 3> columns;
    columns[0] = cut(2);
    columns[1] = cut(3);
    columns[2] = cut(-1);
    return columns;
}

} // namespace

SqlXmlRepository::SqlXmlRepository(QString connectionString)
    : m_connectionString(std::move(connectionString)), m_plans(std::make_unique<detail::BatchPlans>())
{
}

SqlXmlRepository::SqlXmlRepository(std::shared_ptr<db::Connection> connection)
    : m_connection(std::move(connection)), m_plans(std::make_unique<detail::BatchPlans>())
{
}

SqlXmlRepository::~SqlXmlRepository()
{
    endSnapshot();
}

XmlRepository::BatchReading SqlXmlRepository::batchReading(const ReadAhead& ahead)
{
    // Only a session this repository opened itself: a lent one may be used by its owner while a
    // batch is read, or have its statements watched by a hook that expects one thread and every
    // statement when it runs. The batch is read in the run's snapshot, begun here at the latest.
    if (m_connectionString.isEmpty())
        return BatchReading::InTurn;
    db::Engine engine;
    {
        std::lock_guard lock(m_session);
        const db::Connection& c = session();
        if (c.hasStatementHook() || (!m_ownSnapshot && c.inTransaction()))
            return BatchReading::InTurn;
        engine = c.engine();
    }
    // Read on the run's own thread where it asks (see ReadAhead::readsAside): SQLite in turn, a
    // server sent each batch's statements ahead.
    if (!ahead.readsAside && engine == db::Engine::SQLite)
        return BatchReading::InTurn;
    // The batch statements are planned once for the run rather than again for every batch (on
    // PostgreSQL a prepared statement is planned anew for its values five times, and then as long
    // as that seems cheaper): their plan does not depend on the values bound, a list of tables and
    // a profile's key. Only the plans change, never a row; the session has its own setting back
    // when the run ends.
    if (!m_genericPlans && connection().engine() == db::Engine::PostgreSQL) {
        try {
            // Set only where the server has the setting: a refused SET would end the run's
            // snapshot with an error. A server without it plans as it always did.
            std::lock_guard session(m_session);
            m_genericPlans =
                connection()
                    .scalar(QStringLiteral("select set_config(name, 'force_generic_plan', false) from pg_settings "
                                           "where name = 'plan_cache_mode'"))
                    .isValid();
        } catch (const QorxError&) {
            // Planned as it always was.
        }
    }
    return ahead.readsAside ? BatchReading::Aside : BatchReading::SentAhead;
}

void SqlXmlRepository::sendBatchAhead(const ReadAhead& next)
{
    std::lock_guard lock(m_session);
    if (sendBatchAheadOn(session(), next, *m_plans))
        ++m_batchesSentAhead;
}

void SqlXmlRepository::endGenericPlans()
{
    if (!m_genericPlans)
        return;
    m_genericPlans = false;
    try {
        std::lock_guard session(m_session);
        connection().exec(QStringLiteral("reset plan_cache_mode"));
    } catch (const QorxError&) {
        // Left as it is, the setting changes how later statements are planned, never what they
        // read.
    }
}

Batch SqlXmlRepository::readBatch(const ReadAhead& next)
{
    std::lock_guard lock(m_session);
    if (std::this_thread::get_id() != m_runThread)
        ++m_batchesReadAside;
    return readBatchOn(session(), next, m_statements, *m_plans);
}

namespace detail {

// The texts of a batch's statements, the same for every batch of a run: made for the engine, the
// number of statuses the headers are filtered by and the order of the main-query parts, once for
// all the batches that share them.
struct BatchStatements
{
    db::Engine engine = db::Engine::SQLite;
    qsizetype statuses = 0;
    bool legacyParts = false;
    // On SQLite, the number of elements the statements list (see batchStatements); a server's
    // statements take a batch of any size.
    size_t elements = 0;
    QString header, rules, rulesOrder, parts, functions, fields, fieldsOrder, indexes, indexesOrder;
    // The rules and fields as one row of lists for each element (PostgreSQL; empty on SQLite).
    QString rulesLists, fieldsLists;

    bool madeFor(db::Engine e, const ReadAhead& next, size_t batchElements) const
    {
        return engine == e && statuses == next.statuses.size() && legacyParts == next.legacyParts &&
               (e == db::Engine::PostgreSQL || elements == batchElements);
    }
};

// A batch's statements, made from what it names: the batch as far as its key and tables, the
// tables by the number each statement gives their rows, and the texts and values of the
// statements read one after another (those read again in the engine's order with their order).
struct BatchPlan
{
    ReadAhead named; // what the plan was made for
    Batch batch;
    Elements elements;
    QVariantList key, dictionaryKey;
    QVariantList headerParams;
    std::shared_ptr<const BatchStatements> sql;

    // The statements in the order readBatchOn runs them first.
    std::vector<db::Connection::WholeQuery> queries() const
    {
        const QString& rules = sql->rulesLists.isEmpty() ? sql->rules : sql->rulesLists;
        const QString& fields = sql->fieldsLists.isEmpty() ? sql->fields : sql->fieldsLists;
        return {{sql->header, headerParams}, {rules, key},          {sql->parts, key},
                {sql->functions, key},       {fields, dictionaryKey}, {sql->indexes, dictionaryKey}};
    }
};

// What the batches of a run reuse: the texts of their statements, and the plan of the batch sent
// ahead, which its reading takes rather than making it again.
struct BatchPlans
{
    std::shared_ptr<const BatchStatements> statements;
    std::optional<BatchPlan> sentAhead;
};

} // namespace detail

namespace {

using detail::BatchPlan;
using detail::BatchStatements;

// Whether two reads name the same objects under the same key and filters: the same statements
// with the same values.
bool sameBatch(const ReadAhead& a, const ReadAhead& b)
{
    return a.mprf == b.mprf && a.vers == b.vers && a.rele == b.rele && a.cust == b.cust &&
           a.statuses == b.statuses && a.targetAppl == b.targetAppl && a.legacyParts == b.legacyParts &&
           a.tables == b.tables;
}

std::shared_ptr<const BatchStatements> batchStatements(db::Engine e, const ReadAhead& next, size_t elements)
{
    auto made = std::make_shared<BatchStatements>();
    BatchStatements& plan = *made;
    plan.engine = e;
    plan.statuses = next.statuses.size();
    plan.legacyParts = next.legacyParts;
    plan.elements = e == db::Engine::PostgreSQL ? 0 : elements;
    // The elements as rows of their number and key columns. PostgreSQL reads them from the bound
    // JSON array and cuts each into its columns. SQLite is bound each element's columns, cut here
    // (keyColumnsOf), in a row of values listed in the statement: cut by SQLite's own functions,
    // every element would cost a copy of its text for each of the three cuts and trims in each of
    // the six statements, more than its rows' reading.
    QString source, number, pac, mod, tbl;
    if (e == db::Engine::PostgreSQL) {
        source = QStringLiteral(
            "json_array_elements_text(cast(? as json)) with ordinality j(value, key)");
        number = QStringLiteral("j.key");
        pac = QStringLiteral("rtrim(substr(j.value, 1, 2))");
        mod = QStringLiteral("rtrim(substr(j.value, 3, 3))");
        tbl = QStringLiteral("rtrim(substr(j.value, 6))");
    } else {
        // Numbered from 0, as the elements of a JSON array are.
        if (elements == 0) {
            source = QStringLiteral(
                "(select 0 as column1, '' as column2, '' as column3, '' as column4 where 0) j");
        } else {
            source = QStringLiteral("(values ");
            for (size_t i = 0; i < elements; ++i)
                source += (i > 0 ? QStringLiteral(", (") : QStringLiteral("(")) + QString::number(i) +
                          QStringLiteral(", ?, ?, ?)");
            source += QStringLiteral(") j");
        }
        number = QStringLiteral("j.column1");
        pac = QStringLiteral("j.column2");
        mod = QStringLiteral("j.column3");
        tbl = QStringLiteral("j.column4");
    }
    // The rows of `table` whose key matches an element, looked up element by element: SQLite
    // keeps the order of a cross join, PostgreSQL that of a lateral subquery it cannot pull up
    // ("offset 0"), where it would otherwise hash every row of the profile once per batch.
    // Further conditions follow with "and". With `order` PostgreSQL gives each element's rows in
    // that order: it then reads them from an index in that order where one has it, at no cost,
    // and the client has nothing to sort.
    auto join = [&](const QString& table, const QString& match, const QString& order = QString()) -> QString {
        if (e == db::Engine::PostgreSQL)
            return QStringLiteral(" from ") + source + QStringLiteral(" cross join lateral (select * from ") +
                   table + QStringLiteral(" t where ") + match +
                   (order.isEmpty() ? QString() : QStringLiteral(" order by ") + order) +
                   QStringLiteral(" offset 0) t where true");
        return QStringLiteral(" from ") + source + QStringLiteral(" cross join ") + table + QStringLiteral(" t where ") +
               match;
    };
    // Each row starts with the number of the element it matched (see selectByTable), which
    // names its table: a mapping object's rows do not carry their table's codes.
    const QString element = number + QStringLiteral(", ");
    const QString objectMatch = QStringLiteral("t.tcpac = ") + pac + QStringLiteral(" and t.tcmod = ") + mod +
                                QStringLiteral(" and t.tflno = ") + tbl +
                                QStringLiteral(" and t.mprf = ? and t.vers = ? and t.rele = ? and t.cust = ?");
    const QString dictionaryMatch = QStringLiteral("t.cpac = ") + pac + QStringLiteral(" and t.cmod = ") + mod +
                                    QStringLiteral(" and t.flno = ") + tbl + QStringLiteral(" and t.appl = ?");
    auto objects = [&](const QString& columns, const QString& table, const QString& order = QString()) -> QString {
        return QStringLiteral("select ") + element + columns + join(table, objectMatch, order);
    };
    // The same rows of `columns` of `table` as one row for each element that has any: its number,
    // then each column's values as a list in the rows' order (the order of `order`, or the order
    // the rows are read in), with the column's name. A row of the answer costs the client about
    // as much as a list of many values: a table's rules and fields, many for each element, cost
    // it a fraction of what a row each does. Only PostgreSQL has lists.
    auto lists = [&](const QStringList& columns, const QString& table, const QString& match,
                     const QString& order = QString()) -> QString {
        if (e != db::Engine::PostgreSQL)
            return QString();
        QStringList aggregates;
        for (const QString& column : columns)
            aggregates << QStringLiteral("array_agg(t.") + column + QStringLiteral(") as ") + column;
        return QStringLiteral("select ") + element + QStringLiteral("t.* from ") + source +
               QStringLiteral(" cross join lateral (select ") + aggregates.join(QStringLiteral(", ")) +
               QStringLiteral(" from (select * from ") + table + QStringLiteral(" t where ") + match +
               (order.isEmpty() ? QString() : QStringLiteral(" order by ") + order) +
               QStringLiteral(" offset 0) t) t where t.") + columns.first() + QStringLiteral(" is not null");
    };
    plan.header =
        objects(QStringLiteral("t.stat, t.prtx, t.comt, t.stbl, t.isms, t.vari"), QStringLiteral("zqmap120"));
    if (!next.statuses.isEmpty()) {
        QStringList marks;
        for (qsizetype i = 0; i < next.statuses.size(); ++i)
            marks << QStringLiteral("?");
        plan.header +=
            QStringLiteral(" and t.stat in (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    // A table's rules in the order of its primary key (the object's key, then dump and field).
    const QString rulesInTable = QStringLiteral("t.dnum, ") + db::Dialect::orderByText(e, QStringLiteral("t.fdnm"));
    plan.rules =
        objects(QStringLiteral("t.fdnm, t.mrul, t.type, t.dnum"), QStringLiteral("zqmap140"), rulesInTable);
    plan.rulesLists = lists({QStringLiteral("fdnm"), QStringLiteral("mrul"), QStringLiteral("type"), QStringLiteral("dnum")},
                            QStringLiteral("zqmap140"), objectMatch, rulesInTable);
    plan.rulesOrder = QStringLiteral(" order by t.tcpac, t.tcmod, t.tflno, t.dnum, ") +
                      db::Dialect::orderByText(e, QStringLiteral("t.fdnm"));
    plan.parts =
        objects(QStringLiteral("t.scpac, t.scmod, t.sflno, t.icod, t.qury"), QStringLiteral("zqmap130")) +
        QStringLiteral(" order by t.tcpac, t.tcmod, t.tflno, ") +
        db::Dialect::orderByText(e, QStringLiteral("t.scpac")) + QStringLiteral(", ") +
        db::Dialect::orderByText(e, QStringLiteral("t.scmod")) + QStringLiteral(", ") +
        db::Dialect::orderByText(e, QStringLiteral("t.sflno")) + QStringLiteral(", ") +
        db::Dialect::orderByText(e, QStringLiteral("t.icod")) +
        (next.legacyParts ? QStringLiteral(" desc") : QString());
    plan.functions = objects(QStringLiteral("t.func"), QStringLiteral("zqmap160"));
    // The dictionary rows hold the table's package, module and table, as the rows of one table's
    // statement hold them: an index's row reads them (its statement reads every column anyway),
    // a field's row is given them from its batch entry.
    auto dictionary = [&](const QString& columns, const QString& table) -> QString {
        return QStringLiteral("select ") + element + columns + join(table, dictionaryMatch);
    };
    // A table's fields are many: their rows are given their table's codes from the batch entry
    // they matched rather than sent with each row.
    plan.fields = dictionary(QStringLiteral("t.fdnm, t.fdno, t.comb, t.cdom, t.dept, t.mand, t.iniv"),
                             QStringLiteral("zqddi150"));
    plan.fieldsLists = lists({QStringLiteral("fdnm"), QStringLiteral("fdno"), QStringLiteral("comb"), QStringLiteral("cdom"),
                              QStringLiteral("dept"), QStringLiteral("mand"), QStringLiteral("iniv")},
                             QStringLiteral("zqddi150"), dictionaryMatch);
    plan.fieldsOrder = QStringLiteral(" order by t.cpac, t.cmod, t.flno, t.fdno");
    plan.indexes = dictionary(QStringLiteral("t.cpac, t.cmod, t.flno, t.*"), QStringLiteral("zqddi200"));
    plan.indexesOrder = QStringLiteral(" order by t.cpac, t.cmod, t.flno, t.indn");
    return made;
}

BatchPlan planBatch(db::Engine e, const ReadAhead& next, detail::BatchPlans& plans)
{
    BatchPlan plan;
    plan.named = next;
    Batch& a = plan.batch;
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
    // The elements are numbered from 1 on PostgreSQL (ordinality), from 0 on SQLite (json_each's
    // key).
    Elements& elements = plan.elements;
    elements.base = e == db::Engine::PostgreSQL ? 1 : 0;
    for (const TableCode& t : next.tables) {
        // A table asked for twice travels once: each element's rows are filed under its table,
        // so a second element of the same table would add its rows a second time.
        QString table = Batch::tableOf(t.pac.left(2), t.mod.left(3), t.tbl);
        if (!a.tables.insert(table).second)
            continue;
        elements.tables.push_back(std::move(table));
        items << t.pac.left(2).leftJustified(2, QLatin1Char(' ')) +
                     t.mod.left(3).leftJustified(3, QLatin1Char(' ')) + t.tbl;
        elements.keyColumns->push_back(keyColumnsOf(items.back()));
    }
    const size_t count = elements.tables.size();
    if (!plans.statements || !plans.statements->madeFor(e, next, count))
        plans.statements = batchStatements(e, next, count);
    plan.sql = plans.statements;
    QVariantList listed;
    if (e == db::Engine::PostgreSQL) {
        listed << jsonArrayOf(items);
    } else {
        listed.reserve(qsizetype(count * 3));
        for (const std::array<QString, 3>& columns : *elements.keyColumns)
            for (const QString& column : columns)
                listed << column;
    }
    plan.key = listed;
    plan.key << a.mprf << a.vers << a.rele << a.cust;
    plan.headerParams = plan.key;
    for (const QString& s : a.statuses)
        plan.headerParams << s;
    plan.dictionaryKey = listed;
    plan.dictionaryKey << a.appl;
    return plan;
}

// The plan of `next`: the one made when it was sent ahead, else made now.
BatchPlan takePlan(db::Engine e, const ReadAhead& next, detail::BatchPlans& plans)
{
    if (plans.sentAhead && sameBatch(plans.sentAhead->named, next)) {
        BatchPlan plan = std::move(*plans.sentAhead);
        plans.sentAhead.reset();
        return plan;
    }
    return planBatch(e, next, plans);
}

} // namespace

bool SqlXmlRepository::sendBatchAheadOn(db::Connection& connection, const ReadAhead& next,
                                         detail::BatchPlans& plans)
{
    BatchPlan plan = planBatch(connection.engine(), next, plans);
    if (!connection.sendAhead(plan.queries()))
        return false;
    plans.sentAhead = std::move(plan);
    return true;
}

Batch SqlXmlRepository::readBatchOn(db::Connection& connection, const ReadAhead& next, qint64& statements,
                                    detail::BatchPlans& plans)
{
    // The statements are run in the order BatchPlan::queries gives, so that answers sent ahead
    // are taken in turn.
    BatchPlan plan = takePlan(connection.engine(), next, plans);
    const BatchStatements& sql = *plan.sql;
    Batch& a = plan.batch;
    const Elements& elements = plan.elements;
    // A table of the batch has one entry at most in each: the room is made once, not grown as
    // the tables come.
    for (Batch::ByTable* byTable : {&a.rules, &a.parts, &a.fields, &a.indexes})
        byTable->reserve(elements.tables.size());
    a.headers.reserve(elements.tables.size());
    a.functions.reserve(elements.tables.size());
    selectByTable(connection, statements, sql.header, plan.headerParams, &elements, RecordSink(a.headers, false));
    // An engine sorts the rows of a whole batch where each table's rows are wanted in order (on
    // PostgreSQL the sort costs more than the rest of the statement): the rows are read as they come
    // (table by table, most in order from the index) and put in order here, table by table. Where
    // the order cannot be told for certain (equal or uncommon order values), the batch is read
    // again with the engine's sort.
    // Where the statement has a form that gives each element's rows as one row of lists, they are
    // read so; lists that cannot be read plainly are read again a row each.
    auto inOrder = [&](Batch::ByTable& rows, const QString& sql, const QString& lists, const QVariantList& params,
                       const Elements* byElement, const QString& order, std::initializer_list<OrderColumn> columns,
                       bool keyColumns = false) {
        if (lists.isEmpty() ||
            !selectListsByTable(connection, statements, lists, params, *byElement, RecordSink(rows), keyColumns)) {
            rows.clear();
            selectByTable(connection, statements, sql, params, byElement, RecordSink(rows), keyColumns);
        }
        if (putInOrder(rows, columns))
            return;
        rows.clear();
        selectByTable(connection, statements, sql + order, params, byElement, RecordSink(rows), keyColumns);
    };
    inOrder(a.rules, sql.rules, sql.rulesLists, plan.key, &elements, sql.rulesOrder,
            {{QLatin1StringView("dnum"), false}, {QLatin1StringView("fdnm"), true}});
    selectByTable(connection, statements, sql.parts, plan.key, &elements, RecordSink(a.parts));
    // The first row of each table, as a read of one object takes it.
    selectByTable(connection, statements, sql.functions, plan.key, &elements, RecordSink(a.functions, true));
    inOrder(a.fields, sql.fields, sql.fieldsLists, plan.dictionaryKey, &elements, sql.fieldsOrder,
            {{QLatin1StringView("fdno"), false}}, true);
    inOrder(a.indexes, sql.indexes, QString(), plan.dictionaryKey, nullptr, sql.indexesOrder,
            {{QLatin1StringView("indn"), false}});
    return std::move(plan.batch);
}

} // namespace qorx::xmlgen

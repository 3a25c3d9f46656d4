/*
 * Counts and records SQL statements through connection hooks and throws at a chosen one, with
 * helpers that turn query results into comparable text. All connections covered by one object
 * share its state, so the count runs across them. Cover a connection before the operation starts,
 * as earlier statements are not seen.
 */
#include "StatementFaults.h"

#include "QorxError.h"

namespace qorx::test {

struct StatementFaults::State
{
    quint64 failAt = 0;
    quint64 count = 0;
    QStringList statements;

    void see(const QString& sql)
    {
        // Recorded before the throw, so the failing statement is the last in the list at that
        // moment.
        statements << sql;
        // Equality makes it fail once: with failAt 3, statements 1 and 2 pass, 3 throws and 4
        // passes again. The count is at least 1 here, so 0 never matches.
        if (++count == failAt)
            throw QorxError(db::DatabaseError, QStringLiteral("StatementFaults"),
                            QStringLiteral("Injected failure of statement %1: %2").arg(count).arg(sql));
    }
};

StatementFaults::StatementFaults(quint64 failAt) : m_state(std::make_shared<State>())
{
    m_state->failAt = failAt;
}

StatementFaults::~StatementFaults()
{
    // Connections that outlive this object keep a hook that only counts.
    m_state->failAt = 0;
    db::Connection::setStatementHookOfNewConnections({});
}

void StatementFaults::cover(db::Connection& connection)
{
    // The hook holds the state itself rather than this object, which the connection may outlive.
    std::shared_ptr<State> state = m_state;
    connection.setStatementHook([state](const QString& sql) { state->see(sql); });
}

void StatementFaults::coverNewConnections()
{
    std::shared_ptr<State> state = m_state;
    db::Connection::setStatementHookOfNewConnections([state](const QString& sql) { state->see(sql); });
}

quint64 StatementFaults::count() const
{
    return m_state->count;
}

const QStringList& StatementFaults::statements() const
{
    return m_state->statements;
}

int firstCommitAfter(const QStringList& statements, const QString& write)
{
    qsizetype i = 0;
    while (i < statements.size() && !statements[i].startsWith(write, Qt::CaseInsensitive))
        ++i;
    // For BEGIN, INSERT, COMMIT and the write "insert", the search starts at index 1 and returns
    // 3, usable as failAt.
    for (; i < statements.size(); ++i)
        if (statements[i].startsWith(QStringLiteral("COMMIT"), Qt::CaseInsensitive))
            return int(i + 1);
    return 0;
}

QStringList queryRows(db::Connection& connection, const QString& sql, const QVariantList& params)
{
    QStringList out;
    db::Rows rows = connection.query(sql, params);
    while (rows.next()) {
        QStringList values;
        for (int i = 0; i < rows.columnCount(); ++i)
            values << (rows.isNull(i) ? QStringLiteral("<null>") : rows.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

QStringList tableRows(db::Connection& connection, const QStringList& tables)
{
    QStringList out;
    for (const QString& table : tables) {
        // Our own table names only.
        QStringList rowsOfTable = queryRows(connection, QStringLiteral("select * from ") + table);
        for (QString& row : rowsOfTable)
            row.prepend(table + QStringLiteral(": "));
        // A select without an order guarantees none, so sorting makes two snapshots comparable;
        // the tables keep the order given.
        rowsOfTable.sort();
        out << rowsOfTable;
    }
    return out;
}

} // namespace qorx::test

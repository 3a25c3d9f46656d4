#pragma once

// Fault injection through the connections' statement hook: fail the k-th statement of an
// operation, counted over every connection the operation uses, for every k of a clean run.
//
//   quint64 n;
//   { test::StatementFaults count; count.coverNewConnections(); runOperation(); n = count.count(); }
//   for (quint64 k = 1; k <= n; ++k) {
//       test::StatementFaults fault(k);
//       fault.coverNewConnections();
//       EXPECT_FALSE(runOperation());
//       EXPECT_EQ(test::tableRows(c, tables), before);
//   }

#include "db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace qorx::test {

class StatementFaults
{
public:
    // failAt 0 fails nothing and only counts.
    explicit StatementFaults(quint64 failAt = 0);
    // Disarms the hooks it set and ends the hook of new connections.
    ~StatementFaults();
    StatementFaults(const StatementFaults&) = delete;
    StatementFaults& operator=(const StatementFaults&) = delete;

    // Counts the statements of this connection (an operation given an open connection).
    void cover(db::Connection& connection);
    // Counts the statements of every connection opened afterwards on this thread (an operation
    // that opens its own).
    void coverNewConnections();

    quint64 count() const;
    // The statements seen, in order, to name the one that a failing k stood for.
    const QStringList& statements() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The index (1-based) of the COMMIT that ends the write transaction holding the first statement
// that starts with `write`, in the statements of a clean run counted once; 0 when there is none.
int firstCommitAfter(const QStringList& statements, const QString& write);

// Every row of the tables, each as "table: value|value|..." (NULL shown as <null>), sorted.
QStringList tableRows(db::Connection& connection, const QStringList& tables);
// The rows of a query in its order, each as "value|value|..." (NULL shown as <null>).
QStringList queryRows(db::Connection& connection, const QString& sql, const QVariantList& params = {});

} // namespace qorx::test

/*
 * Writes a script's converted records into the target database through one shared connection.
 * TarvoObject::AddRecord splits a record's text into values and passes them to
 * TargetDatabase::addRecord, which inserts them in a transaction opened by the first record.
 * ExecDbCmd(1) commits, and only then do the pending counts become added ones. A refused record
 * comes back to the script as an error number, while an exception from addRecord means that the
 * state of the transaction is unknown.
 */
#include "TargetLoader.h"

#include "DataSources.h"
#include "ProgressMeter.h"
#include "QorxError.h"
#include "ValueOps.h"
#include "Vb.h"
#include "db/Database.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace qorx::script {

TargetDatabase::TargetDatabase(std::shared_ptr<db::Connection> connection) : m_db(std::move(connection)) {}

TargetDatabase::~TargetDatabase()
{
    // Records that nobody committed are dropped here; rollback() swallows a QorxError, which must
    // not leave a destructor.
    rollback();
}

std::unique_ptr<TargetDatabase> TargetDatabase::open(const QString& connection)
{
    const db::ConnectionInfo info = db::ConnectionInfo::parse(connection);
    // SQLite can create a missing file on opening, which would turn a mistyped path into an empty
    // target, so the file is checked first.
    if (info.engine == db::Engine::SQLite && info.dataSource != QLatin1String(":memory:") &&
        !QFileInfo(info.dataSource).isFile())
        throw QorxError(db::DatabaseError, QStringLiteral("Target"),
                        QStringLiteral("The target database '%1' does not exist")
                            .arg(db::maskPasswords(info.dataSource)));
    try {
        return std::make_unique<TargetDatabase>(db::Connection::open(info));
    } catch (const QorxError& e) {
        // The gateway speaks of repositories; here the database is the run's target.
        QString text = e.description();
        text.replace(QLatin1String(" repository "), QLatin1String(" database "));
        throw QorxError(e.number(), QStringLiteral("Target"), QStringLiteral("Cannot open the target database: ") + text);
    }
}

QString TargetDatabase::identity()
{
    return databaseIdentity(*m_db);
}

int TargetDatabase::columnCount(const QString& table)
{
    const QString key = table.toLower();
    // The key is in lower case, so "Cust" and "CUST" share one entry and the target's catalogue is
    // asked once per table.
    const auto known = m_columns.constFind(key);
    if (known != m_columns.constEnd())
        return *known;
    // The name comes from the script's table list: only a plain name that the target has is used
    // in a statement.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(table).hasMatch())
        throw QorxError(db::DatabaseError, QStringLiteral("Tarvo"),
                        QStringLiteral("'%1' is not a table name").arg(table));
    if (!m_db->tableExists(table))
        throw QorxError(db::DatabaseError, QStringLiteral("Tarvo"),
                        QStringLiteral("The target has no table %1").arg(table));
    const int n = int(m_db->columns(table).size());
    m_columns.insert(key, n);
    return n;
}

long TargetDatabase::addRecord(const QString& table, const QStringList& values)
{
    const QString key = table.toLower();
    const bool savepoint = m_db->engine() == db::Engine::PostgreSQL;
    std::optional<QorxError> undoFailed;
    try {
        // An unknown table or a wrong number of values throws inside the outer try, so here it
        // counts as a rejected record, whereas requireTable lets the same error out.
        const int columns = columnCount(table);
        if (values.size() != columns)
            throw QorxError(db::DatabaseError, QStringLiteral("Tarvo"),
                            QStringLiteral("The record has %1 values, table %2 has %3 columns")
                                .arg(values.size()).arg(table).arg(columns));
        // The transaction stays open across records until commit() or rollback(); the next record
        // after either one starts a new one.
        if (!m_db->inTransaction())
            m_db->beginWrite();
        QStringList marks;
        QVariantList params;
        for (const QString& v : values) {
            marks << QStringLiteral("?");
            // An empty field is stored as NULL, not as an empty text.
            params << (v.isEmpty() ? QVariant() : QVariant(v));
        }
        // A refused row must not end the open transaction (PostgreSQL aborts it otherwise).
        if (savepoint)
            m_db->exec(QStringLiteral("SAVEPOINT qorx_record"));
        try {
            m_db->exec(QStringLiteral("insert into %1 values (%2)").arg(table.toLower(), marks.join(QLatin1Char(','))),
                       params);
            if (savepoint)
                m_db->exec(QStringLiteral("RELEASE SAVEPOINT qorx_record"));
        } catch (const QorxError&) {
            // A refused record goes to the bad file, so nothing of it may stay in the target.
            if (savepoint) {
                try {
                    m_db->exec(QStringLiteral("ROLLBACK TO SAVEPOINT qorx_record"));
                } catch (const QorxError& e) {
                    // The error is kept rather than thrown, because the outer catch would take it
                    // for an ordinary rejection and let the run go on.
                    undoFailed = e;
                }
            }
            // With the row undone, the original error goes to the outer catch, which counts it and
            // returns its number.
            if (!undoFailed)
                throw;
        }
        if (!undoFailed) {
            ++m_pending[key];
            return 0;
        }
    } catch (const QorxError& e) {
        m_lastError = e.description();
        ++m_rejected[key];
        return e.number();
    }
    // Whether the record is in the target is not known: the run must not go on.
    throw *undoFailed;
}

void TargetDatabase::commit()
{
    if (m_db->inTransaction())
        m_db->commit();
    // Reached only when the commit did not throw, so added() never reports records that were still
    // pending.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        m_added[it.key()] += it.value();
    m_pending.clear();
}

void TargetDatabase::rollback()
{
    try {
        m_db->rollback();
    } catch (const QorxError&) {
        // The connection has no transaction left either way.
    }
    // Only the pending counts go; rejections and the records of earlier commits stay counted.
    m_pending.clear();
}

TarvoObject::TarvoObject(QString table, TargetDatabase* target, ProgressMeter* meter)
    : m_table(std::move(table)), m_target(target), m_meter(meter)
{
}

const std::vector<TarvoObject::Member>& TarvoObject::members()
{
    static const std::vector<Member> table = {
        {"AddRecord",
         [](TarvoObject& t, Access, const ArgList& a, const Value*) -> Value {
             if (!t.m_target)
                 return Value(qint32(db::DatabaseError));
             QStringList values;
             try {
                 const QString record = ops::toString(a[0]);
                 const QString separator(vb::Chr(ops::toLong(a[1])));
                 // Each value ends with the separator: with code 124 the record "a|b|" splits into
                 // "a", "b" and an empty text, and dropping the last leaves two values.
                 values = record.split(separator);
                 values.removeLast(); // the text after the last separator is no value
             } catch (const QorxError& e) {
                 return Value::number(e.number());
             }
             const auto result = t.m_target->addRecord(t.m_table, values);
             if (result == 0 && t.m_meter)
                 t.m_meter->written();
             return Value::number(result);
         }},
        {"ExecDbCmd",
         [](TarvoObject& t, Access, const ArgList& a, const Value*) -> Value {
             // 1 is the one command accepted; any other number raises an invalid call in the
             // script.
             if (ops::toLong(a[0]) != 1)
                 throw QorxError::runtime(err::InvalidCall);
             if (t.m_target)
                 t.m_target->commit();
             return Value(qint32(0));
         }},
    };
    return table;
}

} // namespace qorx::script

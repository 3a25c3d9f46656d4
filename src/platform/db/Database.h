#pragma once

// The one data gateway every component goes through (SQLite and PostgreSQL). Every value is
// bound; SQL text holds only our own identifiers. Errors are QorxError with the engine's message
// (never a password).

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

class QSqlDatabase;
class QSqlQuery;

namespace qorx::db {

enum class Engine { SQLite, PostgreSQL };

// Error number of a database failure raised through QorxError (the original data layer's
// "unspecified error"); the description carries the engine's message.
inline constexpr long DatabaseError = -2147467259;

// "Provider=SQLite;Data Source=/path/repo.db" or
// "Provider=PostgreSQL;Data Source=host[:port];Initial Catalog=db;User ID=u;Password=p".
// Keys are matched without regard to case; a bare path (no '=') means SQLite.
struct ConnectionInfo
{
    Engine engine = Engine::SQLite;
    QString provider;
    QString dataSource;     // file path (SQLite) or host[:port]
    QString initialCatalog; // database name (PostgreSQL)
    QString userId;
    QString password;
    QMap<QString, QString> keys; // every key, lower-cased, as given

    QString host() const;
    int port() const; // 5432 when not given

    // Throws QorxError for an unknown provider or a malformed string.
    static ConnectionInfo parse(const QString& connectionString);
    // The connection string with the password replaced by "****", for logs and errors.
    QString redacted() const;
    QString toString() const;
};

class Rows;

// Closes the idle PostgreSQL sessions this thread keeps for reuse. A database can only be
// renamed, dropped without force or used as a template when nobody is connected to it. A
// connection string with "Pooling=false" never keeps its session.
void releaseIdleConnections();

class Connection
{
public:
    // Opens a new connection; throws QorxError (unreachable server, wrong password, missing file
    // for an existing-only open ...) naming what failed, without the password.
    static std::shared_ptr<Connection> open(const QString& connectionString);
    static std::shared_ptr<Connection> open(const ConnectionInfo& info);
    // Opens a connection that only reads: an SQLite file must exist and is neither created nor
    // written; a PostgreSQL session refuses writes. Every statement goes to the engine as one
    // prepared statement, so text spliced into a query cannot append statements of its own.
    // Never pooled.
    static std::shared_ptr<Connection> openReadOnly(const ConnectionInfo& info);
    ~Connection();

    Engine engine() const;
    bool isReadOnly() const;
    const ConnectionInfo& info() const;
    QSqlDatabase database() const;

    // Runs a statement with positional "?" parameters; returns the number of rows affected.
    qint64 exec(const QString& sql, const QVariantList& params = {});
    // Runs a query; the rows are read forward only.
    Rows query(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    bool tableExists(const QString& table) const;
    QStringList columns(const QString& table) const;

private:
    Connection();
    static std::shared_ptr<Connection> openConnection(const ConnectionInfo& info, bool readOnly);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    friend class Rows;
};

// A forward-only result. A NULL reads as a null QVariant (isNull()); text columns come back as
// QString, integer columns as qlonglong, blobs as QByteArray.
class Rows
{
public:
    Rows(Rows&&) noexcept;
    Rows& operator=(Rows&&) noexcept;
    ~Rows();

    bool next();
    QVariant value(int column) const;
    QVariant value(const QString& column) const; // by name, without regard to case
    bool isNull(int column) const;
    bool isNull(const QString& column) const;
    int columnCount() const;
    QString columnName(int column) const;
    // SQLite: the type the column was declared with ("DATE", "TIMESTAMP" ...), upper-cased; empty
    // for an expression. SQLite returns dates as text, so readers that need dates look here.
    // PostgreSQL returns typed values and gives the empty text.
    QString declaredType(int column) const;

private:
    friend class Connection;
    explicit Rows(std::unique_ptr<QSqlQuery> query);
    const QStringList& columnNames() const;
    std::unique_ptr<QSqlQuery> m_query;
    // Read once: QSqlQuery::record() builds a new field list on every call.
    mutable QStringList m_columns;
    mutable bool m_haveColumns = false;
};

// RAII transaction: rolls back on destruction unless committed.
class Transaction
{
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& m_connection;
    bool m_done = false;
};

// The differences between the two engines that SQL text must respect.
struct Dialect
{
    static QString concat(Engine e, const QStringList& parts);       // a || b on both
    static QString orderByText(Engine e, const QString& column);     // column COLLATE "C" on PostgreSQL
    static QString upsertIgnore(Engine e);                           // for INSERT ... ON CONFLICT DO NOTHING
};

} // namespace qorx::db

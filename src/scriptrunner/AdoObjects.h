#pragma once

#include "HostObject.h"

#include <QString>

#include <memory>
#include <vector>

namespace qorx {
class ProgressMeter;
}

namespace qorx::db {
class Connection;
class Rows;
} // namespace qorx::db

namespace qorx::script {

class TextDriver;
struct RecordsetState;

// Where flat files are read from: `dataFolder` (the runner's --data) when given, else the
// connection's Dbq folder when it exists, else the script's folder.
struct TextFolders
{
    QString dataFolder;
    QString scriptFolder;
};

// The stand-in of "ADODB.Connection": Open with a data source (and login, password) or with the
// text driver's connection string, Execute(sql) giving a forward-only recordset, Close. Every
// source is opened read-only. As ADO does, a query sent while rows of the connection are still
// being read runs on a connection of its own to the same source (a session reads the rows of one
// statement at a time), so that nested loops over one source read every row of each.
class AdoConnection : public NativeObject<AdoConnection>
{
public:
    explicit AdoConnection(TextFolders folders);
    ~AdoConnection() override;

    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("Connection"); }

    void open(const QString& connection, const QString& login, const QString& password);
    ObjectRef execute(const QString& sql);
    void close();
    // Counts the rows that the recordsets of this connection read.
    void setMeter(ProgressMeter* meter) { m_meter = meter; }

private:
    // Whether rows read on `on` (a connection or a text driver) are still open and not at their end.
    bool reading(const void* on) const;
    std::shared_ptr<db::Connection> idleSource();
    std::shared_ptr<TextDriver> idleTextDriver();

    TextFolders m_folders;
    QString m_source;
    QString m_login;
    QString m_password;
    // The first connection opened and those opened for queries sent while its rows were read.
    std::vector<std::shared_ptr<db::Connection>> m_dbs;
    std::vector<std::shared_ptr<TextDriver>> m_texts;
    std::vector<std::weak_ptr<RecordsetState>> m_recordsets;
    ProgressMeter* m_meter = nullptr;
};

// The value of a column of the current row as a recordset gives it: the type the column was
// declared with (as SQLite keeps it: empty for an expression, and on PostgreSQL, whose values come
// typed) decides whether a text is read as a date-time or a truth value, so that the same rows
// give the same values from either engine.
Value sourceValue(const db::Rows& rows, int column, const QString& declaredType);

// The recordset of a query: BOF, EOF, Fields(index or name), MoveNext, Close. Rows are read one
// at a time; the current row's values are held until MoveNext. Dates come back as Dates.
class AdoRecordset : public NativeObject<AdoRecordset>
{
public:
    explicit AdoRecordset(std::shared_ptr<RecordsetState> state);
    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("Recordset"); }
    MemberId defaultMember() override;

    RecordsetState& state() { return *m_state; }
    const std::shared_ptr<RecordsetState>& shared() const { return m_state; }

private:
    std::shared_ptr<RecordsetState> m_state;
};

// A field of a recordset: Value reads the column of the recordset's current row, whatever row
// that is when it is read (scripts bind a field once and read it in every pass of the loop).
class AdoField : public NativeObject<AdoField>
{
public:
    AdoField(std::shared_ptr<RecordsetState> state, int column);
    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("Field"); }
    MemberId defaultMember() override { return 0; }
    // Value read without arguments is called straight: a script reads it per field of every row.
    BoundCall bindCall(MemberId member, int argumentCount) override;

    Value value() const;
    // The value where the recordset keeps it, until it moves to another row.
    const Value& current() const;
    QString name() const;

private:
    std::shared_ptr<RecordsetState> m_state;
    int m_column;
};

} // namespace qorx::script

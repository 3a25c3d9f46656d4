#include "ContractFaults.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace qorx::test::faults {

namespace {

const QString kMark = QStringLiteral("qorx-damaged-row-mark");

QString unpooled(const QString& connectionString)
{
    db::ConnectionInfo info = db::ConnectionInfo::parse(connectionString);
    return info.toString() + QStringLiteral(";Pooling=false");
}

// The page of an SQLite file that holds `mark`, its first byte (the b-tree page's kind) made one
// no page has: reading the page reports the file malformed.
void damagePageHolding(const QString& path, int pageSize)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(kMark.toLatin1());
    ASSERT_GE(at, 0) << "the row's mark is not in the file";
    ASSERT_EQ(bytes.indexOf(kMark.toLatin1(), at + 1), -1) << "the row's mark is in the file twice";
    const qsizetype page = at / pageSize;
    ASSERT_GT(page, 0);
    ASSERT_TRUE(file.seek(page * pageSize));
    ASSERT_EQ(file.write("\x7f", 1), 1);
}

// The text of a value of `column` that fails to compute, for the rows the view selects.
QString failing(db::Engine engine, const QString& column, bool integer, Fault fault)
{
    QString e;
    switch (fault) {
    case Fault::RowFunctionError:
        e = engine == db::Engine::SQLite
                ? QStringLiteral("abs(-9223372036854775807 - 1 + 0 * coalesce(length(%1), 0))").arg(column)
                : QStringLiteral("1 / (0 * coalesce(length(cast(%1 as text)), 0))").arg(column);
        break;
    case Fault::DamagedPage:
        e = QStringLiteral("qorx_damaged()");
        break;
    case Fault::SessionEnded:
        e = engine == db::Engine::SQLite ? QStringLiteral("qorx_end()")
                                         : QStringLiteral("qorx_end_session()");
        break;
    }
    return QStringLiteral("cast(%1 as %2)")
        .arg(e, integer ? QStringLiteral("integer") : QStringLiteral("text"));
}

void endInterrupting(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_interrupt(sqlite3_context_db_handle(context));
    sqlite3_result_text(context, "ended", -1, SQLITE_STATIC);
}

} // namespace

void makeProbe(db::Connection& c)
{
    c.exec(QStringLiteral("create table qorx_probe (id integer primary key, n integer, v text)"));
    for (int id = 1; id <= 5; ++id)
        c.exec(QStringLiteral("insert into qorx_probe (id, n, v) values (?, ?, ?)"),
               {id, id, QStringLiteral("row %1 ").arg(id) + QString(3000, QLatin1Char('x'))});
}

QString probeRead()
{
    return QStringLiteral("select id, v from qorx_probe");
}

QString probeReadFrom()
{
    return QStringLiteral("select id, v from qorx_probe where id > ?");
}

void breakRows(const QString& connectionString, const QString& table, const QString& column, bool integer,
               const QString& where, Fault fault, const QString& markColumn)
{
    db::releaseIdleConnections();
    const db::ConnectionInfo info = db::ConnectionInfo::parse(connectionString);
    auto c = db::Connection::open(unpooled(connectionString));
    if (info.engine == db::Engine::SQLite && fault == Fault::DamagedPage) {
        // A row long enough for a page of its own, so that the rows before it are still read.
        c->exec(QStringLiteral("update %1 set %2 = ? where %3")
                    .arg(table, markColumn.isEmpty() ? column : markColumn, where),
                {kMark + QString(3000, QLatin1Char('x'))});
        // Every page in the file itself, for the damage to reach every later reader.
        c->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const int pageSize = c->scalar(QStringLiteral("PRAGMA page_size")).toInt();
        c.reset();
        db::releaseIdleConnections();
        damagePageHolding(info.dataSource, pageSize);
        return;
    }
    if (info.engine == db::Engine::PostgreSQL) {
        c->exec(QStringLiteral(
            "create or replace function qorx_damaged() returns text language plpgsql as $$ begin "
            "raise exception using errcode = 'data_corrupted', message = "
            "'invalid page in block 7 of relation base/1/2'; end $$"));
        c->exec(QStringLiteral(
            "create or replace function qorx_end_session() returns text language plpgsql as $$ "
            "begin perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(60); "
            "return 'not ended'; end $$"));
    }
    QStringList columns;
    for (const QString& name : c->columns(table))
        columns << (name.compare(column, Qt::CaseInsensitive) == 0
                        ? QStringLiteral("case when %1 then %2 else %3 end as %3")
                              .arg(where, failing(info.engine, name, integer, fault), name)
                        : name);
    const QString data = table + QStringLiteral("_data");
    c->exec(QStringLiteral("alter table %1 rename to %2").arg(table, data));
    c->exec(QStringLiteral("create view %1 as select %2 from %3")
                .arg(table, columns.join(QStringLiteral(", ")), data));
}

void interruptAtThirdRow(db::Connection& c)
{
    ASSERT_EQ(sqlite3_create_function(c.sqliteHandle(), "qorx_end", 0, SQLITE_UTF8, nullptr, endInterrupting,
                                      nullptr, nullptr),
              SQLITE_OK);
}

void changeColumnType(const QString& connectionString, const QString& table, const QString& column)
{
    auto c = db::Connection::open(unpooled(connectionString));
    if (c->engine() == db::Engine::PostgreSQL) {
        c->exec(QStringLiteral("alter table %1 alter column %2 type varchar(4000)").arg(table, column));
        return;
    }
    const QString copy = table + QStringLiteral("_copy");
    db::Transaction tx(*c);
    c->exec(QStringLiteral("create table %1 as select * from %2").arg(copy, table));
    c->exec(QStringLiteral("drop table %1").arg(table));
    c->exec(QStringLiteral("alter table %1 rename to %2").arg(copy, table));
    tx.commit();
}

} // namespace qorx::test::faults

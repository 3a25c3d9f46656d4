// A value that stands for NULL (a null text, a null byte array, a null date, a null time, an
// invalid date-time) is stored as NULL by every way the gateway writes a row, on both engines:
// a bound statement, a prepared one, a batch of rows (one prepared insert on SQLite, a multi-row
// insert on PostgreSQL), a batch that PostgreSQL sends by COPY, and a bulk insert.

#include "QorxError.h"
#include "TestRepository.h"
#include "db/BulkLoader.h"
#include "db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <functional>

using qorx::db::BatchInsert;
using qorx::db::Connection;

namespace {

struct NullLike
{
    const char* name;
    QVariant value;
    const char* columnType; // of the column it is written into
};

const NullLike kNullLike[] = {
    {"null text", QVariant(QString()), "text"},
    {"null byte array", QVariant(QByteArray()), "bytea"},
    {"null date", QVariant(QDate()), "date"},
    {"null time", QVariant(QTime()), "time"},
    {"invalid date-time", QVariant(QDateTime()), "timestamp"},
};

const QString kInsert = QStringLiteral("insert into nulls (k, v, d) values (?, ?, ?)");
const QStringList kColumns = {QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("d")};

// Writes rows whose v is `value`, each under a key of its own; gives the keys.
struct WritePath
{
    const char* name;
    std::function<QList<int>(Connection& c, const QVariant& value)> write;
};

const WritePath kPaths[] = {
    {"bound statement",
     [](Connection& c, const QVariant& v) {
         c.exec(kInsert, {1, v, QVariant()});
         return QList<int>{1};
     }},
    {"prepared statement",
     [](Connection& c, const QVariant& v) {
         qorx::db::Statement insert = c.prepare(kInsert);
         insert.exec({2, v, QVariant()});
         insert.exec({3, v, QVariant()});
         return QList<int>{2, 3};
     }},
    // A real number is no value COPY's text carries as bound: the rows go by a multi-row insert.
    {"batch insert",
     [](Connection& c, const QVariant& v) {
         BatchInsert batch(c, QStringLiteral("nulls"), kColumns);
         batch.add({4, v, 0.5});
         batch.add({5, v, 0.5});
         batch.flush();
         return QList<int>{4, 5};
     }},
    {"COPY",
     [](Connection& c, const QVariant& v) {
         BatchInsert batch(c, QStringLiteral("nulls"), kColumns);
         batch.add({6, v, QVariant()});
         batch.add({7, v, QVariant()});
         batch.flush();
         return QList<int>{6, 7};
     }},
    {"bulk load",
     [](Connection& c, const QVariant& v) {
         int next = 8;
         qorx::db::insertRows(c, QStringLiteral("nulls"), 3, [&](QVariantList& values) {
             if (next > 9)
                 return false;
             values = {next++, v, QVariant()};
             return true;
         });
         return QList<int>{8, 9};
     }},
};

class NullValuesTest : public qorx::test::RepositoryTest
{
protected:
    bool initialiseRepository() const override { return false; }
};

TEST_P(NullValuesTest, EveryNullLikeValueIsStoredAsNullByEveryWritePath)
{
    Connection& c = connection();
    for (const NullLike& value : kNullLike) {
        SCOPED_TRACE(value.name);
        c.exec(QStringLiteral("drop table if exists nulls"));
        // The type names are our own constants.
        c.exec(QStringLiteral("create table nulls (k integer, v %1, d double precision)")
                   .arg(QLatin1String(value.columnType)));
        for (const WritePath& path : kPaths) {
            SCOPED_TRACE(path.name);
            QList<int> keys;
            ASSERT_NO_THROW(keys = path.write(c, value.value));
            for (const int k : keys) {
                qorx::db::Rows rows = c.query(QStringLiteral("select v from nulls where k = ?"), {k});
                ASSERT_TRUE(rows.next()) << "no row " << k;
                EXPECT_TRUE(rows.isNull(0)) << "row " << k << ": " << rows.value(0).toString().toStdString();
                EXPECT_FALSE(rows.next());
            }
        }
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(NullValuesTest);

} // namespace

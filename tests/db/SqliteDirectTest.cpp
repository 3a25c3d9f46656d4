// On SQLite the gateway steps its statements on the handle of the connection Qt opened. What
// readers see must be what Qt's driver gives for the same statement: value types, null-ness,
// texts, column names, errors, and the values a parameter of each type stores.

#include "KeptTexts.h"
#include "QorxError.h"
#include "QtPrinters.h"
#include "RepositorySchema.h"
#include "SeenValue.h"
#include "db/BulkCopy.h"
#include "db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTime>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

using qorx::QorxError;
using qorx::db::Connection;
using qorx::db::OpenMode;

namespace {

using qorx::test::Seen;
using qorx::test::seen;
using qorx::test::KeptTexts;
using qorx::test::keepTexts;
using qorx::test::expectKeptTexts;
using qorx::test::kRepeatingTexts;
using qorx::test::throughDriver;

class SqliteDirectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("direct.db"));
        m_c = Connection::open(m_path, OpenMode::CreateIfMissing);
        m_c->exec(QStringLiteral("create table t (i integer, r real, x text, b blob, d date, n numeric, v)"));
    }

    // Every row and column of `sql` as the gateway reads it and as Qt's driver reads it.
    void expectSameReads(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(m_c->database());
        q.setForwardOnly(true);
        if (params.isEmpty()) {
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        } else {
            ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
            for (qsizetype i = 0; i < params.size(); ++i)
                q.bindValue(int(i), params[i]);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        auto rows = m_c->query(sql, params);
        int row = 0;
        for (;; ++row) {
            const bool more = q.next();
            ASSERT_EQ(rows.next(), more) << "row " << row;
            if (!more)
                break;
            ASSERT_EQ(rows.columnCount(), q.record().count());
            for (int col = 0; col < rows.columnCount(); ++col) {
                EXPECT_EQ(rows.columnName(col), q.record().fieldName(col)) << "column " << col;
                EXPECT_EQ(seen(rows.value(col)), seen(throughDriver(q.value(col))))
                    << "row " << row << " column " << col;
                EXPECT_EQ(rows.isNull(col), q.value(col).isNull()) << "row " << row << " column " << col;
                EXPECT_EQ(seen(rows.value(rows.columnName(col))), seen(rows.value(col)));
                // The typed reading gives the text of the value, appended or alone.
                EXPECT_EQ(rows.text(col), rows.value(col).toString()) << "row " << row << " column " << col;
                QString appended = QStringLiteral("<");
                EXPECT_EQ(rows.appendText(col, appended), !rows.isNull(col)) << "row " << row << " column " << col;
                EXPECT_EQ(appended, QStringLiteral("<") + rows.value(col).toString()) << "row " << row << " column " << col;
                expectSameCell(rows, col);
            }
        }
        EXPECT_FALSE(rows.next()) << "rows after the end";
    }

    // One reading by the value's own type gives what value() gives: NULL, the text, the whole
    // number, or Other (nothing read) for any other value. A text already held (an equal one, as a
    // reader passes the row before's) keeps its storage; a different one, and a null one, is
    // replaced.
    static void expectSameCell(const qorx::db::Rows& rows, int col)
    {
        using Cell = qorx::db::Rows::Cell;
        const QVariant v = rows.value(col);
        const QString placeholder = QStringLiteral("held");
        for (const QString& given : {placeholder, v.toString(), QString()}) {
            QString text = given;
            const QChar* storage = text.constData();
            qlonglong number = -7;
            const Cell kind = rows.cell(col, text, number);
            switch (kind) {
            case Cell::Null:
                EXPECT_TRUE(v.isNull()) << "column " << col;
                EXPECT_TRUE(text.isNull() == given.isNull() && text == given) << "column " << col;
                break;
            case Cell::Text:
                EXPECT_EQ(v.typeId(), QMetaType::QString) << "column " << col;
                EXPECT_EQ(seen(QVariant(text)), seen(v)) << "column " << col;
                if (!given.isNull() && given == v.toString()) {
                    EXPECT_EQ(text.constData(), storage)
                        << "column " << col << ": an equal text held is kept";
                }
                break;
            case Cell::Integer:
                EXPECT_EQ(seen(QVariant(number)), seen(v)) << "column " << col;
                break;
            case Cell::Other:
                EXPECT_FALSE(v.isNull()) << "column " << col;
                EXPECT_NE(v.typeId(), QMetaType::QString) << "column " << col;
                EXPECT_NE(v.typeId(), QMetaType::LongLong) << "column " << col;
                EXPECT_TRUE(text.isNull() == given.isNull() && text == given) << "column " << col;
                break;
            }
        }
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::shared_ptr<Connection> m_c;
};

// ---------------------------------------------------------------------------------------------
// Values read

struct ReadCase
{
    const char* name;
    const char* sql; // one row of values
};

class SqliteDirectReadTest : public SqliteDirectTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(SqliteDirectReadTest, ReadsEveryValueAsTheDriverDoes)
{
    const ReadCase& c = GetParam();
    const QString sql = QString::fromUtf8(c.sql);
    // Without values (prepared for the one run) and with values (kept for the next run).
    expectSameReads(sql);
    expectSameReads(QStringLiteral("select * from (") + sql + QStringLiteral(") where ? = 1"), {1});
    // A kept statement run again reads as it did the first time.
    expectSameReads(QStringLiteral("select * from (") + sql + QStringLiteral(") where ? = 1"), {1});
}

const ReadCase kReads[] = {
    {"IntegersSmallAndLarge", "select 0, -1, 2147483648, -9223372036854775807 - 1, 9223372036854775807"},
    {"RealsWithFractionsAndExponents", "select 0.5, -1e300, 1.0, 3.0e-310, 123456789.125"},
    {"TextsAsciiAccentedAndBeyondTheBasicPlane",
     "select 'abc', '', 'caf\xc3\xa9', '\xe2\x82\xac \xf0\x9f\x98\x80', 'a' || char(0) || 'b'"},
    {"NullsOfEveryExpression", "select null, cast(null as integer), cast(null as text), cast(null as blob)"},
    {"BlobsEmptyAndWithZeroBytes", "select x'', x'00ff10', zeroblob(3), cast('text' as blob)"},
    // Bytes that begin no character: U+FFFD for each, as the driver reads them (bytes that continue
    // none, and a cut sequence: TextsThatAreNotUtf8ReadAsTheReplacementCharacter).
    {"TextsThatAreNotUtf8", "select cast(x'ff41' as text), cast(x'c328' as text)"},
    {"LongTextsWithOneByteBeyondAsciiAtAnyPlace",
     "select 'abcdefghijklmnopqrstuvwxyz0123456789', 'abcdefgh\xc3\xa9', 'abcdefghijklmno\xc3\xa9', "
     "'\xc3\xa9" "abcdefghijklmnop', 'abcdefg\xc3\xa9" "hijklmnopq', 'abcdefghijklmnop' || cast(x'ff' as text)"},
    // A reader holding "held" (see expectSameCell): the same length told apart at each end, and
    // the same text.
    {"TextsOfTheLengthOfOneHeld", "select 'hold' as a, 'helD' as b, 'Held' as c, 'held' as d, 'held' || char(233) as e"},
    {"QuotedAndQualifiedColumnNames", "select 1 as \"odd name\", 5 as \"a\"\"b\", 2 as [br], 3 as `bt`, t.i from (select 4 as i) t"},
};

INSTANTIATE_TEST_SUITE_P(Values, SqliteDirectReadTest, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteDirectTest, StoredColumnsOfEveryDeclaredTypeReadAsTheDriverReadsThem)
{
    const QString insert = QStringLiteral("insert into t values (?, ?, ?, ?, ?, ?, ?)");
    m_c->exec(insert, {1, 2.5, QStringLiteral("x"), QByteArray("b\0c", 3), QStringLiteral("2003-02-11"), 7, 8});
    m_c->exec(insert, {QVariant(), QVariant(), QString(), QByteArray(), QVariant(), QVariant(), QVariant()});
    m_c->exec(insert, {QStringLiteral("12"), QStringLiteral("3"), 4, QStringLiteral("t"), 20030211, 1.5,
                       QStringLiteral("v")});
    expectSameReads(QStringLiteral("select * from t where i is not ? or i is null"), {-1});
    expectSameReads(QStringLiteral("select i + 1, r * 2, upper(x), length(b), typeof(d) from t where ? = 1"), {1});
}

// A database that keeps its texts in UTF-16 gives the texts one in UTF-8 gives: short and long
// (a long one lies beyond the row's own room), beyond ASCII (among them characters whose UTF-16
// bytes are each an ASCII letter), and empty.
TEST_F(SqliteDirectTest, TextsOfAUtf16DatabaseReadAsTheDriverReadsThem)
{
    const QString longText = QString(QLatin1Char('x')).repeated(300);
    for (const QString& encoding : {QStringLiteral("UTF-16le"), QStringLiteral("UTF-16be"), QStringLiteral("UTF-8")}) {
        SCOPED_TRACE(encoding.toStdString());
        m_c.reset();
        m_c = Connection::open(m_dir.filePath(encoding + QStringLiteral(".db")), OpenMode::CreateIfMissing);
        m_c->exec(QStringLiteral("pragma encoding = '") + encoding + QStringLiteral("'"));
        m_c->exec(QStringLiteral("create table w (x text, y)"));
        ASSERT_EQ(m_c->scalar(QStringLiteral("pragma encoding")).toString(), encoding);
        for (const QString& text : {QStringLiteral("abc"), QString(QLatin1String("")), QStringLiteral("caf\u00e9"), longText,
                                    longText + QStringLiteral("\u00e9"), QStringLiteral("\u20ac ") + longText,
                                    QStringLiteral("\u6162\u6364"), QStringLiteral("\u6162\u6364").repeated(100)})
            m_c->exec(QStringLiteral("insert into w values (?, ?)"), {text, text});
        expectSameReads(QStringLiteral("select x, y, length(x), x || 'z' from w"));
        expectSameReads(QStringLiteral("select x, y from w where ? = 1"), {1});
    }
}

// Stored bytes that are not UTF-8 read as U+FFFD, as QString::fromUtf8 reads them, wherever the
// driver, through SQLite's own UTF-16, reads other characters: a byte that continues no character
// as the character of its code (a C1 control, a no-break space), a sequence cut short as the
// character its bits make. Readers (the generators among them) can then tell such bytes from the
// characters a text holds.
TEST_F(SqliteDirectTest, TextsThatAreNotUtf8ReadAsTheReplacementCharacter)
{
    for (const QByteArray& hex :
         {QByteArray("e282"), QByteArray("80"), QByteArray("a09b"), QByteArray("61c29b80")}) {
        SCOPED_TRACE(hex.toStdString());
        const QByteArray bytes = QByteArray::fromHex(hex);
        const QString sql =
            QStringLiteral("select cast(x'") + QLatin1String(hex) + QStringLiteral("' as text)");
        QSqlQuery q(m_c->database());
        ASSERT_TRUE(q.exec(sql) && q.next()) << q.lastError().text().toStdString();
        auto rows = m_c->query(sql);
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(0).toString(), QString::fromUtf8(bytes));
        EXPECT_EQ(rows.text(0), QString::fromUtf8(bytes));
        EXPECT_NE(q.value(0).toString(), QString::fromUtf8(bytes)) << "the driver reads them as it did";
        expectSameCell(rows, 0);
    }
}

// Rows that share their repeated texts give each cell the text the row holds: texts of every
// length around the eight characters compared at once, again and again, texts that differ from a
// text read before in one character only, and texts beyond ASCII after a text whose characters
// are, one for one, the bytes of theirs ("\u00c3\u0083" is the two characters whose codes are the
// UTF-8 bytes of "\u00c3").
TEST_F(SqliteDirectTest, SharedRepeatedTextsAreTheTextsTheRowsHold)
{
    QStringList texts;
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH");
    for (const int size : {0, 1, 2, 7, 8, 9, 15, 16, 17, 24, 33, 40}) {
        const QString text = letters.left(size);
        texts << text << text;
        if (size > 0) {
            QString other = text;
            other[size - 1] = QLatin1Char('_');
            texts << other;
            other = text;
            other[size / 2] = QLatin1Char('_');
            texts << other << text;
        }
    }
    const QString byteLike = QStringLiteral("\u00c3\u0083");
    texts << byteLike << QStringLiteral("\u00c3") << byteLike.repeated(4)
          << QStringLiteral("\u00c3").repeated(4) << byteLike.repeated(4) + QStringLiteral("ab")
          << QStringLiteral("\u00c3").repeated(4) + QStringLiteral("ab")
          << QStringLiteral("\u00c3\u00c3\u00c3\u00c3") << QStringLiteral("abcdefgh")
          << QStringLiteral("abcdefg\u00e9");
    m_c->exec(QStringLiteral("create table s (n integer, x text)"));
    for (qsizetype i = 0; i < texts.size(); ++i)
        m_c->exec(QStringLiteral("insert into s values (?, ?)"), {i, texts[i]});
    auto rows = m_c->queryWhole(QStringLiteral("select x, n from s order by n"));
    rows.shareRepeatedTexts();
    std::vector<qorx::db::Rows::CellValue> cells(2);
    qsizetype n = 0;
    while (rows.next()) {
        rows.cells(0, cells);
        ASSERT_LT(n, texts.size());
        EXPECT_EQ(cells[0].kind, qorx::db::Rows::Cell::Text) << "row " << n;
        EXPECT_EQ(cells[0].textValue(), texts[n]) << "row " << n;
        ++n;
    }
    EXPECT_EQ(n, texts.size());
}

// A reader that keeps the values of many rows holds the texts the rows shared, not each again:
// they stay where the rows gave them after the rows are gone.
TEST_F(SqliteDirectTest, SharedTextsOutliveTheirRowsWhileHeld)
{
    m_c->exec(QStringLiteral("create table s (n integer, x text)"));
    for (qsizetype i = 0; i < kRepeatingTexts.size(); ++i)
        m_c->exec(QStringLiteral("insert into s values (?, ?)"), {i, kRepeatingTexts[i]});
    KeptTexts k;
    {
        auto rows = m_c->queryWhole(QStringLiteral("select x from s order by n"));
        k = keepTexts(rows);
    }
    expectKeptTexts(k);
}

TEST_F(SqliteDirectTest, AnEmptyResultStillNamesItsColumns)
{
    auto rows = m_c->query(QStringLiteral("select i, x as \"Text\" from t where i = ?"), {99});
    EXPECT_FALSE(rows.next());
    EXPECT_EQ(rows.columnCount(), 2);
    EXPECT_EQ(rows.columnName(1), QStringLiteral("Text"));
    EXPECT_FALSE(rows.value(0).isValid());
    EXPECT_EQ(rows.declaredType(0), QStringLiteral("INTEGER"));
}

// ---------------------------------------------------------------------------------------------
// Values bound

struct BindCase
{
    const char* name;
    QVariant value;
};

class SqliteDirectBindTest : public SqliteDirectTest, public ::testing::WithParamInterface<BindCase>
{
};

// The gateway's insert and the driver's insert of the same value store the same type and bytes.
TEST_P(SqliteDirectBindTest, StoresEveryValueAsTheDriverDoes)
{
    const QVariant& value = GetParam().value;
    const QString insert = QStringLiteral("insert into t (i, v) values (?, ?)");
    m_c->exec(insert, {1, value});
    {
        QSqlQuery q(m_c->database());
        ASSERT_TRUE(q.prepare(insert));
        q.bindValue(0, 2);
        q.bindValue(1, value);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    const QString read = QStringLiteral("select typeof(v), quote(v) from t where i = ?");
    const auto stored = [&](int i) {
        auto rows = m_c->query(read, {i});
        EXPECT_TRUE(rows.next());
        return rows.value(0).toString() + QLatin1Char(' ') + rows.value(1).toString();
    };
    EXPECT_EQ(stored(1), stored(2));
}

const BindCase kBinds[] = {
    {"Null", QVariant()},
    {"NullText", QVariant(QString())},
    {"EmptyText", QVariant(QStringLiteral(""))},
    {"TextBeyondTheBasicPlane", QVariant(QStringLiteral("\u00e9\u20ac") + QString::fromUcs4(U"\U0001F600"))},
    {"NullBytes", QVariant(QByteArray())},
    {"EmptyBytes", QVariant(QByteArray(""))},
    {"BytesWithZero", QVariant(QByteArray("a\0b", 3))},
    {"Int", QVariant(-5)},
    {"UInt", QVariant(4000000000u)},
    {"LongLong", QVariant(qlonglong(-9000000000))},
    {"ULongLong", QVariant(qulonglong(18000000000000000000ull))},
    {"Double", QVariant(0.1)},
    {"Bool", QVariant(true)},
    {"Date", QVariant(QDate(2003, 2, 11))},
    {"NullDate", QVariant(QDate())},
    {"DateTime", QVariant(QDateTime(QDate(2003, 2, 11), QTime(9, 30, 1, 5)))},
    {"InvalidDateTime", QVariant(QDateTime())},
    {"Time", QVariant(QTime(23, 59, 58, 7))},
    {"InvalidTime", QVariant(QTime())},
    {"Uuid", QVariant(QUuid(QStringLiteral("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}")))},
    {"NullUuid", QVariant(QUuid())},
    {"Char", QVariant(QChar(u'z'))},
};

INSTANTIATE_TEST_SUITE_P(Values, SqliteDirectBindTest, ::testing::ValuesIn(kBinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Values bound to one statement each keep their own bytes: texts of every kind between values
// made texts when bound, with the statement run again with other texts.
TEST_F(SqliteDirectTest, ValuesBoundTogetherKeepEachTheirOwnBytes)
{
    for (const QString& text : {QStringLiteral("ab"), QStringLiteral("caf\u00e9")}) {
        QVariantList params;
        QStringList marks;
        for (const BindCase& c : kBinds) {
            params << c.value << QVariant(text + QLatin1String(c.name));
            for (int k = 0; k < 2; ++k)
                marks << QStringLiteral("quote(?) as c%1").arg(marks.size());
        }
        expectSameReads(QStringLiteral("select ") + marks.join(QStringLiteral(", ")), params);
    }
}

// ---------------------------------------------------------------------------------------------
// Errors and the end of a connection

struct ErrorCase
{
    const char* name;
    const char* sql;
    QVariantList params;
};

class SqliteDirectErrorTest : public SqliteDirectTest, public ::testing::WithParamInterface<ErrorCase>
{
};

// The gateway's message carries the engine's message worded as the driver words it.
TEST_P(SqliteDirectErrorTest, FailsWithTheDriversWords)
{
    const ErrorCase& c = GetParam();
    m_c->exec(QStringLiteral("create unique index t_i on t (i)"));
    m_c->exec(QStringLiteral("insert into t (i) values (?)"), {1});
    const QString sql = QString::fromUtf8(c.sql);
    QSqlQuery q(m_c->database());
    std::optional<QSqlError> driver;
    // The gateway's words for the step that failed.
    QString step = QStringLiteral("The statement \"%1\" failed").arg(sql);
    if (c.params.isEmpty()) {
        if (!q.exec(sql))
            driver = q.lastError();
    } else if (!q.prepare(sql)) {
        driver = q.lastError();
        step = QStringLiteral("Cannot prepare the statement \"%1\"").arg(sql);
    } else {
        for (qsizetype i = 0; i < c.params.size(); ++i)
            q.bindValue(int(i), c.params[i]);
        if (!q.exec())
            driver = q.lastError();
    }
    ASSERT_TRUE(driver.has_value()) << "the driver took it";
    try {
        m_c->exec(sql, c.params);
        FAIL() << "the gateway took it";
    } catch (const QorxError& e) {
        const QString engine = driver->databaseText().trimmed();
        const QString words = driver->driverText().trimmed();
        EXPECT_TRUE(e.description().contains(engine)) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(words)) << e.description().toStdString();
        EXPECT_TRUE(e.description().startsWith(step)) << e.description().toStdString();
    }
    // The connection is usable afterwards.
    EXPECT_EQ(m_c->scalar(QStringLiteral("select count(*) from t where ? = 1"), {1}).toLongLong(), 1);
}

const ErrorCase kErrors[] = {
    {"DuplicateKey", "insert into t (i) values (?)", {1}},
    {"UnknownTable", "select * from nowhere where ? = 1", {1}},
    {"SyntaxError", "selec ? from t", {1}},
    {"TooFewValues", "select ? + ?", {1}},
    {"TooManyValues", "select ?", {1, 2}},
    {"TwoStatements", "select ?; select 2", {1}},
    {"DuplicateKeyWithoutValues", "insert into t (i) values (1)", {}},
    {"UnknownTableWithoutValues", "select * from nowhere", {}},
    {"TwoStatementsWithoutValues", "select 1; select 2", {}},
    {"AValueMissingWithoutValues", "select ?", {}},
};

INSTANTIATE_TEST_SUITE_P(Statements, SqliteDirectErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Files of this process that refer to `path`.
int openDescriptorsOf(const QString& path)
{
    int n = 0;
    const QString file = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == file)
            ++n;
    return n;
}

// SQLite refuses to close a handle with a statement left unfinalized and keeps the file open; every
// statement the gateway made goes first, also those of rows still held and of prepared statements.
TEST_F(SqliteDirectTest, ClosingFinalizesEveryStatementAndLetsTheFileGo)
{
    const QString unpooled = QStringLiteral("Provider=SQLite;Data Source=%1;Pooling=false").arg(m_path);
    std::optional<qorx::db::Rows> held;
    {
        auto c = Connection::open(unpooled);
        c->exec(QStringLiteral("insert into t (i) values (?)"), {1});
        c->exec(QStringLiteral("insert into t (i) values (?)"), {2});
        held.emplace(c->query(QStringLiteral("select i from t where i > ? order by i"), {0}));
        ASSERT_TRUE(held->next());
        auto statement = c->prepare(QStringLiteral("select ? + 1"));
        statement.exec({1});
        EXPECT_GE(openDescriptorsOf(m_path), 2);
    }
    // The rows of a closed connection that had rows left fail their next read: they never end as if
    // they had been read to their end.
    EXPECT_THROW(held->next(), QorxError);
    held.reset();
    m_c.reset();
    qorx::db::releaseIdleConnections();
    EXPECT_EQ(openDescriptorsOf(m_path), 0);
}

// A program that ends with its connection kept for reuse still closes the repository file, so
// SQLite folds its write-ahead log back into the file: its statements go before Qt closes the
// connections it knows of at the application's end.
TEST(SqliteDirectProgramTest, AProgramEndingWithAKeptConnectionFoldsTheLogBackIntoTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("repo.db"));
    {
        auto c = Connection::open(path, OpenMode::CreateIfMissing);
        qorx::schema::initRepository(*c, false);
    }
    qorx::db::releaseIdleConnections();
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));

    qorx::db::BulkCopyCommand bcp;
    bcp.database = path;
    bcp.table = QStringLiteral("zqddi140");
    bcp.file = dir.filePath(QStringLiteral("zqddi140.dat"));
    bcp.separator = QStringLiteral("|");
    QFile data(bcp.file);
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("A|tc|mod|001\r\nA|tc|mod|002\r\n");
    data.close();
    const auto r = bcp.run(60000);
    ASSERT_EQ(r.exitCode, 0) << r.standardError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_EQ(Connection::open(path)->scalar(QStringLiteral("select count(*) from zqddi140")).toLongLong(), 2);
}

} // namespace

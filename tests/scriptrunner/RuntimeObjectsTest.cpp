// The run-time objects on their own: the flat-file reader and text driver, hash keys, the
// component adapter, data sources, lookups, and recordsets read after their connection moved on.

#include "AdoObjects.h"
#include "ComponentObject.h"
#include "ComponentRegistry.h"
#include "DataSources.h"
#include "HashKeys.h"
#include "HostRun.h"
#include "QorxError.h"
#include "QtPrinters.h"
#include "TempDir.h"
#include "TextDriver.h"
#include "TextStream.h"
#include "ValueOps.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qorx;
using namespace qorx::script;

// ---------------------------------------------------------------------------------------------
// Flat files

struct TextFileCase
{
    // The suite's name function returns this as the test's name, so it has to be unique in the
    // table and made of letters, digits or underscores, as googletest demands.
    const char* name;
    const char* section; // the Schema.ini lines after the section line
    // Read as Latin-1 up to the first NUL, so a case can hold control characters and high bytes
    // but no zero byte.
    const char* file;
    const char* expected; // "LINE:field,field;..." with ~ for a field that is empty or missing
};

// Needs no directory: the schema and the file's contents are handed to the reader as text, so a
// failure here lies in the parsing and not in finding or opening files.
class TextFileReaderTest : public ::testing::TestWithParam<TextFileCase>
{
};

TEST_P(TextFileReaderTest, ReadsTheRecordsInFileOrder)
{
    const TextFileCase& c = GetParam();
    // The section is written as f.txt and asked for as F.TXT, so each case also depends on the
    // section being found whatever its letter case.
    const TextFileSchema schema = readSchema(QStringLiteral("[f.txt]\r\n") + QString::fromLatin1(c.section), QStringLiteral("F.TXT"),
                                             QStringLiteral("Schema.ini"));
    TextFileReader reader(QString::fromLatin1(c.file), schema);
    std::vector<TextField> fields;
    // Set by next() to the line on which the record begins, not to a record count. A quoted line
    // break or a skipped empty line makes the two differ.
    int line = 0;
    QStringList records;
    while (reader.next(fields, line)) {
        QStringList shown;
        // An unquoted field with nothing in it has no value and shows as ~, while a quoted empty
        // one is a text of length 0 and shows as nothing. The record 2,,"",z therefore gives
        // 2,~,,z.
        for (const TextField& f : fields)
            shown << (f ? *f : QStringLiteral("~"));
        records << QString::number(line) + QLatin1Char(':') + shown.join(QLatin1Char(','));
    }
    EXPECT_EQ(records.join(QLatin1Char(';')), QString::fromLatin1(c.expected));
}

const TextFileCase kTextFiles[] = {
    {"QuotesKeepSeparatorsQuotesAndLineBreaks", "Format=CSVDelimited\r\nCol1=a Text\r\n",
     "x,\"b,c\",\"say \"\"hi\"\"\",\"l1\r\nl2\"\r\n2,,\"\",z\r\n", "1:x,b,c,say \"hi\",l1\r\nl2;3:2,~,,z"},
    {"LfOrCrLfEndRecordsAndEmptyLinesAreSkipped", "Format=CSVDelimited\r\nCol1=a Text\r\n", "a\n\r\nb\r\n\nc", "1:a;3:b;5:c"},
    {"HeaderLineIsSkipped", "Format=CSVDelimited\r\nColNameHeader=True\r\nCol1=a Text\r\n", "name\r\nv1\r\nv2\r\n", "2:v1;3:v2"},
    {"TabDelimited", "Format=TabDelimited\r\nCol1=a Text\r\n", "a\tb c\t\r\n", "1:a,b c,~"},
    {"DelimitedByAnyCharacter", "Format=Delimited(;)\r\nCol1=a Text\r\n", "a;b,c\r\n", "1:a,b,c"},
    {"ACrWithoutLfBelongsToTheField", "Format=CSVDelimited\r\nCol1=a Text\r\n", "a\rb,c\r\r\nd\r", "1:a\rb,c\r;2:d\r"},
    {"FixedWidthsLoseTheirPadding", "Format=FixedLength\r\nCol1=a Text width 3\r\nCol2=b Long width 4\r\n",
     "ab 12  \r\nxyz\r\nabcd567x\r\n", "1:ab,12;2:xyz,~;3:abc,d567,x"},
};

INSTANTIATE_TEST_SUITE_P(Formats, TextFileReaderTest, ::testing::ValuesIn(kTextFiles),
                         [](const ::testing::TestParamInfo<TextFileCase>& i) { return std::string(i.param.name); });

// The file is read in blocks of 1 MiB: a field and a CR LF that straddle the end of a block are
// read whole.
TEST(TextFileReaderFileTest, AFieldOrLineEndAcrossTheEndOfABlockIsReadWhole)
{
    // Has to equal the reader's own block size. With another value the records would still be
    // read, but the field and the line end below would no longer fall on a block's edge.
    constexpr int kBlock = 1 << 20;
    test::TempDir dir;
    // The comma is at offset kBlock - 2 and b at kBlock - 1, the last byte of the first block;
    // cdef starts the second block. The line is kBlock + 6 bytes long with its CR LF.
    const QByteArray first = QByteArray(kBlock - 2, 'a') + QByteArrayLiteral(",bcdef\r\n");
    // Filled up so that the CR is at offset 2 * kBlock - 1, the last byte of the second block, and
    // the LF is the first byte of the third. That takes kBlock - 7 times the letter c.
    const QByteArray second = QByteArray(2 * kBlock - 1 - first.size(), 'c') + QByteArrayLiteral("\r\n");
    QFile file(dir.file(QStringLiteral("f.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(first + second + QByteArrayLiteral("z\r\n"));
    // Closing writes out what QFile still buffers, which has to happen before the reader opens the
    // same path.
    file.close();
    const TextFileSchema schema = readSchema(QStringLiteral("[f.txt]\r\nFormat=CSVDelimited\r\nCol1=a Text\r\n"),
                                             QStringLiteral("F.TXT"), QStringLiteral("Schema.ini"));
    // With three arguments the reader takes a path and the name to report, unlike the form above
    // that is given the contents themselves.
    TextFileReader reader(file.fileName(), schema, QStringLiteral("f.txt"));
    std::vector<TextField> fields;
    int line = 0;
    QStringList records;
    while (reader.next(fields, line)) {
        QStringList shown;
        // A field is shown as its length and last character, since a mismatch would otherwise
        // print a megabyte of text. The second field bcdef becomes 5xf; a part lost at the block's
        // edge would change the length.
        for (const TextField& f : fields)
            shown << (f ? QStringLiteral("%1x%2").arg(f->size()).arg(f->right(1)) : QStringLiteral("~"));
        records << QString::number(line) + QLatin1Char(':') + shown.join(QLatin1Char(','));
    }
    EXPECT_EQ(records.join(QLatin1Char(';')),
              QStringLiteral("1:%1xa,5xf;2:%2xc;3:1xz").arg(kBlock - 2).arg(2 * kBlock - 1 - first.size()));
}

// Runs queries over files in a directory of the test's own. A test writes Schema.ini and its data
// with write(), then compares either the first error, through failure(), or a dump of the rows,
// through rows(); both go through read().
class TextDriverTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;

    // Opening for writing alone empties a file that exists, so a test can replace its data between
    // two queries. The assertion leaves just this helper when it fails, not the test that called
    // it. The file is closed by the QFile's destructor on return.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The error of reading every value of the query's rows, as a script's recordset does.
    QString failure(const QString& sql)
    {
        // The dump is thrown away. The first bad value ends the reading and its description is
        // returned, or the text "no error" when there was none.
        QString dump;
        return read(sql, dump);
    }

    // Every value of the query's rows as "Type:text" (a fault as "!fault"), rows on lines.
    QString rows(const QString& sql)
    {
        // The description returned by read() is dropped here, so an error outside a single value,
        // such as a refused statement, shows up as a dump that is empty or ends early.
        QString dump;
        read(sql, dump, true);
        return dump;
    }

    // Goes the way of a script: it opens a connection, executes the statement and walks the
    // recordset by its late-bound members, adding to dump as it goes. A bad value is either
    // rethrown to the outer handler, which returns its description, or written into the dump,
    // after which reading goes on. Rows dumped before an error stay in dump.
    QString read(const QString& sql, QString& dump, bool faultsAsValues = false)
    {
        try {
            // Lives on the stack of this call, so two queries of a test share no connection. The
            // recordset is declared after it and is therefore released first.
            AdoConnection connection(TextFolders{m_dir.path(), m_dir.path()});
            connection.open(QStringLiteral("Driver={Microsoft Text Driver (*.txt; *.csv)};Dbq=%1;").arg(m_dir.path()),
                            QString(), QString());
            const ObjectRef rs = connection.execute(sql);
            // The cast is unchecked and relies on execute() returning an AdoRecordset here. The
            // reference is valid as long as rs holds the object.
            auto& recordset = static_cast<AdoRecordset&>(*rs);
            // Names are resolved once to ids, before the loop, and the ids are reused for each
            // row.
            const MemberId eof = recordset.bind(QStringLiteral("EOF"));
            const MemberId moveNext = recordset.bind(QStringLiteral("MoveNext"));
            const MemberId fields = recordset.bind(QStringLiteral("Fields"));
            while (!recordset.invoke(eof, Access::Get, ArgList{}, nullptr).boolean()) {
                // The loop has no upper bound because the column count is not asked for: the index
                // that Fields refuses ends the row. Fetching the field and reading its value have
                // separate handlers, so that a bad value is not taken for the end of the row.
                for (qint32 i = 0;; ++i) {
                    Value index(i);
                    // An ArgList refers to its Values by pointer, so index and items have to live
                    // until invoke() has returned.
                    Value* items[] = {&index};
                    Value field;
                    try {
                        field = recordset.invoke(fields, Access::Get, ArgList{items, 1}, nullptr);
                    } catch (const QorxError&) {
                        break; // past the last column
                    }
                    try {
                        // A value that does not fit its column's type raises its error here, when
                        // it is read, and not when the field is fetched. Null is shown without a
                        // text, and negative zero is spelled out so that its sign takes part in
                        // the comparison.
                        const Value v = static_cast<AdoField&>(*field.object()).value();
                        // A Double to the last bit: two ways of reading a file must agree exactly.
                        const QString text = v.isNull() ? QString()
                                             : v.kind() == Value::Kind::Double
                                                 ? (std::signbit(v.doubleValue()) && v.doubleValue() == 0
                                                        ? QStringLiteral("-0")
                                                        : QString::number(v.doubleValue(), 'g', 17))
                                                 : ops::toString(v);
                        // The type name keeps apart what the text alone would not: Null and an
                        // empty String both have no text, and the Long 7 and the String 7 have the
                        // same one.
                        dump += v.typeName() + QLatin1Char(':') + text + QLatin1Char(' ');
                    } catch (const QorxError& e) {
                        // Without faultsAsValues the error goes on to the outer handler and ends
                        // the reading; with it the description takes the value's place and the
                        // next column is read.
                        if (!faultsAsValues)
                            throw;
                        dump += QLatin1Char('!') + e.description() + QLatin1Char(' ');
                    }
                }
                // Ends each row, the last included, so splitting the dump at line breaks gives one
                // empty part more than there are rows.
                dump += QLatin1Char('\n');
                // Comes after the row's last column, because the recordset moves forward and its
                // fields then give the next row.
                recordset.invoke(moveNext, Access::Call, ArgList{}, nullptr);
            }
            return QStringLiteral("no error");
        } catch (const QorxError& e) {
            // An expectation rather than an assertion, so that the description is still returned
            // when the number is another one.
            EXPECT_EQ(e.number(), db::DatabaseError);
            return e.description();
        }
    }
};

TEST_F(TextDriverTest, LoadsTypedValuesUnderTheBracketedNameWhateverItsLetterCase)
{
    // The schema file, its section, the data file and the query each spell their name in another
    // letter case, and # in the bracketed name stands for the point. The lookups have to ignore
    // case themselves where the file system does not.
    write(QStringLiteral("schema.INI"), "[Prices.CSV]\r\nFormat=CSVDelimited\r\nColNameHeader=False\r\nCharacterSet=ANSI\r\n"
                                        "Col1 = p_item Text width  255\r\nCol2 = p_from Datetime width  255\r\n"
                                        "Col3 = p_price Currency width  255\r\nCol4 = p_ok Bit width  255\r\n"
                                        "Col5 = p_qty Short width  255\r\n");
    // The byte E9 is the Latin-1 and ANSI code of the accented e and has to come out as one
    // character. The second record has four fields for five columns and an empty date.
    write(QStringLiteral("prices.csv"), "caf\xe9,2003-01-01,0.5,True,7\r\nB,,-1,0\r\n");
    TextDriver driver(m_dir.path());
    // Descending order puts the accented text before B, so the records come in the same order as
    // in the file.
    db::Rows rows = driver.query(QStringLiteral("select * from [prices#csv] order by p_item desc"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("caf\u00e9"));
    // A date without a time is held as text with midnight added; the declared type is what marks
    // the column as a date.
    EXPECT_EQ(rows.value(1).toString(), QStringLiteral("2003-01-01 00:00:00"));
    EXPECT_EQ(rows.declaredType(1), QStringLiteral("DATETIME"));
    EXPECT_DOUBLE_EQ(rows.value(2).toDouble(), 0.5);
    EXPECT_EQ(rows.declaredType(3), QStringLiteral("BIT"));
    // True in the file is held as the number 1 in a column declared BIT.
    EXPECT_EQ(rows.value(3).toLongLong(), 1);
    EXPECT_EQ(rows.value(4).toLongLong(), 7);
    ASSERT_TRUE(rows.next());
    EXPECT_TRUE(rows.isNull(1));
    EXPECT_TRUE(rows.isNull(4)); // a field the record lacks
    EXPECT_FALSE(rows.next());
}

// Covers three kinds of fault, each with its own message: a value that does not fit its type, a
// record with too many fields, and a schema or file that cannot be used. The bad sections stand
// beside the good [a.csv] in one Schema.ini and do not get in the way of reading it.
TEST_F(TextDriverTest, BadFilesAndValuesAreNamedWithLineAndColumn)
{
    write(QStringLiteral("Schema.ini"), "[a.csv]\r\nFormat=CSVDelimited\r\nCol1=a_x Text\r\nCol2=a_n Long\r\n"
                                        "[b.txt]\r\nFormat=Weird\r\nCol1=b_x Text\r\n"
                                        "[c.txt]\r\nFormat=CSVDelimited\r\nCol1=c_x Number\r\n");
    write(QStringLiteral("a.csv"), "x,1\r\ny,abc\r\n");
    write(QStringLiteral("b.txt"), "x\r\n");
    write(QStringLiteral("c.txt"), "x\r\n");
    write(QStringLiteral("d.csv"), "x\r\n");
    EXPECT_EQ(failure(QStringLiteral("select * from [a#csv]")),
              QStringLiteral("a.csv line 2, column 2 (a_n): 'abc' is not a Long value"));
    // Replaces the file. More fields than columns is a fault of the whole record and names no
    // column, whereas a record with too few fields is read with Nulls.
    write(QStringLiteral("a.csv"), "x,1\r\ny,2,3\r\n");
    EXPECT_EQ(failure(QStringLiteral("select * from [a#csv]")),
              QStringLiteral("a.csv line 2: 3 fields, the schema declares 2 columns"));
    EXPECT_TRUE(failure(QStringLiteral("select * from [b#txt]")).contains(QStringLiteral("unknown format 'Weird'")));
    EXPECT_TRUE(failure(QStringLiteral("select * from [c#txt]")).contains(QStringLiteral("unknown type 'Number'")));
    // Here the data file exists and just its section is missing.
    EXPECT_TRUE(failure(QStringLiteral("select * from [d#csv]")).contains(QStringLiteral("no section [d.csv]")));
    // Neither a section nor a file exists for this name, and the missing file is what gets
    // reported.
    EXPECT_TRUE(failure(QStringLiteral("select * from [e#csv]")).contains(QStringLiteral("'e.csv' does not exist")));
}

// A query that lists columns of one file is read record by record, one that filters or sorts it
// through a table read by each scan, a join through tables loaded whole: all give the same
// values, and keep a skipped title line's faults to itself.
TEST_F(TextDriverTest, EveryQueryShapeGivesTheSameValues)
{
    write(QStringLiteral("Schema.ini"), "[p.csv]\r\nFormat=CSVDelimited\r\nCol1=p_item Text\r\nCol2=p_from Datetime\r\n"
                                        "Col3=p_price Double\r\nCol4=p_ok Bit\r\nCol5=p_qty Long\r\n");
    write(QStringLiteral("p.csv"), "(item),from,price,ok,qty\r\nA,2003-01-01,0.5,True,7\r\nB,,-1,0,x\r\n\"C,c\",2004-02-29 10:11:12,2,no,\r\n");
    const QString expected = QStringLiteral(
        "String:(item) !p.csv line 1, column 2 (p_from): 'from' is not a Datetime value "
        "!p.csv line 1, column 3 (p_price): 'price' is not a Double value !p.csv line 1, column 4 (p_ok): 'ok' is not a Bit value "
        "!p.csv line 1, column 5 (p_qty): 'qty' is not a Long value \n"
        "String:A Date:1/1/2003 Double:0.5 Boolean:True Long:7 \n"
        "String:B Null: Double:-1 Boolean:False !p.csv line 3, column 5 (p_qty): 'x' is not a Long value \n"
        "String:C,c Date:2/29/2004 10:11:12 AM Double:2 Boolean:False Null: \n");
    const QString columns = QStringLiteral("p_item, p_from, p_price, p_ok, p_qty");
    EXPECT_EQ(rows(QStringLiteral("select %1 from [p#csv]").arg(columns)), expected);
    EXPECT_EQ(rows(QStringLiteral("select * from [p#csv]")), expected);
    // The filter drops no row and the sort changes nothing, since ( sorts before the letters and
    // the rest are in order already. The query differs from the first in the way it is read, not
    // in what it should give.
    EXPECT_EQ(rows(QStringLiteral("select %1 from [p#csv] where p_item <> 'Z' order by p_item").arg(columns)), expected);
    // The p_item values are distinct, so each row of a meets exactly itself in b and the join
    // neither doubles nor loses a row.
    EXPECT_EQ(rows(QStringLiteral("select a.p_item, a.p_from, a.p_price, a.p_ok, a.p_qty from [p#csv] a "
                                  "join [p#csv] b on a.p_item = b.p_item order by a.p_item")),
              expected);
}

// Numbers and dates as files write them, well-formed or not: read record by record they are what
// the table of a filtered query gives, value for value and fault for fault.
TEST_F(TextDriverTest, NumbersAndDatesOfEveryFormReadTheSameRecordByRecord)
{
    // With no header line and one line per record, the entry lines[i] of the dump below is line i
    // + 1 of the file.
    write(QStringLiteral("Schema.ini"),
          "[n.csv]\r\nFormat=CSVDelimited\r\nCol1=n_num Double\r\nCol2=n_when Datetime\r\n"
          "Col3=n_price Currency\r\n");
    // Mixes signs, exponents, blanks around numbers, bare points, values at and beyond the limits
    // of a double, and dates with odd digits, separators or impossible days. For most of these
    // just the agreement of the two ways of reading is checked, not which forms are accepted.
    write(QStringLiteral("n.csv"),
          "0.5,2003-01-01,19.99\r\n"
          "-1,2003-1-2,0\r\n"
          "+2,2004-02-29 10:11:12,-0.000\r\n"
          "1e3,2004-02-29 9:05,007.250\r\n"
          " 7 ,2003-01-02T09:05:06, 1.5\r\n"
          "1.,1/2/2003,.5\r\n"
          "0.1,2003-01-02 09:30:00 PM,0.30000000000000004\r\n"
          "123456789012345678901234567890,2003-01-02  09:30,3.14159265358979323846\r\n"
          "1.7976931348623157e308,2003-01-02 23:59:59,2.2250738585072014e-308\r\n"
          "1e400,2003-02-30,1.7976931348623159e308\r\n"
          "-2.5E-3,2003-13-01,12.\r\n"
          "abc,0099-01-01,1-2\r\n"
          "1.2.3,2003-01-02 24:00:00,--1\r\n"
          "4,2003-01-02 9:5, 2003-01-02\r\n"
          "5,20030102,1,5\r\n");
    const QString streamed = rows(QStringLiteral("select n_num, n_when, n_price from [n#csv]"));
    // The condition is true for each row, but having one sends the query through the table instead
    // of record by record.
    EXPECT_EQ(streamed, rows(QStringLiteral("select n_num, n_when, n_price from [n#csv] where 1 = 1")));
    const QStringList lines = streamed.split(QLatin1Char('\n'));
    // Fifteen records give fifteen line breaks and so sixteen parts, the last one empty. The last
    // record, with four fields for three columns, is still counted as a row.
    ASSERT_EQ(lines.size(), 16);
    // A Currency column reaches the script as a Double. With 17 digits 19.99 shows as
    // 19.989999999999998, the exact value of the nearest double cut to that length.
    EXPECT_EQ(lines[0], QStringLiteral("Double:0.5 Date:1/1/2003 Double:19.989999999999998 "));
    // A leading plus sign is accepted, and -0.000 keeps its sign.
    EXPECT_EQ(lines[2], QStringLiteral("Double:2 Date:2/29/2004 10:11:12 AM Double:-0 "));
    // An hour of one digit with no seconds is accepted as 9:05:00, and leading and trailing zeros
    // of a number do not matter.
    EXPECT_EQ(lines[3], QStringLiteral("Double:1000 Date:2/29/2004 9:05:00 AM Double:7.25 "));
    // A number too large for a double is a fault and does not become infinity. The start of the
    // row is enough, as the other columns of this record are compared above.
    EXPECT_TRUE(lines[9].startsWith(
        QStringLiteral("!n.csv line 10, column 1 (n_num): '1e400' is not a Double value")))
        << lines[9].toStdString();
}

// Read record by record, each row gives its own texts, however long the row before was, also for
// a column the query lists twice.
TEST_F(TextDriverTest, EachRecordGivesItsOwnTextsAlsoForAColumnListedTwice)
{
    write(QStringLiteral("Schema.ini"), "[t.csv]\r\nFormat=CSVDelimited\r\nCol1=t_a Text\r\nCol2=t_b Text\r\n");
    // The lengths go up and down in both columns, 6, 1, 0, 2 and 1, 8, 4, 0, so characters left
    // over from a longer text before would show. The third record also needs its doubled quotes
    // undone.
    write(QStringLiteral("t.csv"), "abcdef,x\r\ng,yyyyyyyy\r\n,\"q,\"\"q\"\r\nhh,\r\n");
    const QString expected = QStringLiteral("String:abcdef String:x String:abcdef \n"
                                            "String:g String:yyyyyyyy String:g \n"
                                            "Null: String:q,\"q Null: \n"
                                            "String:hh Null: String:hh \n");
    EXPECT_EQ(rows(QStringLiteral("select t_a, t_b, t_a from [t#csv]")), expected);
    EXPECT_EQ(rows(QStringLiteral("select t_a, t_b, t_a from [t#csv] where 1 = 1")), expected);
    // The same columns in the opposite order to the file's, so a value taken by its position in
    // the query instead of in the schema would be seen.
    EXPECT_EQ(rows(QStringLiteral("select t_b, t_a from [t#csv]")),
              QStringLiteral("String:x String:abcdef \nString:yyyyyyyy String:g \nString:q,\"q Null: \n"
                             "Null: String:hh \n"));
}

TEST_F(TextDriverTest, TheScriptsStatementsCannotWrite)
{
    write(QStringLiteral("Schema.ini"), "[a.csv]\r\nFormat=CSVDelimited\r\nCol1=a_x Text\r\n");
    write(QStringLiteral("a.csv"), "x\r\n");
    TextDriver driver(m_dir.path());
    // Queries the file first, so the name in the delete is one that the driver has already
    // resolved.
    driver.query(QStringLiteral("select * from [a#csv]"));
    EXPECT_THROW(driver.query(QStringLiteral("delete from [a#csv]")), QorxError);
    // The record is still there, and the refused statement has left the driver usable for the next
    // query.
    db::Rows rows = driver.query(QStringLiteral("select count(*) from [a#csv]"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toLongLong(), 1);
}

// ---------------------------------------------------------------------------------------------
// Hash keys

struct HashCase
{
    const char* name;
    const char* member;
    // Passed in this order; an operation that needs a width or a number of decimals gets it after
    // the value.
    std::vector<Value> args;
    const char* expected; // the key, or "error N"
};

class HashKeysTest : public ::testing::TestWithParam<HashCase>
{
};

// Calls a member by name, as a script would, and turns a raised error into a text, so that results
// and errors fit in one table.
TEST_P(HashKeysTest, KeysSortAsTheValues)
{
    const HashCase& c = GetParam();
    HashKeys keys;
    // The case is shared and const, while invoke() takes pointers to Values that may be changed,
    // so it works on a copy. The pointers in refs go into args, which must not grow once they are
    // taken.
    std::vector<Value> args = c.args;
    std::vector<Value*> refs;
    for (Value& v : args)
        refs.push_back(&v);
    QString result;
    try {
        result = ops::toString(keys.invoke(keys.bind(QString::fromLatin1(c.member)), Access::Get,
                                           ArgList{refs.data(), int(refs.size())}, nullptr));
    } catch (const QorxError& e) {
        result = QStringLiteral("error %1").arg(e.number());
    }
    EXPECT_EQ(result, QString::fromLatin1(c.expected));
}

// Whole numbers are moved up by 2147483648, so that negative ones sort first as text: -5 gives
// 2147483643. A byte given as text is read as hexadecimal, so "10" is 16 and gives 2147483664. For
// a Double with 3 digits and 1 decimal, -1.25 is rounded to -1.2, moved up by 1000 to 998.8 and
// written without its point as 09988. Here 6, 13 and 94 are the script errors for overflow, type
// mismatch and invalid use of Null.
const HashCase kHashes[] = {
    {"LongShiftedToTenDigits", "Get_Hash_Long", {Value(qint32(-5))}, "2147483643"},
    {"ShortFromText", "get_hash_short", {Value(QStringLiteral("12"))}, "2147483660"},
    {"ByteLowest", "Get_Hash_Byte", {Value(qint32(0))}, "2147483648"},
    {"ByteOfTheSqlServerForm", "Get_Hash_Byte", {Value(QStringLiteral("0A"))}, "2147483658"},
    {"ByteOfTheSqlServerFormInDigits", "Get_Hash_Byte", {Value(QStringLiteral("10"))}, "2147483664"},
    {"ByteOfTheDb2Frame",
     "Get_Hash_Byte",
     {Value(QString(QChar(0xFF)) + QChar(0x0A) + QChar(0xFF))},
     "2147483658"},
    {"ByteBeyondTheDb2Range", "Get_Hash_Byte", {Value(QString(QChar(0xFE)))}, "2147483904"},
    {"QuotedByteBeyondTheDb2Range",
     "Get_Hash_Byte",
     {Value(QStringLiteral("\"") + QChar(0xFE) + QStringLiteral("\""))},
     "2147483904"},
    {"ByteOfAnyOtherTextIsAMismatch", "Get_Hash_Byte", {Value(QStringLiteral("x"))}, "error 13"},
    {"DoubleRoundedAndShifted",
     "Get_Hash_Double",
     {Value(-1.25), Value(qint32(3)), Value(qint32(1))},
     "09988"},
    {"DoubleHalvesToEven", "Get_Hash_Double", {Value(2.25), Value(qint32(2)), Value(qint32(1))}, "1022"},
    {"DoubleTooWide", "Get_Hash_Double", {Value(9000.0), Value(qint32(3)), Value(qint32(0))}, "error 6"},
    {"DoubleTooFarBelowZero",
     "Get_Hash_Double",
     {Value(-1001.0), Value(qint32(3)), Value(qint32(0))},
     "error 6"},
    {"StringPadded", "Get_Hash_String", {Value(QStringLiteral("ab")), Value(qint32(4))}, "ab  "},
    {"MultiByteCut", "Get_Hash_m", {Value(QStringLiteral("abcdef")), Value(qint32(3))}, "abc"},
    {"DateOfTheConversionFunctions",
     "Get_Hash_Date",
     {Value(QStringLiteral("2003-02-11 09:30:05"))},
     "20030211093005"},
    {"UtcOfADate", "Get_Hash_Utc", {Value(DateValue{37663.5})}, "20030211120000"},
    {"NullIsNoKey", "Get_Hash_Long", {Value::null()}, "error 94"},
};

INSTANTIATE_TEST_SUITE_P(Keys, HashKeysTest, ::testing::ValuesIn(kHashes),
                         [](const ::testing::TestParamInfo<HashCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Registry components

TEST(ComponentObjectTest, ConvertsScriptValuesToTheOperationsParameters)
{
    // The component is created by its registered name and wrapped, so the calls below pass through
    // the same conversion of Values that a script's late-bound call does.
    ComponentObject conv(ComponentRegistry::instance().create(QStringLiteral("Qorx20Convdll.ClsConvdll")));
    // Takes its arguments by value because invoke() needs pointers to Values it can change. The id
    // goes to invoke() unchecked, so the helper is for names known to exist; the unknown name is
    // tried with bind() alone at the end.
    auto call = [&](const char* member, std::vector<Value> args) {
        std::vector<Value*> refs;
        for (Value& v : args)
            refs.push_back(&v);
        const MemberId id = conv.bind(QString::fromLatin1(member));
        return conv.invoke(id, Access::Get, ArgList{refs.data(), int(refs.size())}, nullptr);
    };
    // The number 12 becomes the text 12 before it is padded to four characters.
    EXPECT_EQ(ops::toString(call("LEFT_ALIGN", {Value(qint32(12)), Value(qint32(4))})), QStringLiteral("12  "));
    // Empty counts as an empty text for the first parameter and as 0 for the width, so nothing is
    // left.
    EXPECT_EQ(ops::toString(call("Left_Align", {Value(), Value()})), QString());
    EXPECT_EQ(ops::toString(call("CheckEmpty", {Value()})), QStringLiteral(" "));
    // to_date accepts Null and answers with the first day of 1970, while left_align below refuses
    // it. Whether Null is allowed depends on the operation's parameter.
    EXPECT_EQ(ops::toString(call("to_date", {Value::null()})), QStringLiteral("1970-01-01 00:00:00"));
    EXPECT_EQ(ops::toString(call("to_date", {Value(DateValue{37663.5})})), QStringLiteral("2003-02-11 12:00:00"));
    // FAIL() comes after the call, so a call that returns without raising an error does not go
    // unnoticed.
    try {
        call("left_align", {Value::null(), Value(qint32(3))});
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::InvalidUseOfNull);
    }
    EXPECT_EQ(conv.bind(QStringLiteral("NoSuchFunction")), NoMember);
}

// ---------------------------------------------------------------------------------------------
// Data sources

TEST(DataSourceTest, NamesAreConnectionStringsFilesOrServerDatabases)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("src.db"));
    // The source has to exist beforehand, because opening a data source does not create one, as
    // the missing name below shows.
    db::Connection::open(file, db::OpenMode::CreateIfMissing)->exec(QStringLiteral("create table t (a integer)"));
    // A bare path and a connection string naming the same file both lead to a connection that
    // cannot write.
    EXPECT_TRUE(openDataSource(file, QString(), QString())->isReadOnly());
    EXPECT_TRUE(openDataSource(QStringLiteral("Provider=SQLite;Data Source=") + file, QString(), QString())->isReadOnly());
    try {
        openDataSource(dir.file(QStringLiteral("missing.db")), QString(), QString());
        FAIL() << "no error";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), db::DatabaseError);
        EXPECT_TRUE(e.description().contains(QStringLiteral("not found"))) << e.description().toStdString();
    }
    // SQLite can create the file it is asked to open, so a refused name must also leave no empty
    // database behind.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("missing.db"))));
}

// ---------------------------------------------------------------------------------------------
// Scripts over a small source

class ScriptObjectsTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;
    QString m_db;

    void SetUp() override
    {
        m_db = m_dir.file(QStringLiteral("src.db"));
        auto c = db::Connection::open(m_db, db::OpenMode::CreateIfMissing);
        c->exec(QStringLiteral("create table customers (cust_no text, name text, credit integer)"));
        // Two rows whose credits are 10 and 30. The filters used by the tests, credit > 10 and
        // credit > 20, both leave just Bob.
        c->exec(QStringLiteral("insert into customers values ('C1', 'Ann', 10), ('C2', 'Bob', 30)"));
    }

    test::HostRun run(const QString& body, const QStringList& options = {})
    {
        writeLatin1File(m_dir.file(QStringLiteral("t.vbs")), QStringLiteral("Sub t()\r\n") + body + QStringLiteral("\r\nEnd Sub\r\n"));
        return test::runQorx(QStringList{QStringLiteral("run-script"), m_dir.file(QStringLiteral("t.vbs"))} + options);
    }

    // The log lies beside the script and has the script's base name. What was written before an
    // error is still in it.
    QString log() { return readLatin1File(m_dir.file(QStringLiteral("t.log"))); }
};

TEST_F(ScriptObjectsTest, LookupFunctionsReadTheLookupApplication)
{
    // The first line names the database; two empty lines follow it.
    writeLatin1File(m_dir.file(QStringLiteral("LookupApplication.txt")), m_db + QStringLiteral("\r\n\r\n\r\n"));
    // The first three statements succeed: Bob for C2, then 10 + 30 = 40, the maximum 30 and one
    // row above 10, then Empty because no customer is C9. The fourth has a second statement in the
    // table's name and has to stop the script.
    const auto r = run(QStringLiteral(
                           "ObjLog.WriteLine ObjLF.GetValue(\"customers\", \"name\", \"cust_no = 'C2'\")\r\n"
                           "ObjLog.WriteLine ObjLF.GetSum(\"customers\", \"credit\") & \",\" & ObjLF.GetMax(\"customers\", \"credit\")"
                           " & \",\" & ObjLF.GetCount(\"customers\", \"credit > 10\")\r\n"
                           "ObjLog.WriteLine IsEmpty(ObjLF.GetValue(\"customers\", \"name\", \"cust_no = 'C9'\"))\r\n"
                           "ObjLog.WriteLine ObjLF.GetMin(\"customers; drop table customers\", \"credit\")"),
                       {QStringLiteral("--lookup"), m_dir.file(QStringLiteral("LookupApplication.txt"))});
    // There is no On Error in the script, so the refused name ends the run with code 1, after
    // three lines of the log.
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(log(), QStringLiteral("Bob\r\n40,30,1\r\nTrue\r\n"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("'customers; drop table customers' is not a plain table name"))) << r.out.toStdString();
}

// A table or column of a lookup is one name, or two joined by a point: a letter or "_" first,
// then letters, digits, "_", "$" and "#". Anything else is refused before a statement is made.
TEST_F(ScriptObjectsTest, LookupNamesArePlainNamesOrRefused)
{
    writeLatin1File(m_dir.file(QStringLiteral("LookupApplication.txt")),
                    m_db + QStringLiteral("\r\n\r\n\r\n"));
    // The first five names are allowed, blanks around a name included, and the other eleven are
    // not. Names such as _x1$# are well formed but exist nowhere, so their calls still fail, with
    // another error.
    const QStringList names = {"customers",   "main.customers",
                               " customers ", "_x1$#",
                               "x$.y#",       "1abc",
                               "a.b.c",       "a.",
                               ".a",          "a b",
                               "a-b",         "",
                               "a.1",         "caf\u00e9",
                               "a..b",        "$a"};
    // With errors passed over, the script runs through all the names and ends with code 0.
    // Err.Clear before each call is needed because a call that succeeds leaves Err as it was, and
    // the refusal before it would be counted again. The check looks for the wording of the
    // refusal, since a missing table or column is an error too.
    QString body = QStringLiteral("On Error Resume Next\r\n");
    for (const QString& name : names)
        for (const QString& call : {QStringLiteral("ObjLF.GetValue(\"%1\", \"name\")"),
                                    QStringLiteral("ObjLF.GetValue(\"customers\", \"%1\")")})
            body += QStringLiteral("Err.Clear\r\nx = %1\r\nObjLog.WriteLine CStr(InStr(Err.Description, \"is "
                                   "not a plain\") > 0)\r\n")
                        .arg(call.arg(name));
    const auto r =
        run(body, {QStringLiteral("--lookup"), m_dir.file(QStringLiteral("LookupApplication.txt"))});
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList refused = log().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Each name gives two results, first as a table and then as a column: ten times False for the
    // five allowed names and then 22 times True.
    const QStringList expected = {"False", "False", "False", "False", "False", "False", "False", "False",
                                  "False", "False", "True",  "True",  "True",  "True",  "True",  "True",
                                  "True",  "True",  "True",  "True",  "True",  "True",  "True",  "True",
                                  "True",  "True",  "True",  "True",  "True",  "True",  "True",  "True"};
    EXPECT_EQ(refused, expected);
}

// Nested loops over one source share the recordset variable and the bound fields: the outer
// loop then reads a closed recordset.
TEST_F(ScriptObjectsTest, AFieldOfAClosedRecordsetNamesTheLine)
{
    // The outer With keeps the first recordset although VarRs_c is set again, so .MoveNext moves
    // that one on and the loop goes round a second time. By then fldA belongs to the inner
    // recordset, which is closed, and reading it fails.
    const auto r = run(QStringLiteral("Set cn = CreateObject(\"ADODB.Connection\")\r\n"
                                      "cn.Open \"%1\"\r\n"
                                      "Set VarRs_c = cn.Execute(\"select cust_no from customers\")\r\n"
                                      "With VarRs_c\r\n"
                                      " Set fldA = .Fields(0)\r\n"
                                      " Do While Not .EOF\r\n"
                                      "  a = fldA.value\r\n"
                                      "  Set VarRs_c = cn.Execute(\"select cust_no from customers\")\r\n"
                                      "  With VarRs_c\r\n"
                                      "   Set fldA = .Fields(0)\r\n"
                                      "   .Close\r\n"
                                      "  End With\r\n"
                                      "  .MoveNext\r\n"
                                      " Loop\r\n"
                                      "End With")
                           .arg(m_db));
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Error: Operation is not allowed when the object is closed. (line 8, column 12)")))
        << r.out.toStdString();
}

TEST_F(ScriptObjectsTest, RecordsetsReadForwardAndRefuseAMoveBeyondTheEnd)
{
    // The filter leaves one row, so a single MoveNext reaches the end. BOF stays False there
    // because there was a row, while both are True for a query without rows. The last MoveNext
    // starts from the end and is the one that fails.
    const auto r = run(QStringLiteral("Set cn = CreateObject(\"ADODB.Connection\")\r\n"
                                      "cn.Open \"%1\"\r\n"
                                      "Set rs = cn.Execute(\"select cust_no, credit from customers where credit > 20\")\r\n"
                                      "ObjLog.WriteLine rs.BOF & \",\" & rs.EOF & \",\" & rs(\"CUST_NO\") & \",\" & rs.Fields(1).Value\r\n"
                                      "rs.MoveNext\r\n"
                                      "ObjLog.WriteLine rs.BOF & \",\" & rs.EOF\r\n"
                                      "Set none = cn.Execute(\"select cust_no from customers where 1 = 0\")\r\n"
                                      "ObjLog.WriteLine none.BOF & \",\" & none.EOF\r\n"
                                      "rs.MoveNext")
                           .arg(m_db));
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(log(), QStringLiteral("False,False,C2,30\r\nFalse,True\r\nTrue,True\r\n"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Error: Either BOF or EOF is True"))) << r.out.toStdString();
}

// A field's value read into a variable, through the field's variable or a With block, is the
// current row's; past the end the read fails at the member and leaves the variable as it was, and
// a variable that held the field itself takes its value.
TEST_F(ScriptObjectsTest, AFieldsValueReadIntoAVariableIsTheCurrentRowsOrFailsPastTheEnd)
{
    // g first holds the field itself and is then given that field's value, so the field has to
    // outlast the assignment that replaces it. The value is 30, and g + 1 writes 31.
    const auto r = run(QStringLiteral("Set cn = CreateObject(\"ADODB.Connection\")\r\n"
                                      "cn.Open \"%1\"\r\n"
                                      "Set rs = cn.Execute(\"select cust_no, credit from customers where credit > 20\")\r\n"
                                      "Set fld = rs.Fields(0)\r\n"
                                      "v = fld.Value\r\n"
                                      "With fld\r\n"
                                      " w = .Value\r\n"
                                      "End With\r\n"
                                      "Set g = rs.Fields(1)\r\n"
                                      "g = g.Value\r\n"
                                      "g = g + 1\r\n"
                                      "ObjLog.WriteLine v & \",\" & w & \",\" & g\r\n"
                                      "rs.MoveNext\r\n"
                                      "On Error Resume Next\r\n"
                                      "v = fld.Value\r\n"
                                      "ObjLog.WriteLine Err.Number & \",\" & v\r\n"
                                      "On Error GoTo 0\r\n"
                                      "v = fld.Value")
                           .arg(m_db));
    EXPECT_EQ(r.rc, 1);
    // The failed read set Err to 3021 and left v at C2, the value from before MoveNext.
    EXPECT_EQ(log(), QStringLiteral("C2,C2,31\r\n3021,C2\r\n"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Error: Either BOF or EOF is True"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("(line 19, column 9)"))) << r.out.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Values of an SQLite source

// A column of a declared type holding these values, one per row, read row by row into a variable:
// each row gives the script the value of its own type and text, however long the row before was,
// and the value kept from the second row is not changed by reading on.
struct SourceValueCase
{
    const char* name;
    // Pasted into the create table statement as it stands; it decides how the script sees the
    // values.
    const char* declared;
    // Bound as parameters, so a value reaches SQLite with the type of its QVariant. A null
    // QVariant or a null QString becomes NULL.
    QVariantList rows;
    const char* shown; // the script's expression of v, for a value that is not Null
    QStringList lines; // what it shows, row by row ("Null" for a NULL)
};

// googletest finds this by the argument's type, so it has to stay in the type's namespace. Without
// it a failure would print the struct's raw bytes.
void PrintTo(const SourceValueCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes WithParamInterface because ScriptObjectsTest already derives from testing::Test, and
// TestWithParam would bring in that base a second time.
class SourceValueTest : public ScriptObjectsTest, public ::testing::WithParamInterface<SourceValueCase>
{
};

TEST_P(SourceValueTest, EachRowGivesItsOwnValueOfItsColumnsType)
{
    const SourceValueCase& c = GetParam();
    {
        // The block ends the life of this connection before the script opens the same database.
        auto db = db::Connection::open(m_db, db::OpenMode::CreateIfMissing);
        db->exec(QStringLiteral("create table vals (n integer, v %1)").arg(QString::fromLatin1(c.declared)));
        // The row number is stored with the value, and the script sorts by it, since SQL promises
        // no order without that.
        for (int i = 0; i < c.rows.size(); ++i)
            db->exec(QStringLiteral("insert into vals values (?, ?)"), {i, c.rows[i]});
    }
    // Used in the loop and again after it, where p marks the line as the held value. Null is
    // tested first, so that the case's expression is evaluated just for real values.
    const QString show = QStringLiteral("If IsNull(v) Then\r\n ObjLog.WriteLine p & \"Null\"\r\nElse\r\n"
                                        " ObjLog.WriteLine p & (%1)\r\nEnd If\r\n")
                             .arg(QString::fromLatin1(c.shown));
    // The values are read through one field variable for the whole loop. In the second pass, with
    // n at 1, the value is also kept, and it is shown after the last row was read. Giving both
    // arguments in one arg() call fills the markers together, so a marker inside the inserted text
    // would be left alone.
    const QString script = QStringLiteral("Set cn = CreateObject(\"ADODB.Connection\")\r\n"
                                          "cn.Open \"%1\"\r\n"
                                          "Set rs = cn.Execute(\"select v from vals order by n\")\r\n"
                                          "Set fld = rs.Fields(0)\r\n"
                                          "n = 0\r\n"
                                          "p = \"\"\r\n"
                                          "Do While Not rs.EOF\r\n"
                                          "v = fld.Value\r\n"
                                          "If n = 1 Then kept = fld.Value\r\n"
                                          "n = n + 1\r\n"
                                          "%2"
                                          "rs.MoveNext\r\n"
                                          "Loop\r\n"
                                          "p = \"held \"\r\n"
                                          "v = kept\r\n"
                                          "%2")
                               .arg(m_db, show);
    QString expected;
    for (const QString& line : c.lines)
        expected += line + QStringLiteral("\r\n");
    // The value kept is the second row's, so a case needs at least two rows and lines.
    expected += QStringLiteral("held ") + c.lines.value(1) + QStringLiteral("\r\n");
    const auto r = run(script);
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(log(), expected);
}

// QStringLiteral("") is an empty text, while QString() is null and is stored as NULL. Text columns
// keep digits as text, so 7 + 7 gives 77, and integer columns add up beyond 32 bits. A character
// made of two UTF-16 halves counts as two for Len and is logged as two question marks. A value in
// a date or boolean column that cannot be read as one keeps its own type: no date stays a text,
// but 2.5 becomes True.
const SourceValueCase kSourceValues[] = {
    {"TextsLongerAndShorterThanTheRowBefore",
     "text",
     {QStringLiteral("abc"), QString(300, QLatin1Char('x')), QStringLiteral("aaaaaaaaaa"),
      QStringLiteral("bbbbbbbbb"), QStringLiteral("cccccccc"), QStringLiteral("ddddddd"),
      QStringLiteral("eee"), QString(), QStringLiteral("fg"), QVariant(), QString(5000, QLatin1Char('y')),
      QStringLiteral("hijkl"), QStringLiteral("m")},
     "Len(v) & \" \" & v",
     {QStringLiteral("3 abc"), QStringLiteral("300 ") + QString(300, QLatin1Char('x')),
      QStringLiteral("10 aaaaaaaaaa"), QStringLiteral("9 bbbbbbbbb"), QStringLiteral("8 cccccccc"),
      QStringLiteral("7 ddddddd"), QStringLiteral("3 eee"), QStringLiteral("Null"), QStringLiteral("2 fg"),
      QStringLiteral("Null"), QStringLiteral("5000 ") + QString(5000, QLatin1Char('y')),
      QStringLiteral("5 hijkl"), QStringLiteral("1 m")}},
    {"EmptyTextIsNoNull",
     "text",
     {QStringLiteral(""), QStringLiteral("a")},
     "Len(v) & \"<\" & v & \">\"",
     {QStringLiteral("0<>"), QStringLiteral("1<a>")}},
    {"TextsBeyondAscii",
     "text",
     {QString::fromLatin1("caf\xE9"), QString(QChar(0x20AC)) + QStringLiteral("5"),
      QString::fromUtf8("a\xF0\x9F\x98\x80"
                        "b"),
      QStringLiteral("plain")},
     "Len(v) & \" \" & v",
     {QString::fromLatin1("4 caf\xE9"), QStringLiteral("2 ?5"), QStringLiteral("4 a??b"),
      QStringLiteral("5 plain")}},
    {"NumbersHeldAsTextStayText",
     "text",
     {QStringLiteral("7"), QStringLiteral("1.5")},
     "v + v",
     {QStringLiteral("77"), QStringLiteral("1.51.5")}},
    {"WholeNumbers",
     "integer",
     {7, -3, qlonglong(5000000000LL), QVariant()},
     "v + v",
     {QStringLiteral("14"), QStringLiteral("-6"), QStringLiteral("10000000000"), QStringLiteral("Null")}},
    {"Reals", "real", {0.5, -1.25}, "v + v", {QStringLiteral("1"), QStringLiteral("-2.5")}},
    {"BlobsAreTheirBytes",
     "blob",
     {QByteArray("A\xE9"), QByteArray("xyz")},
     "Len(v) & \" \" & v",
     {QString::fromLatin1("2 A\xE9"), QStringLiteral("3 xyz")}},
    {"DateColumns",
     "date",
     {QStringLiteral("2003-01-01"), QStringLiteral("no date"), 5, QVariant()},
     "v",
     {QStringLiteral("1/1/2003"), QStringLiteral("no date"), QStringLiteral("5"), QStringLiteral("Null")}},
    {"TimestampColumns",
     "timestamp",
     {QStringLiteral("2004-02-29 10:11:12"), QString::fromLatin1("d\xE9j\xE0")},
     "v",
     {QStringLiteral("2/29/2004 10:11:12 AM"), QString::fromLatin1("d\xE9j\xE0")}},
    {"BooleanColumns",
     "boolean",
     {1, 0, 2.5, QStringLiteral("yes")},
     "v",
     {QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("True"), QStringLiteral("yes")}},
    {"BitColumns", "bit", {1, 0}, "v", {QStringLiteral("True"), QStringLiteral("False")}},
};

INSTANTIATE_TEST_SUITE_P(Columns, SourceValueTest, ::testing::ValuesIn(kSourceValues),
                         [](const ::testing::TestParamInfo<SourceValueCase>& i) {
                             return std::string(i.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Conversion functions called from a script

// A script's call of a conversion function gives what the component's operation gives called
// late-bound by name with the same arguments: the result, or the error's number. `expected`, where
// given, is the runner's own rule instead (a Null where a text or number is wanted is 94).
struct ConversionCallCase
{
    const char* name;
    const char* call; // the script's expression
    const char* operation;
    // The arguments as the operation itself would take them, already converted where the script
    // passes another type: the script's text "300" stands here as the number 300.
    QVariantList lateArguments;
    // Set on the component on both sides before the call, because to_date(0), for one, is tried
    // for more than one target.
    int targetDb;
    // Null means that the result is taken from lateBoundResult() at run time instead of being
    // written down here.
    const char* expected;
};

void PrintTo(const ConversionCallCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConversionCallTest : public ScriptObjectsTest, public ::testing::WithParamInterface<ConversionCallCase>
{
};

// Calls the component directly, without the script, on an instance of its own. The brackets make
// leading and trailing blanks visible and match those the script writes around its result.
QString lateBoundResult(const ConversionCallCase& c)
{
    std::unique_ptr<QObject> conv = ComponentRegistry::instance().create(QStringLiteral("Qorx20Convdll.ClsConvdll"));
    late::setProperty(conv.get(), QStringLiteral("TargetDb"), c.targetDb);
    try {
        return QLatin1Char('[') + late::call(conv.get(), QString::fromLatin1(c.operation), c.lateArguments).toString() +
               QLatin1Char(']');
    } catch (const QorxError& e) {
        return QStringLiteral("error %1").arg(e.number());
    }
}

TEST_P(ConversionCallTest, TheScriptsCallGivesTheLateBoundResult)
{
    const ConversionCallCase& c = GetParam();
    // Twice through the same call site: the second call reuses what the first one bound.
    const auto r = run(QStringLiteral("On Error Resume Next\r\n"
                                      "ObjCnv.TargetDb = %1\r\n"
                                      "For i = 1 To 2\r\n"
                                      " Err.Clear\r\n"
                                      " x = %2\r\n"
                                      " If Err Then\r\n"
                                      "  ObjLog.WriteLine \"error \" & Err.Number\r\n"
                                      " Else\r\n"
                                      "  ObjLog.WriteLine \"[\" & x & \"]\"\r\n"
                                      " End If\r\n"
                                      "Next")
                           .arg(c.targetDb)
                           .arg(QString::fromLatin1(c.call)));
    const QString expected = c.expected ? QString::fromLatin1(c.expected) : lateBoundResult(c);
    // Both passes have to give the same line, so a result or an error that comes right just the
    // first time is caught.
    EXPECT_EQ(log(), expected + QStringLiteral("\r\n") + expected + QStringLiteral("\r\n")) << r.out.toStdString();
}

// Covers widths of 0, below 0 and beyond any field, numbers outside a byte on both sides, and Null
// for parameters that take it and for those that do not. The two cases with error 94 leave their
// late arguments empty, since lateBoundResult() is not called for them.
const ConversionCallCase kConversionCalls[] = {
    {"LeftAlignTrimsBlanksAndPads", "ObjCnv.Left_Align(\"  ab cd  \", 7)", "left_align", {QStringLiteral("  ab cd  "), 7}, 0, nullptr},
    {"LeftAlignKeepsTabsAndCuts", "ObjCnv.LEFT_ALIGN(vbTab & \"abc \", 3)", "left_align", {QStringLiteral("\tabc "), 3}, 0, nullptr},
    {"LeftAlignToNoWidth", "ObjCnv.Left_Align(\"ab\", 0)", "left_align", {QStringLiteral("ab"), 0}, 0, nullptr},
    {"LeftAlignOfOnlyBlanks", "ObjCnv.Left_Align(\"   \", 2)", "left_align", {QStringLiteral("   "), 2}, 0, nullptr},
    {"LeftAlignOfANumberWithAWidthAsText", "ObjCnv.Left_Align(12, \"4\")", "left_align", {12, QStringLiteral("4")}, 0, nullptr},
    {"LeftAlignOfLatinOneLetters", "ObjCnv.Left_Align(Chr(233) & Chr(255), 3)", "left_align",
     {QString::fromLatin1("\xE9\xFF"), 3}, 0, nullptr},
    {"LeftAlignNegativeWidth", "ObjCnv.Left_Align(\"ab\", -1)", "left_align", {QStringLiteral("ab"), -1}, 0, nullptr},
    {"LeftAlignOfNull", "ObjCnv.Left_Align(Null, 3)", "left_align", {}, 0, "error 94"},
    {"RightAlignPads", "ObjCnv.Right_Align(\" 12 \", 5)", "right_align", {QStringLiteral(" 12 "), 5}, 0, nullptr},
    {"RightAlignCutsFromTheRight", "ObjCnv.Right_Align(\"abcdef\", 2)", "right_align", {QStringLiteral("abcdef"), 2}, 0, nullptr},
    {"RightAlignWidthPastAnyField", "ObjCnv.Right_Align(\"ab\", 40000)", "right_align", {QStringLiteral("ab"), 40000}, 0, nullptr},
    {"CenterAlign", "ObjCnv.Center_Align(\"ab\", 5)", "center_align", {QStringLiteral("ab"), 5}, 0, nullptr},
    {"CheckEmptyOfEmpty", "ObjCnv.CheckEmpty(\"\")", "CheckEmpty", {QStringLiteral("")}, 0, nullptr},
    {"CheckEmptyOfNull", "ObjCnv.CheckEmpty(Null)", "CheckEmpty", {QVariant()}, 0, nullptr},
    {"CheckEmptyOfBlanks", "ObjCnv.CheckEmpty(\"  \")", "CheckEmpty", {QStringLiteral("  ")}, 0, nullptr},
    {"CheckEmptyOfANumber", "ObjCnv.CheckEmpty(0)", "CheckEmpty", {0}, 0, nullptr},
    {"ToDateOfNothingForOracle", "ObjCnv.to_date(0)", "to_date", {0}, 1, nullptr},
    {"ToDateOfNothingForSqlServer", "ObjCnv.to_date(\"0\")", "to_date", {QStringLiteral("0")}, 2, nullptr},
    {"ToDateOfAText", "ObjCnv.to_date(\"2003-02-11 09:30:05\")", "to_date", {QStringLiteral("2003-02-11 09:30:05")}, 0, nullptr},
    {"ToDateOfNull", "ObjCnv.to_date(Null)", "to_date", {QVariant()}, 0, nullptr},
    {"ToDateOfNoDate", "ObjCnv.to_date(\"no date\")", "to_date", {QStringLiteral("no date")}, 0, nullptr},
    {"ToUtcOfEmpty", "ObjCnv.to_utc(\"\")", "to_utc", {QStringLiteral("")}, 0, nullptr},
    {"ToUtcOfAText", "ObjCnv.to_utc(\"2003-02-11 09:30:05\")", "to_utc", {QStringLiteral("2003-02-11 09:30:05")}, 0, nullptr},
    {"PelvarToDate", "ObjCnv.PelvarToDate(\"37663\")", "PelvarToDate", {37663.0}, 0, nullptr},
    {"PelvarToUtc", "ObjCnv.PelvarToUTC(37663, 0.5)", "PelvarToUTC", {37663.0, 0.5}, 0, nullptr},
    {"PelvarToDateOfNull", "ObjCnv.PelvarToDate(Null)", "PelvarToDate", {}, 0, "error 94"},
    {"EnumForDb2", "ObjCnv.to_enum_db2(65)", "to_enum_db2", {65}, 0, nullptr},
    {"EnumForDb2AboveAByte", "ObjCnv.to_enum_db2(\"300\")", "to_enum_db2", {300}, 0, nullptr},
    {"ByteForDb2AboveAByte", "ObjCnv.to_byte_DB2(256)", "to_byte_DB2", {256}, 0, nullptr},
    {"ByteForDb2BelowZero", "ObjCnv.to_byte_DB2(-1)", "to_byte_DB2", {-1}, 0, nullptr},
    {"EnumForSqlServerBelowZero", "ObjCnv.to_enum_mssql(-1)", "to_enum_mssql", {-1}, 0, nullptr},
    {"ByteForSqlServer", "ObjCnv.to_byte_mssql(10)", "to_byte_mssql", {10}, 0, nullptr},
    {"NumberThatIsNoNumber", "ObjCnv.to_byte_mssql(\"x\")", "to_byte_mssql", {QStringLiteral("x")}, 0, nullptr},
    {"NativeTextStaysAsItIs", "ObjCnv.to_native(\" a \")", "to_native", {QStringLiteral(" a ")}, 0, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Conversions, ConversionCallTest, ::testing::ValuesIn(kConversionCalls),
                         [](const ::testing::TestParamInfo<ConversionCallCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Lines a script writes

// Each character of a written line is one byte, a character past Latin-1 a '?' (each half of a
// pair as well), the line ended by CR LF, however long the line is.
struct WrittenLineCase
{
    const char* name;
    QString text;
    // The line's bytes without its CR LF, which the test adds when it compares.
    QByteArray bytes;
};

class WrittenLineTest : public ScriptObjectsTest, public ::testing::WithParamInterface<WrittenLineCase>
{
};

void PrintTo(const WrittenLineCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(WrittenLineTest, TheLineIsWrittenAsItsLatinOneBytes)
{
    {
        auto c = db::Connection::open(m_db, db::OpenMode::CreateIfMissing);
        c->exec(QStringLiteral("create table texts (t text)"));
        // The text comes from a table because the script is itself written as Latin-1 and could
        // not hold the euro sign or a character of two halves.
        c->exec(QStringLiteral("insert into texts values (?)"), {GetParam().text});
    }
    const auto r = run(QStringLiteral("Set cn = CreateObject(\"ADODB.Connection\")\r\n"
                                      "cn.Open \"%1\"\r\n"
                                      "Set rs = cn.Execute(\"select t from texts\")\r\n"
                                      "ObjLog.WriteLine rs.Fields(0).Value\r\n"
                                      "ObjLog.WriteLine \"end\"")
                           .arg(m_db));
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    // Opened without text mode, so that the CR LF is compared as it was written.
    QFile log(m_dir.file(QStringLiteral("t.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), GetParam().bytes + QByteArrayLiteral("\r\nend\r\n"));
}

// The literal is split before b because a hexadecimal escape takes in as many hex digits as
// follow, and b is one. The long text has 10001 characters with the replaced one in the middle;
// the last case is exactly 4096 long, so the line end comes right after a full block of that size.
const WrittenLineCase kWrittenLines[] = {
    {"Empty", QStringLiteral(""), QByteArray()},
    {"LatinOneLetters", QString::fromLatin1("\xE9t\xFF"), QByteArray("\xE9t\xFF")},
    {"EuroSign", QString(QChar(0x20AC)) + QStringLiteral("5"), QByteArray("?5")},
    {"CharacterOfTwoHalves", QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), QByteArray("a??b")},
    {"LongerThanTheWritersBuffer", QString(5000, QLatin1Char('x')) + QChar(0x20AC) + QString(5000, QLatin1Char('y')),
     QByteArray(5000, 'x') + '?' + QByteArray(5000, 'y')},
    {"ExactlyTheWritersBuffer", QString(4096, QChar(0xE4)), QByteArray(4096, '\xE4')},
};

INSTANTIATE_TEST_SUITE_P(Texts, WrittenLineTest, ::testing::ValuesIn(kWrittenLines),
                         [](const ::testing::TestParamInfo<WrittenLineCase>& i) { return std::string(i.param.name); });

} // namespace

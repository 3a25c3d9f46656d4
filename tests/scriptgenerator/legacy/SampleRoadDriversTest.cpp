// The samples' legacy road under every target driver, and values at the edges of what a data file
// can carry: generate-legacy-xml, generate-legacy-scripts and run-script as a user runs them.

#include "QtPrinters.h"
#include "SampleRoad.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy::test;

namespace {

struct Driver
{
    const char* name;
    int number; // 0 DIRECTTARVO, odd the L1 drivers, even the L2 drivers
};

const Driver kDrivers[] = {{"DIRECTTARVO", 0}, {"OracleL1", 1},   {"OracleL2", 2},
                           {"InformixL1", 3},  {"InformixL2", 4}, {"DB2L1", 5},
                           {"DB2L2", 6},       {"SQLL1", 7},      {"SQLL2", 8}};

// An enumeration value as the driver writes it: in hexadecimal digits under SQLL1, framed between
// two characters 255 under DB2L1, as its number under the others.
QString enumerated(int driver, int value)
{
    if (driver == 7)
        return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    if (driver == 5)
        return QChar(255) + QString(QChar(value)) + QChar(255);
    return QString::number(value);
}

// The target fields of the sample rows, in dictionary order: the item number right-aligned in 16,
// the unit through the conversion code, the status active (10), dates and UTC times in the target
// load's form (an empty date the least one, an empty UTC time the first), the order number
// right-aligned in 9, the customer left-aligned in 6.
QList<QStringList> sampleFields(int driver)
{
    const QString active = enumerated(driver, 10);
    const QString least = QStringLiteral("0001-01-01 00:00:00");
    const QString normal = enumerated(driver, 1), none = enumerated(driver, 0);
    const QString first = QStringLiteral("1970-01-01 00:00:00"), blank(35, QLatin1Char(' '));
    return {
        {"      BOLT-M8-40", "Hex bolt M8 x 40, zinc", "PCS", "0.021", active, least, "0.19"},
        {"          NUT-M8", "Hex nut M8, zinc", "PCS", "0.005", active, least, "0.05"},
        {"     DRILL-HSS-8", "HSS drill bit 8 mm", "PCS", "0.03", active, least, "4.1"},
        {"   500101", "C00010", "2003-02-11 09:30:00", normal, none, "0", first, blank},
        {"   500102", "C00020", "2003-02-12 14:05:00", normal, none, "0", first, blank},
        {"   500101", "1", "      BOLT-M8-40", "250", "0", least},
        {"   500101", "2", "          NUT-M8", "250", "0", least},
        {"   500102", "1", "     DRILL-HSS-8", "10", "0", least},
    };
}

// The composed keys the L1 drivers append, one per index of the table: texts that sort as the
// fields' values (a text in its domain's width, a date as its digits, a number offset by 2^31).
const QStringList kKeys = {
    "      BOLT-M8-40|Hex bolt M8 x 40, zinc                   BOLT-M8-40|",
    "          NUT-M8|Hex nut M8, zinc                             NUT-M8|",
    "     DRILL-HSS-8|HSS drill bit 8 mm                      DRILL-HSS-8|",
    "   500101|C0001020030211093000   500101|",
    "   500102|C0002020030212140500   500102|",
    "   5001012147483649|      BOLT-M8-40   5001012147483649|",
    "   5001012147483650|          NUT-M8   5001012147483650|",
    "   5001022147483649|     DRILL-HSS-8   5001022147483649|",
};

const QStringList kTables = {"tcibd001", "tdsls040", "tdsls041"};
const int kRowsOfTable[] = {3, 2, 3};

// The rows the samples give under the driver, as its data files hold them (DIRECTTARVO: the
// target's rows, their values joined in the same way): the fields, then the columns the driver
// adds after them.
QList<QStringList> expectedRows(int driver)
{
    const QList<QStringList> fields = sampleFields(driver);
    QList<QStringList> tables;
    qsizetype row = 0;
    for (const int count : kRowsOfTable) {
        QStringList lines;
        for (int i = 0; i < count; ++i, ++row) {
            QString line = fields[row].join(QLatin1Char('|'));
            if (driver % 2 == 1)
                line += QStringLiteral("|0|0|") + kKeys[row];
            else if (driver != 0)
                line += driver == 8 ? QStringLiteral("|0|0") : QStringLiteral("|0|0|");
            lines << line;
        }
        tables << lines;
    }
    return tables;
}

class SampleRoadUnderEveryDriver : public SampleRoad
{
protected:
    // Runs the driver's scripts of the samples into `data`; under DIRECTTARVO into a fresh target
    // of the three tables, one column per field.
    void runScripts(const Driver& d, const QString& data)
    {
        const QString out = temp.file(QStringLiteral("scripts-") + QString::fromLatin1(d.name));
        const HostRun generated = runQorx({"generate-legacy-scripts", "--xml", xml, "--out", out, "--driver",
                                           QString::fromLatin1(d.name), "--separator", "|"});
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        QStringList more;
        if (d.number == 0) {
            auto created = qorx::db::Connection::open(target, qorx::db::OpenMode::CreateIfMissing);
            for (const char* table :
                 {"tcibd001 (c1, c2, c3, c4, c5, c6, c7)", "tdsls040 (c1, c2, c3, c4, c5, c6, c7, c8)",
                  "tdsls041 (c1, c2, c3, c4, c5, c6)"})
                created->exec(QStringLiteral("create table ") + QString::fromLatin1(table));
            more = {"--target", target};
        }
        for (const char* script : {"tcibd001.vbs", "tdsls040.vbs"}) {
            const HostRun r =
                runQorx(QStringList{"run-script", QDir(out).filePath(QString::fromLatin1(script)), "--data",
                                    xml, "--out", data} +
                        more);
            ASSERT_EQ(r.rc, 0) << script << r.out.toStdString() << r.err.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("Completed without error"))) << r.out.toStdString();
        }
    }

    QStringList targetRows(const QString& table)
    {
        QStringList lines;
        const auto stored = qorx::db::Connection::open(target);
        qorx::db::Rows rows = stored->query(QStringLiteral("select * from %1 order by rowid").arg(table));
        while (rows.next()) {
            QStringList values;
            for (int i = 0; i < rows.columnCount(); ++i)
                values << rows.value(i).toString();
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    }
};

// The sample profile's objects become scripts under every driver (one setup for all, so that the
// nine roads take seconds), and each run writes every item, order and order line, field by field,
// with the columns its driver adds.
TEST_F(SampleRoadUnderEveryDriver, WritesEveryRowOfTheSamples)
{
    const HostRun written = documents();
    ASSERT_EQ(written.rc, 0) << written.err.toStdString();
    for (const Driver& d : kDrivers) {
        SCOPED_TRACE(d.name);
        const QString data = temp.file(QStringLiteral("run-") + QString::fromLatin1(d.name));
        runScripts(d, data);
        const QList<QStringList> expected = expectedRows(d.number);
        for (qsizetype t = 0; t < kTables.size(); ++t) {
            SCOPED_TRACE(kTables[t].toStdString());
            EXPECT_EQ(d.number == 0 ? targetRows(kTables[t])
                                    : dataLines(QDir(data).filePath(kTables[t] + QStringLiteral(".dat"))),
                      expected[t]);
        }
    }
}

// A value a source holds, in the second item's description, under every driver. A data file holds
// one record per line in Latin-1: a line break that comes from a value is refused, even where it
// stands between two characters 255 as the DB2 conversions frame a byte, and so is a character
// beyond Latin-1, which the file has no byte for; each naming the field, the record and the value.
// Characters 255 alone are letters of a text like any other. The target loader of DIRECTTARVO
// takes every value as it stands.
struct EdgeValue
{
    const char* name;
    QByteArray stored;   // the description's bytes in the SQLite source (UTF-8, or not)
    const char* refusal; // what the file drivers' runs say after "The value of tcibd001.dsca holds "
    const char* kept;    // the description as the data files hold it (Latin-1), when kept
    bool intoTarget;     // whether the target loader keeps the stored text as it reads it
};

void PrintTo(const EdgeValue& c, std::ostream* os)
{
    *os << c.name;
}

class EdgeValueRoad : public SampleRoad, public ::testing::WithParamInterface<EdgeValue>
{
};

TEST_P(EdgeValueRoad, UnderEveryDriverAValueIsWrittenWholeOrRefused)
{
    const EdgeValue& c = GetParam();
    {
        auto legacy = qorx::db::Connection::open(source);
        legacy->exec(QStringLiteral("update items set description = cast(? as text) where item_no = ?"),
                     {c.stored, "NUT-M8"});
    }
    const QString stored = QString::fromUtf8(c.stored);
    ASSERT_EQ(documents({}, QStringLiteral("tcibd001")).rc, 0);
    for (const Driver& d : kDrivers) {
        SCOPED_TRACE(d.name);
        const QString out = QStringLiteral("scripts-%1").arg(d.number);
        const HostRun generated = scripts(out, QString::number(d.number));
        ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
        const QString data = temp.file(QStringLiteral("run-%1").arg(d.number));
        const HostRun r =
            runUnder(d.number, QDir(temp.file(out)).filePath(QStringLiteral("tcibd001.vbs")), data);
        if (d.number == 0) {
            if (!c.intoTarget)
                continue;
            ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
            EXPECT_EQ(qorx::db::Connection::open(target)
                          ->scalar(QStringLiteral("select dsca from tcibd001 where item like ?"), {"%NUT-M8"})
                          .toString(),
                      stored);
            continue;
        }
        const QStringList lines = dataLines(QDir(data).filePath(QStringLiteral("tcibd001.dat")));
        if (!c.refusal) {
            ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
            ASSERT_EQ(lines.size(), 3);
            EXPECT_EQ(lines[1].section(QLatin1Char(';'), 1, 1), QString::fromLatin1(c.kept));
            continue;
        }
        EXPECT_EQ(r.rc, 1) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Completed"))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("The value of tcibd001.dsca holds ") +
                                   QString::fromUtf8(c.refusal)))
            << r.err.toStdString();
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("      BOLT-M8-40;"))) << lines[0].toStdString();
    }
}

const EdgeValue kEdgeValues[] = {
    {"ALineFeedBetweenCharacters255",
     "a\xC3\xBF\n\xC3\xBF"
     "b",
     "a line break, which would split record 2 of tcibd001.dat: a\xC3\xBF<LF>\xC3\xBF"
     "b",
     nullptr, true},
    {"ACarriageReturnBetweenCharacters255", "\xC3\xBF\r\xC3\xBF",
     "a line break, which would split record 2 of tcibd001.dat: \xC3\xBF<CR>\xC3\xBF", nullptr, true},
    {"ATextOfCharacters255Only", "\xC3\xBF\xC3\xBF", nullptr, "\xFF\xFF", true},
    {"ThreeCharacters255InsideAText",
     "a\xC3\xBF\xC3\xBF\xC3\xBF"
     "b",
     nullptr,
     "a\xFF\xFF\xFF"
     "b",
     true},
    {"ACharacterBeyondLatin1",
     "a\xC4\x80"
     "b",
     "U+0100, a character that record 2 of tcibd001.dat cannot hold (data files are Latin-1): a<U+0100>b",
     nullptr, true},
    {"ACharacterBeyondTheFirstPlane", "x\xF0\x9F\x98\x80",
     "U+1F600, a character that record 2 of tcibd001.dat cannot hold (data files are Latin-1): x<U+1F600>",
     nullptr, true},
    // The source's reader gives bytes that are no UTF-8 as U+FFFD.
    {"BytesThatAreNoText",
     "a\xFF"
     "b",
     "U+FFFD (bytes of the source that are no text of its encoding), a character that record 2 of "
     "tcibd001.dat cannot hold (data files are Latin-1): a<U+FFFD>b",
     nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Values, EdgeValueRoad, ::testing::ValuesIn(kEdgeValues),
                         [](const ::testing::TestParamInfo<EdgeValue>& i) {
                             return std::string(i.param.name);
                         });

} // namespace

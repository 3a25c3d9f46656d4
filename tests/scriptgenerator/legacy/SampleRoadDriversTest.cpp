// The samples' legacy road under every target driver: generate-legacy-xml, generate-legacy-scripts
// and run-script as a user runs them.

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

} // namespace

/*
 * Runs the generate-legacy-scripts command on the fixture documents and compares the files it
 * writes with the golden scripts. SetUp lays out the input folder, generate() runs the command
 * into a named output folder, script() reads a result back, and expectSameText() and
 * expectRunnable() judge it. The exit code is checked before a script is read, so that a failed
 * run shows its error output and not a difference in text. Expected texts for the other data-file
 * drivers are derived from the SQLL1 script by exchanging its record part.
 */
#include "HostRun.h"
#include "LegacyFixtureDocuments.h"
#include "LegacyGoldenScripts.h"
#include "LegacyTestSupport.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen::legacy::test;

namespace {

// The fixture folder as generate-legacy-xml lays it out, and the scripts the command writes.
class GoldenScripts : public ::testing::Test
{
protected:
    // The file name is the object name between "x" and "0", in a folder named after its first five
    // letters: tccom010 is stored as tccom/xtccom0100. The conversion codes lie directly in the
    // root folder.
    void SetUp() override
    {
        writeDocument(xml(QStringLiteral("xConversionCodes")), QString::fromLatin1(ConversionCodes));
        writeDocument(xml(QStringLiteral("tccom/xtccom0100")), QString::fromLatin1(TableDocument));
        writeDocument(xml(QStringLiteral("tcibd/xtcibd0010")), QString::fromLatin1(FileDocument));
        writeDocument(xml(QStringLiteral("tdsls/xtdsls4000")), QString::fromLatin1(MScriptDocument));
    }
    QString xml(const QString& relative) const { return temp.file(QStringLiteral("xml/") + relative); }
    // Decoded as Latin-1, one character per byte, so CR LF and trailing blanks reach the
    // comparison unchanged.
    QString script(const QString& out, const QString& name) const
    {
        return readLatin1(temp.file(out + QLatin1Char('/') + name));
    }
    // Further options go at the end, such as a driver or a choice of objects; without them the
    // result must match the DIRECTTARVO scripts. The data folder appears in the connection text of
    // FileScriptDirect (Dbq and DefaultDir), so a change here must be made there too.
    qorx::test::HostRun generate(const QString& out, const QStringList& more = {})
    {
        return qorx::test::runQorx(QStringList{"generate-legacy-scripts", "--xml",
                                               temp.file(QStringLiteral("xml")), "--out", temp.file(out),
                                               "--data", QStringLiteral("/data/legacy")} +
                                   more);
    }

    // Holds the xml folder and the output folders. GoogleTest builds a new fixture for each test,
    // so each test fills its own.
    qorx::test::TempDir temp;
};

// The script runner accepts the script: it parses and every name binds.
void expectRunnable(const QString& path)
{
    // The check reads no target; the scripts that add records must still name one.
    const qorx::test::HostRun r =
        qorx::test::runQorx({"run-script", path, "--check", "--target", QStringLiteral("unused.db")});
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
}

// Goes line by line first so that a failure names the first differing line, which a comparison of
// two whole scripts would hide.
void expectSameText(const QString& actual, const QString& expected)
{
    const QStringList a = actual.split(CRLF);
    const QStringList e = expected.split(CRLF);
    // The shorter text sets the limit, so a missing tail cannot cause an access beyond the end.
    // ASSERT leaves just this function at the first difference; the calling test goes on.
    for (qsizetype i = 0; i < std::min(a.size(), e.size()); ++i)
        ASSERT_EQ(a[i].toStdString(), e[i].toStdString()) << "line " << i + 1;
    // Catches the case the loop passes over, where one text is the beginning of the other.
    EXPECT_EQ(a.size(), e.size());
    EXPECT_EQ(actual, expected);
}

TEST_F(GoldenScripts, DirectTarvoOverADatabaseTable)
{
    const qorx::test::HostRun r = generate(QStringLiteral("direct"));
    // ASSERT, because without a successful run there is no script to compare.
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    expectSameText(script(QStringLiteral("direct"), QStringLiteral("tccom010.vbs")),
                   golden(TableScriptDirect));
}

TEST_F(GoldenScripts, AFlatFileWithSkippedRowsDeclaredVariablesAndFunctions)
{
    const qorx::test::HostRun r = generate(QStringLiteral("direct"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    expectSameText(script(QStringLiteral("direct"), QStringLiteral("tcibd001.vbs")),
                   golden(FileScriptDirect));
}

TEST_F(GoldenScripts, AnMScriptOfTwoComponentsWithAConversionCode)
{
    const qorx::test::HostRun r = generate(QStringLiteral("direct"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    expectSameText(script(QStringLiteral("direct"), QStringLiteral("tdsls400.vbs")), golden(MScriptDirect));
    // Shows that the golden text itself is a script the runner accepts, since the file was found
    // equal to it just before.
    expectRunnable(temp.file(QStringLiteral("direct/tdsls400.vbs")));
}

struct DriverCase
{
    // Passed to --driver as it stands, which takes a name in any letter case or a number. It also
    // becomes the test name, so it must hold letters, digits or underscores.
    const char* driver;
    const char* record; // the record code that replaces SQLL1's, or null for SQLL1 itself
};

// Adds the parameter to the plain fixture, so GoldenScripts stays usable for the tests without
// parameters.
class DriverScripts : public GoldenScripts, public ::testing::WithParamInterface<DriverCase>
{
};

// The output is limited to tccom010 because the derived expectation exists for that table alone.
TEST_P(DriverScripts, DataFileDriversOverADatabaseTable)
{
    const DriverCase& c = GetParam();
    const qorx::test::HostRun r =
        generate(QStringLiteral("out"), {"--driver", QString::fromLatin1(c.driver), "--objects", "tccom010"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    QString expected = golden(TableScriptSqlL1);
    // The replacement works on exact text: if TableDumpSqlL1 no longer matched its passage in
    // TableScriptSqlL1, nothing would be replaced and the comparison for OracleL2 and DB2L2 would
    // fail.
    if (c.record)
        expected.replace(golden(TableDumpSqlL1), golden(c.record));
    expectSameText(script(QStringLiteral("out"), QStringLiteral("tccom010.vbs")), expected);
    expectRunnable(temp.file(QStringLiteral("out/tccom010.vbs")));
}

// Every fixture document under every target driver gives a script the runner accepts.
TEST_F(GoldenScripts, EveryScriptUnderEveryDriverPassesTheRunnersCheck)
{
    // Drivers are given by number, 0 to 8, which makes 9 runs and 27 checked scripts. Nothing is
    // compared with a golden text here.
    for (int driver = 0; driver <= 8; ++driver) {
        // A folder for each driver, so that a script left by an earlier run cannot stand in for
        // one that was not written.
        const QString out = QStringLiteral("driver-%1").arg(driver);
        const qorx::test::HostRun r = generate(out, {"--driver", QString::number(driver)});
        ASSERT_EQ(r.rc, 0) << driver << r.err.toStdString();
        for (const char* name : {"tccom010.vbs", "tcibd001.vbs", "tdsls400.vbs"}) {
            // Names driver and script in the failure report, as the check itself does not know the
            // driver.
            SCOPED_TRACE(std::to_string(driver) + " " + name);
            expectRunnable(temp.file(out + QLatin1Char('/') + QString::fromLatin1(name)));
        }
    }
}

// "SQLL1" and "7" expect the same script, which ties the number to the name; "db2l2" checks the
// spelling in lower case.
INSTANTIATE_TEST_SUITE_P(Drivers, DriverScripts,
                         ::testing::Values(DriverCase{"SQLL1", nullptr}, DriverCase{"7", nullptr},
                                           DriverCase{"OracleL2", TableDumpOracleL2},
                                           DriverCase{"db2l2", TableDumpDb2L2}),
                         [](const ::testing::TestParamInfo<DriverCase>& info) {
                             return std::string(info.param.driver);
                         });

} // namespace

/*
 * Checks how constants written to byte and enumeration fields are replaced by string variables in
 * a generated script, depending on the database driver setting. Two tests run the whole generator
 * on one document and look at the script: one compares it with a text built piece by piece, the
 * other counts the collected lines. The fixture tests call DriverConversion directly on a state
 * loaded from the same document. The declarations and conversions that are found pile up as text
 * in the shared state and reach the script ahead of the dumps that use them.
 */
#include "DriverConversion.h"
#include "ScriptGenTestSupport.h"
#include "StepFixture.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

// STAT is described with type B, KIND with type E and NAME with type S, which gives one field of
// each sort that matters here. STAT-2 has no description of its own and is treated like STAT. Both
// dumps give STAT the constant 2, so one variable has to serve both, and to.enum(3) in the second
// is converted already.
const QString ConversionXml = QStringLiteral(R"(<ACORD700 TYPE ="F" TARGETTABLES = "acord700">
 <INFO>
 <ACORD700>
<TFLD> <STAT COMB = "N" CHLD = ""  TYPE = "B" LENG = "1" BDEC = "" ADEC  = ""  >  </STAT> 
 <KIND COMB = "N" CHLD = ""  TYPE = "E" LENG = "2" BDEC = "" ADEC  = ""  >  </KIND> 
 <NAME COMB = "N" CHLD = ""  TYPE = "S" LENG = "30" BDEC = "" ADEC  = ""  >  </NAME> 
</TFLD><IND></IND> </ACORD700>
 </INFO>
<PRE-CONDITIONS>
dump 1
dump 2
</PRE-CONDITIONS>
<DUMP-1 TARGET="acord700">
<STAT TYPE = "0"><VALUE>2</VALUE></STAT>
<KIND TYPE = "0"><VALUE>10</VALUE></KIND>
<NAME TYPE = "0"><VALUE>acord701.name</VALUE></NAME>
<STAT-2 TYPE = "0"><VALUE>tcyesno.yes</VALUE></STAT-2>
</DUMP-1>
<DUMP-2 TARGET="acord700">
<STAT TYPE = "0"><VALUE>2</VALUE></STAT>
<KIND TYPE = "0"><VALUE>to.enum(3)</VALUE></KIND>
</DUMP-2>
</ACORD700>)");

struct DriverCase
{
    const char* name;
    DatabaseDriver driver;
    bool converts;
};

const DriverCase DriverCases[] = {
    {"DB2_L1", DatabaseDriver::DB2_L1, true},
    {"SQL_L1", DatabaseDriver::SQL_L1, true},
    {"Others", DatabaseDriver::Others, false},
};

// Builds the expected script in the order in which the generator writes it. The converts flag
// changes the field values, the declarations and the conversion lines; the rest is the same for
// all drivers.
QString conversionScript(bool converts)
{
    // The values and names are parallel lists: entry i of one belongs to entry i of the other, so
    // both must have the same length.
    auto dump = [&](int number, const QStringList& values, const QStringList& names) {
        ExpectedDump d;
        d.number = number;
        d.fp = QStringLiteral("var.lng.fp1");
        d.tableCode = QStringLiteral("acord700");
        for (int i = 0; i < values.size(); ++i)
            d.fields += fieldLine(1, values[i], names[i]);
        return expectedDump(d);
    };
    const QString byte2 = converts ? QStringLiteral("var.byte.2") : QStringLiteral("2");
    const QString dump1 = dump(
        1,
        {byte2, converts ? QStringLiteral("var.enum.10") : QStringLiteral("10"),
         QStringLiteral("acord701.name"),
         converts ? QStringLiteral("to.byte(tcyesno.yes)") : QStringLiteral("tcyesno.yes")},
        {QStringLiteral("STAT"), QStringLiteral("KIND"), QStringLiteral("NAME"), QStringLiteral("STAT-2")});
    const QString dump2 =
        dump(2, {byte2, QStringLiteral("to.enum(3)")}, {QStringLiteral("STAT"), QStringLiteral("KIND")});

    QString s = expectedHeader(QStringLiteral("acord700"));
    s += expectedFixedDeclarations();
    s += expectedFunctionHead(QStringLiteral("acord700"));
    s += expectedDeclarationsHead(
        QStringLiteral("acord"),
        expectedDataFileDeclaration(QStringLiteral("var.lng.fp1"), QStringLiteral("acord700")));
    s += CRLF;
    s += expectedDeclarationsTail();
    // Bytes are declared before enumerations, but the conversion lines further down come in the
    // opposite order.
    if (converts) {
        s += In(3) + QStringLiteral("string") + T + QStringLiteral(" var.byte.2(3)") + CRLF;
        s += In(3) + QStringLiteral("string") + T + QStringLiteral(" var.enum.10(3)") + CRLF;
    }
    s += expectedErrorFileOpen(QStringLiteral("acord"));
    s += expectedFOpen(QStringLiteral("var.lng.fp1"), QStringLiteral("acord700"));
    s += expectedGetVars(QStringLiteral("acord700"));
    // The last line break stands outside the condition, so the blank line is expected even when
    // there is nothing to convert.
    s += (converts ? T + QStringLiteral("var.enum.10= to.enum(10)") + CRLF : QString()) + CRLF;
    s += (converts ? T + QStringLiteral("var.byte.2= to.byte(2)") + CRLF : QString()) + CRLF;
    s += CRLF + (CRLF + dump1 + CRLF + CRLF + dump2 + CRLF) + CRLF + CRLF + CRLF;
    s += CRLF;
    s += expectedClose(QStringLiteral("var.lng.fp1"), QStringLiteral("acord700"));
    s += expectedFunctionEnd();
    s += expectedEndBanner();
    return s;
}

} // namespace

TEST(Conversions, GoldenScriptForEachDriverCombination)
{
    for (const DriverCase& c : DriverCases) {
        SCOPED_TRACE(c.name);
        // Each driver gets a new generator, because constants collected under one setting would
        // otherwise turn up in the script of the next.
        GeneratorRun run;
        run.settings().Database_Driver_combination = c.driver;
        ASSERT_TRUE(run.generate(QStringLiteral("acord700"), ConversionXml)) << run.log().toStdString();
        EXPECT_EQ(run.script(QStringLiteral("pdllfacord7000")).toStdString(),
                  conversionScript(c.converts).toStdString());
    }
}

TEST(Conversions, CollectedConstantsStayForLaterScriptsOfTheInstance)
{
    GeneratorRun run;
    run.settings().Database_Driver_combination = DatabaseDriver::SQL_L1;
    ASSERT_TRUE(run.generate(QStringLiteral("acord700"), ConversionXml));
    ASSERT_TRUE(run.generate(QStringLiteral("acord700"), ConversionXml));
    const QString script = run.script(QStringLiteral("pdllfacord7000"));
    // STAT receives the constant 2 in both dumps of both runs, four times in all, yet the last
    // script may convert it and declare it just once.
    EXPECT_EQ(script.count(QStringLiteral("var.byte.2= to.byte(2)")), 1);
    EXPECT_EQ(script.count(QStringLiteral(" var.byte.2(3)")), 1);
}

namespace {

class ApplyConversionCases : public StepFixture
{
protected:
    // The field types come from the INFO part of the document. Without loading it no field would
    // be described and values would pass unchanged, as in the XXXX case below.
    void SetUp() override { load(ConversionXml); }
    QString apply(const QString& field, const QString& value)
    {
        QString result;
        bool ok = false;
        // A new DriverConversion is made for each call, so what is collected across calls has to
        // live in the state that is passed in.
        DriverConversion(state).ApplyConversion(QStringLiteral("acord700"), field, value, result, ok);
        EXPECT_TRUE(ok);
        return result;
    }
};

struct ValueCase
{
    const char* name;
    const char* field;
    const char* value;
    const char* expected;
};

// Only unsigned whole numbers become variables; -1, 1.5 and expressions are wrapped in the
// conversion function in place. A value that already starts with the function is left alone
// whatever its case, and field names are matched without regard to case, so "stat-2" finds STAT.
const ValueCase ValueCases[] = {
    {"byte number", "STAT", "2", "var.byte.2"},
    {"enumeration number", "KIND", "10", "var.enum.10"},
    {"byte expression", "STAT", "tcyesno.yes", "to.byte(tcyesno.yes)"},
    {"already converted", "STAT", "To.Byte(x)", "To.Byte(x)"},
    {"negative number is wrapped", "STAT", "-1", "to.byte(-1)"},
    {"broken number is wrapped", "KIND", "1.5", "to.enum(1.5)"},
    {"element of an array field", "stat-2", "3", "var.byte.3"},
    {"field of another type", "NAME", "2", "2"},
    {"field not described", "XXXX", "2", "2"},
};

} // namespace

TEST_F(ApplyConversionCases, ValuesOfByteAndEnumerationFields)
{
    state.settings.Database_Driver_combination = DatabaseDriver::DB2_L1;
    for (const ValueCase& c : ValueCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply(QString::fromLatin1(c.field), QString::fromLatin1(c.value)).toStdString(),
                  c.expected);
    }
    // Only whole numbers became variables; each once.
    EXPECT_EQ(state.StrByteDeclarations.toStdString(),
              (In(3) + QStringLiteral("string") + T + QStringLiteral(" var.byte.2(3)") + CRLF + In(3) +
               QStringLiteral("string") + T + QStringLiteral(" var.byte.3(3)") + CRLF)
                  .toStdString());
    EXPECT_EQ(state.StrEnumConversions.toStdString(),
              (T + QStringLiteral("var.enum.10= to.enum(10)") + CRLF).toStdString());
}

TEST_F(ApplyConversionCases, OthersWritesValuesUnchangedAndCollectsNothing)
{
    state.settings.Database_Driver_combination = DatabaseDriver::Others;
    // The same field and value give var.byte.2 under DB2_L1, so the setting alone makes the
    // difference.
    EXPECT_EQ(apply(QStringLiteral("STAT"), QStringLiteral("2")), QStringLiteral("2"));
    EXPECT_TRUE(state.StrByteDeclarations.isEmpty());
    EXPECT_TRUE(state.StrByteConversions.isEmpty());
}

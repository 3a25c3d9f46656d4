/*
 * Compares the complete library script generated for one object in the L1 driver variant with a
 * text built from the shared expected pieces. l1Xml() makes the document and expectedL1Dump() the
 * dump code that must come out of it; both take their filler fields from fillerName(), so names
 * and order agree. The test joins the pieces in script order and adds what this variant brings:
 * key strings, function handles and the loading of the dll.
 */
#include "ScriptGenTestSupport.h"

#include <gtest/gtest.h>

using namespace qorx::scriptgen;
using namespace qorx::scriptgen::test;

namespace {

// With the five named fields this makes 255, five more than the 250 that fill the first group.
// Below 246 fillers nothing would be left for a second group.
constexpr int FillerFields = 250;

QString fillerName(int i)
{
    return QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0'));
}

// An object whose first index is two plain fields and whose second (allowing duplicates) is a
// combined field of two children; 255 fields in all, so the record is written in two groups.
QString l1Xml()
{
    // KEYC has no value of its own in the dump; in the key its children CUNO and DATE take its
    // place. The blanks around the 6 in LENG must vanish, since the expected key call ends in
    // ",6".
    QString tfld = QStringLiteral(
        R"( <ORDN COMB = "N" CHLD = ""  TYPE = "L" LENG = "8" BDEC = "8" ADEC  = "0"  >  </ORDN> 
 <LINO COMB = "N" CHLD = ""  TYPE = "I" LENG = "4" BDEC = "4" ADEC  = "0"  >  </LINO> 
 <KEYC COMB = "Y" CHLD = "CUNO|DATE"  TYPE = "" LENG = "" BDEC = "" ADEC  = ""  >  </KEYC> 
 <CUNO COMB = "N" CHLD = ""  TYPE = "S" LENG = " 6 " BDEC = "" ADEC  = ""  >  </CUNO> 
 <DATE COMB = "N" CHLD = ""  TYPE = "T" LENG = "" BDEC = "" ADEC  = ""  >  </DATE> 
 <AMNT COMB = "N" CHLD = ""  TYPE = "F" LENG = "" BDEC = "10" ADEC  = "2"  >  </AMNT> 
)");
    QString fields = QStringLiteral(R"(<ORDN TYPE = "0"><VALUE>acord601.ordn</VALUE></ORDN>
<LINO TYPE = "0"><VALUE>acord601.lino</VALUE></LINO>
<CUNO TYPE = "0"><VALUE>acord601.cuno</VALUE></CUNO>
<DATE TYPE = "0"><VALUE>acord601.date</VALUE></DATE>
<AMNT TYPE = "0"><VALUE>acord601.amnt</VALUE></AMNT>
)");
    for (int i = 1; i <= FillerFields; ++i) {
        tfld += QStringLiteral(" <%1 COMB = \"N\" CHLD = \"\"  TYPE = \"S\" LENG = \"10\" BDEC = \"\" ADEC  "
                               "= \"\"  >  </%1> \n")
                    .arg(fillerName(i));
        // The value is the name in small letters, so F001 reads acord601.f001, the same rule that
        // expectedL1Dump() applies.
        fields += QStringLiteral("<%1 TYPE = \"0\"><VALUE>acord601.%2</VALUE></%1>\n")
                      .arg(fillerName(i), fillerName(i).toLower());
    }
    // Index 2 has its DUPL as a small y, which must count as yes just like a capital.
    return QStringLiteral(
               "<ACORD600 TYPE =\"F\" TARGETTABLES = \"acord600\">\n <INFO>\n <ACORD600>\n<TFLD>") +
           tfld +
           QStringLiteral("</TFLD><IND> <IND-1 NUMB = \"1\"  PART = \"ORDN|LINO\" DUPL = \"N\" ACTI = \"Y\"  "
                          ">  </IND-1 > \n"
                          " <IND-2 NUMB = \"2\"  PART = \"KEYC\" DUPL = \"y\" ACTI = \"Y\"  >  </IND-2 > \n"
                          "</IND> </ACORD600>\n<SOURCETABLES>acord601</SOURCETABLES> </INFO>\n"
                          "<PRE-CONDITIONS>\ndump 1\n</PRE-CONDITIONS>\n<DUMP-1 TARGET=\"acord600\">\n") +
           fields + QStringLiteral("</DUMP-1>\n</ACORD600>");
}

// The call for one key part, under a comment line with the field's name. Only the string field
// passes extra: CUNO gives exec_function(dll.id,var.lng.func.string,mk_str3,acord601.cuno,6).
QString keyCall(const QString& name, const QString& handle, const QString& key, const QString& value,
                const QString& extra = {})
{
    return CRLF + In(1) + QStringLiteral(" |* ") + name + CRLF + In(1) +
           QStringLiteral("exec_function(dll.id,") + handle + QStringLiteral(",") + key +
           QStringLiteral(",") + value + extra + QStringLiteral(")");
}

QString expectedL1Dump()
{
    ExpectedDump d;
    d.fp = QStringLiteral("var.lng.fp1");
    d.tableCode = QStringLiteral("acord600");
    d.l1 = true;
    d.split = true;
    const QStringList first = {QStringLiteral("ORDN"), QStringLiteral("LINO"), QStringLiteral("CUNO"),
                               QStringLiteral("DATE"), QStringLiteral("AMNT")};
    int count = 0;
    // count runs over named and filler fields together. The 250th, here F245, has no comma after
    // its value; the bracket on the next line closes the group and opens another, and F246 follows
    // on that same line.
    auto add = [&](const QString& name) {
        ++count;
        const QString value = QStringLiteral("acord601.") + name.toLower();
        if (count == 250)
            d.fields += In(3) + value + T + QStringLiteral(" |*  ") + name + CRLF + In(3) +
                        QStringLiteral("),concat$(SEPARATOR,");
        else
            d.fields += fieldLine(1, value, name);
    };
    for (const QString& name : first)
        add(name);
    for (int i = 1; i <= FillerFields; ++i)
        add(fillerName(i));
    d.keyCalls = keyCall(QStringLiteral("ORDN"), QStringLiteral("var.lng.func.long"),
                         QStringLiteral("mk_str1"), QStringLiteral("acord601.ordn")) +
                 keyCall(QStringLiteral("LINO"), QStringLiteral("var.lng.func.short"),
                         QStringLiteral("mk_str2"), QStringLiteral("acord601.lino")) +
                 keyCall(QStringLiteral("CUNO"), QStringLiteral("var.lng.func.string"),
                         QStringLiteral("mk_str3"), QStringLiteral("acord601.cuno"), QStringLiteral(",6")) +
                 keyCall(QStringLiteral("DATE"), QStringLiteral("var.lng.func.date"),
                         QStringLiteral("mk_str4"), QStringLiteral("acord601.date"));
    // Index 2 allows duplicates: the primary key's expression follows its own.
    d.keyList = QStringLiteral("mk_str1 & mk_str2,") + CRLF + In(3) +
                QStringLiteral("mk_str3 & mk_str4 & mk_str1 & mk_str2");
    return expectedDump(d);
}

} // namespace

TEST(L1Driver, GoldenScriptWithComposedKeysCombinedFieldAndTwoFieldGroups)
{
    GeneratorRun run;
    run.settings().L1Driver = true;
    ASSERT_TRUE(run.generate(QStringLiteral("acord600"), l1Xml())) << run.log().toStdString();

    QString expected = expectedHeader(QStringLiteral("acord600"));
    expected += T + QStringLiteral("table") + T + QStringLiteral("tacord601") + CRLF;
    expected += expectedFixedDeclarations();
    // This document has no functions, so the function head stands before the declarations; with
    // local functions the order is reversed.
    expected += expectedFunctionHead(QStringLiteral("acord600"));
    expected += expectedDeclarationsHead(
        QStringLiteral("acord"),
        expectedDataFileDeclaration(QStringLiteral("var.lng.fp1"), QStringLiteral("acord600")));
    expected += CRLF; // no VAR element
    expected += expectedDeclarationsTail();
    expected += T + QStringLiteral("        string  var.dll.name(15)") + CRLF + T +
                QStringLiteral("extern  string  dll.dbhash(20)") + CRLF + T +
                QStringLiteral("extern  long    dll.id") + CRLF;
    // Handles exist just for the four types found in the indexes, in order of first use.
    for (const char* handle :
         {"var.lng.func.long", "var.lng.func.short", "var.lng.func.string", "var.lng.func.date"})
        expected +=
            T + QStringLiteral("        long    ") + QString::fromLatin1(handle) + QStringLiteral(" ") + CRLF;
    for (int i = 1; i <= 4; ++i)
        expected += T + QStringLiteral("        string") + T + QStringLiteral("mk_str%1(1024)").arg(i) + CRLF;
    expected += expectedErrorFileOpen(QStringLiteral("acord"));
    expected += expectedFOpen(QStringLiteral("var.lng.fp1"), QStringLiteral("acord600"));
    // The dll is loaded once the files are open. Its id must be set before the get_function calls
    // below, which pass it on.
    expected += CRLF + T + QStringLiteral("get.var(pid,") + Q + QStringLiteral("dll.dbhash") + Q +
                QStringLiteral(",var.dll.name)") + CRLF + T +
                QStringLiteral("dll.id = load_dll(var.dll.name)") + CRLF + CRLF;
    const char* inits[][2] = {{"var.lng.func.long", "mk_hash_long"},
                              {"var.lng.func.short", "mk_hash_short"},
                              {"var.lng.func.string", "mk_hash_string"},
                              {"var.lng.func.date", "mk_hash_date"}};
    for (const auto& init : inits)
        expected += T + QString::fromLatin1(init[0]) + QStringLiteral(" = get_function(dll.id,") + Q +
                    QString::fromLatin1(init[1]) + Q + QStringLiteral(")") + CRLF;
    expected += expectedGetVars(QStringLiteral("acord600"));
    expected += CRLF + CRLF;
    // The inner brackets hold what takes the place of the dump 1 line: CR LF, code, CR LF. The
    // pairs outside them frame the preconditions.
    expected += CRLF + (CRLF + expectedL1Dump() + CRLF) + CRLF + CRLF + CRLF;
    expected += CRLF;
    expected += expectedClose(QStringLiteral("var.lng.fp1"), QStringLiteral("acord600"));
    expected += expectedFunctionEnd();
    expected += expectedEndBanner();

    EXPECT_EQ(run.script(QStringLiteral("pdllfacord6000")).toStdString(), expected.toStdString());
}

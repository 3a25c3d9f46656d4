/*
 * Checks how an M-script, several target tables exported as one document, is built, enciphered and
 * written, and what remains after a failure. mscriptRows() describes a script tdsls400 with the
 * components tdsls400 and tdsls401; the tests pass one component to MScriptDocument::create()
 * through a LegacyHarness. The results are read from three places: the deciphered file, the log or
 * error text, and the component list in the context. That list is filled before the sections are
 * built, so it also holds names when create() fails later.
 */
#include "FileCipher.h"
#include "LegacyDocument.h"
#include "LegacyFixture.h"
#include "LegacySplit.h"
#include "MScriptDocument.h"
#include "RuleText.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

// Returns a marker instead of an empty array when the file cannot be opened, so a missing file
// shows up as such in a failed comparison.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Profile, version, release and customer are the same for each key of these tests; the table
// number alone varies.
ObjectKey keyOf(const char* tbl)
{
    return ObjectKey{1,
                     QStringLiteral("v001"),
                     QStringLiteral("01"),
                     QStringLiteral("cust"),
                     QStringLiteral("td"),
                     QStringLiteral("sls"),
                     QString::fromLatin1(tbl)};
}

// Adds the row and then writes the four profile and VRC columns into it, so callers list just the
// columns that differ from table to table. It relies on add() having put the new row at the end of
// the table.
void addKeyed(RepositoryRows& r, const char* table, const ObjectKey& k,
              std::initializer_list<std::pair<const char*, QVariant>> columns)
{
    r.add(QString::fromLatin1(table), columns);
    Record& row = r.rows(QString::fromLatin1(table)).back();
    for (const auto& [column, value] : std::initializer_list<std::pair<const char*, QVariant>>{
             {"mprf", k.mprf}, {"vers", k.vers}, {"rele", k.rele}, {"cust", k.cust}})
        row.insert(QLatin1String(column), value);
}

// The M-script tdsls400 of the target tables tdsls400 (orno) and tdsls401 (pono), each with a
// rule in dump 1; the source table cust.
RepositoryRows mscriptRows()
{
    // The rules are the last rows added to zqmap140, that of tdsls401 at the very end; a test
    // below removes it with pop_back(), so keep this order.
    RepositoryRows r = legacySourceRows();
    auto field = [&](const char* flno, const char* name, const char* cdom) {
        r.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("ERP")},
                                           {"cpac", QStringLiteral("td")},
                                           {"cmod", QStringLiteral("sls")},
                                           {"flno", QString::fromLatin1(flno)},
                                           {"fdnm", QString::fromLatin1(name)},
                                           {"fdno", 1},
                                           {"comb", QStringLiteral("N")},
                                           {"cdom", QString::fromLatin1(cdom)},
                                           {"dept", 0},
                                           {"mand", QStringLiteral("N")}});
    };
    // The domain code is the package tc and the domain name in one: tcorno leads to the zqddi220
    // row with cpac tc and cdom orno.
    field("400", "orno", "tcorno");
    field("401", "pono", "tcpono");
    // Right adjustment, length 9 and the conversion U are what the expected document shows as
    // Right_Align(Ucase(...),9) around the rule of orno.
    r.add(QStringLiteral("zqddi220"), {{"appl", QStringLiteral("ERP")},
                                       {"cpac", QStringLiteral("tc")},
                                       {"cdom", QStringLiteral("orno")},
                                       {"type", QStringLiteral("S")},
                                       {"leng", 9},
                                       {"adju", QStringLiteral("R")},
                                       {"conv", QStringLiteral("U")}});
    // No adjustment and no conversion, so the rule 1 of pono reaches the document without a
    // wrapper.
    r.add(QStringLiteral("zqddi220"), {{"appl", QStringLiteral("ERP")},
                                       {"cpac", QStringLiteral("tc")},
                                       {"cdom", QStringLiteral("pono")},
                                       {"type", QStringLiteral("L")},
                                       {"leng", 4}});
    const ObjectKey base = keyOf("400");
    // The children go in as 401, 400, yet the document and the component list must show 400 first.
    for (const char* child : {"401", "400"})
        addKeyed(r, "zqmap170", base,
                 {{"bpac", QStringLiteral("td")},
                  {"bmod", QStringLiteral("sls")},
                  {"bflno", QStringLiteral("400")},
                  {"cpac", QStringLiteral("td")},
                  {"cmod", QStringLiteral("sls")},
                  {"cflno", QString::fromLatin1(child)}});
    // Only the parent table has an object row; tdsls401 is reached through the structure rows
    // above.
    addKeyed(r, "zqmap120", base,
             {{"tcpac", base.pac},
              {"tcmod", base.mod},
              {"tflno", base.tbl},
              {"stat", QStringLiteral("M")},
              {"vari", QStringLiteral("")}});
    addKeyed(r, "zqmap140", base,
             {{"tcpac", base.pac},
              {"tcmod", base.mod},
              {"tflno", QStringLiteral("400")},
              {"dnum", 1},
              {"fdnm", QStringLiteral("orno")},
              {"mrul", QStringLiteral("cust.name")},
              {"type", 0}});
    addKeyed(r, "zqmap140", base,
             {{"tcpac", base.pac},
              {"tcmod", base.mod},
              {"tflno", QStringLiteral("401")},
              {"dnum", 1},
              {"fdnm", QStringLiteral("pono")},
              {"mrul", QStringLiteral("1")},
              {"type", 0}});
    return r;
}

// The precondition stays a null string here; a test that needs one sets it on the returned object.
LegacyObject component(const char* tbl, const QString& sourceTables = QStringLiteral("cust"))
{
    return LegacyObject{keyOf(tbl), SourceAppl, TargetAppl, QString(), sourceTables};
}

class MScript : public BackendTest
{
};

// One document for the M-script, named after it, met through its second component.
TEST_P(MScript, TheDocumentOfAnMScriptPieceByPiece)
{
    // The component passed is tdsls401, while the root element and the file name come from its
    // parent tdsls400.
    LegacyHarness h(repositoryWith(mscriptRows()));
    // An entry from earlier work must survive: the new names are appended, each followed by its
    // comma.
    h.ctx.mscriptComponentList = QStringLiteral("tcibd001,");
    ASSERT_TRUE(MScriptDocument(h.ctx).create(component("401"))) << h.log().toStdString();
    const QString e = QStringLiteral("\r\n");
    // Repeats the spacing of a field line exactly, double blanks included, because the whole
    // document is compared as one string.
    auto tfld = [](const QString& name, const QString& doma, const QString& type, const QString& leng) {
        return " <" + name + " DOMA = \"" + doma + "\" COMB = \"N\" CHLD = \"\"  TYPE = \"" + type +
               "\" LENG = \"" + leng + "\" BDEC = \"\" ADEC  = \"\"  >  </" + name + "> \r\n";
    };
    // Beyond the layout this fixes several conversions: cust.name becomes cust_name, the ampersand
    // in the password is escaped, and the source fields are listed with a bar after each. The
    // empty precondition leaves three blanks on its line, one written before the text and two
    // after it.
    const QString expected =
        "<TDSLS400 TYPE =\"M\" TARGETTABLES = \"tdsls400,tdsls401\">" + e + " <INFO>" + e + "<TDSLS400>" + e +
        "<TFLD>" + tfld("ORNO", "tcorno", "S", "9") + "</TFLD><IND></IND></TDSLS400>" + e + "<TDSLS401>" + e +
        "<TFLD>" + tfld("PONO", "tcpono", "L", "4") + "</TFLD><IND></IND></TDSLS401>" + e +
        "<INCLUDE></INCLUDE><VAR> </VAR>" + "<SRC_INFO><CUST><DSN>LEGDSN</DSN>" + e + "<LOGN>leg</LOGN>" + e +
        "<PSWD>p&amp;w</PSWD>" + e + "<SFLD>cust_name|cust_id$|</SFLD></CUST>" + e + "</SRC_INFO>" +
        "<SOURCETABLES>cust</SOURCETABLES>" + " </INFO>" + e + "<PRE-CONDITIONS>" + e + "   " + e + "     " +
        e + "</PRE-CONDITIONS>" + e + "<DUMP-1 TARGET=\"tdsls400\">" + e +
        "<ORNO TYPE = \"0\">ObjCnv.CheckEmpty(ObjCnv.Right_Align(Ucase(cust_name  " + e + "),9))</ORNO>" + e +
        "</DUMP-1>" + e + e + "<DUMP-1 TARGET=\"tdsls401\">" + e + "<PONO TYPE = \"0\">1  " + e + "</PONO>" +
        e + "</DUMP-1>" + e + e + "</TDSLS400>";
    // The file holds enciphered bytes, so it is deciphered before the comparison. Its path is the
    // folder tdsls and the name x, tdsls400, 0.
    EXPECT_EQ(
        QString::fromLatin1(FileCipher().decipher(readFile(h.file(QStringLiteral("tdsls/xtdsls4000"))))),
        expected);
    EXPECT_EQ(h.ctx.mscriptComponentList, QStringLiteral("tcibd001,tdsls400,tdsls401,"));
    // The component that was asked for gets no file of its own.
    EXPECT_FALSE(QFile::exists(h.file(QStringLiteral("tdsls/xtdsls4010"))));
}

TEST_P(MScript, FailuresWriteNoDocument)
{
    RepositoryRows rows = mscriptRows();
    rows.rows(QStringLiteral("zqmap140")).pop_back(); // tdsls401 loses its rule
    LegacyHarness h(repositoryWith(rows));
    const QString file = h.file(QStringLiteral("tdsls/xtdsls4000"));

    // tdsls402 has no structure row, so the search for a parent fails before anything enters the
    // component list.
    EXPECT_FALSE(MScriptDocument(h.ctx).create(component("402")));
    EXPECT_EQ(
        h.log(),
        QStringLiteral("\t\tERROR in Create_MScript_Xml: 991:No Parent M-Script Defined for child M-script "
                       "tdsls402\r\n"));
    EXPECT_TRUE(h.ctx.mscriptComponentList.isEmpty());

    // This time the parent is found and both names are listed; then the dump section fails because
    // tdsls401 has no rule left.
    EXPECT_FALSE(MScriptDocument(h.ctx).create(component("400")));
    EXPECT_TRUE(
        h.ctx.errorDescription.startsWith(QStringLiteral("\t\tERROR in Construct_Dump_Tag :- 522 - ")));
    EXPECT_EQ(h.ctx.mscriptComponentList, QStringLiteral("tdsls400,tdsls401,"))
        << "listed before the sections";
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QDir(h.file(QStringLiteral("tdsls"))).exists()) << "the folder comes only with a document";
}

TEST_P(MScript, EverySectionIsCheckedBeforeItJoins)
{
    LegacyHarness h(repositoryWith(mscriptRows()));
    // The ampersand in the second source table name is what makes the INFO section ill-formed. The
    // section is refused by itself, and the error names it.
    EXPECT_FALSE(MScriptDocument(h.ctx).create(component("400", QStringLiteral("cust,a&b.txt"))));
    EXPECT_EQ(h.ctx.errorDescription,
              QStringLiteral("\t\tERROR in Create_MScript_Xml: 5:The INFO section of the "
                             "M-script tdsls400 is not well-formed XML; nothing was written"));
    EXPECT_FALSE(QFile::exists(h.file(QStringLiteral("tdsls/xtdsls4000"))));
}

TEST_P(MScript, SplitRunsAddTheRangeSubsButNoSplitCode)
{
    RepositoryRows rows = mscriptRows();
    // A split definition for the script's own target table, which must still leave the split
    // conditions of the context empty.
    rows.add(QStringLiteral("zqmap300"), {{"ttbl", QStringLiteral("tdsls400")},
                                          {"stbl", QStringLiteral("cust")},
                                          {"flst", QStringLiteral("name")}});
    LegacyHarness h(repositoryWith(rows));
    h.ctx.splitProcvms = true;
    LegacyObject o = component("400");
    o.precondition = QStringLiteral("migrate cust");
    ASSERT_TRUE(MScriptDocument(h.ctx).create(o)) << h.log().toStdString();
    const QString doc =
        QString::fromLatin1(FileCipher().decipher(readFile(h.file(QStringLiteral("tdsls/xtdsls4000")))));
    // The precondition sits between one leading and two trailing blanks, the same frame that
    // appears as three blanks when the text is empty.
    EXPECT_TRUE(doc.contains(QStringLiteral("<PRE-CONDITIONS>\r\n migrate cust  \r\n")));
    // The range subs are program text, so they are expected in escaped form inside the element.
    EXPECT_TRUE(doc.contains(QStringLiteral("<FUNCTION>\r\n") + escapeWithQuotes(fromToRangeSubs()) +
                             QStringLiteral("\r\n</FUNCTION>\r\n")));
    EXPECT_TRUE(h.ctx.splitConditions.isEmpty());
}

// Both the document and the failure cases run on the repositories that the backend macro supplies.
QORX_INSTANTIATE_BACKEND_TEST(MScript);

} // namespace
} // namespace qorx::xmlgen::legacy::test

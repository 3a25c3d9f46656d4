/*
 * Checks how field and index descriptions of a target table are produced, from the values of a
 * single field up to whole XML sections. The first tests call the value and record functions
 * directly; the Tfld tests seed repository rows, open a harness on them and run TargetSections.
 * The harness context ties the steps together: tfld() returns its text through an argument, leaves
 * field records in ctx.fieldDetails and reports failures in ctx.errorDescription and the log. A
 * test must therefore call tfld() before it reads the records, and it builds its rows before the
 * harness.
 */
#include "TargetSections.h"
#include "FieldDetails.h"
#include "LegacyFieldRecords.h"
#include "LegacyFixture.h"

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

// Rows are filled by position: type, length and initial go in, the other values are expected back.
// The five strings stand side by side, so two swapped ones still compile and only change what is
// tested.
struct ValueCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters and digits that GoogleTest accepts.
    const char* name;
    // The length is text because an empty one is valid input here: the D, F and X rows pass "" and
    // expect a stored length of 0.
    QString type, length, initial;
    // The empty value follows from type and length alone, while the default also takes up the
    // initial value: S with length 10 and N/A gives space(10) and "N/A" in quotes.
    QString empty, defaultValue;
    // Can differ from the length passed in, since strings are capped: 6000 is stored as 5000.
    qint32 storedLength;
};

class FieldValues : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(FieldValues, FollowTheTypeLetter)
{
    const ValueCase& c = GetParam();
    const LegacyFieldValues v = legacyFieldValues(c.type, c.length, c.initial);
    EXPECT_EQ(v.emptyValue, c.empty);
    EXPECT_EQ(v.defaultValue, c.defaultValue);
    EXPECT_EQ(v.length, c.storedLength);
}

// L, I, B and E keep the leading number of the initial value: 12abc gives 12, 007 gives 7 and N/A
// gives 0. Numbers hold 15 significant digits, so the sixteen digits 1234567890123456 round to
// 1.23456789012346E+15. S and M put quotes around the initial value unless it already starts with
// one, as "x" & y does. U ignores its initial value, while the unlisted letter X passes it through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldValues,
    ::testing::Values(
        ValueCase{"WholeNumberWithoutInitial", "L", "4", "", "0", "0", 4},
        ValueCase{"WholeNumberTakesTheLeadingNumber", "I", "4", "12abc", "0", "12", 4},
        ValueCase{"PlainDigitsStay", "L", "4", "1", "0", "1", 4},
        ValueCase{"LeadingZerosGo", "I", "4", "007", "0", "7", 4},
        ValueCase{"OnlyZerosAreZero", "B", "1", "000", "0", "0", 1},
        ValueCase{"FifteenDigitsStayWhole", "L", "15", "123456789012345", "0", "123456789012345", 15},
        ValueCase{"SixteenDigitsKeepFifteenSignificant", "F", "", "1234567890123456", "0", "1.23456789012346E+15", 0},
        ValueCase{"LeadingBlankIsSkipped", "E", "2", " 5", "0", "5", 2},
        ValueCase{"EnumerationWithoutANumber", "E", "0", "N/A", "0", "0", 0},
        ValueCase{"DecimalNumber", "D", "", "2.5", "0", "2.5", 0},
        ValueCase{"StringWithoutInitial", "S", "10", "", "space(10)", "space(10)", 10},
        ValueCase{"StringInitialIsQuoted", "M", "10", "N/A", "space(10)", "\"N/A\"", 10},
        ValueCase{"QuotedStringInitialStays", "S", "10", "\"x\" & y", "space(10)", "\"x\" & y", 10},
        ValueCase{"LongStringIsCapped", "S", "6000", "", "space(5000)", "space(5000)", 5000},
        ValueCase{"StringOfTheCap", "S", "5000", "", "space(5000)", "space(5000)", 5000},
        ValueCase{"LowerCaseLetter", "s", "3", "", "space(3)", "space(3)", 3},
        ValueCase{"DateWithoutInitial", "T", "0", "", "0", "\"\"", 0},
        ValueCase{"UtcDate", "K", "0", "1970-01-04 00:00:00", "0", "\"1970-01-04 00:00:00\"", 0},
        ValueCase{"Unicode", "U", "0", "x", "0", "0", 0},
        ValueCase{"OtherLetterWithoutInitial", "X", "", "", "0", "0", 0},
        ValueCase{"OtherLetterKeepsItsInitial", "X", "", "abc", "0", "abc", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldRecords, ArrayElementsDuplicatesAndBadLengths)
{
    LegacyHarness h;
    // A depth of 3 stores three records, numbered from 1, in place of one record named rate.
    storeLegacyFieldDetails(h.ctx, 3, QStringLiteral("rate"), QStringLiteral("tcamnt"), QString(),
                            QStringLiteral("D"), QStringLiteral("0"), QStringLiteral(" "),
                            QStringLiteral(" "), QStringLiteral("tdcus001"));
    // Depth 0 means no array: one record, and no index in its name.
    storeLegacyFieldDetails(h.ctx, 0, QStringLiteral("name"), QString(), QString(), QStringLiteral("S"),
                            QStringLiteral("10"), QStringLiteral("L"), QStringLiteral("U"),
                            QStringLiteral("tdcus001"));
    // Table and field name together form the key that must be unique; array elements differ by the
    // number in brackets.
    QStringList keys;
    for (const CFieldInfo& f : h.ctx.fieldDetails.items())
        keys << f.StrTableName + f.StrFieldName;
    EXPECT_EQ(keys, (QStringList{"tdcus001rate(1)", "tdcus001rate(2)", "tdcus001rate(3)", "tdcus001name"}));
    // Item 1 is rate(2), yet it holds 3: an element carries the depth of the whole array, not its
    // own position.
    EXPECT_EQ(h.ctx.fieldDetails.items()[1].IntDepth, 3);
    // The empty log matters for the next step, where startsWith can then only match the error of
    // the duplicate.
    EXPECT_TRUE(h.log().isEmpty());

    // The same field again: the error names the record, the first record stays.
    storeLegacyFieldDetails(h.ctx, 0, QStringLiteral("name"), QString(), QString(), QStringLiteral("S"),
                            QStringLiteral("20"), QStringLiteral("L"), QStringLiteral("U"),
                            QStringLiteral("tdcus001"));
    EXPECT_EQ(h.ctx.fieldDetails.items().size(), 4u);
    // Index 3 is name, after the three elements of rate. A length of 20 would mean that the second
    // call had overwritten the record.
    EXPECT_EQ(h.ctx.fieldDetails.items()[3].IntFieldLength, 10);
    EXPECT_TRUE(
        h.log().startsWith(QStringLiteral("\t\tERROR in Store_Field_Details_in_Dictionary:-  457 - ")));
    EXPECT_TRUE(h.log().endsWith(QStringLiteral("\r\nHint : for field tdcus001name\r\n")));

    // A fresh harness, so that neither the four records nor the logged error above can influence
    // the checks.
    LegacyHarness bad;
    storeLegacyFieldDetails(bad.ctx, 0, QStringLiteral("code"), QString(), QString(), QStringLiteral("S"),
                            QString(), QStringLiteral("L"), QStringLiteral("U"), QStringLiteral("tdcus001"));
    // The length is checked before anything is stored, so a failed call leaves no partial record.
    // legacyFieldValues accepts an empty length for D, F and X, but storing this S field does not.
    EXPECT_TRUE(bad.ctx.fieldDetails.items().empty());
    EXPECT_EQ(bad.ctx.errorDescription,
              QStringLiteral("\t\tERROR in Store_Field_Details_in_Dictionary:-  13 - Type "
                             "mismatch: the length \"\" is not a number\r\nHint : for field "
                             "tdcus001code"));
}

// A target-ERP table tdcus001 of application "ERP": a string, an array, a combined field, a field
// without a domain, a mandatory UTC date, a date, a field whose comb is NULL; one index.
RepositoryRows dictionaryRows()
{
    RepositoryRows r;
    const QString erp = QStringLiteral("ERP");
    // Columns that may be NULL are passed as QVariant, and a default-constructed one stands for
    // NULL. The table key is fixed, so the fields differ only in the arguments; fdno sets their
    // order in the section.
    auto field = [&](const char* name, int fdno, const QVariant& comb, const QVariant& cdom, int dept,
                     const char* mand, const QVariant& iniv) {
        r.add(QStringLiteral("zqddi150"), {{"appl", erp},
                                           {"cpac", QStringLiteral("td")},
                                           {"cmod", QStringLiteral("cus")},
                                           {"flno", QStringLiteral("001")},
                                           {"fdnm", QString::fromLatin1(name)},
                                           {"fdno", fdno},
                                           {"comb", comb},
                                           {"cdom", cdom},
                                           {"dept", dept},
                                           {"mand", QString::fromLatin1(mand)},
                                           {"iniv", iniv}});
    };
    field("cuno", 1, QStringLiteral("N"), QStringLiteral("tccuno"), 0, "N", QVariant());
    // Depth 2 gives one TFLD element but two records, rate(1) and rate(2). The blanks around 1.5
    // must be gone from the default value.
    field("rate", 2, QStringLiteral("N"), QStringLiteral("tcamnt"), 2, "N", QStringLiteral(" 1.5 "));
    // The lower-case y must still lead to the child lookup in zqddi160, while COMB shows it as
    // written. A combined field gets no record of its own.
    field("citm", 3, QStringLiteral("y"), QVariant(), 0, "N", QVariant());
    // Without a domain the type, length and decimals stay empty, but the initial value still
    // counts: " 7 " becomes the default 7.
    field("nodo", 4, QStringLiteral("N"), QVariant(), 0, "N", QStringLiteral(" 7 "));
    // Mandatory and without an initial value, this K field gets the quoted default 1970-01-04
    // 00:00:00.
    field("cdat", 5, QStringLiteral("N"), QStringLiteral("tcdate"), 0, "Y", QVariant());
    // Not mandatory, so its default is "0" in quotes, and not the empty quotes that
    // legacyFieldValues gives a T field for an empty initial value.
    field("odat", 6, QStringLiteral("N"), QStringLiteral("tcday"), 0, "n", QVariant());
    // A NULL comb is not the same as N: the element appears with an empty COMB, but no record is
    // stored.
    field("cnul", 7, QVariant(), QStringLiteral("tccuno"), 0, "N", QVariant());
    // The package tc is kept apart from the domain name, and a field refers to both joined: tccuno
    // finds the row with cpac tc and cdom cuno.
    auto domain = [&](const char* cdom, const char* type, const QVariant& leng, const QVariant& digb,
                      const QVariant& diga, const QVariant& adju, const QVariant& conv) {
        r.add(QStringLiteral("zqddi220"), {{"appl", erp},
                                           {"cpac", QStringLiteral("tc")},
                                           {"cdom", QString::fromLatin1(cdom)},
                                           {"type", QString::fromLatin1(type)},
                                           {"leng", leng},
                                           {"digb", digb},
                                           {"diga", diga},
                                           {"adju", adju},
                                           {"conv", conv}});
    };
    // The lower-case s must come out as type S, and Left is cut to its first letter, so the record
    // shows LU.
    domain("cuno", "s", 10, 0, 0, QStringLiteral("Left"), QStringLiteral("U"));
    // A NULL length gives an empty LENG in the element but 0 in the record. NULL alignment and
    // case become one blank each.
    domain("amnt", "D", QVariant(), 15, 4, QVariant(), QVariant());
    // NULL decimals leave BDEC and ADEC empty, whereas the zeros of cuno are written as 0. Empty
    // strings for alignment and case give the same two blanks as NULL.
    domain("date", "K", 0, QVariant(), QVariant(), QString(), QString());
    domain("day", "T", 0, QVariant(), QVariant(), QString(), QString());
    // The blanks around qa test the trimming, and the leading one also picks serial number 1.
    // Trimmed, in upper case and joined, the children read QA|QB.
    for (const char* child : {" qa ", "qb"})
        r.add(QStringLiteral("zqddi160"), {{"appl", erp},
                                           {"cpac", QStringLiteral("td")},
                                           {"cmod", QStringLiteral("cus")},
                                           {"flno", QStringLiteral("001")},
                                           {"fdnm", QStringLiteral("citm")},
                                           {"sern", child[0] == ' ' ? 1 : 2},
                                           {"chld", QString::fromLatin1(child)}});
    // The part list stops at the first empty part: pt03 is empty, so d in pt04 is left out and
    // PART reads A|B.
    r.add(QStringLiteral("zqddi200"), {{"appl", erp},
                                       {"cpac", QStringLiteral("td")},
                                       {"cmod", QStringLiteral("cus")},
                                       {"flno", QStringLiteral("001")},
                                       {"indn", 1},
                                       {"acti", QStringLiteral("Y")},
                                       {"dupl", QStringLiteral("N")},
                                       {"pt01", QStringLiteral("a")},
                                       {"pt02", QStringLiteral("b ")},
                                       {"pt03", QString()},
                                       {"pt04", QStringLiteral("d")}});
    return r;
}

// A field element as the format lays it out: blanks and quotes as the pieces give them.
QString fieldElement(const QString& name, const QString& doma, const QString& comb, const QString& chld,
                     const QString& type, const QString& leng, const QString& bdec, const QString& adec)
{
    // The name is used as given, so callers pass it in the upper case that the section must show.
    return " <" + name + " DOMA = \"" + doma + "\" COMB = \"" + comb + "\" CHLD = \"" + chld +
           "\"  TYPE = \"" + type + "\" LENG = \"" + leng + "\" BDEC = \"" + bdec + "\" ADEC  = \"" + adec +
           "\"  >  </" + name + "> \r\n";
}

// A suite of its own, so that the macro at the end can run these tests against the repository
// backends; without that instantiation none of them would run.
class Tfld : public BackendTest
{
};

TEST_P(Tfld, TargetErpFieldsAndIndexes)
{
    LegacyHarness h(repositoryWith(dictionaryRows()));
    TargetSections sections(h.ctx);
    QString tfld, ind;
    // A failed call would make the comparisons below meaningless, so the test stops here and shows
    // the log.
    ASSERT_TRUE(
        sections.tfld(TargetAppl, QStringLiteral("td"), QStringLiteral("cus"), QStringLiteral("001"), tfld))
        << h.log().toStdString();
    EXPECT_EQ(tfld, "<TFLD>" + fieldElement("CUNO", "tccuno", "N", "", "S", "10", "0", "0") +
                        fieldElement("RATE", "tcamnt", "N", "", "D", "", "15", "4") +
                        fieldElement("CITM", "", "y", "QA|QB", "", "", "", "") +
                        fieldElement("NODO", "", "N", "", "", "", "", "") +
                        fieldElement("CDAT", "tcdate", "N", "", "K", "0", "", "") +
                        fieldElement("ODAT", "tcday", "N", "", "T", "0", "", "") +
                        fieldElement("CNUL", "tccuno", "", "", "S", "10", "0", "0") + "</TFLD>");
    ASSERT_TRUE(
        sections.ind(TargetAppl, QStringLiteral("td"), QStringLiteral("cus"), QStringLiteral("001"), ind));
    EXPECT_EQ(
        ind,
        QStringLiteral(
            "<IND> <IND-1 NUMB = \"1\"  PART = \"A|B\" DUPL = \"N\" ACTI = \"Y\"  >  </IND-1 > \r\n</IND>"));
    // A table without indexes succeeds with an empty section, while tfld() fails for a table
    // without fields. The variable still holds the previous section, so this also shows that the
    // text is replaced and not appended to.
    ASSERT_TRUE(
        sections.ind(TargetAppl, QStringLiteral("td"), QStringLiteral("cus"), QStringLiteral("002"), ind));
    EXPECT_EQ(ind, QStringLiteral("<IND></IND>"));

    // Records of the fields whose comb is "N", with the values of the field-record table.
    QStringList records;
    for (const CFieldInfo& f : h.ctx.fieldDetails.items())
        records << f.StrFieldName + "|" + f.StrFieldType + "|" + QString::number(f.IntFieldLength) + "|" +
                       f.StrFieldAlign + f.StrFieldCase + "|" + f.StrInitialValue + "|" + f.StrDefaultValue;
    // Six records from seven fields: rate counts twice, while citm and cnul are missing because
    // their comb is not N. The two blanks in the fourth column are an empty alignment and an empty
    // case.
    EXPECT_EQ(records, (QStringList{"cuno|S|10|LU|space(10)|space(10)", "rate(1)|D|0|  |0|1.5",
                                    "rate(2)|D|0|  |0|1.5", "nodo||0|  |0|7",
                                    "cdat|K|0|  |0|\"1970-01-04 00:00:00\"", "odat|T|0|  |0|\"0\""}));
}

// Fields of domains taking turns, some sharing an initial value and some not: each record
// carries the values of its own type, length and initial value.
TEST_P(Tfld, FieldsOfDomainsTakingTurnsKeepTheirOwnInitialValues)
{
    RepositoryRows rows = dictionaryRows();
    // Two domains alternate so that a value carried over from an earlier field would show. f1 and
    // f3 share domain and initial value, f4 changes only the value, and f6 has none right after f4
    // had b.
    const struct
    {
        const char* name;
        const char* cdom;
        QVariant iniv;
    } fields[] = {{"f1", "tccuno", QStringLiteral("a")}, {"f2", "tcamnt", QStringLiteral("2")},
                  {"f3", "tccuno", QStringLiteral("a")}, {"f4", "tccuno", QStringLiteral("b")},
                  {"f5", "tcamnt", QStringLiteral("2")}, {"f6", "tccuno", QVariant()},
                  {"f7", "tcamnt", QStringLiteral("03")}};
    // Raised before use, so the fields are numbered 1 to 7 in the order of the array, which is the
    // order expected of the records.
    int fdno = 0;
    for (const auto& f : fields)
        rows.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("ERP")},
                                              {"cpac", QStringLiteral("td")},
                                              {"cmod", QStringLiteral("cus")},
                                              {"flno", QStringLiteral("003")},
                                              {"fdnm", QString::fromLatin1(f.name)},
                                              {"fdno", ++fdno},
                                              {"comb", QStringLiteral("N")},
                                              {"cdom", QString::fromLatin1(f.cdom)},
                                              {"dept", 0},
                                              {"mand", QStringLiteral("N")},
                                              {"iniv", f.iniv}});
    LegacyHarness h(repositoryWith(rows));
    QString tfld;
    ASSERT_TRUE(TargetSections(h.ctx).tfld(TargetAppl, QStringLiteral("td"), QStringLiteral("cus"),
                                           QStringLiteral("003"), tfld))
        << h.log().toStdString();
    QStringList records;
    for (const CFieldInfo& f : h.ctx.fieldDetails.items())
        records << f.StrFieldName + "|" + f.StrFieldType + "|" + QString::number(f.IntFieldLength) + "|" +
                       f.StrFieldAlign + f.StrFieldCase + "|" + f.StrInitialValue + "|" + f.StrDefaultValue;
    // f6 must fall back to space(10) and not inherit "b" from f4; f7 turns 03 into 3 and does not
    // reuse the 2 of f5.
    EXPECT_EQ(records, (QStringList{"f1|S|10|LU|space(10)|\"a\"", "f2|D|0|  |0|2",
                                    "f3|S|10|LU|space(10)|\"a\"", "f4|S|10|LU|space(10)|\"b\"",
                                    "f5|D|0|  |0|2", "f6|S|10|LU|space(10)|space(10)", "f7|D|0|  |0|3"}));
}

TEST_P(Tfld, DictionaryGapsFailWithTheirErrors)
{
    RepositoryRows rows = dictionaryRows();
    // Leaves the combined field citm of table 001 without children, which the first case needs. It
    // has to happen before the repository is built from the rows.
    rows.rows(QStringLiteral("zqddi160")).clear();
    // The domain tcnone has no row in zqddi220, so table 002 fails at the domain lookup.
    rows.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("ERP")},
                                          {"cpac", QStringLiteral("td")},
                                          {"cmod", QStringLiteral("cus")},
                                          {"flno", QStringLiteral("002")},
                                          {"fdnm", QStringLiteral("x")},
                                          {"fdno", 1},
                                          {"comb", QStringLiteral("N")},
                                          {"cdom", QStringLiteral("tcnone")},
                                          {"dept", 0}});
    LegacyHarness h(repositoryWith(rows));
    // Table 009 has no rows at all. The messages write the application name followed by padding
    // blanks, which belong to the expected text.
    const struct
    {
        const char* table;
        QString error;
    } cases[] = {
        {"001",
         "\t\tERROR:-  113 - No Child Field information for the field tdcus001.citm in the application "
         "ERP            \r\n"},
        {"009",
         "\t\tERROR:-  112 -  No DDI Information present in the Appplication ERP             for the TABLE: "
         "tdcus009\r\n"},
        {"002", "\t\tERROR:-  114 -  No Domain information for the domain tcnone in the Application "
                "ERP            \r\n"},
    };
    // One harness serves the three cases, so errorDescription has to hold just the latest error,
    // while the log may still contain earlier ones and is compared only at its end.
    for (const auto& c : cases) {
        QString tfld;
        EXPECT_FALSE(TargetSections(h.ctx).tfld(TargetAppl, QStringLiteral("td"), QStringLiteral("cus"),
                                                QString::fromLatin1(c.table), tfld));
        EXPECT_EQ(h.ctx.errorDescription, c.error);
        EXPECT_TRUE(h.log().endsWith(c.error)) << "written as it stands";
    }
}

TEST_P(Tfld, LegacyTargetTablesComeFromTheLegacyDictionary)
{
    RepositoryRows rows;
    // The last two arguments, 1 and 11, come out as length 10, their difference; with NULL and 8
    // the next field gets length 0.
    addLegacyField(rows, QStringLiteral("LEG"), QStringLiteral("tbl"), QStringLiteral("cust"), 1,
                   QStringLiteral("name"), QStringLiteral("S"), 1, 11);
    addLegacyField(rows, QStringLiteral("LEG"), QStringLiteral("tbl"), QStringLiteral("cust"), 2,
                   QStringLiteral("id$"), QStringLiteral("L"), QVariant(), 8);
    // Same name cust but kind fil: the field other must not slip into the section of the tbl
    // entry.
    addLegacyField(rows, QStringLiteral("LEG"), QStringLiteral("fil"), QStringLiteral("cust"), 1,
                   QStringLiteral("other"), QStringLiteral("S"), 1, 2);
    LegacyHarness h(repositoryWith(rows));
    // Must be set before tfld() runs, as it makes the call read the legacy rows; this repository
    // holds no others.
    h.ctx.targetIsLegacy = true;
    QString tfld;
    ASSERT_TRUE(TargetSections(h.ctx).tfld(SourceAppl, QStringLiteral("zq"), QStringLiteral("tbl"),
                                           QStringLiteral("cust"), tfld));
    // The legacy dictionary supplies only name, type and length here, so the other attributes stay
    // empty. The dollar sign of id$ is kept.
    EXPECT_EQ(tfld, "<TFLD>" + fieldElement("NAME", "", "", "", "S", "10", "", "") +
                        fieldElement("ID$", "", "", "", "L", "0", "", "") + "</TFLD>");
    // Stops the test before the indexed reads below if a record is missing.
    ASSERT_EQ(h.ctx.fieldDetails.items().size(), 2u);
    EXPECT_EQ(h.ctx.fieldDetails.items()[0].StrInitialValue, QStringLiteral("space(10)"));
    // The table name in the record joins the three parts of the call: zq, tbl and cust.
    EXPECT_EQ(h.ctx.fieldDetails.items()[1].StrTableName, QStringLiteral("zqtblcust"));
    // An unknown table fails in legacy mode too, and the message must name it by its joined parts.
    EXPECT_FALSE(TargetSections(h.ctx).tfld(SourceAppl, QStringLiteral("zq"), QStringLiteral("tbl"),
                                            QStringLiteral("none"), tfld));
    EXPECT_TRUE(h.ctx.errorDescription.contains(QStringLiteral("for the TABLE: zqtblnone")));
}

QORX_INSTANTIATE_BACKEND_TEST(Tfld);

} // namespace
} // namespace qorx::xmlgen::legacy::test

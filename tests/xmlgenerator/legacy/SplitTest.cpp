/*
 * Checks how LegacySplit turns a table's split field list into range conditions and script blocks,
 * puts those blocks before migrate statements, and writes the split information XML. The tests
 * feed repository rows to a LegacyHarness and compare the generated text exactly. rangeCode yields
 * a condition and a block; addSplitQueries inserts the block into the script text and leaves the
 * condition in ctx.splitConditions under the source table. At run time the block relies on the
 * subs from fromToRangeSubs, whose text is checked last. That state in ctx outlives a call, so a
 * test that reuses a harness must clear it.
 */
#include "LegacyFixture.h"
#include "LegacySplit.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

// Joins with CRLF and adds none at the end. An empty entry therefore stands for a blank line, and
// callers append a final line break themselves where the format has one.
QString lines(const QStringList& l)
{
    return l.join(QStringLiteral("\r\n"));
}

// Opened without QIODevice::Text, so CRLF pairs reach the comparisons unchanged on every platform.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Source table src of application LEG: text fields a, b, c, the number n, the date d, the
// floating number f and an unknown-type field u.
RepositoryRows splitRows()
{
    RepositoryRows r = legacySourceRows();
    int seqn = 0;
    // Only the first entry is spelled as a std::pair: it fixes the element type that the plain
    // brace lists after it are converted to. The sequence number starts at 1 because it is
    // incremented before use.
    for (const auto& [name, type] :
         {std::pair{"a", "S"}, {"b", "M"}, {"c", "S"}, {"n", "L"}, {"d", "T"}, {"f", "F"}, {"u", "X"}})
        addLegacyField(r, QStringLiteral("LEG"), QStringLiteral("tbl"), QStringLiteral("src"), ++seqn,
                       QString::fromLatin1(name), QString::fromLatin1(type));
    return r;
}

// Carries the suite name for the tests that run once per backend parameter.
class SplitConditions : public BackendTest
{
};

// The worked split conditions of the format.
TEST_P(SplitConditions, TheWorkedConditionsOfOneTwoAndThreeFields)
{
    // A range excludes its lower bound and includes its upper one, so consecutive ranges that
    // share a bound neither overlap nor leave a gap. With a single field this is simply > and <=.
    LegacyHarness h(repositoryWith(splitRows()));
    LegacySplit split(h.ctx);
    const QString t(QLatin1Char('\t'));
    EXPECT_EQ(split.rangeCode(SourceAppl, QStringLiteral("src"), QStringLiteral("a")).condition,
              lines({"((src.a > varstr_from_src_a) and ", "(src.a <= varstr_to_src_a))"}));
    // Several fields compare as one composite key, the first field weighing most. Take from (5,2)
    // and to (7,4): row (5,3) passes the second lower alternative, row (5,2) passes none and is
    // left out, and row (7,4) is let in by the last alternative, where all fields equal the upper
    // bound.
    EXPECT_EQ(split.rangeCode(SourceAppl, QStringLiteral("src"), QStringLiteral("a,b")).condition,
              lines({"(((src.a > varstr_from_src_a)",
                     t + " or (src.a = varstr_from_src_a and src.b > varstr_from_src_b)", ") ",
                     t + " and ((src.a < varstr_to_src_a)",
                     t + " or (src.a = varstr_to_src_a and src.b < varstr_to_src_b)", "",
                     t + " or (src.a = varstr_to_src_a", t + " and src.b = varstr_to_src_b)))"}));
    // Each further field adds one alternative to both sides, with the fields before it held equal.
    // Three fields give three alternatives for the lower bound and four for the upper, the extra
    // one being the all-equal case that makes the upper bound inclusive.
    EXPECT_EQ(split.rangeCode(SourceAppl, QStringLiteral("src"), QStringLiteral("a,b,c")).condition,
              lines({"(((src.a > varstr_from_src_a)",
                     t + " or (src.a = varstr_from_src_a and src.b > varstr_from_src_b)", "",
                     t + " or (src.a = varstr_from_src_a",
                     t + " and src.b = varstr_from_src_b and src.c > varstr_from_src_c)", ") ",
                     t + " and ((src.a < varstr_to_src_a)",
                     t + " or (src.a = varstr_to_src_a and src.b < varstr_to_src_b)", "",
                     t + " or (src.a = varstr_to_src_a",
                     t + " and src.b = varstr_to_src_b and src.c < varstr_to_src_c)", "",
                     t + " or (src.a = varstr_to_src_a", t + " and src.b = varstr_to_src_b",
                     t + " and src.c = varstr_to_src_c)))"}));
    // A number field, and a field the dictionary does not know, get number variables.
    EXPECT_EQ(split.rangeCode(SourceAppl, QStringLiteral("src"), QStringLiteral("n")).condition,
              lines({"((src.n > varint_from_src_n) and ", "(src.n <= varint_to_src_n))"}));
    EXPECT_EQ(split.rangeCode(SourceAppl, QStringLiteral("src"), QStringLiteral("zz")).condition,
              lines({"((src.zz > varint_from_src_zz) and ", "(src.zz <= varint_to_src_zz))"}));
    // A flat file's columns are named by the file without its extension, as the text driver
    // and the select translation name them; the variables keep the whole name.
    EXPECT_EQ(
        split.rangeCode(SourceAppl, QStringLiteral("prices.csv"), QStringLiteral("item,kind")).condition,
        lines(
            {"(((prices.item > varint_from_prices.csv_item)",
             t + " or (prices.item = varint_from_prices.csv_item and prices.kind > "
                 "varint_from_prices.csv_kind)",
             ") ", t + " and ((prices.item < varint_to_prices.csv_item)",
             t + " or (prices.item = varint_to_prices.csv_item and prices.kind < varint_to_prices.csv_kind)",
             "", t + " or (prices.item = varint_to_prices.csv_item",
             t + " and prices.kind = varint_to_prices.csv_kind)))"}));
}

TEST_P(SplitConditions, TheRangeBlockSetsTheVariablesOfEveryField)
{
    LegacyHarness h(repositoryWith(splitRows()));
    const LegacySplit::RangeCode code =
        LegacySplit(h.ctx).rangeCode(SourceAppl, QStringLiteral("src"), QStringLiteral("a"));
    // GetFromToRange fills FromRng and ToRng, and each is then split at its commas into one value
    // per field. From "1,2" the first field would take arrfld(0), which is 1. A blank bound raises
    // an error and leaves the sub, so the migration does not go on with unset variables.
    EXPECT_EQ(code.block, lines({"GetFromToRange \"src\", FromRng, ToRng", "If FromRng <> \"\" then ",
                                 "\tarrfld = split(FromRng,\",\")", "", "\tvarstr_from_src_a = arrfld(0)",
                                 "Else ", "\t RaiseError \"From Range Not found for table src\"",
                                 "\tcall HandleErrors", "\tExit Sub", "End if", "If ToRng <> \"\" then ",
                                 "arrfld = split(ToRng,\",\")", "", "\tvarstr_to_src_a = arrfld(0)", "Else ",
                                 "\t RaiseError \"To Range Not found for table src\"", "\tCall HandleErrors ",
                                 "\tExit Sub", "End if"}));
    // One line per field the dictionary holds, by type, in split-list order; the index is the
    // field's place in the list (the runner hands the values over in that order), so a field the
    // dictionary lacks leaves its place unused.
    const QString all = LegacySplit(h.ctx)
                            .rangeCode(SourceAppl, QStringLiteral("src"), QStringLiteral("u, f,d,n,zz ,b"))
                            .block;
    // Cuts out the assignments for the lower bound: they start after the first blank line, whose
    // two CRLFs are the 4 characters skipped, and end before the first Else.
    const qsizetype from = all.indexOf(QStringLiteral("\r\n\r\n")) + 4;
    // The field type decides prefix and conversion: the date becomes a varstr_ variable through
    // cdate, the unknown type u goes through clng, and n and f are taken as they are. zz holds
    // place 4 without a line, so b reads arrfld(5). Blanks around names in the list do not reach
    // the variable names.
    EXPECT_EQ(all.mid(from, all.indexOf(QStringLiteral("\r\nElse")) - from),
              lines({"\tvarint_from_src_u = clng(arrfld(0))", "\tvarint_from_src_f = arrfld(1)",
                     "\tvarstr_from_src_d = cdate(arrfld(2))", "\tvarint_from_src_n = arrfld(3)",
                     "\tvarstr_from_src_b = arrfld(5)"}));
    // With no known field there is nothing to assign and the whole block is dropped, although the
    // same list still produces a condition.
    EXPECT_TRUE(LegacySplit(h.ctx)
                    .rangeCode(SourceAppl, QStringLiteral("src"), QStringLiteral("zz"))
                    .block.isEmpty());
}

TEST_P(SplitConditions, MigrateStatementsOfSplitTablesGetTheirBlocks)
{
    // Three definitions for one target: a usable one, one whose field the dictionary lacks and so
    // has an empty block, and one with a blank field list, which counts as not given.
    RepositoryRows rows = splitRows();
    for (const auto& [stbl, flst] : {std::pair{"src", "a"}, {"other", "zz"}, {"blank", " "}})
        rows.add(QStringLiteral("zqmap300"), {{"ttbl", QStringLiteral("tdcus001")},
                                              {"stbl", QString::fromLatin1(stbl)},
                                              {"flst", QString::fromLatin1(flst)}});
    LegacyHarness h(repositoryWith(rows));
    LegacySplit split(h.ctx);
    const QString block = split.rangeCode(SourceAppl, QStringLiteral("src"), QStringLiteral("a")).block;
    QString out;
    // The keyword is found in any letter case, and tabs as well as blanks may separate it from the
    // table name.
    ASSERT_TRUE(split.addSplitQueries(SourceAppl, QStringLiteral("x = 1\r\nMIGRATE \tsrc\r\nmigrate other"),
                                      QStringLiteral("tdcus001"), out))
        << h.log().toStdString();
    // Each statement becomes a line break, its block, another line break and a lower-case "migrate
    // " followed by the original spacing and name, hence the two blanks before other. The block of
    // other is empty, so the statement's own line break and the two around the block stand
    // together as three.
    EXPECT_EQ(out, "x = 1\r\n\r\n" + block + "\r\nmigrate  \tsrc\r\n\r\n\r\nmigrate  other");
    // Both tables leave a condition, including other with its empty block. The entry is found as
    // SRC although the text says src.
    EXPECT_EQ(h.ctx.splitConditions.keys().size(), 2);
    EXPECT_EQ(h.ctx.splitConditions.value(QStringLiteral("SRC")),
              split.rangeCode(SourceAppl, QStringLiteral("src"), QStringLiteral("a")).condition);

    // Nothing to split: the text comes back as it was. "migrate" in a longer word, a comment or a
    // literal is no statement.
    for (const auto& [text, target] :
         {std::pair{"migrate src", "tdcus009"},
          {"no statement", "tdcus001"},
          {"migrated src\r\n' migrate src\r\nx = \"migrate src\"", "tdcus001"}}) {
        ASSERT_TRUE(
            split.addSplitQueries(SourceAppl, QString::fromLatin1(text), QString::fromLatin1(target), out));
        EXPECT_EQ(out, QString::fromLatin1(text));
    }

    // The error text is what follows the common prefix and is matched only at its start, so for
    // 457 the number is checked but not the wording.
    const struct
    {
        const char* name;
        QString text;
        QString error;
    } failures[] = {
        {"NoDefinition", "migrate nosuch",
         " 1009: Split Information not given for the Target Table tdcus001 - Source table nosuch"},
        {"BlankDefinition", "migrate blank",
         " 1009: Split Information not given for the Target Table tdcus001 - Source table blank"},
        {"SameTableTwice", "migrate src\r\nMigrate src", " 457:"},
    };
    for (const auto& f : failures) {
        // A table may be registered only once, and a second entry gives error 457. Without
        // clearing, src would still be present from the calls above and SameTableTwice would fail
        // on its first statement instead of its second.
        h.ctx.splitConditions.clear();
        // A marker that must survive: a failed call may not leave half-built text in the output.
        out = QStringLiteral("kept");
        EXPECT_FALSE(split.addSplitQueries(SourceAppl, f.text, QStringLiteral("tdcus001"), out)) << f.name;
        EXPECT_EQ(out, QStringLiteral("kept"));
        EXPECT_TRUE(h.ctx.errorDescription.startsWith(
            QStringLiteral("\t\tERROR:in AddSplitQueries_to_Precondition  ErrNo.") + f.error))
            << h.ctx.errorDescription.toStdString();
        // The log grows from case to case on this shared harness, so only its end is compared with
        // the latest error.
        EXPECT_TRUE(h.log().endsWith(h.ctx.errorDescription + QStringLiteral("\r\n")));
    }
}

TEST_P(SplitConditions, SplitInformationFile)
{
    // The zqmap100 row ties profile 1 to application LEG, and the zqlgy140 row gives the
    // connection for src in that application. Table xyz has a split definition but no connection
    // row.
    RepositoryRows rows = splitRows();
    rows.add(QStringLiteral("zqmap100"), {{"mprf", 1}, {"sapp", QStringLiteral("LEG")}});
    rows.add(QStringLiteral("zqlgy140"), {{"appl", QStringLiteral("LEG")},
                                          {"cpac", QStringLiteral("zq")},
                                          {"cmod", QStringLiteral("tbl")},
                                          {"flno", QStringLiteral("src")},
                                          {"sour", QStringLiteral("A&B<")},
                                          {"logn", QStringLiteral("u<")},
                                          {"pswd", QStringLiteral("")}});
    rows.add(QStringLiteral("zqmap300"), {{"ttbl", QStringLiteral("tdcus001")},
                                          {"stbl", QStringLiteral("src")},
                                          {"flst", QStringLiteral("a, b")}});
    rows.add(QStringLiteral("zqmap300"), {{"ttbl", QStringLiteral("tdcus001")},
                                          {"stbl", QStringLiteral("xyz")},
                                          {"flst", QStringLiteral("")}});
    LegacyHarness h(repositoryWith(rows));
    const QString file = h.file(QStringLiteral("splitinfo.xml"));
    ASSERT_TRUE(LegacySplit(h.ctx).writeSplitInfo(1, file)) << h.log().toStdString();
    const QString e = QStringLiteral("\r\n");
    // Puts a line break on both sides, so two spaced lines in a row have a blank line between
    // them.
    auto spaced = [&](const QString& line) { return e + line + e; };
    // Names come from splitting the field list at the comma without trimming, so "a, b" yields a
    // name with a leading blank, unlike the variables in the range block. Connection values are
    // XML-escaped. For xyz an empty spaced line takes the place of the constr element.
    const QString expected =
        "<conversionobjects>" + e + spaced("<conversionobject>") + "\t<name>tdcus001</name>" + e +
        spaced("\t\t<sourcetables>") + spaced("<sourcetable>") + spaced("<name>src</name>") +
        spaced("<constr> <dsn> A&amp;B&lt;</dsn> <logn>u&lt;</logn> <pswd></pswd></constr>") +
        spaced("<fields>") + spaced("<field>") + spaced("<name>a</name>") + spaced("<from></from>") +
        spaced("<to></to>") + spaced("</field>") + spaced("<field>") + spaced("<name> b</name>") +
        spaced("<from></from>") + spaced("<to></to>") + spaced("</field>") + spaced("</fields>") +
        spaced("</sourcetable>") + spaced("<sourcetable>") + spaced("<name>xyz</name>") + spaced("") +
        spaced("<fields>") + spaced("</fields>") + spaced("</sourcetable>") + spaced("\t\t</sourcetables>") +
        spaced("</conversionobject>") + "</conversionobjects>" + e;
    EXPECT_EQ(QString::fromLatin1(readFile(file)), expected);
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions())
        << "the file holds passwords";

    // Another profile's source application has no connection for the tables.
    ASSERT_TRUE(LegacySplit(h.ctx).writeSplitInfo(2, file));
    // The split definitions are listed whatever the profile; only the connection is missing. The
    // four line breaks are the one ending the name, the two around the empty connection and the
    // one before the fields.
    EXPECT_TRUE(QString::fromLatin1(readFile(file)).contains("<name>src</name>" + e + e + e + e + "<fields>"))
        << "three empty lines between the name and the fields";
}

QORX_INSTANTIATE_BACKEND_TEST(SplitConditions);

TEST(SplitInformationFile, IsReplacedAndStaysWhenItCannotBeBuilt)
{
    // No rows at all, so there are no split definitions either.
    RepositoryRows rows;
    LegacyHarness h(rows);
    const QString file = h.file(QStringLiteral("splitinfo.xml"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Makes the old file read-only, so the call has to replace it and cannot count on opening it
    // for writing.
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    ASSERT_TRUE(LegacySplit(h.ctx).writeSplitInfo(1, file));
    EXPECT_EQ(QFileInfo(file).size(), 0) << "no split definitions: an empty file";

    RepositoryRows broken;
    // A NULL field list is an error, whereas xyz above, with a list that is present but names no
    // field, is written without fields.
    broken.add(QStringLiteral("zqmap300"),
               {{"ttbl", QStringLiteral("t")}, {"stbl", QStringLiteral("s")}, {"flst", QVariant()}});
    LegacyHarness b(broken);
    const QString kept = b.file(QStringLiteral("splitinfo.xml"));
    {
        // The inner scope closes the file, so its bytes are written before writeSplitInfo runs.
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_FALSE(LegacySplit(b.ctx).writeSplitInfo(1, kept));
    // The earlier file must survive a failed build, so the output may not be emptied before all
    // rows have been read.
    EXPECT_EQ(readFile(kept), QByteArray("old"));
    EXPECT_TRUE(b.log().startsWith(
        QStringLiteral("\t\tERROR in ConstructSplitInfoFile:-  94 - Invalid use of Null")));
}

TEST(GetFromToRange, IsTheTextOfTheTwoSubs)
{
    // The text begins with a line break and ends without one. An objsplitdict entry such as
    // "1,2|5,6" gives the bounds "1,2" and "5,6", handed back by assigning to the parameters. An
    // entry without the bar has an upper index of 0, so both bounds become blank and the range
    // block takes its error branch, which calls RaiseError.
    EXPECT_EQ(fromToRangeSubs(),
              "\r\n" + lines({"sub GetFromToRange(StrSrcTable,StrFrom,StrTo)", "\tdim strtmp",
                              "\tdim arrFromTo", "\tstrtmp = objsplitdict.item(StrSrcTable)",
                              "\tarrFromTo = split(strtmp,\"|\")", "\tif ubound(arrFromTo) > 0 then",
                              "\t\tstrFrom = arrFromTo(0)", "\t\tStrTo = arrFromTo(1)", "\tElse ",
                              "\t\tstrFrom =\"\"", "\t\tStrTo = \"\"", "\tend if", "end sub",
                              "sub RaiseError(strmsg)", "\tErr.raise 999,,strmsg", "end sub"}));
}

} // namespace
} // namespace qorx::xmlgen::legacy::test

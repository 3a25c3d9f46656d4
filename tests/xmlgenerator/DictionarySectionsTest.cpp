/*
 * Checks the dictionary sections of the generated XML against sample repository rows. Most tests
 * change a copy of those rows, build a harness from it and then call DictionarySections on the
 * harness's context. Results come back in two ways: as the section text, and as what is left in
 * the context and its log, namely errors and field details.
 */
#include "DictionarySections.h"
#include "GeneratorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qorx;
using namespace qorx::xmlgen;
using namespace qorx::xmlgen::test;

namespace {

// Returns the record itself, not a copy, so an assignment through it changes the rows passed in.
// The search covers the application tapp and takes the first match; a name missing from the sample
// throws instead of leaving a test to run on unchanged rows.
Record& targetField(RepositoryRows& rows, const char* name)
{
    for (Record& r : rows.rows(QStringLiteral("zqddi150")))
        if (text(r, "appl") == QLatin1String("tapp") && text(r, "fdnm") == QLatin1String(name))
            return r;
    throw std::logic_error("no such field");
}

TEST(TargetFields, FailuresOfTheFieldList)
{
    struct Case
    {
        const char* name;
        std::function<void(RepositoryRows&)> change;
        const char* error;
    };
    // The first two cases empty a whole table, the third gives one field a domain that does not
    // exist. The texts are compared in full, tabs and spelling included.
    const Case cases[] = {
        {"NoFields", [](RepositoryRows& r) { r.rows(QStringLiteral("zqddi150")).clear(); },
         "\t\tERROR: 112: No DDI Information present in the Appplication tapp for the TABLE: tdcus001"},
        {"CombinedWithoutChildren", [](RepositoryRows& r) { r.rows(QStringLiteral("zqddi160")).clear(); },
         "\t\tERROR: 113:No Child Field information for the field tdcus001.ckey in the application tapp"},
        {"UnknownDomain", [](RepositoryRows& r) { targetField(r, "stat")[QStringLiteral("cdom")] = QStringLiteral("tdnone"); },
         "\t\tERROR: 114: No Domain information for the domain tdnone in the Application tapp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy keeps the rows cleared by one case from reaching the next.
        RepositoryRows rows = sampleRows();
        c.change(rows);
        GeneratorHarness h(rows);
        QString out;
        EXPECT_FALSE(DictionarySections(h.ctx).targetFields(QStringLiteral("tapp"), QStringLiteral("td"),
                                                            QStringLiteral("cus"), QStringLiteral("001"), out));
        // A failure hands back no partial section; the reason is in errorDescription and, with a
        // line end added, in the log.
        EXPECT_EQ(out, QString());
        EXPECT_EQ(h.ctx.errorDescription, QString::fromLatin1(c.error));
        EXPECT_EQ(h.log(), QString::fromLatin1(c.error) + QStringLiteral("\r\n"));
    }
}

TEST(TargetFields, LowerCaseCombinedAndBlankDomain)
{
    RepositoryRows rows = sampleRows();
    // A lower-case y counts as combined, since the children are still listed, but it is written
    // out as it was stored.
    targetField(rows, "ckey")[QStringLiteral("comb")] = QStringLiteral("y");
    // Blanks are not an unknown domain: the call succeeds here, where tdnone made it fail with
    // error 114.
    targetField(rows, "stat")[QStringLiteral("cdom")] = QStringLiteral("  ");
    GeneratorHarness h(rows);
    QString out;
    ASSERT_TRUE(DictionarySections(h.ctx).targetFields(QStringLiteral("tapp"), QStringLiteral("td"), QStringLiteral("cus"),
                                                       QStringLiteral("001"), out));
    EXPECT_TRUE(out.contains(QStringLiteral(" <CKEY DOMA = \"tdckey\" COMB = \"y\" CHLD = \"CUNO|RATE\"  TYPE")));
    EXPECT_TRUE(out.contains(QStringLiteral(" <STAT DOMA = \"  \" COMB = \"N\" CHLD = \"\"  TYPE = \"\" LENG = \"\" "
                                            "BDEC = \"\" ADEC  = \"\"  >  </STAT> \r\n")));
    // A blank domain has no length: the field is left out of the dump fields, with its error.
    EXPECT_TRUE(h.log().contains(QStringLiteral("ERROR: 13:Type mismatch")));
    // The combined field ckey has no entry of its own, and stat was left out.
    EXPECT_EQ(h.ctx.fieldDetails.items().size(), 3u); // cuno, rate(1), rate(2)
}

// The fields of one domain start from their own initial values, however they alternate: one
// value made for a field is never handed to the next one of the domain.
TEST(TargetFields, FieldsOfOneDomainKeepTheirOwnInitialValues)
{
    RepositoryRows rows = sampleRows();
    // The values of n1 to n3 go a, b, a, so one kept for the domain would show up in the wrong
    // field. Blanks around a value are trimmed (n4), a field without a value gets an expression
    // that makes blanks (n5), and quotes already there are not added again (n6).
    const struct
    {
        const char* name;
        QVariant iniv;
        const char* value;
    } cases[] = {{"n1", QStringLiteral("a"), "\"a\""},  {"n2", QStringLiteral("b"), "\"b\""},
                 {"n3", QStringLiteral("a"), "\"a\""},  {"n4", QStringLiteral(" a "), "\"a\""},
                 {"n5", QString(), "String.Set$(\" \",10)"}, {"n6", QStringLiteral("\"q\""), "\"q\""}};
    int no = 10;
    for (const auto& c : cases)
        rows.add(QStringLiteral("zqddi150"),
                 {{"appl", QStringLiteral("tapp")}, {"cpac", QStringLiteral("td")}, {"cmod", QStringLiteral("cus")},
                  {"flno", QStringLiteral("001")}, {"fdnm", QString::fromLatin1(c.name)}, {"fdno", no++},
                  {"comb", QStringLiteral("N")}, {"cdom", QStringLiteral("tdcuno")}, {"dept", 0},
                  {"mand", QStringLiteral("N")}, {"iniv", c.iniv}});
    GeneratorHarness h(rows);
    QString out;
    ASSERT_TRUE(DictionarySections(h.ctx).targetFields(QStringLiteral("tapp"), QStringLiteral("td"), QStringLiteral("cus"),
                                                       QStringLiteral("001"), out));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& items = h.ctx.fieldDetails.items();
        // Looked up by name because the details also hold the fields of the sample.
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&](const CFieldInfo& f) { return f.StrFieldName == QLatin1String(c.name); });
        // Has to end the test on a miss, as the end iterator cannot be dereferenced below.
        ASSERT_NE(it, items.end());
        EXPECT_EQ(it->StrDefaultValue, QString::fromLatin1(c.value));
    }
}

TEST(SourceSections, ListsOfNoTableGiveEmptyElements)
{
    GeneratorHarness h;
    DictionarySections d(h.ctx);
    // The last entry differs from the existing table tsrcx010 by a leading blank; names in the
    // list are not trimmed, so it finds nothing.
    for (const char* list : {"", "tnone001", " tsrcx010"}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(d.sourceFields(QStringLiteral("sapp"), QString::fromLatin1(list)), QStringLiteral("<SRCFIELD></SRCFIELD>"));
        QString out;
        ASSERT_TRUE(d.sourceIndexes(QStringLiteral("sapp"), QString::fromLatin1(list), out));
        EXPECT_EQ(out, QStringLiteral("<SRCINDEX></SRCINDEX>"));
    }
}

TEST(SourceSections, CombinedIndexPartListsItsChildren)
{
    // The same index is built with and without children of ck. Missing children make targetFields
    // fail, but not this call: it returns true, logs error 113 and leaves the name after the dot
    // empty.
    for (const bool withChildren : {true, false}) {
        SCOPED_TRACE(withChildren);
        RepositoryRows rows = sampleRows();
        rows.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("sapp")}, {"cpac", QStringLiteral("ts")},
                                              {"cmod", QStringLiteral("rcx")}, {"flno", QStringLiteral("010")},
                                              {"fdnm", QStringLiteral("ck")}, {"fdno", 9}, {"comb", QStringLiteral("Y")}});
        if (withChildren)
            for (const auto& [sern, child] : {std::pair{1, "c1"}, std::pair{2, "c2"}})
                rows.add(QStringLiteral("zqddi160"), {{"appl", QStringLiteral("sapp")}, {"cpac", QStringLiteral("ts")},
                                                      {"cmod", QStringLiteral("rcx")}, {"flno", QStringLiteral("010")},
                                                      {"fdnm", QStringLiteral("ck")}, {"sern", sern},
                                                      {"chld", QString::fromLatin1(child)}});
        // The test relies on the last index record of the sample being the one of tsrcx010 that
        // the expected text names.
        Record& index = rows.rows(QStringLiteral("zqddi200")).back();
        index[QStringLiteral("pt01")] = QStringLiteral("ck");
        // No such field exists, so this part leaves nothing in the output, while the blanks around
        // cuno in the next part are trimmed.
        index[QStringLiteral("pt02")] = QStringLiteral("nofield");
        index[QStringLiteral("pt03")] = QStringLiteral(" cuno ");
        GeneratorHarness h(rows);
        QString out;
        ASSERT_TRUE(DictionarySections(h.ctx).sourceIndexes(QStringLiteral("sapp"), QStringLiteral("tsrcx010"), out));
        const QString combined = withChildren ? QStringLiteral(" tsrcx010.c1 , tsrcx010.c2  , ")
                                              : QStringLiteral(" tsrcx010.  , ");
        EXPECT_EQ(out, QStringLiteral("<SRCINDEX> <tsrcx010._index1>") + combined +
                           QStringLiteral(" tsrcx010.cuno ,  </tsrcx010._index1></SRCINDEX>"));
        EXPECT_EQ(h.log().contains(QStringLiteral("ERROR: 113:")), !withChildren);
    }
}

} // namespace

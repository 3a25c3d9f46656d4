/*
 * Checks what the legacy generator's repository reads select, in what order, and how they treat
 * letter case and padding. rows() builds one data set on top of the fixture's source application,
 * each test hands it to repositoryWith() and compares the reads with fixed lists. Many rows go in
 * out of order or beside a near-duplicate, so a read that loses its sort or its filter yields a
 * different list. column() and codes() reduce results to string lists in which order and
 * repetition both count.
 */
#include "LegacyFixture.h"

#include <gtest/gtest.h>

namespace qorx::xmlgen::legacy::test {
namespace {

// Keeps the order and the duplicates of the rows, so a single comparison checks the selection and
// the sorting together.
QStringList column(const std::vector<Record>& rows, const char* name)
{
    QStringList out;
    for (const Record& r : rows)
        out << text(r, name);
    return out;
}

// Joins the three parts without a separator: zq, fil and cust.txt become zqfilcust.txt.
QStringList codes(const std::vector<Record>& rows)
{
    QStringList out;
    for (const Record& r : rows)
        out << text(r, "cpac") + text(r, "cmod") + text(r, "flno");
    return out;
}

// The same joined form for table codes, so the expected values of both overloads are written
// alike.
QStringList codes(const TableCodeList& rows)
{
    QStringList out;
    for (const TableCode& r : rows)
        out << r.pac + r.mod + r.tbl;
    return out;
}

// The reads of the legacy generator on each repository: the statements behind the database
// repositories select the same rows in the same order as the rules of the memory repository.
class LegacyReads : public BackendTest
{
protected:
    // Built anew for each test. A row added here is seen by all tests of the suite, so check their
    // expected lists before adding one.
    RepositoryRows rows()
    {
        RepositoryRows r = legacySourceRows();
        // A second spelling of the fixture's cust with its own data source. It tells apart the
        // reads that match a name exactly from those that ignore case.
        r.add(QStringLiteral("zqlgy140"), {{"appl", QStringLiteral("LEG")},
                                           {"cpac", QStringLiteral("zq")},
                                           {"cmod", QStringLiteral("tbl")},
                                           {"flno", QStringLiteral("CUST")},
                                           {"sour", QStringLiteral("OTHER")}});
        // Profile 7 stands at level 1 and its parent 3 at level 2, so the expected list 7, 3
        // follows the levels and not ascending profile numbers.
        for (int levl : {1, 2})
            r.add(QStringLiteral("zqmap101"), {{"mprf", 7}, {"levl", levl}, {"pprf", levl == 1 ? 7 : 3}});
        r.add(QStringLiteral("zqddi100"), {{"appl", QStringLiteral("ERP")}, {"extn", 1}});
        r.add(QStringLiteral("zqddi100"), {{"appl", QStringLiteral("LEG")}, {"extn", 0}});
        r.add(QStringLiteral("zqddi101"), {{"appl", QStringLiteral("LOOK")},
                                           {"sour", QStringLiteral("DSN")},
                                           {"logn", QStringLiteral("u")},
                                           {"pswd", QStringLiteral("p")}});
        // Added as y, x, w, the reverse of the order that conversionCodes() must return.
        for (const auto& [code, ival, oval] : {std::tuple{"b", "y", "2"}, {"a", "x", "1"}, {"a", "w", "0"}})
            r.add(QStringLiteral("zqlgy115"), {{"code", QString::fromLatin1(code)},
                                               {"ival", QString::fromLatin1(ival)},
                                               {"oval", QString::fromLatin1(oval)}});
        // The name is stored in two spellings under three profiles, each with its own body text.
        // Profile 9 is the highest of all but absent from the list the test passes, so it must not
        // win.
        for (const auto& [mprf, name] : {std::pair{3, "CalcPrice"}, {5, "calcprice"}, {9, "calcprice"}})
            r.add(QStringLiteral("zqlib100"), {{"mprf", mprf},
                                               {"vers", QStringLiteral("v1")},
                                               {"rele", QStringLiteral("01")},
                                               {"cust", QStringLiteral("c")},
                                               {"fnam", QString::fromLatin1(name)},
                                               {"fdef", QStringLiteral("body %1").arg(mprf)}});
        // The four codes are neither in ascending nor in descending order here, so the expected X,
        // S, E, D can come only from a sort.
        for (const char* icod : {"D", "S", "X", "E"})
            r.add(QStringLiteral("zqmap130"), {{"mprf", 1},
                                               {"vers", QStringLiteral("v1")},
                                               {"rele", QStringLiteral("01")},
                                               {"cust", QStringLiteral("c")},
                                               {"tcpac", QStringLiteral("td")},
                                               {"tcmod", QStringLiteral("sls")},
                                               {"tflno", QStringLiteral("400")},
                                               {"scpac", QStringLiteral("zq")},
                                               {"scmod", QStringLiteral("tbl")},
                                               {"sflno", QStringLiteral("cust")},
                                               {"icod", QString::fromLatin1(icod)},
                                               {"qury", QStringLiteral("q")}});
        // Two definitions share one target table: splitTargets() must name the target once, while
        // splitDefinitions() returns both rows.
        r.add(QStringLiteral("zqmap300"), {{"ttbl", QStringLiteral("tdsls400")},
                                           {"stbl", QStringLiteral("cust")},
                                           {"flst", QStringLiteral("id$")}});
        r.add(QStringLiteral("zqmap300"), {{"ttbl", QStringLiteral("tdsls400")},
                                           {"stbl", QStringLiteral("cust.txt")},
                                           {"flst", QStringLiteral("name")}});
        return r;
    }
};

TEST_P(LegacyReads, ProfilesApplicationsAndConnections)
{
    auto repo = repositoryWith(rows());
    EXPECT_EQ(repo->parentProfiles(7), (QList<qint64>{7, 3}));
    EXPECT_TRUE(repo->parentProfiles(8).isEmpty());
    EXPECT_TRUE(repo->isTargetErpApplication(TargetAppl)) << "compared without its padding";
    EXPECT_FALSE(repo->isTargetErpApplication(SourceAppl)) << "extn 0 is no target-ERP dictionary";
    EXPECT_FALSE(repo->isTargetErpApplication(QStringLiteral("NONE")));
    const std::optional<Record> connection = repo->applicationConnection(QStringLiteral("LOOK"));
    ASSERT_TRUE(connection);
    EXPECT_EQ(text(*connection, "sour") + text(*connection, "logn") + text(*connection, "pswd"),
              QStringLiteral("DSNup"));
    EXPECT_FALSE(repo->applicationConnection(QStringLiteral("NONE")));
}

TEST_P(LegacyReads, LegacyTablesByListRangeAndName)
{
    auto repo = repositoryWith(rows());
    // The request is unsorted and holds a name without a table and a code too short for one; both
    // drop out without an error. The result comes in code order, fil before tbl, and the spelling
    // CUST is not taken for cust.
    EXPECT_EQ(
        codes(repo->legacyTables(SourceAppl, QStringList{"zqtblcust", "zqfilorders.csv", "zqtblnone", "zq"})),
        (QStringList{"zqfilorders.csv", "zqtblcust"}));
    // The bounds compare as text: cust.txt lies between a and m, orders.csv starts beyond m and
    // stays out.
    EXPECT_EQ(codes(repo->legacyTables(SourceAppl, TableRange{"zq", "zq", "fil", "fil", "a", "m"})),
              (QStringList{"zqfilcust.txt"}));
    // A name without regard to case: both spellings, by package, module and name.
    EXPECT_EQ(column(repo->legacyTableRows(SourceAppl, QStringLiteral("Cust")), "sour"),
              (QStringList{"OTHER", "LEGDSN"}));
    EXPECT_EQ(codes(repo->legacyFiles(SourceAppl)), (QStringList{"zqfilcust.txt", "zqfilorders.csv"}));
}

TEST_P(LegacyReads, FieldsOfANameInTheirOrder)
{
    auto repo = repositoryWith(rows());
    // The fields come in their sequence, which is not alphabetical: ono, cust, odat. The name is
    // matched although it is given in capitals.
    EXPECT_EQ(column(repo->legacyFields(SourceAppl, QStringLiteral("ORDERS.CSV")), "flna"),
              (QStringList{"ono", "cust", "odat"}));
    EXPECT_EQ(column(repo->legacyFields(SourceAppl, QStringLiteral("cust")), "flna"),
              (QStringList{"name", "id$"}));
    EXPECT_TRUE(repo->legacyFields(SourceAppl, QStringLiteral("none")).empty());
}

TEST_P(LegacyReads, ConversionCodesLibraryQueryPartsAndSplits)
{
    auto repo = repositoryWith(rows());
    EXPECT_EQ(column(repo->conversionCodes(), "ival"), (QStringList{"w", "x", "y"}));
    // The highest profile of the list that holds the function, the name without regard to case.
    EXPECT_EQ(repo->libraryFunctionProfile(QStringLiteral("CALCPRICE"), {3, 5, 7}), 5);
    EXPECT_FALSE(repo->libraryFunctionProfile(QStringLiteral("calcprice"), {1, 2}));
    EXPECT_FALSE(repo->libraryFunctionProfile(QStringLiteral("calcprice"), {}));
    // Finds the row stored as CalcPrice although the name is spelled differently and the customer
    // part carries trailing blanks. The body text ends in the profile number, which proves that
    // the row of profile 3 was read.
    const std::optional<Record> body = repo->libraryFunction(
        3, QStringLiteral("v1"), QStringLiteral("01"), QStringLiteral("c  "), QStringLiteral("calcPRICE"));
    ASSERT_TRUE(body);
    EXPECT_EQ(text(*body, "fdef"), QStringLiteral("body 3"));
    // The other key parts match a row, so the version alone must rule it out.
    EXPECT_FALSE(repo->libraryFunction(3, QStringLiteral("v2"), QStringLiteral("01"), QStringLiteral("c"),
                                       QStringLiteral("calcprice")));
    const ObjectKey key{1,
                        QStringLiteral("v1"),
                        QStringLiteral("01"),
                        QStringLiteral("c"),
                        QStringLiteral("td"),
                        QStringLiteral("sls"),
                        QStringLiteral("400")};
    // Descending by code, whatever the order of insertion.
    EXPECT_EQ(column(repo->legacyQueryParts(key), "icod"), (QStringList{"X", "S", "E", "D"}));
    EXPECT_EQ(repo->splitTargets(), QStringList{"tdsls400"});
    EXPECT_EQ(column(repo->splitDefinitions(QStringLiteral("tdsls400")), "stbl"),
              (QStringList{"cust", "cust.txt"}));
    EXPECT_TRUE(repo->splitDefinitions(QStringLiteral("tdsls401")).empty());
}

// GoogleTest runs the TEST_P cases of a suite only through an instantiation; without this line
// none of the reads above would be checked.
QORX_INSTANTIATE_BACKEND_TEST(LegacyReads);

} // namespace
} // namespace qorx::xmlgen::legacy::test

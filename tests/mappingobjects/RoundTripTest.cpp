/*
 * Checks that reading a mapping object and saving it unchanged loses nothing, first for the text
 * of a query and then for whole objects in the repository. The QueryParts tests join stored parts
 * into one text, run the parser over it and split it again at the keywords the parser found. The
 * RoundTripTest cases put chosen rows into the tables, read the document, save it and compare both
 * a second read and a snapshot of the rows. Snapshots must be taken after the rows are set and
 * before the save, and the clock stays fixed so that the saved date does not differ.
 */
#include "MappingObjectReader.h"
#include "MoFixture.h"
#include "QueryParser.h"

#include "Clock.h"
#include "ComponentRegistry.h"
#include "TestRepository.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace qorx;
using qorx::mo::QueryParts;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString crlf(const char* text)
{
    // The input must use bare line feeds: a text that already held CR LF would come out with two
    // carriage returns.
    return QString::fromLatin1(text).replace(QStringLiteral("\n"), kCrLf);
}

std::optional<QueryParts> splitWithParser(const QString& text)
{
    qorx::mo::QueryParser parser;
    // An empty result has two sources, a text the parser rejects and a layout that split()
    // declines; callers cannot tell them apart.
    if (!parser.parseQuery(text))
        return std::nullopt;
    // The start and end values are positions in the parsed text, so split() must be given that
    // same text and not a trimmed or converted copy.
    QList<QueryParts::Keyword> keywords;
    for (const auto& k : parser.topLevelKeywords())
        keywords << QueryParts::Keyword{k.word, k.start, k.end};
    return QueryParts::split(text, keywords);
}

void expectSameParts(const QueryParts& got, const QueryParts& want)
{
    // The members are optionals, so an absent part and a present but empty one count as different.
    // EXPECT rather than ASSERT lets one run report all the differing parts.
    EXPECT_EQ(got.s, want.s);
    EXPECT_EQ(got.d, want.d);
    EXPECT_EQ(got.e, want.e);
    EXPECT_EQ(got.o, want.o);
    EXPECT_EQ(got.f, want.f);
    EXPECT_EQ(got.x, want.x);
}

} // namespace

// A text joined from stored parts splits back into exactly those parts.
TEST(QueryParts, SplitUndoesTheJoin)
{
    struct Case
    {
        const char* name;
        QueryParts parts;
    };
    // Stands for a part that has no row, as opposed to QString(""), which is a row with an empty
    // text. The "empty bodies" case depends on that difference.
    const std::optional<QString> none;
    // The initialisers are positional, so the six values must keep the member order of QueryParts.
    // Several cases place block words where they must not divide the text: "selecteos" behind a
    // bar in a comment, a complete select inside a body, and "endselect" followed by "selectdo" in
    // the end part. An empty body still takes up a line of its own; a block word directly followed
    // by "endselect" is refused in the next test.
    const Case cases[] = {
        {"signs", {crlf("select a.*\nfrom t a\nwhere a.x = -1"), crlf("total =  total + 1\nb = -2 * +c"), none,
                   none, none, none}},
        {"blanks", {QStringLiteral("  select   a  from t"), QStringLiteral("   x  =   y  "), none, none, none,
                    QStringLiteral("  tail  ")}},
        {"line breaks", {crlf("select a\nfrom t"), crlf("\na = 1\n\nb = 2\n"), crlf("\ne1"), none, none,
                         crlf("\nafter\n")}},
        {"every block", {QStringLiteral("select a from t"), QStringLiteral("d"), QStringLiteral("e"),
                         QStringLiteral("o"), QStringLiteral("f"), QStringLiteral("x")}},
        {"empty bodies", {QStringLiteral("select a from t"), QString(""), none, QString(""), none, QString("")}},
        {"end part of blanks", {QStringLiteral("select a from t"), none, none, none, none, QStringLiteral("  ")}},
        {"comments", {crlf("select a | from here\nfrom t"), crlf("x = 1 | selecteos\ny|z"), none, none, none,
                      none}},
        {"nested select", {QStringLiteral("select a from t"), crlf("select b from u\nselectdo\nc\nendselect"),
                           none, none, none, crlf("endselect\nselectdo")}},
        {"capitals as stored", {QStringLiteral("SELECT A FROM T"), QStringLiteral("X = 1"), none, none, none,
                                none}},
        {"text before the select", {crlf("x = 1\n  SELECT a from t"), QStringLiteral("y"), none, none, none, none}},
        {"end part alone", {none, none, none, none, none, crlf("  free text\n")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto split = splitWithParser(c.parts.joined());
        // The optional is dereferenced next, which is undefined when it is empty, so the test has
        // to stop here instead of going on.
        ASSERT_TRUE(split.has_value());
        expectSameParts(*split, c.parts);
    }
}

// Texts in any other layout are left to the parser, whose parts the saver then writes.
TEST(QueryParts, OtherLayoutsAreNotSplit)
{
    // The line breaks are spelled out instead of going through crlf(), because the kind of line
    // break is itself under test in the second text.
    const char* texts[] = {
        "select a from t where x=1 selectdo y endselect z",       // one line
        "select a from t\nselectdo\ny\nendselect",                // LF without CR
        "select a from t\r\nSELECTDO\r\ny\r\nendselect",          // a block word in capitals
        "select a from t\r\nselectdo\r\ny\r\nendselect z",        // text after endselect on its line
        "select a from t\r\nselectempty\r\ne\r\nselectdo\r\nd\r\nendselect", // blocks out of order
        "select a from t\r\nselectdo\r\nendselect",               // a block without its body line
        "select a from t\r\nselectdo\r\ny",                       // no endselect
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(splitWithParser(QString::fromLatin1(text)).has_value());
    }
}

namespace {

// A save then stamps the date the rows already carry, so the date cannot make an unchanged object
// look changed in a snapshot.
const QDateTime kSavedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); // the fixture's ldat

class RoundTripTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        // The base class can skip the test, and its skip does not end this function; the fixture
        // needs a usable connection.
        if (IsSkipped())
            return;
        test::mo::buildFixture(connection());
        Clock::setFixed(kSavedAt);
    }
    void TearDown() override
    {
        // The fixed time would otherwise reach later tests in the same process. GoogleTest calls
        // TearDown after a skipped SetUp too, so this also runs when the clock was never fixed.
        Clock::reset();
        test::RepositoryTest::TearDown();
    }

    QString read()
    {
        auto r = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
        late::setProperty(r.get(), QStringLiteral("ConnectionString"), repoString());
        late::setProperty(r.get(), QStringLiteral("MOProfile"), 7);
        late::setProperty(r.get(), QStringLiteral("MOName"), QStringLiteral("tdsls400"));
        late::setProperty(r.get(), QStringLiteral("User"), QStringLiteral("alice"));
        // ASSERT cannot be used in a function that returns a value, so a failed read is reported
        // here and the caller carries on with whatever MOXML holds.
        EXPECT_TRUE(late::call(r.get(), QStringLiteral("GetMOXML")).toBool())
            << late::property(r.get(), QStringLiteral("MOError")).toString().toStdString();
        return late::property(r.get(), QStringLiteral("MOXML")).toString();
    }

    void save(const QString& xml)
    {
        // A new component per save keeps errors recorded by an earlier one from reaching this one.
        // The key values match those in read() and setQueryRows(), and all three must change
        // together.
        auto s = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.UpdateMO"));
        late::setProperty(s.get(), QStringLiteral("ConnectionString"), repoString());
        late::setProperty(s.get(), QStringLiteral("MigrationProfile"), 7);
        late::setProperty(s.get(), QStringLiteral("User"), QStringLiteral("alice"));
        late::setProperty(s.get(), QStringLiteral("MappingObjectName"), QStringLiteral("tdsls400"));
        late::setProperty(s.get(), QStringLiteral("MappingObject"), xml);
        EXPECT_TRUE(late::call(s.get(), QStringLiteral("SaveMappingObject")).toBool());
        EXPECT_EQ(late::property(s.get(), QStringLiteral("MappingObjectError")).toString(), QString());
    }

    struct Row
    {
        // Eight characters, which setQueryRows() cuts into the three key columns.
        const char* source;
        const char* icod;
        QString text;
        // A QVariant, because a text number can be NULL as well as empty and a plain QString would
        // not show the difference clearly.
        QVariant txtn;
    };
    // Replaces the object's main-query rows.
    void setQueryRows(const std::vector<Row>& rows)
    {
        // The delete takes the zqmap130 rows of the whole profile 7, whichever object they belong
        // to; the insert below writes rows for td, sls, 400 alone.
        connection().exec(QStringLiteral("delete from zqmap130 where mprf = 7"));
        for (const Row& r : rows) {
            const QString source = QString::fromLatin1(r.source);
            // The values follow the order of the column list. A source such as aabbb001 is stored
            // as aa (from 0, length 2), bbb (from 2, length 3) and 001 (from 5, length 3).
            test::mo::insert(connection(), "zqmap130",
                             QStringLiteral("mprf vers rele cust tcpac tcmod tflno scpac scmod sflno icod qury txtn"),
                             {7, QStringLiteral("B61U"), QStringLiteral("a7"), QStringLiteral("std1"),
                              QStringLiteral("td"), QStringLiteral("sls"), QStringLiteral("400"), source.mid(0, 2),
                              source.mid(2, 3), source.mid(5, 3), QString::fromLatin1(r.icod), r.text, r.txtn});
        }
    }
};

// A string variant without a value stands for SQL NULL, and the type tells the database layer
// which kind of column it is bound to.
const QVariant Null = QVariant(QMetaType::fromType<QString>());
// The literal yields an empty string that is not null, unlike QString(), so it stays distinct from
// the constant above.
const QString Empty = QStringLiteral("");

} // namespace

TEST_P(RoundTripTest, UnchangedSaveLeavesTheDocumentAndEveryRow)
{
    struct Case
    {
        const char* name;
        std::vector<Row> rows;
    };
    // Only the query rows differ from case to case; header, dump and function rows stay those of
    // the fixture. The last case has two sources, one of them with nothing but an X row, which the
    // document has to carry without a select.
    const Case cases[] = {
        {"operators with signs",
         {{"aabbb001", "S", crlf("select a.*\nfrom aabbb001 a\nwhere a.x = -1"), QStringLiteral("5")},
          {"aabbb001", "D", crlf("total =  total + 1\nb = -2 * +c"), Empty}}},
        {"several and leading blanks",
         {{"aabbb001", "S", QStringLiteral("  select   a.*  from aabbb001"), Null},
          {"aabbb001", "D", QStringLiteral("   x  =   y  "), Empty},
          {"aabbb001", "X", QStringLiteral("  tail  "), Empty}}},
        {"line breaks inside parts",
         {{"aabbb001", "S", crlf("select a\nfrom aabbb001"), Null},
          {"aabbb001", "D", crlf("\na = 1\n\nb = 2\n"), Empty},
          {"aabbb001", "E", crlf("\ne1"), Empty},
          {"aabbb001", "X", crlf("\nafter\n"), Empty}}},
        {"nothing after endselect",
         {{"aabbb001", "S", QStringLiteral("select a from aabbb001"), Null},
          {"aabbb001", "D", QStringLiteral("x = 1"), Empty}}},
        {"end part of blanks", {{"aabbb001", "S", QStringLiteral("select a from aabbb001"), Null},
                                {"aabbb001", "X", QStringLiteral("  "), Empty}}},
        {"every block",
         {{"aabbb001", "S", QStringLiteral("select a from aabbb001"), QStringLiteral("3")},
          {"aabbb001", "D", QStringLiteral("d = 1"), Empty},
          {"aabbb001", "E", QStringLiteral("e = -1"), Empty},
          {"aabbb001", "O", QStringLiteral("o = 2"), Empty},
          {"aabbb001", "F", QStringLiteral("f = 3"), Empty},
          {"aabbb001", "X", QStringLiteral("x"), Empty}}},
        {"empty body", {{"aabbb001", "S", QStringLiteral("select a from aabbb001"), Null},
                        {"aabbb001", "O", Empty, Empty}}},
        {"comments",
         {{"aabbb001", "S", crlf("select a | from here\nfrom aabbb001"), Null},
          {"aabbb001", "D", crlf("x = 1 | selecteos\ny|z"), Empty}}},
        {"nested select in a body",
         {{"aabbb001", "S", QStringLiteral("select a from aabbb001"), Null},
          {"aabbb001", "D", crlf("select b from aabbb002\nselectdo\nc = b\nendselect"), Empty}}},
        {"two source tables and an end part alone",
         {{"aabbb001", "S", QStringLiteral("select a from aabbb001"), Null},
          {"aabbb001", "D", QStringLiteral("x = y-1"), Empty},
          {"aabbb002", "X", crlf("  free text\n"), Empty}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setQueryRows(c.rows);
        // Taken after setQueryRows(), so it describes the rows of this case and not those left by
        // the previous one.
        const QStringList before = test::mo::snapshot(connection());
        const QString first = read();
        save(first);
        EXPECT_EQ(read(), first);
        // Comparing documents is not enough: NULL and empty texts look the same in them, so a swap
        // between the two shows only in the rows.
        EXPECT_EQ(test::mo::snapshot(connection()), before);
    }
}

// The reader shows NULL and an empty text alike; an unchanged save gives each back as it was, and
// an empty text is never turned into NULL.
TEST_P(RoundTripTest, UnchangedSaveKeepsNullAndEmptyTextsApart)
{
    // The leading blank lets the clause be appended directly to an update, and its first six
    // characters are " where", which the loop below relies on.
    const QString object =
        QStringLiteral(" where mprf = 7 and tcpac = 'td' and tcmod = 'sls' and tflno = '400'");
    struct Case
    {
        const char* name;
        const char* change; // an update of the object's rows; every value is a constant
    };
    // Each case sets every column it is about, so the cases run one after the other.
    const Case cases[] = {
        // Without a pre-condition the status the save sets is D, as the object has a comment.
        {"header texts NULL",
         "update zqmap120 set prtx = NULL, txtn = NULL, stbl = NULL, vari = NULL, stat = 'D'"},
        {"header texts empty", "update zqmap120 set prtx = '', txtn = '', stbl = '', vari = '', stat = 'D'"},
        {"rule and text number NULL", "update zqmap140 set mrul = NULL, txtn = NULL"},
        {"rule and text number empty", "update zqmap140 set mrul = '', txtn = ''"},
        {"select text number empty", "update zqmap130 set txtn = '' where icod = 'S' and"},
        {"select text number NULL", "update zqmap130 set txtn = NULL where icod = 'S' and"},
        {"block text and text number NULL",
         "update zqmap130 set qury = NULL, txtn = NULL where icod = 'X' and"},
        {"block text number NULL", "update zqmap130 set txtn = NULL where icod = 'D' and"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString change = QString::fromLatin1(c.change);
        // An update that ends in " and" has a where clause already, so mid(6) drops " where" and "
        // mprf = 7 and ..." completes it. The others get the full clause; without it they would
        // change the rows of other objects too.
        change += change.endsWith(QLatin1String(" and")) ? object.mid(6) : object;
        connection().exec(change);
        const QStringList before = test::mo::snapshot(connection());
        save(read());
        EXPECT_EQ(test::mo::snapshot(connection()), before);
    }
}

// What the reader leaves out (blocks of a source table without a select) is all a save loses.
TEST_P(RoundTripTest, BlocksWithoutASelectAreLeftOut)
{
    // aabbb002 has no S row, so its D row cannot appear in the document, whereas its X row can
    // stand alone.
    setQueryRows({{"aabbb001", "S", QStringLiteral("select a from aabbb001"), Null},
                  {"aabbb002", "D", QStringLiteral("lost = 1"), Empty},
                  {"aabbb002", "X", QStringLiteral("kept"), Empty}});
    const QString first = read();
    save(first);
    EXPECT_EQ(read(), first);
    setQueryRows({{"aabbb001", "S", QStringLiteral("select a from aabbb001"), Null},
                  {"aabbb002", "X", QStringLiteral("kept"), Empty}});
    // These rows were put in by hand without the D row and hold just what the document shows, so
    // saving the document over them must leave them as they are.
    const QStringList without = test::mo::snapshot(connection());
    save(first);
    EXPECT_EQ(test::mo::snapshot(connection()), without);
}

// A body edited in the reader's layout is stored as written, and the other parts stay.
TEST_P(RoundTripTest, EditInTheReadersLayoutKeepsTheOtherParts)
{
    // The doubled blanks in the select row are the witness: they would vanish if editing the body
    // made the saver write the select in the parser's layout.
    setQueryRows({{"aabbb001", "S", QStringLiteral("  select a  from aabbb001"), Null},
                  {"aabbb001", "D", QStringLiteral("total =  total + 1"), Empty}});
    QString xml = read();
    // Without a match replace() would do nothing and the test would go on with an unedited
    // document.
    ASSERT_TRUE(xml.contains(QStringLiteral("total =  total + 1")));
    xml.replace(QStringLiteral("total =  total + 1"), QStringLiteral("total = total+2"));
    save(xml);
    // Kept before setQueryRows() overwrites the saved rows with the hand-written ones they are
    // compared with.
    const QStringList saved = test::mo::snapshot(connection());
    // The select row keeps its NULL text number.
    setQueryRows({{"aabbb001", "S", QStringLiteral("  select a  from aabbb001"), Null},
                  {"aabbb001", "D", QStringLiteral("total = total+2"), Empty}});
    EXPECT_EQ(test::mo::snapshot(connection()), saved);
    // Saved where no row stood before, the empty TEXT is an empty text number.
    setQueryRows({{"aabbb001", "S", QStringLiteral("  select a  from aabbb001"), Empty},
                  {"aabbb001", "D", QStringLiteral("total = total+2"), Empty}});
    const QStringList expected = test::mo::snapshot(connection());
    // With an empty list this only deletes, so the following save finds no old rows from which it
    // could take over a NULL.
    setQueryRows({});
    save(xml);
    EXPECT_EQ(test::mo::snapshot(connection()), expected);
}

// Applies to the TEST_P bodies; the two QueryParts tests above are plain TESTs, need no repository
// and run once.
QORX_INSTANTIATE_REPOSITORY_TEST(RoundTripTest);

// What generate-xml does with a text its single-byte document cannot hold, or with a section that
// is no XML: the object is refused with a line that names it, the place and the character, and is
// counted as not written; nothing is written in its place, on either engine.

#include "GeneratorFixture.h"
#include "HostRun.h"
#include "XmlCheck.h"

#include <QDir>
#include <QFile>

#include <ostream>
#include <tuple>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen::test;

namespace {

using qorx::test::HostRun;
using qorx::test::runQorx;

// One text of the sample object tdcus001 set by `update` (its one value bound), and the error
// text the object is refused with.
struct RefusedText
{
    const char* name;
    const char* update;
    const char16_t* value;
    const char* error;
};

const RefusedText kRefusedTexts[] = {
    {"EuroSignInARule", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 1",
     u"tsrcx010.cuno & \"\u20ac\"",
     "The character U+20AC in the rule of field cuno in dump 1 of tdcus001 has no code in the document's "
     "single-byte character set; the document was not written"},
    {"EmojiInTheRuleOfAnArrayField", "update zqmap140 set mrul = ? where fdnm = 'rate(2)'", u"\"\U0001F600\"",
     "The character U+1F600 in the rule of field rate(2) in dump 2 of tdcus001 has no code in the document's "
     "single-byte character set; the document was not written"},
    {"RightToLeftOverrideInThePreCondition", "update zqmap120 set prtx = ?", u"migrate tsrcx010 \u202e",
     "The character U+202E in the pre-condition of tdcus001 has no code in the document's single-byte "
     "character set; the document was not written"},
    {"EuroSignInTheFunctionText", "update zqmap160 set func = ?",
     u"long f()\r\n{\r\n return(\"\u20ac\")\r\n}",
     "The character U+20AC in the function text of tdcus001 has no code in the document's single-byte "
     "character set; the document was not written"},
    {"EuroSignInAMainQuery", "update zqmap130 set qury = ? where icod = 'D'", u"var.n = \"\u20ac\"",
     "The character U+20AC in the main query of tsrcx010 of tdcus001 has no code in the document's "
     "single-byte character set; the document was not written"},
    // Not a character XML allows: read on both engines as the replacement character, as SQLite
    // reads it.
    {"NonCharacterFFFEInARule", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 1",
     u"tsrcx010.cuno\ufffe",
     "The character U+FFFD in the rule of field cuno in dump 1 of tdcus001 has no code in the document's "
     "single-byte character set; the document was not written"},
    {"NonCharacterFFFFInThePreCondition", "update zqmap120 set prtx = ?", u"migrate tsrcx010\uffff",
     "The character U+FFFD in the pre-condition of tdcus001 has no code in the document's single-byte "
     "character set; the document was not written"},
    // A character XML does not allow, in a plain rule and in a statement block's.
    {"ControlCharacterInARule", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 1",
     u"tsrcx010.cuno\u0001",
     "The dump section of tdcus001 is not well-formed XML; the document was not written"},
    {"ControlCharacterInAStatementBlock", "update zqmap140 set mrul = ? where fdnm = 'stat' and dnum = 2",
     u"var.stat = 1 ' first of a long line of a comment \u000b",
     "The dump section of tdcus001 is not well-formed XML; the document was not written"},
    // Variable lines are written as they stand.
    {"VariableLineThatIsNoXml", "update zqmap120 set vari = ?", u"long a < b",
     "The INFO section of tdcus001 is not well-formed XML; the document was not written"},
    // A domain's type goes into the target fields' attributes as it stands.
    {"ControlCharacterInADomainsType",
     "update zqddi220 set type = ? where appl = 'tapp' and cpac = 'td' and cdom = 'cuno'", u"S\u0001",
     "The INFO section of tdcus001 is not well-formed XML; the document was not written"},
    {"QuoteInADomainsType", "update zqddi220 set type = ? where appl = 'tapp' and cpac = 'td' and cdom = 'cuno'",
     u"S\"", "The INFO section of tdcus001 is not well-formed XML; the document was not written"},
    // A field's name is its element's name, upper-cased.
    {"AmpersandInAFieldName", "update zqddi150 set fdnm = ? where appl = 'tapp' and fdnm = 'stat'", u"st&t",
     "The INFO section of tdcus001 is not well-formed XML; the document was not written"},
    {"DigitFirstInAFieldName", "update zqddi150 set fdnm = ? where appl = 'tapp' and fdnm = 'stat'", u"1stat",
     "The INFO section of tdcus001 is not well-formed XML; the document was not written"},
    // An index's key fields and flags go into its element's attributes as they stand.
    {"LessThanInAnIndexKeyField", "update zqddi200 set pt01 = ? where appl = 'tapp'", u"cu<no",
     "The INFO section of tdcus001 is not well-formed XML; the document was not written"},
    {"QuoteInAnIndexFlag", "update zqddi200 set dupl = ? where appl = 'tapp'", u"N\"",
     "The INFO section of tdcus001 is not well-formed XML; the document was not written"},
    // A source field's name is listed as it stands.
    {"LessThanInASourceFieldName", "update zqddi150 set fdnm = ? where appl = 'sapp' and fdnm = 'stat'",
     u"st<t", "The INFO section of tdcus001 is not well-formed XML; the document was not written"},
};

void PrintTo(const RefusedText& c, std::ostream* os)
{
    *os << c.name;
}

// The sample profile on each engine, with one value of a case put in by its update.
template <typename Case>
class SampleProfileWith : public ::testing::TestWithParam<std::tuple<db::Engine, Case>>
{
protected:
    void SetUp() override
    {
        if (engine() == db::Engine::PostgreSQL && !qorx::test::TestRepository::postgresAvailable())
            GTEST_SKIP() << "QORX_TEST_PG is not set";
        repo = std::make_unique<qorx::test::TestRepository>(engine());
        insertRows(repo->connection(), sampleRows());
    }

    db::Engine engine() const { return std::get<0>(this->GetParam()); }
    const Case& value() const { return std::get<1>(this->GetParam()); }

    std::unique_ptr<qorx::test::TestRepository> repo;
    qorx::test::TempDir temp;
};

// "SQLite_<case>" or "PostgreSQL_<case>".
template <typename Info> std::string engineAndCase(const Info& info)
{
    return std::string(std::get<0>(info.param) == db::Engine::SQLite ? "SQLite_" : "PostgreSQL_") +
           std::get<1>(info.param).name;
}

using GenerateXmlRefuses = SampleProfileWith<RefusedText>;

TEST_P(GenerateXmlRefuses, TheObjectWithALineNamingWhatAndWhere)
{
    const RefusedText& c = value();
    ASSERT_GE(repo->connection().exec(QString::fromLatin1(c.update), {QString::fromUtf16(c.value)}), 1);
    const QString log = temp.file(QStringLiteral("run.log"));
    const HostRun r =
        runQorx({QStringLiteral("generate-xml"), QStringLiteral("--repo"), repo->connectionString(),
                 QStringLiteral("--profile"), QStringLiteral("1"), QStringLiteral("--out"), temp.path(),
                 QStringLiteral("--objects"), QStringLiteral("tdcus001"), QStringLiteral("--log"), log});
    const QString error = QString::fromLatin1(c.error);
    EXPECT_EQ(r.rc, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("1 object(s) were not written; last error: ERROR: 5:") + error +
                               QLatin1Char('\n')))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("had ERRORS while XML GENERATAION    =  1\n")))
        << r.out.toStdString();
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QByteArray logText = logFile.readAll();
    EXPECT_TRUE(logText.contains("\r\n\t\tERROR: 5:" + error.toLatin1() + "\r\n")) << logText.constData();
    EXPECT_FALSE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("tdcus/xtdcus0010.XML"))));
}

INSTANTIATE_TEST_SUITE_P(Texts, GenerateXmlRefuses,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::ValuesIn(kRefusedTexts)),
                         engineAndCase<::testing::TestParamInfo<GenerateXmlRefuses::ParamType>>);

// Rules that are XML once written: characters the document escapes, DEL and C1 controls, which
// XML allows, Latin-1 letters, short and in runs longer than sixteen characters; and field names
// that are XML names once upper-cased. The object is written, and its document loads.
struct WrittenRule
{
    const char* name;
    const char* update;
    const char16_t* value;
    const char16_t* holds = nullptr; // a text the document then holds
};

const WrittenRule kWrittenRules[] = {
    {"MarkupCharacters", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 1",
     u"tsrcx010.cuno & \"<]]>'\""},
    {"MarkupCharactersInAStatementBlock", "update zqmap140 set mrul = ? where fdnm = 'stat' and dnum = 2",
     u"var.stat = (a < b & c > d) ' ]]> \"quoted\" 'single'"},
    {"DeleteAndC1Controls", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 1",
     u"tsrcx010.cuno & \"\u007f\u0085\""},
    {"Latin1LettersInALongRun", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 2",
     u"\"\u00e9\u00e8\u00ea\u00eb\u00e0\u00e2\u00e4\u00f4\u00f6\u00fb\u00fc\u00e7\u00ee\u00ef\u00ff\u00e6"
     u"\u00c9\u00c8\""},
    {"TabInALongRun", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 2",
     u"\"abcdefghijklmnopqrstuvwxyz\tabcdefghijklmnopqrstuvwxyz\""},
    // Field names beyond ASCII letters and digits, upper-cased as their elements' names.
    {"Latin1LetterInAFieldName", "update zqddi150 set fdnm = ? where appl = 'tapp' and fdnm = 'stat'", u"st\u00e4t",
     u" <ST\u00c4T DOMA = \""},
    {"FieldNameStartingWithXml", "update zqddi150 set fdnm = ? where appl = 'tapp' and fdnm = 'stat'", u"xmlstat",
     u" <XMLSTAT DOMA = \""},
    {"HyphenAndPointInAFieldName", "update zqddi150 set fdnm = ? where appl = 'tapp' and fdnm = 'stat'",
     u"st-a.t", u" <ST-A.T DOMA = \""},
    // Variable lines split at their markers; an include line escaped with its quotes, without its
    // carriage returns and end blanks.
    {"IncludeLinesWithMarkupAndCarriageReturns", "update zqmap120 set vari = ?",
     u"  #include \"a&b<c>\" \r \r~^~long var.n~^~long x~|~y~^~ ^lib\r",
     u"<INCLUDE>#include &quot;a&amp;b&lt;c&gt;&quot;\r\n^lib\r\n</INCLUDE> <VAR>long var.n\r\r\nlong x\ty\r\r\n"
     u"</VAR>"},
    // A main query's select text escaped twice, each markup character of it.
    {"MarkupCharactersInAMainQuery", "update zqmap130 set qury = ? where icod = 'S'",
     u"select tsrcx010.* from tsrcx010 where a < b & c > d",
     u"<tsrcx010>\r\n\r\nselect tsrcx010.* from tsrcx010 where a &amp;lt; b &amp;amp; c &amp;gt; d\r\nSelectDo"},
    // A pre-condition's word that holds "migrate" in any case, set apart by tabs and line ends,
    // asks for the main query; a text without one has none.
    {"MigrateInCapitalsBetweenTabs", "update zqmap120 set prtx = ?", u"x = 1\r\n\tMIGRATE\ttsrcx010",
     u"</PRE-CONDITIONS>\r\n<tsrcx010>\r\n\r\nselect"},
    {"MigrateInsideAWord", "update zqmap120 set prtx = ?", u"x = 1\nreMigrated tsrcx010",
     u"</PRE-CONDITIONS>\r\n<tsrcx010>\r\n\r\nselect"},
    {"NoMigrateWord", "update zqmap120 set prtx = ?", u"x = 1\nmigr ate tsrcx010",
     u"</PRE-CONDITIONS>\r\n<FUNCTION>"},
};

void PrintTo(const WrittenRule& c, std::ostream* os)
{
    *os << c.name;
}

using GenerateXmlWrites = SampleProfileWith<WrittenRule>;

TEST_P(GenerateXmlWrites, ARuleThatIsXmlOnceWritten)
{
    const WrittenRule& c = value();
    ASSERT_GE(repo->connection().exec(QString::fromLatin1(c.update), {QString::fromUtf16(c.value)}), 1);
    const HostRun r =
        runQorx({QStringLiteral("generate-xml"), QStringLiteral("--repo"), repo->connectionString(),
                 QStringLiteral("--profile"), QStringLiteral("1"), QStringLiteral("--out"), temp.path(),
                 QStringLiteral("--objects"), QStringLiteral("tdcus001")});
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    QFile document(QDir(temp.path()).filePath(QStringLiteral("tdcus/xtdcus0010.XML")));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    // Single-byte text without a declaration, as the generators write their documents.
    const QByteArray bytes = document.readAll();
    const XmlCheckResult loaded = checkXmlDocument(bytes, "ISO-8859-1");
    EXPECT_TRUE(loaded.wellFormed) << loaded.message.toStdString();
    if (c.holds) {
        EXPECT_TRUE(QString::fromLatin1(bytes).contains(QString::fromUtf16(c.holds))) << bytes.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, GenerateXmlWrites,
                         ::testing::Combine(::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),
                                            ::testing::ValuesIn(kWrittenRules)),
                         engineAndCase<::testing::TestParamInfo<GenerateXmlWrites::ParamType>>);

// Stored texts that a reader of a server's rows can easily get wrong (a tab, line breaks, backslashes,
// the text COPY marks NULL with, an empty text against NULL, letters beyond ASCII): the run on
// PostgreSQL writes the very document the run on SQLite writes, and tells the same.
struct StoredText
{
    const char* name;
    const char* update;
    const char16_t* value; // null: NULL
};

const StoredText kStoredTexts[] = {
    {"TabAndLineBreaksInAStatementBlock", "update zqmap140 set mrul = ? where fdnm = 'stat' and dnum = 2",
     u"var.stat = 1\t' one\r\nvar.stat = 2\n"},
    {"BackslashesInARule", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 2",
     u"\"a\\b\\\\c\\t\\101\\\""},
    {"NullMarkerAsTheWholeText", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 2", u"\\N"},
    {"EmptyRule", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 2", u""},
    {"NullRule", "update zqmap140 set mrul = ? where fdnm = 'cuno' and dnum = 2", nullptr},
    {"EmptyInitialValue", "update zqddi150 set iniv = ? where appl = 'tapp' and fdnm = 'rate'", u""},
    {"TabInAnInitialValue", "update zqddi150 set iniv = ? where appl = 'tapp' and fdnm = 'rate'", u"1\t2"},
    {"NonAsciiLettersInAPreCondition", "update zqmap120 set prtx = ?", u"migrate tsrcx010 \u00e9\u00df\u00ff"},
    {"BackslashAndTabInAFunctionText", "update zqmap160 set func = ?",
     u"long f()\r\n{\r\n\treturn(\"\\\\\t\\N\")\r\n}"},
};

void PrintTo(const StoredText& c, std::ostream* os)
{
    *os << c.name;
}

class GenerateXmlStoredTexts : public ::testing::TestWithParam<StoredText>
{
};

TEST_P(GenerateXmlStoredTexts, WriteTheSameDocumentFromEitherEngine)
{
    if (!qorx::test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    const StoredText& c = GetParam();
    struct Run
    {
        HostRun result;
        QByteArray document;
    };
    auto runOn = [&](db::Engine engine) {
        qorx::test::TestRepository repo(engine);
        insertRows(repo.connection(), sampleRows());
        const QVariant value = c.value ? QVariant(QString::fromUtf16(c.value)) : QVariant();
        EXPECT_GE(repo.connection().exec(QString::fromLatin1(c.update), {value}), 1);
        qorx::test::TempDir out;
        Run run;
        run.result = runQorx({QStringLiteral("generate-xml"), QStringLiteral("--repo"), repo.connectionString(),
                              QStringLiteral("--profile"), QStringLiteral("1"), QStringLiteral("--out"), out.path(),
                              QStringLiteral("--objects"), QStringLiteral("tdcus001")});
        QFile document(QDir(out.path()).filePath(QStringLiteral("tdcus/xtdcus0010.XML")));
        if (document.open(QIODevice::ReadOnly))
            run.document = document.readAll();
        return run;
    };
    const Run lite = runOn(db::Engine::SQLite);
    const Run pg = runOn(db::Engine::PostgreSQL);
    EXPECT_EQ(lite.result.rc, 0) << lite.result.out.toStdString() << lite.result.err.toStdString();
    ASSERT_FALSE(lite.document.isEmpty());
    EXPECT_EQ(pg.result.rc, lite.result.rc) << pg.result.err.toStdString();
    EXPECT_EQ(pg.result.out, lite.result.out);
    EXPECT_EQ(pg.document, lite.document);
}

INSTANTIATE_TEST_SUITE_P(Texts, GenerateXmlStoredTexts, ::testing::ValuesIn(kStoredTexts),
                         [](const ::testing::TestParamInfo<StoredText>& info) { return std::string(info.param.name); });

} // namespace

/*
 * Runs print-rules against a filled repository and checks its exit code, messages and output. The
 * plain listing is compared with what the component returns for the same object; HTML is read back
 * as text; PDFs are taken apart with the poppler tools pdftotext, pdfinfo and pdftoppm, which the
 * machine must have. SetUp fills the repository, a test then rewrites the stored rows it cares
 * about, and runQorx follows, as the command reads what is stored by then. Two ListingDocument
 * tests work without a repository.
 */
#include "PrintRows.h"
#include "QtPrinters.h"

#include "Commands.h"
#include "HostRun.h"
#include "ListingDocument.h"
#include "PrintRulesOptions.h"
#include "QorxPrintMORules.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace qorx;
using namespace qorx::test::print;
namespace fixture = qorx::test::fixture;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

QString readAll(const QString& path)
{
    // A file that cannot be opened reads as empty text, so the caller's contains check fails
    // rather than this helper. The file is opened without text mode, which keeps carriage returns
    // visible to the checks for line ends.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs a poppler tool; its standard output.
QByteArray poppler(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A tool that is missing, runs longer than a minute or exits with an error marks the test as
    // failed, but the function goes on and returns whatever output there was.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// A word of a PDF page where pdftotext finds it, in points from the page's top left corner.
struct PdfWord
{
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;

    bool sameLineAs(const PdfWord& other) const
    {
        // The boxes must overlap in height, and strict comparison keeps boxes that just touch
        // apart. Heights 100 to 110 and 108 to 118 share a line, 100 to 110 and 110 to 120 do not.
        return page == other.page && yMin < other.yMax && other.yMin < yMax;
    }
    bool below(const PdfWord& other) const
    {
        return page > other.page || (page == other.page && yMin > other.yMin);
    }
};

// The words of a PDF in reading order, with their boxes.
std::vector<PdfWord> wordsOf(const QString& pdf)
{
    const QString html = QString::fromUtf8(
        poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    // One pattern finds both page starts and words in a single pass, so the running page count is
    // right for the word at hand. A word's text cannot hold a bare angle bracket, as the tool
    // writes it escaped.
    static const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        // The ampersand must come last: a word that shows an lt entity on paper would otherwise be
        // unescaped twice and turn into a bare angle bracket.
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), text});
    }
    return words;
}

class PrintRulesCommandTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        // A skip or fatal failure in the base leaves just the base's SetUp, so without this check
        // the fixture would be built on a connection that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        fixture::buildRepositoryFixture(connection());
    }

    // Names neither version, release nor customer, so the command has to find them itself. The
    // list is returned by value, and callers append their options to it.
    QStringList args(const char* object = "tcibd001", const char* profile = "2") const
    {
        return {QStringLiteral("print-rules"), QStringLiteral("--repo"),     repoString(),
                QStringLiteral("--profile"),   QString::fromLatin1(profile), QStringLiteral("--object"),
                QString::fromLatin1(object)};
    }

    // Asks the component directly, with the version, release and customer spelled out and the code
    // cut into two, three and the remaining characters. Comparing this with a run of args() shows
    // that the command settles on values that give the same listing.
    QString listingOf(const QString& code, bool mscript)
    {
        printrules::QorxPrintMORules p;
        p.setActiveConnectionString(repoString());
        p.setMigrationProfile(fixture::CustomerProfile);
        p.setVersion(fixture::Version);
        p.setRelease(fixture::Release);
        p.setCustomer(fixture::Customer);
        p.setPackageName(code.mid(0, 2));
        p.setModuleName(code.mid(2, 3));
        p.setTableName(code.mid(5));
        p.setMscript(mscript);
        EXPECT_TRUE(p.GenerateScript());
        return p.getScripts();
    }

    // A function text that holds the characters HTML must escape, and as many further lines.
    void addFunctionText(int extraLines)
    {
        QString func = QStringLiteral("if a<b then\r\n\tx = 1\r\nendif & a>c");
        for (int i = 0; i < extraLines; ++i)
            func += QStringLiteral("\r\nline = %1").arg(i);
        // The condition names no profile, so the text goes into each function row whose tflno is
        // 001.
        connection().exec(QStringLiteral("update zqmap160 set func = ? where tflno = '001'"), {func});
    }
};

QORX_INSTANTIATE_REPOSITORY_TEST(PrintRulesCommandTest);

TEST_P(PrintRulesCommandTest, ListingIsTheTextTheComponentReturns)
{
    HostRun run = runQorx(args());
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, listingOf(QStringLiteral("tcibd001"), false));
    EXPECT_TRUE(run.out.contains(QStringLiteral("\r\n")));

    // tdsls401's header marks an M-script: its base table is printed unless told otherwise.
    run = runQorx(args("tdsls401"));
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, listingOf(QStringLiteral("tdsls401"), true));
    run = runQorx(args("tdsls401") << QStringLiteral("--no-mscript"));
    EXPECT_EQ(run.out, listingOf(QStringLiteral("tdsls401"), false));

    test::TempDir temp;
    const QString file = temp.file(QStringLiteral("tcibd001.txt"));
    run = runQorx(args() << QStringLiteral("--out") << file << QStringLiteral("--docs"));
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_TRUE(readAll(file).contains(QStringLiteral("\r\n\r\nItems</font>\r\n")));
}

TEST_P(PrintRulesCommandTest, RevisionCheckoutAndVrcAreHandedOver)
{
    // The dump number tells the object's rows apart in the listing: 7 is stored in revision 1, 8
    // in the checked-out copy.
    header(connection(), object(QStringLiteral("tcibd001")), "dump 7", "", "", {}, {}, 1);
    header(connection(), checkedOut(QStringLiteral("tcibd001")), "dump 8");
    const QString banner = QStringLiteral("PreCondion Section *********</font>\r\n");
    HostRun run = runQorx(args() << QStringLiteral("--revision") << QStringLiteral("1"));
    EXPECT_TRUE(run.out.contains(banner + QStringLiteral("<font Color=blue>dump</font> 7\r\n")))
        << run.out.toStdString();
    run = runQorx(args() << QStringLiteral("--revision") << QStringLiteral("checkout"));
    EXPECT_TRUE(run.out.contains(banner + QStringLiteral("<font Color=blue>dump</font> 8\r\n")))
        << run.out.toStdString();
    // Naming the development version, release and customer reaches the same row as checkout, hence
    // dump 8 again.
    run = runQorx(args() << QStringLiteral("--vrc") << fixture::DevelopmentVersion
                         << fixture::DevelopmentRelease << fixture::DevelopmentCustomer);
    EXPECT_TRUE(run.out.contains(banner + QStringLiteral("<font Color=blue>dump</font> 8\r\n")))
        << run.out.toStdString();
}

TEST_P(PrintRulesCommandTest, FailuresAndBadUsage)
{
    test::TempDir temp;
    const QString pdf = temp.file(QStringLiteral("x.pdf"));
    // Exit code 1 stands for a run that failed, 2 for a command line that was refused without
    // printing a listing. Where err is left empty, the case asks for some message but not for its
    // wording.
    const struct
    {
        const char* name;
        const char* profile;
        const char* object;
        QStringList extra;
        int rc;
        QString err;
    } cases[] = {
        {"MissingProfile", "99", "tcibd001", {}, 1, "qorx print-rules: Profile 99 doesn't exist. \n"},
        {"RevisionNotANumber",
         "2",
         "tcibd001",
         {"--revision", "abc"},
         1,
         "qorx print-rules: 13Type mismatch\n"},
        {"ProfileNotANumber", "two", "tcibd001", {}, 2, ""},
        {"ShortObject", "2", "tcibd01", {}, 2, ""},
        {"UnknownFormat", "2", "tcibd001", {"--format", "rtf"}, 2, ""},
        {"PdfWithoutOut", "2", "tcibd001", {"--format", "pdf"}, 2, ""},
        {"BothMscriptFlags", "2", "tcibd001", {"--mscript", "--no-mscript"}, 2, ""},
        {"UnexpectedArgument", "2", "tcibd001", {"extra"}, 2, ""},
        {"EmptyOut",
         "2",
         "tcibd001",
         {"--out", ""},
         2,
         "qorx print-rules: --out needs a file name, not an empty text\nsee qorx print-rules --help\n"},
        {"EmptyOutAfterAnEqualsSign",
         "2",
         "tcibd001",
         {"--out="},
         2,
         "qorx print-rules: --out needs a file name, not an empty text\nsee qorx print-rules --help\n"},
        {"UnwritablePdf",
         "2",
         "tcibd001",
         {"--format", "pdf", "--out", temp.file(QStringLiteral("no/such/x.pdf"))},
         1,
         ""},
        {"OutIsAFolder", "2", "tcibd001", {"--format", "html", "--out", temp.path()}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The base line is valid with profile 2 and tcibd001, so a case fails for the one thing it
        // changes or adds.
        const HostRun run = runQorx(args(c.object, c.profile) + c.extra);
        EXPECT_EQ(run.rc, c.rc) << run.err.toStdString();
        if (c.rc == 2) {
            EXPECT_EQ(run.out, QString()) << "a refused line prints no listing";
        }
        if (!c.err.isEmpty()) {
            EXPECT_EQ(run.err, c.err);
        }
        EXPECT_FALSE(run.err.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(pdf));
    // One case aims at a file two folders down, another at the temporary folder itself: neither
    // may leave a file directly in that folder.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList());
}

TEST_P(PrintRulesCommandTest, HtmlShowsScriptCharactersLiterally)
{
    addFunctionText(0);
    test::TempDir temp;
    const QString file = temp.file(QStringLiteral("rules.html"));
    const HostRun run = runQorx(args() << QStringLiteral("--format") << QStringLiteral("html")
                                       << QStringLiteral("--out") << file);
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    const QString html = readAll(file);
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Rules of tcibd001</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<pre><font Color=teal>\n|****")));
    // The stored angle brackets and the ampersand are escaped while the printer's colour tags stay
    // tags. Line ends have become single line feeds, which the next check confirms for the whole
    // page.
    EXPECT_TRUE(html.contains(
        QStringLiteral("<font Color=blue>if</font> a&lt;b <font Color=blue>then</font>\n\tx = 1\n"
                       "<font Color=blue>endif</font> &amp; a&gt;c\n</pre>")));
    EXPECT_FALSE(html.contains(u'\r'));
}

TEST(ListingDocument, PassesListingTagsAndEscapesTheRest)
{
    const QString listing = QStringLiteral("<font style=Background-Color:#c0c0c0;Color:#000000>x</font>\r\n"
                                           "<font Color=teal>|*&lt;a&gt; & <b></font>\r<font color=red>");
    // Angle brackets that the listing already holds in escaped form pass unchanged, while a bare
    // ampersand and an unknown tag are escaped. Tags must match in letter case: the last one, with
    // a small c in color, is shown as text. CR LF becomes a line feed, but a lone carriage return
    // stays.
    EXPECT_EQ(host::ListingDocument::preformatted(listing),
              QStringLiteral("<font style=Background-Color:#c0c0c0;Color:#000000>x</font>\n"
                             "<font Color=teal>|*&lt;a&gt; &amp; &lt;b&gt;</font>\r&lt;font color=red&gt;"));
}

TEST(ListingDocument, OnlyPdfOutputNeedsAGuiApplication)
{
    // The host asks print-rules' library, which reads the line as its command does.
    const auto needsGuiApplication = [](const QStringList& line) {
        // The first word is the command, which mayNeedGuiApplication judges with the full line;
        // printRulesWritesPdf gets just the arguments after it.
        return host::mayNeedGuiApplication(line) && host::printRulesWritesPdf(line.mid(1));
    };
    EXPECT_TRUE(needsGuiApplication({"print-rules", "--profile", "2", "--format", "pdf", "--out", "x.pdf"}));
    EXPECT_TRUE(needsGuiApplication({"print-rules", "--profile", "2", "--format=pdf", "--out", "x.pdf"}));
    EXPECT_FALSE(needsGuiApplication({"print-rules", "--format", "html"}));
    EXPECT_FALSE(needsGuiApplication({"print-rules", "--profile", "2"}));
    // After the double dash the words are plain arguments, so format pdf no longer selects an
    // output.
    EXPECT_FALSE(needsGuiApplication({"print-rules", "--profile", "2", "--", "--format", "pdf"}));
    EXPECT_FALSE(needsGuiApplication({"mo", "--format", "pdf"}));
}

TEST_P(PrintRulesCommandTest, PdfPaginatesAndKeepsTheColours)
{
    // The 300 extra lines are too many for one page, which gives the page count below something to
    // prove.
    addFunctionText(300);
    test::TempDir temp;
    const QString pdf = temp.file(QStringLiteral("rules.pdf"));
    const HostRun run = runQorx(args() << QStringLiteral("--format") << QStringLiteral("pdf")
                                       << QStringLiteral("--out") << pdf);
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();

    const QString text = QString::fromUtf8(
        poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral("\\|\\*\\*\\* +DLL to dump data for the target table - tcibd001"))))
        << text.left(600).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("if a<b then")));
    EXPECT_TRUE(text.contains(QStringLiteral("endif & a>c")));

    const QString info = QString::fromUtf8(poppler(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    EXPECT_GE(pages.captured(1).toInt(), 2);
    EXPECT_TRUE(info.contains(QStringLiteral("Rules of tcibd001")));

    const QString prefix = temp.file(QStringLiteral("page"));
    // Antialiasing is switched off for text and vectors: with it, thin strokes blend into the
    // background and the pure colours looked for below might not occur. The range 1 to 1 renders
    // the first page alone, hence the single image expected.
    poppler(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-aa"), QStringLiteral("no"),
             QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf, prefix});
    // pdftoppm appends the page number to the prefix, with a width that depends on the page count,
    // so the name is matched by pattern.
    const QStringList pngs = QDir(temp.path()).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pngs.size(), 1);
    const QImage page(temp.file(pngs.first()));
    ASSERT_FALSE(page.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            colours.insert(page.pixel(x, y) & 0xffffff);
    // Teal, blue and red are the colours the listing gives to comments, keywords and variable
    // types; c0c0c0 is a background set by its font tags.
    for (QRgb wanted : {0x008080u, 0x0000ffu, 0xff0000u, 0xc0c0c0u})
        EXPECT_TRUE(colours.contains(wanted)) << std::hex << wanted;
}

// Two source tables and two dumps without rows: each message is a line of its own, the dump's
// naming its number.
TEST_P(PrintRulesCommandTest, NoRowsMessagesStandOnLinesOfTheirOwnAndNameTheDump)
{
    connection().exec(QStringLiteral("update zqmap120 set prtx = ? where mprf = 2 and tflno = '001'"),
                      {QStringLiteral("migrate tcibd008\r\nmigrate tcibd009\r\ndump 8\r\ndump 9")});
    const HostRun run = runQorx(args());
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    // The message begins with a blank, so searching for two in a row also proves that nothing else
    // stands between the first line's end and the second message.
    const QString noQuery =
        QStringLiteral(" No Proper  Main Query maintained for the Target - Source table combination tcibd001 -- ");
    EXPECT_TRUE(run.out.contains(noQuery + "tcibd008\r\n" + noQuery + "tcibd009\r\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Dumps Section *************</font>\r\n"
                                                "No Rule is maintained for Dump-8.\r\n"
                                                "No Rule is maintained for Dump-9.\r\n")))
        << run.out.toStdString();
}

// A rule, a documentation text and a function line far wider than the page: the PDF continues
// them on further lines, indented under the rule text, and every character is on paper.
TEST_P(PrintRulesCommandTest, PdfWrapsLongLinesInsteadOfCuttingThem)
{
    QStringList words;
    // Pads the number to three digits, giving w000 to w039. Joined by one sign they make 199
    // characters, and 207 with strip$( and the closing bracket, with no blank at which the rule
    // could break.
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0'));
    const QString longRule = QStringLiteral("strip$(") + words.join(QStringLiteral("+")) + u')';
    const QString longDoc = QStringLiteral("doc ") + words.join(u'_');
    const QString longCode = QStringLiteral("fn") + words.join(QStringLiteral("_"));
    connection().exec(QStringLiteral("update zqmap140 set mrul = ?, txtn = ? where mprf = 2 and tflno = '001' and "
                                     "fdnm = 'dsca'"),
                      {longRule, longDoc});
    connection().exec(QStringLiteral("update zqmap160 set func = ? where tflno = '001'"), {longCode});
    test::TempDir temp;
    const QString pdf = temp.file(QStringLiteral("rules.pdf"));
    const HostRun run = runQorx(args() << QStringLiteral("--docs") << QStringLiteral("--format")
                                       << QStringLiteral("pdf") << QStringLiteral("--out") << pdf);
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    const QString text = QString::fromUtf8(
        poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // Wrapping adds line ends and indents at places not known here, so blanks are taken out of
    // both sides before comparing. The loop copies each text because remove() changes it.
    QString flat = text;
    flat.remove(QRegularExpression(QStringLiteral("\\s")));
    for (QString whole : {longRule, longDoc, longCode})
        EXPECT_TRUE(flat.contains(whole.remove(u' '))) << whole.toStdString() << "\n" << text.toStdString();

    // The rule's continuation starts where its text starts: told from where the words stand on
    // paper, to within half a character, since a column count of the text depends on the font.
    const std::vector<PdfWord> boxes = wordsOf(pdf);
    const auto rule = std::find_if(boxes.begin(), boxes.end(), [](const PdfWord& w) {
        return w.text.startsWith(QStringLiteral("strip$("));
    });
    ASSERT_NE(rule, boxes.end()) << text.toStdString();
    // Searches just the words before the rule; getting the end of that range back means that no
    // label was found on its line.
    const auto label = std::find_if(boxes.begin(), rule, [&](const PdfWord& w) {
        return w.text == QStringLiteral("tcibd001.dsca") && w.sameLineAs(*rule);
    });
    EXPECT_NE(label, rule) << "the rule stands beside its field";
    // Average width of one character, from the rule's first piece: a box 300 points wide holding
    // 60 characters gives 5, so the two starts may differ by 2.5 points.
    const double character = (rule->xMax - rule->xMin) / double(rule->text.size());
    // Takes the first word off the rule's line as its continuation; the last check makes sure that
    // it is part of the rule and not of the entry that follows.
    const auto next =
        std::find_if(rule + 1, boxes.end(), [&](const PdfWord& w) { return !w.sameLineAs(*rule); });
    ASSERT_NE(next, boxes.end());
    EXPECT_TRUE(next->below(*rule)) << next->text.toStdString();
    EXPECT_NEAR(next->xMin, rule->xMin, character / 2) << next->text.toStdString();
    EXPECT_TRUE(longRule.contains(next->text)) << next->text.toStdString();
}

// Stored text that looks like the listing's markup is shown as written in both documents.
TEST_P(PrintRulesCommandTest, HtmlAndPdfShowStoredTextAsWritten)
{
    // The stored texts hold both closing tags and already escaped characters, the two things that
    // could be mistaken for the printer's own markup.
    connection().exec(QStringLiteral("update zqmap140 set mrul = ?, txtn = ? where mprf = 2 and tflno = '001' and "
                                     "fdnm = 'dsca'"),
                      {QStringLiteral("x </font> &lt;b&gt; y"), QStringLiteral("doc a<b &amp; </font>")});
    connection().exec(QStringLiteral("update zqmap160 set func = ? where tflno = '001'"),
                      {QStringLiteral("s = \"</font><font Color=Red>\"")});
    connection().exec(QStringLiteral("update zqmap120 set prtx = ? where mprf = 2 and tflno = '001'"),
                      {QStringLiteral("migrate tcibd001\r\ndump 1 | </font> &gt;")});
    test::TempDir temp;
    const QString html = temp.file(QStringLiteral("rules.html"));
    HostRun run = runQorx(args() << QStringLiteral("--docs") << QStringLiteral("--format") << QStringLiteral("html")
                                 << QStringLiteral("--out") << html);
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    const QString page = readAll(html);
    // An entity in stored text has its ampersand escaped once more, so a browser shows the entity
    // as typed instead of an angle bracket.
    EXPECT_TRUE(page.contains(QStringLiteral("tcibd001.dsca\tx &lt;/font&gt; &amp;lt;b&amp;gt; y\n")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("|*doc a&lt;b &amp;amp; &lt;/font&gt;</font>"))) << page.toStdString();
    // Function code is lower-cased by the highlighter, so Color=Red in the stored string appears
    // in small letters.
    EXPECT_TRUE(page.contains(QStringLiteral("s = \"&lt;/font&gt;&lt;font color=red&gt;\"")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<font Color=teal>| &lt;/font&gt; &amp;gt;</font>")))
        << page.toStdString();
    // Every tag the page holds is one the printer wrote: they pair up.
    EXPECT_EQ(page.count(QStringLiteral("<font ")), page.count(QStringLiteral("</font>")));

    // The plain listing is the interface hosts parse: stored text stands in it as written.
    run = runQorx(args() << QStringLiteral("--docs"));
    EXPECT_TRUE(run.out.contains(QStringLiteral("tcibd001.dsca\tx </font> &lt;b&gt; y\r\n"))) << run.out.toStdString();

    const QString pdf = temp.file(QStringLiteral("rules.pdf"));
    run = runQorx(args() << QStringLiteral("--docs") << QStringLiteral("--format") << QStringLiteral("pdf")
                         << QStringLiteral("--out") << pdf);
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    const QString text = QString::fromUtf8(
        poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // On paper the characters stand as stored, with no extra escaping left; the function line is
    // again in lower case.
    for (const char* shown : {"x </font> &lt;b&gt; y", "|*doc a<b &amp; </font>", "s = \"</font><font color=red>\"",
                              "| </font> &gt;"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown << "\n" << text.toStdString();
}

TEST_P(PrintRulesCommandTest, InvokeRunsThePrinterByName)
{
    // The assignments stand before GenerateScript because the method works from those properties,
    // and GetScripts is then named as the value to print.
    const HostRun run = runQorx(
        {QStringLiteral("invoke"), QStringLiteral("Qorx20PrintMORules.QorxPrintMORules"),
         QStringLiteral("ActiveConnectionString=") + repoString(), QStringLiteral("MigrationProfile=2"),
         QStringLiteral("PackageName=tc"), QStringLiteral("ModuleName=ibd"), QStringLiteral("TableName=001"),
         QStringLiteral("Version=B61A"), QStringLiteral("Release=01"), QStringLiteral("Customer=CUS1"),
         QStringLiteral("GenerateScript"), QStringLiteral("--print"), QStringLiteral("GetScripts")});
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.contains(QStringLiteral("|***  DLL to dump data for the target table - tcibd001\r\n")));
    // A field can be listed without a rule: its name, a tab and this message make up the line.
    EXPECT_TRUE(run.out.contains(QStringLiteral("tcibd001.pric(3)\tMissing rule\r\n")));
}

} // namespace

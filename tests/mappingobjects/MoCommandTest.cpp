/*
 * Runs the commands "mo read" and "mo save" against a repository filled by a small fixture and
 * judges them from outside: by exit code, by printed text, and by the rows the tables hold
 * afterwards. A typical test reads an object as XML, edits that text, writes it to a temporary
 * file, saves it and then compares rows or reads the object again. Rows taken before a refused
 * save are compared with those after it, so such a snapshot has to be taken after the last save
 * that is meant to succeed. Later tests insert rows directly, to put spellings and legacy profiles
 * before the commands that the fixture lacks.
 */
#include "MoFixture.h"

#include "Commands.h"
#include "HostRun.h"
#include "StatementFaults.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

using qorx::test::HostRun;
using qorx::test::runQorx;

// Holds the steps the tests share: building the object, running a read or a save on it, and taking
// the rows to compare. The repository itself comes from the base class. The helpers speak of
// profile 7, user alice and object tdsls400, so a test about another profile or user builds its
// own argument list.
class MoCommandTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        // A skip raised inside the base's SetUp only leaves that function, and control comes back
        // here. The check of IsSkipped() on the next line keeps the fixture from being built
        // through the connection of a test that is not going to run.
        test::RepositoryTest::SetUp();
        if (!IsSkipped())
            test::mo::buildFixture(connection());
    }
    // Takes whole tables and no key, so a refused save is also seen when it touches rows of some
    // other object. The header table zqmap120 is among them, and its save time changes with a
    // successful save. This snapshot therefore suits refused saves; for saves that succeed there
    // is savedRows further down, which leaves the header out.
    QStringList objectRows()
    {
        return test::tableRows(connection(), {"zqmap120", "zqmap130", "zqmap140", "zqmap160"});
    }
    // Takes bytes and not a QString, so that a test decides the encoding of the file down to the
    // single byte. The file has the same name on each call and is truncated first, which lets a
    // loop save one document after another in one directory. The exit code is left to the caller,
    // since many callers expect a refusal.
    HostRun save(const QByteArray& bytes, const test::TempDir& temp, const QString& object = "tdsls400")
    {
        const QString file = temp.file("object.xml");
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        QStringList args{"mo", "save", "--repo", repoString(), "--profile", "7", "--object", object, "--user", "alice", file};
        return runQorx(args);
    }
    // Gives the object's document as the command prints it. The exit code is checked with EXPECT
    // because the ASSERT macros return without a value and so cannot stand in a function that
    // gives back a string. After a failed read the test goes on with whatever was printed, which
    // is why callers check the text for the part they are about to edit.
    QString readObject()
    {
        const HostRun read = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target("alice"));
        EXPECT_EQ(read.rc, 0) << read.err.toStdString();
        return read.out;
    }
    // The option list that read and save have in common; a save appends its file after it. The
    // user is a parameter so that a test can name one the repository does not hold. Tests that
    // need another object look up "--object" in the list and overwrite the entry after it.
    QStringList target(const char* user) const
    {
        return {QStringLiteral("--repo"),    repoString(),
                QStringLiteral("--profile"), QStringLiteral("7"),
                QStringLiteral("--object"),  QStringLiteral("tdsls400"),
                QStringLiteral("--user"),    QString::fromLatin1(user)};
    }
};

} // namespace

// The full round trip of a user: read, change one rule, save, read again. The second half sends
// the same file as a user the repository does not know, so the refusal is due to the user and not
// to the document, which was accepted a moment before.
TEST_P(MoCommandTest, ReadEditSaveRead)
{
    test::TempDir temp;
    const HostRun read = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target("alice"));
    ASSERT_EQ(read.rc, 0) << read.err.toStdString();
    ASSERT_TRUE(read.out.startsWith(QStringLiteral("<tdsls400><PREC TEXT=\"12\">")));

    // Only the text of one rule is changed, and the angle brackets around it tie the match to a
    // complete element text. The rest of the document goes back as it was printed, so the
    // comparison below also covers all the parts the user did not touch.
    QString edited = read.out;
    edited.replace(QStringLiteral(">date.num()<"), QStringLiteral(">date.num() + 1<"));
    const QString file = temp.file(QStringLiteral("tdsls400.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(edited.toUtf8());
    // QFile buffers what is written. Closing it here puts the text into the file before the
    // command opens it.
    f.close();

    const HostRun saved = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("save")} +
                                  target("alice") + QStringList{file});
    EXPECT_EQ(saved.rc, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.err, QString());
    const HostRun again =
        runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target("alice"));
    // The second read has to equal the edited text as a whole. A save that normalised blanks, line
    // ends or the order of elements would fail here even if the changed rule itself had arrived.
    EXPECT_EQ(again.out, edited);

    // A refused save exits 1 and prints its plain sentence, then the whole chain, then what to do.
    const HostRun refused = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("save")} +
                                    target("zed") + QStringList{file});
    EXPECT_EQ(refused.rc, 1);
    // The message is compared whole, so the order of its three parts counts. The middle part has
    // the form number:sources:descriptions: 2001, then "Check User" and "SaveMapping Object", then
    // "User does Not Exist" and "Error Saving Mapping Object". Entries inside a list are parted by
    // a semicolon with CR and LF, while the lines of the command end in LF alone. The leading
    // plain sentence is the first of the descriptions.
    EXPECT_EQ(
        refused.err,
        QStringLiteral("qorx mo save: User does Not Exist\n"
                       "qorx mo save: 2001:Check User;\r\nSaveMapping Object:User does Not Exist;\r\n"
                       "Error Saving Mapping Object\n"
                       "qorx mo save: the user zed is not in the repository: add it with qorx user add zed "
                       "--profile 7, which makes profile 7 its working profile (docs/getting-started.md, "
                       "section \"3. Migration profiles and a user\")\n"));
}

// Exit code 2 stands for a command line that cannot be carried out, as against 1 for a save that
// was tried and refused. Scripts can tell the two apart by this number, so a check moved from one
// stage to the other changes what they see.
TEST_P(MoCommandTest, BadArgumentsExitTwo)
{
    // In turn: a profile that is no number, a read with neither repository nor object, a verb that
    // "mo" does not have, and a save that has all its options but no file. The last one shows that
    // the file is required although it is not given by an option.
    const QStringList cases[] = {
        {QStringLiteral("mo"), QStringLiteral("read"), QStringLiteral("--profile"), QStringLiteral("x")},
        {QStringLiteral("mo"), QStringLiteral("read"), QStringLiteral("--profile"), QStringLiteral("7")},
        {QStringLiteral("mo"), QStringLiteral("fetch")},
        QStringList{QStringLiteral("mo"), QStringLiteral("save")} + target("alice"),
    };
    for (const QStringList& args : cases) {
        // Names the command line in a failure message; without it the check in the loop would not
        // tell which of the lists failed.
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(runQorx(args).rc, 2);
    }
}

// Every element is looked for under the object's own root: a document that does not name the
// object would read as one without main queries, rules or functions and clear them all.
TEST_P(MoCommandTest, DocumentsThatDoNotNameTheObjectAreRefusedAndChangeNothing)
{
    test::TempDir temp;
    const QString document = readObject();
    // The match includes the angle brackets and is case-sensitive, so only the root's own tags
    // change. Attribute values such as TT="tdsls400" keep their text. The document stays
    // well-formed, and the refusal can come from the root's name alone.
    QString upper = document;
    upper.replace("<tdsls400>", "<TDSLS400>").replace("</tdsls400>", "</TDSLS400>");
    QString other = document;
    other.replace("<tdsls400>", "<tdsls401>").replace("</tdsls400>", "</tdsls401>");
    const QStringList before = objectRows();
    // The first three rows have a good command line and a document that does not fit it, so they
    // end with 1. The last two send a good document under a code of 7 or 9 characters: there the
    // option itself is refused, with 2.
    const struct
    {
        const char* name;
        QString document;
        QString object;
        int rc;
        const char* message;
    } cases[] = {
        {"root in capitals", upper, "tdsls400", 1, "The document's root element 'TDSLS400' does not name the mapping object tdsls400"},
        {"another object's document", other, "tdsls400", 1, "does not name the mapping object tdsls400"},
        {"a root only", "<tdsls400/>", "tdsls400", 1, "none of the elements of a mapping object"},
        {"a code of 7 characters", document, "tdsls40", 2, "--object needs the object's 8-character table code"},
        {"a code of 9 characters", document, "tdsls4000", 2, "--object needs the object's 8-character table code"},
    };
    // The rows are compared in each round and not once at the end, so a case that changed
    // something is reported under its own name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = save(c.document.toUtf8(), temp, c.object);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_FALSE(r.out.contains("Saved"));
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_EQ(objectRows(), before);
    }
}

// The reader keeps the first eight characters of a longer code: a typo would print another
// object's document as if it were the one asked for.
TEST_P(MoCommandTest, ReadRefusesCodesOfOtherLengths)
{
    // The last row passes "--object" with an empty value, which is a different command line from
    // one that leaves the option out. Both have to end with 2; the missing option is covered by
    // the test of bad arguments.
    const struct
    {
        const char* name;
        const char* object;
    } cases[] = {
        {"a code of 7 characters", "tdsls40"},
        {"a code of 9 characters", "tdsls4000"},
        {"no code", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target("alice");
        // Overwrites the value that follows "--object" in the shared list, so the other options
        // stay as they are in a read that works.
        args[args.indexOf(QStringLiteral("--object")) + 1] = QString::fromLatin1(c.object);
        const HostRun r = runQorx(args);
        EXPECT_EQ(r.rc, 2);
        // Nothing may reach standard output on a refusal. A caller that redirects it into a file
        // would otherwise hold text that looks like an object's document.
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains(QLatin1String("--object"))) << r.err.toStdString();
    }
}

// A file is read in the encoding its declaration names, else as UTF-8, and nothing in it is ever
// replaced: text that is not valid is refused, and a copy of a document that is not well-formed
// keeps the bytes of the file.
TEST_P(MoCommandTest, EncodingsAreHonouredAndNothingIsReplaced)
{
    test::TempDir temp;
    // The rule's text holds two letters outside ASCII and a pair of quotes. When it is put into
    // the document below, toHtmlEscaped turns the quotes into &quot;, which XML knows without a
    // declaration, so the edited document stays well-formed.
    const QString accented = QString::fromUtf8("date.num() + \"Gr\u00FC\u00DFe\"");
    QString edited = readObject();
    ASSERT_TRUE(edited.contains(">date.num()<"));
    edited.replace(">date.num()<", ">" + accented.toHtmlEscaped() + "<");

    // In ISO-8859-1 the two letters are the single bytes FC and DF, while UTF-8 takes two bytes
    // for each. The file can therefore be read rightly only by following its declaration, and the
    // read that follows shows whether the letters themselves were stored.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + edited.toLatin1();
    const HostRun declared = save(latin1, temp);
    ASSERT_EQ(declared.rc, 0) << declared.err.toStdString();
    EXPECT_TRUE(readObject().contains(QString::fromUtf8("Gr\u00FC\u00DFe"))) << readObject().toStdString();

    // Taken after the save that succeeded, since that one changed the rule. The refusals below are
    // measured against the rows as it left them.
    const QStringList before = objectRows();
    // The same text without its declaration counts as UTF-8, in which the byte FC cannot occur.
    // The save has to refuse it; decoding with replacement characters would store a damaged rule
    // and report success.
    const HostRun undeclared = save(edited.toLatin1(), temp);
    EXPECT_EQ(undeclared.rc, 1);
    EXPECT_TRUE(undeclared.err.contains("not valid UTF-8")) << undeclared.err.toStdString();
    // The bytes are good UTF-8 here, and only the declared name is unknown. Falling back to UTF-8
    // would happen to work for this file, but the declaration says otherwise, so the save is
    // refused and the message quotes the name.
    const HostRun unknown = save("<?xml version=\"1.0\" encoding=\"x-none\"?>" + edited.toUtf8(), temp);
    EXPECT_EQ(unknown.rc, 1);
    EXPECT_TRUE(unknown.err.contains("\"x-none\"")) << unknown.err.toStdString();
    EXPECT_EQ(objectRows(), before);

    // Both documents break off inside PREC. The first holds bytes that are not valid UTF-8, so a
    // copy that went through a UTF-8 decoder would differ from the file. Its text stops at \xDF
    // because a hex escape in C++ takes each hex digit that follows: a letter e after it would
    // become part of the escape.
    const QByteArray brokenLatin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tdsls400><PREC>Gr\xFC\xDF";
    // The euro sign and the Chinese character do not exist in ISO-8859-1, so this copy would be
    // damaged by a detour through that encoding. Together the two documents leave only a copy of
    // the raw bytes to pass.
    const QByteArray brokenUtf8 = QString::fromUtf8("<tdsls400><PREC>\u20AC \u5E94 Gr\u00FC\u00DF").toUtf8();
    for (const QByteArray& broken : {brokenLatin1, brokenUtf8}) {
        SCOPED_TRACE(broken.toStdString());
        // The folder is emptied and made again in each round. The count of exactly one copy below
        // then speaks of this save alone, and the copy compared cannot be one left by the round
        // before.
        QDir(temp.file("temp")).removeRecursively();
        QDir().mkpath(temp.file("temp"));
        EXPECT_EQ(save(broken, temp).rc, 1);
        const QStringList copies = QDir(temp.file("temp")).entryList({"bad_XML*"}, QDir::Files);
        // ASSERT and not EXPECT, because copies.first() needs an entry to give back.
        ASSERT_EQ(copies.size(), 1);
        QFile copy(temp.file("temp/" + copies.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), broken);
    }
    EXPECT_EQ(objectRows(), before);
}

// A save that succeeds with an element missing warns in the missing element's plain sentence first,
// then gives the saver's chain with its number.
TEST_P(MoCommandTest, AWarningLeadsWithItsSentence)
{
    // Cuts the whole PREC element out of an otherwise good document. Such a save still exits with
    // 0 and reports the object as saved on standard output, while the warning goes to the error
    // stream; a caller that looks only at the exit code sees a success.
    test::TempDir temp;
    QString document = readObject();
    const qsizetype start = document.indexOf(QStringLiteral("<PREC"));
    const qsizetype end = document.indexOf(QStringLiteral("</PREC>"));
    ASSERT_TRUE(start >= 0 && end > start) << document.toStdString();
    // The closing tag "</PREC>" has 7 characters, so end + 7 is the first position after the
    // element, and taking start away gives the length to remove. With start 10 and end 40, 37
    // characters go: positions 10 to 46.
    document.remove(start, end + 7 - start);
    const HostRun r = save(document.toUtf8(), temp);
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Saved tdsls400"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("qorx mo save: warning: Precondition does not Exist\n")))
        << r.err.toStdString();
    // The line break at the start of the searched text makes sure that the chain begins a line of
    // its own, after the sentence checked above it.
    EXPECT_TRUE(r.err.contains(QStringLiteral("\nqorx mo save: 2014:GetPreCondition;")))
        << r.err.toStdString();
}

// A document that is not well-formed is placed for the user to mend: the saver's own error stays
// first, then the line and column the parser stopped at and the private copy kept of the text,
// and last the saver's error chain with its number.
TEST_P(MoCommandTest, ABrokenDocumentIsPlacedAndItsKeptCopyNamed)
{
    // Each case is refused by the parser, so nothing of the object may change. The rows are
    // compared once after the loop, which is enough here because no case is meant to save.
    test::TempDir temp;
    const QStringList before = objectRows();
    const struct
    {
        const char* name;
        QByteArray document;
        // Columns count from 1 and in characters. In "  <X>b</Y>" the name Y is the ninth
        // character, hence column 9. In the second case "<PREC>" has six characters and the word
        // after it five, so column 12 lies just behind the eleventh; counted in UTF-8 bytes the
        // line would be 13 long and give another number. The third case is recognised by the
        // parser's sentence instead of a place.
        QString where;
    } cases[] = {
        {"end tag that closes another element", "<tdsls400>\n  <PREC>a</PREC>\n  <X>b</Y>\n</tdsls400>",
         "line 3, column 9"},
        {"unclosed element after non-ASCII text", QString::fromUtf8("<tdsls400>\n<PREC>Gr\u00FC\u00DFe\n").toUtf8(),
         "line 2, column 12"},
        {"text after the root element", "<tdsls400></tdsls400>\nmore", "More than one root element"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(temp.file("temp")).removeRecursively();
        QDir().mkpath(temp.file("temp"));
        const HostRun r = save(c.document, temp);
        EXPECT_EQ(r.rc, 1);
        const QString component = QStringLiteral("Not a Valid XML");
        EXPECT_TRUE(r.err.startsWith("qorx mo save: " + component + "\n")) << r.err.toStdString();
        // The three parts of the message are put in order by their positions. indexOf gives -1 for
        // a text it does not find, so each of the two comparisons below also fails when its later
        // part is missing, and no separate check for presence is needed.
        const qsizetype hint = r.err.indexOf("is not well-formed XML: " + c.where);
        EXPECT_GT(hint, r.err.indexOf(component)) << r.err.toStdString();
        EXPECT_GT(r.err.indexOf("qorx mo save: 2000:Assigning the XML;"), hint) << r.err.toStdString();
        const QStringList copies = QDir(temp.file("temp")).entryList({"bad_XML*"}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        // The message has to give the full path of the copy that was really written, so the name
        // is taken from the folder and not spelled out here.
        EXPECT_TRUE(r.err.contains("the text is kept in " + temp.file("temp/" + copies.first())))
            << r.err.toStdString();
    }
    EXPECT_EQ(objectRows(), before);
}

// The generators place only the target table's own fields, so a rule for any other field is
// refused by name with nothing stored, while an array element counts as its field.
TEST_P(MoCommandTest, ARuleForAFieldTheTargetTableLacksIsRefusedByName)
{
    test::TempDir temp;
    const QString document = readObject();
    // The rule element exactly as the read prints it, with the two blanks before its text. The
    // check on the next line matters because replace() does nothing when the text is absent: each
    // case would then save the unchanged document.
    const QString orno = QStringLiteral("<ORNO TYPE=\"0\" TEXT=\"\">  a.code</ORNO>");
    ASSERT_TRUE(document.contains(orno));
    const QStringList before = objectRows();
    // An element name writes an array element with two underscores, so RATE__3 stands for element
    // 3 of the field rate. The part before the underscores is what the target table must have,
    // which is why COST__2 is refused and RATE__3 accepted. The row that is saved comes last: it
    // changes the stored rules, and the snapshot above would no longer fit a refused case after
    // it.
    const struct
    {
        const char* name;
        QString added;
        QString refused; // empty: saved
    } cases[] = {
        {"field not in the table", "<ORNX TYPE=\"0\" TEXT=\"\">a.code</ORNX>",
         "Rule for field ORNX in dump 1: the target table tdsls400 has no field ORNX"},
        {"array element of a field not in the table", "<COST__2 TYPE=\"0\" TEXT=\"\">1</COST__2>",
         "Rule for field COST__2 in dump 1"},
        {"array element of a field of the table", "<RATE__3 TYPE=\"0\" TEXT=\"\">1</RATE__3>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString edited = document;
        // The new element is put right after ORNO, inside the same dump, which is why the messages
        // speak of dump 1. Each case starts from the document as read and not from the one before.
        edited.replace(orno, orno + c.added);
        const HostRun r = save(edited.toUtf8(), temp);
        if (c.refused.isEmpty()) {
            EXPECT_EQ(r.rc, 0) << r.err.toStdString();
            continue;
        }
        EXPECT_EQ(r.rc, 1);
        EXPECT_FALSE(r.out.contains("Saved")) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.refused)) << r.err.toStdString();
        EXPECT_EQ(objectRows(), before);
    }
}

// Elements are found by name and number as the builder's rules say, whichever way the rows reach
// it: a dump number shared by two tables is one element named by the first, names differing only
// in case are one element, names outside ASCII are put in capitals, and a value holding the
// separator its dictionary entry is joined with is split as the joined entry is.
TEST_P(MoCommandTest, ReadPlacesFieldsAndRulesByTheBuildersRules)
{
    // Version, release and customer in one string, cut wherever a key is needed: 4 characters,
    // then 2, then 4, here "B61U", "a7" and "std1".
    const QString std7 = QStringLiteral("B61Ua7std1");
    // Inserts a rule row directly, so the read meets names and text numbers just as a test writes
    // them, without a save in between. The table code is cut into 2, 3 and 3 characters:
    // "tdsls402" becomes "td", "sls" and "402", the three columns by which a rule belongs to its
    // object.
    auto rule = [&](const char* table, int dnum, const QString& field, const char* text, int type,
                    const QVariant& txtn) {
        const QString code = QString::fromLatin1(table);
        test::mo::insert(
            connection(), "zqmap140", "mprf vers rele cust tcpac tcmod tflno dnum fdnm mrul type stat txtn",
            {7, std7.mid(0, 4), std7.mid(4, 2), std7.mid(6, 4), code.mid(0, 2), code.mid(2, 3),
             code.mid(5, 3), dnum, field, QString::fromLatin1(text), type, QStringLiteral("A"), txtn});
    };
    // Adds a field to the dictionary of tdsls400. With field number 5 it shows as FNo="5" but
    // No="6": No counts the elements, and the field rate takes three of them (2 to 4) as an array,
    // while FNo is the number stored in the dictionary.
    auto field = [&](const QString& name, int fdno, const char* cdom, const QString& dsca) {
        test::mo::insert(connection(), "zqddi150", "appl cpac cmod flno fdnm fdno comb cdom mand dsca",
                         {QStringLiteral("TGT"), QStringLiteral("td"), QStringLiteral("sls"),
                          QStringLiteral("400"), name, fdno, QStringLiteral("N"), QString::fromLatin1(cdom),
                          QStringLiteral("N"), dsca});
    };
    // A null that still has the type of a string, for a text number that is absent. It shows in
    // the document as TEXT="".
    const QVariant nullText = QVariant(QMetaType::fromType<QString>());
    const struct
    {
        const char* name;
        std::function<void()> rows;
        const char* object;
        // Two of these texts follow from the order in which rows arrive. "DATE" sorts before
        // "date", so the row of "date" comes later and its text and type stand in the shared
        // element. With the text number "1~^~2" the first part stays the TEXT and the second is
        // taken for the table code, which gives TT="2" where a table code is usual.
        QString expected;
    } cases[] = {
        {"a dump number of two tables is one element with the first table's code",
         [&] { rule("tdsls402", 1, "rate(1)", "r1", 1, QStringLiteral("3")); }, "tdsls402",
         "<DUMP No=\"1\" TT=\"tdsls401\"><ORNO TYPE=\"0\" TEXT=\"\">\"A\"</ORNO>"
         "<RATE__1 TYPE=\"1\" TEXT=\"3\">r1</RATE__1></DUMP><DUMP No=\"2\" TT=\"tdsls402\">"},
        {"rule names differing in case are one element, the later row's",
         [&] { rule("tdsls400", 2, "DATE", "d2", 1, QStringLiteral("4")); }, "tdsls400",
         "<DUMP No=\"2\" TT=\"tdsls400\"><DATE TYPE=\"0\" TEXT=\"\">date.num()</DATE></DUMP>"},
        {"names outside ASCII in capitals",
         [&] {
             // The same name goes in both as a field and as a rule. The rule element has to come
             // out in capitals with its accent kept; a conversion limited to ASCII would leave the
             // last letter small.
             field(QString::fromUtf8("cl\u00E9"), 5, "tcorno", QString::fromUtf8("Cl\u00E9"));
             rule("tdsls400", 2, QString::fromUtf8("cl\u00E9"), "c", 0, nullText);
         },
         "tdsls400",
         QString::fromUtf8("<DUMP No=\"2\" TT=\"tdsls400\"><CL\u00C9 TYPE=\"0\" TEXT=\"\">c</CL\u00C9>"
                           "<DATE TYPE=\"0\" TEXT=\"\">date.num()</DATE></DUMP>")},
        {"a field name outside ASCII",
         [&] { field(QString::fromUtf8("cl\u00E9"), 5, "tcorno", QString::fromUtf8("Cl\u00E9")); },
         "tdsls400",
         QString::fromUtf8(
             "<CL\u00C9 No=\"6\" DEP=\"0\" MAN=\"N\" TYPE=\"S\" FNo=\"5\" DSCA=\"Cl\u00E9\" LENG=\"9\" "
             "ADJU=\"R\" DOMAIN=\"tcorno\" CASE=\"U\"/></TDSLS400></TARTAB>")},
        {"a text number holding the key separator shifts the key's parts",
         [&] { rule("tdsls400", 3, "x", "x rule", 0, QStringLiteral("1~^~2")); }, "tdsls400",
         "<DUMP No=\"3\" TT=\"2\"><X TYPE=\"0\" TEXT=\"1\">x rule</X></DUMP>"},
        {"a domain holding a comma shifts the values after the description",
         [&] {
             // The expected element reads as if the entry ended in "Note,R,tcor,x" and were split
             // from its end: "x" becomes the domain, "tcor" the adjustment, and what is left,
             // "Note,R", the description. Length and case are not shifted. The second insert
             // supplies the domain's own row, under "tc" and "or,x", which gives the length 9 and
             // the case U.
             field(QStringLiteral("cmt"), 5, "tcor,x", QStringLiteral("Note"));
             test::mo::insert(connection(), "zqddi220", "appl cpac cdom type leng adju conv",
                              {QStringLiteral("TGT"), QStringLiteral("tc"), QStringLiteral("or,x"),
                               QStringLiteral("S"), 9, QStringLiteral("R"), QStringLiteral("U")});
         },
         "tdsls400",
         "<CMT No=\"6\" DEP=\"0\" MAN=\"N\" TYPE=\"S\" FNo=\"5\" DSCA=\"Note,R\" LENG=\"9\" ADJU=\"tcor\" "
         "DOMAIN=\"x\" CASE=\"U\"/></TDSLS400></TARTAB>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows of one case go in together and are committed before the command runs, which is
        // given the repository by name and has to find them there.
        db::Transaction t(connection());
        c.rows();
        t.commit();
        QStringList args = QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target("alice");
        args[args.indexOf(QStringLiteral("--object")) + 1] = QString::fromLatin1(c.object);
        const HostRun r = runQorx(args);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.expected)) << r.out.toStdString();
        // Each case stands on the fixture alone.
        connection().exec(QStringLiteral("delete from zqmap140 where fdnm in (?, ?, ?, ?)"),
                          {QStringLiteral("rate(1)"), QStringLiteral("DATE"), QString::fromUtf8("cl\u00E9"),
                           QStringLiteral("x")});
        // The three deletes name what the cases above add. A new case with another rule name,
        // field number or domain needs its rows deleted here as well, or the cases after it will
        // read them too.
        connection().exec(QStringLiteral("delete from zqddi150 where fdno = ?"), {5});
        connection().exec(QStringLiteral("delete from zqddi220 where cdom = ?"), {QStringLiteral("or,x")});
    }
}

// Two elements of one dump that name the same stored field make the engine refuse a rule row:
// the message names that row, not the last one sent, and the save leaves every row as it was.
TEST_P(MoCommandTest, RefusedRuleRowIsNamedAndNothingIsSaved)
{
    // Relies on the names being made small on the way to the table: ORNO and orno are two
    // different elements to an XML parser, but both lead to the field orno of dump 1.
    test::TempDir temp;
    QString document = readObject();
    const QString orno = QStringLiteral("<ORNO TYPE=\"0\" TEXT=\"\">  a.code</ORNO>");
    ASSERT_TRUE(document.contains(orno));
    // The second element stands right after the first, and the document still has dump 2 behind
    // it. The refused row is therefore not the last of the object, which lets the test tell a
    // message about the right row from one about the last.
    document.replace(orno, orno + QStringLiteral("<orno TYPE=\"0\" TEXT=\"\">again</orno>"));
    const QStringList before = objectRows();
    const HostRun r = save(document.toUtf8(), temp);
    EXPECT_EQ(r.rc, 1);
    // The text is matched as it is printed, without a blank between the field and "into". The part
    // "1,orno" is the dump number and the stored field name of the refused row.
    EXPECT_TRUE(r.err.contains(QStringLiteral(": while saving 1,ornointo zqmap140;"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Insertinotzqmap140;\r\nSaveDumps;\r\nSaveDumps;")))
        << r.err.toStdString();
    // By then the save had already begun on the object's rows. Equality here means that all of
    // that was undone, not only the row that was refused.
    EXPECT_EQ(objectRows(), before);
}

// A main query whose rows zqmap130 cannot hold is refused before anything is written, and the
// first entry of the error chain says which query and what is wrong with it, not the engine: that
// sentence leads what the command prints, the chain with its number follows.
TEST_P(MoCommandTest, AMainQueryTheRowsCannotHoldIsRefusedByName)
{
    // Each case spoils the first main query in one way. The exit code, the leading sentence and
    // the chain are checked for each, and the rows after each, because a check that came after the
    // first write would show there.
    test::TempDir temp;
    const QString document = readObject();
    const QString query = QStringLiteral("<QUERY ST=\"aabbb001\"");
    // Exactly one match is required: replace() changes each occurrence, and two matches would
    // spoil two queries and make the numbers in the expected messages wrong.
    ASSERT_EQ(document.count(query), 1);
    const qsizetype start = document.indexOf(query);
    // "</QUERY>" has 8 characters, so end is the position just after the element. It serves both
    // to cut the element out and to insert its copy directly behind it, which makes the two of
    // them queries 1 and 2.
    const qsizetype end = document.indexOf(QStringLiteral("</QUERY>"), start) + 8;
    const QString element = document.mid(start, end - start);
    QString twice = document;
    twice.insert(end, element);
    const QStringList before = objectRows();
    const struct
    {
        const char* name;
        // Each case works on a copy, QString(document), because replace() changes the string it is
        // called on.
        QString document;
        const char* first;
    } cases[] = {
        {"no source table", QString(document).replace(query, "<QUERY ST=\"\""),
         "Main query 1 of tdsls400 has no source table"},
        {"a source table of blanks", QString(document).replace(query, "<QUERY ST=\"   \""),
         "Main query 1 of tdsls400 has no source table"},
        {"no ST at all", QString(document).replace(query, "<QUERY"), "Main query 1 of tdsls400 has no source table"},
        {"a code too short", QString(document).replace(query, "<QUERY ST=\"aab\""),
         "Main query 1 of tdsls400 names the source table 'aab', which is no table code"},
        {"two queries of one table", twice, "Main queries 1 and 2 of tdsls400 are both for the source table aabbb001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = save(c.document.toUtf8(), temp);
        EXPECT_EQ(r.rc, 1);
        EXPECT_FALSE(r.out.contains("Saved"));
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("qorx mo save: ") + QLatin1String(c.first)))
            << r.err.toStdString();
        // Then number:sources:descriptions, the descriptions' chain beginning with the plain one.
        const qsizetype chain = r.err.indexOf(QStringLiteral("\nqorx mo save: 2007:Check Main Queries;"));
        ASSERT_GT(chain, 0) << r.err.toStdString();
        // Looks for the last of the sources from the start of the chain onwards, so the plain
        // sentence before it cannot be matched by mistake. "SaveMapping Object:" has 19 characters
        // with its colon, and the descriptions begin right after it.
        const qsizetype first = r.err.indexOf(QStringLiteral("SaveMapping Object:"), chain);
        ASSERT_GT(first, chain) << r.err.toStdString();
        EXPECT_TRUE(r.err.mid(first + 19).startsWith(QLatin1String(c.first))) << r.err.toStdString();
        // A message from the database about a broken key would speak of a constraint. Its absence
        // shows that the query was refused by a check of the saver's own and not by the insert.
        EXPECT_FALSE(r.err.contains(QStringLiteral("constraint"), Qt::CaseInsensitive)) << r.err.toStdString();
        EXPECT_EQ(objectRows(), before);
    }
}

// A field or rule name that is no XML element name fails the read; names with the other
// characters a name may hold are kept.
TEST_P(MoCommandTest, ReadRefusesNamesThatAreNoElementNames)
{
    const QString std7 = QStringLiteral("B61Ua7std1");
    // An XML name may hold digits, hyphens and periods but may not start with one of them; an
    // underscore may stand anywhere. So "1st" and "1x" are refused while "_a-b.9" is kept. One bad
    // name fails the whole read, with the error of the part being built: 1912 for the fields, 1908
    // for the rules.
    const struct
    {
        const char* name;
        const char* table; // zqddi150 for a field, zqmap140 for a rule
        const char* field;
        int rc;
        const char* expected; // in the document, or in the message
    } cases[] = {
        {"a field name starting with a digit", "zqddi150", "1st", 1,
         "Error 1912 : Target Fields could not be obtained"},
        {"a field name holding a blank", "zqddi150", "a b", 1,
         "Error 1912 : Target Fields could not be obtained"},
        {"a field name of name characters", "zqddi150", "a-b.c_d:e", 0, "<A-B.C_D:E No=\"6\" DEP=\"0\""},
        {"a rule name starting with a digit", "zqmap140", "1x", 1, "Error 1908 : Error Creating Dump Nodes"},
        {"a rule name of name characters", "zqmap140", "_a-b.9", 0,
         "<_A-B.9 TYPE=\"0\" TEXT=\"\">r</_A-B.9>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Inserts the name as a field with number 5 or as a rule of dump 3. Each case adds this
        // one row, so the outcome depends on the name alone.
        const QString field = QString::fromLatin1(c.field);
        if (QLatin1String(c.table) == QLatin1String("zqddi150"))
            test::mo::insert(connection(), "zqddi150", "appl cpac cmod flno fdnm fdno comb cdom mand dsca",
                             {QStringLiteral("TGT"), QStringLiteral("td"), QStringLiteral("sls"),
                              QStringLiteral("400"), field, 5, QStringLiteral("N"), QStringLiteral("tcorno"),
                              QStringLiteral("N"), QStringLiteral("d")});
        else
            test::mo::insert(connection(), "zqmap140",
                             "mprf vers rele cust tcpac tcmod tflno dnum fdnm mrul type stat",
                             {7, std7.mid(0, 4), std7.mid(4, 2), std7.mid(6, 4), QStringLiteral("td"),
                              QStringLiteral("sls"), QStringLiteral("400"), 3, field, QStringLiteral("r"), 0,
                              QStringLiteral("A")});
        const HostRun r =
            runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + target("alice"));
        EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
        // Both outputs are searched together, because the expected text is part of the document
        // when the read succeeds and part of the message when it fails.
        EXPECT_TRUE((r.out + r.err).contains(QLatin1String(c.expected))) << (r.out + r.err).toStdString();
        // Both tables are cleared of the name whichever one received it; a delete that matches no
        // row does no harm.
        connection().exec(QStringLiteral("delete from zqddi150 where fdnm = ?"), {field});
        connection().exec(QStringLiteral("delete from zqmap140 where fdnm = ?"), {field});
    }
}

// Every text reaches the document with the writer's escapes (control characters as two-digit
// references, CR always as its reference, quotes only in attributes, ">" only in element text),
// blanks and characters outside ASCII kept; and an element the read meets again (an array element
// named like another field, a source table listed twice, a rule name in other case) is found and
// changed in place. Each row changes one thing of the ordinary object; the rest of the document
// stays as it was, byte for byte.
TEST_P(MoCommandTest, TextsNeedingEscapesAndElementsMetAgainAreWrittenExactly)
{
    const QString std7 = QStringLiteral("B61Ua7std1");
    // The key of tdsls400 as a condition. It picks the one row in the header and function tables;
    // for the rule table the field name is put in front of it, as orno does below.
    const QString header = QStringLiteral(
        "mprf = 7 and vers = 'B61U' and rele = 'a7' and cust = 'std1' and tcpac = 'td' and tcmod = 'sls' "
        "and tflno = '400'");
    // Sets one column of the object's rows and gives back a step that puts the old value back.
    auto set = [&](const char* table, const char* column, const QString& where, const QVariant& value) {
        // The old value has to be read before the update, or the undo step would put the new value
        // back. The step copies the statement and the old value, since it is called after this
        // function has returned, when references to its local variables would no longer be valid.
        const QString select = QStringLiteral("select %1 from %2 where %3")
                                   .arg(QLatin1String(column), QLatin1String(table), where);
        const QVariant old = connection().scalar(select);
        const QString update = QStringLiteral("update %1 set %2 = ? where %3")
                                   .arg(QLatin1String(table), QLatin1String(column), where);
        connection().exec(update, {value});
        return std::function<void()>([this, update, old] { connection().exec(update, {old}); });
    };
    const QVariant nullText = QVariant(QMetaType::fromType<QString>());
    const QString orno = QStringLiteral("fdnm = 'orno' and ") + header;
    const QString dictionaryOrno =
        QStringLiteral("appl = 'TGT' and cpac = 'td' and cmod = 'sls' and flno = '400' and fdnm = 'orno'");
    // Each row pairs a change of the tables with the one piece of text it should alter. The same
    // characters are tried in element text and in an attribute where the rules differ: ">" is
    // escaped only in element text, and a tab or line feed is written as a reference only in an
    // attribute.
    const struct
    {
        const char* name;
        std::function<std::function<void()>()> change; // gives the step that undoes it
        QString from, to;                             // the part of the document that changes
    } cases[] = {
        {"markup characters in element text",
         [&] { return set("zqmap120", "prtx", header, QStringLiteral("a & b < c > d \"e\" 'f'")); },
         QStringLiteral("<PREC TEXT=\"12\">line1&#13;\n  line2</PREC>"),
         QStringLiteral("<PREC TEXT=\"12\">a &amp; b &lt; c &gt; d \"e\" 'f'</PREC>")},
        {"markup characters in an attribute",
         [&] { return set("zqmap120", "txtn", header, QStringLiteral("a & b < c > d \"e\" 'f'")); },
         QStringLiteral("<PREC TEXT=\"12\">"),
         QStringLiteral("<PREC TEXT=\"a &amp; b &lt; c > d &quot;e&quot; 'f'\">")},
        {"control characters in element text",
         [&] { return set("zqmap120", "prtx", header, QString::fromLatin1("\x01|\x1f|\t|\n|\r|\x7f")); },
         QStringLiteral("<PREC TEXT=\"12\">line1&#13;\n  line2</PREC>"),
         QString::fromLatin1("<PREC TEXT=\"12\">&#01;|&#31;|\t|\n|&#13;|\x7f</PREC>")},
        {"control characters in an attribute",
         [&] { return set("zqmap120", "txtn", header, QString::fromLatin1("\x01|\x1f|\t|\n|\r|\x7f")); },
         QStringLiteral("<PREC TEXT=\"12\">"),
         QString::fromLatin1("<PREC TEXT=\"&#01;|&#31;|&#09;|&#10;|&#13;|\x7f\">")},
        {"blanks only", [&] { return set("zqmap120", "prtx", header, QStringLiteral("  \t ")); },
         QStringLiteral("<PREC TEXT=\"12\">line1&#13;\n  line2</PREC>"),
         QStringLiteral("<PREC TEXT=\"12\">  \t </PREC>")},
        {"no text at all", [&] { return set("zqmap120", "prtx", header, nullText); },
         QStringLiteral("<PREC TEXT=\"12\">line1&#13;\n  line2</PREC>"), QStringLiteral("<PREC TEXT=\"12\"/>")},
        {"characters outside ASCII",
         [&] { return set("zqmap140", "mrul", orno, QString::fromUtf8("\u00e9\u4e2d\U0001F600 < x")); },
         QStringLiteral("<ORNO TYPE=\"0\" TEXT=\"\">  a.code</ORNO>"),
         QString::fromUtf8("<ORNO TYPE=\"0\" TEXT=\"\">\u00e9\u4e2d\U0001F600 &lt; x</ORNO>")},
        {"a CDATA end in element text",
         [&] { return set("zqmap120", "vari", header, QStringLiteral("a ]]> b")); },
         QStringLiteral("<VAR>long a~|~string b~^~#include \"x\"</VAR>"), QStringLiteral("<VAR>a ]]&gt; b</VAR>")},
        {"a field description with quotes and markup",
         [&] { return set("zqddi150", "dsca", dictionaryOrno, QString::fromUtf8("\"x\" & <y> \u00e9")); },
         QStringLiteral("DSCA=\"Order\""), QString::fromUtf8("DSCA=\"&quot;x&quot; &amp; &lt;y> \u00e9\"")},
        {"no functions", [&] { return set("zqmap160", "func", header, nullText); },
         QStringLiteral("<FUNCTIONS>function extern long f()&#13;\n{&#13;\n  return(1)&#13;\n}</FUNCTIONS>"),
         QStringLiteral("<FUNCTIONS/>")},
        {"a field named like an element of an array",
         [&] {
             // The name rate__2 leads to the element RATE__2, which the array rate has already
             // made. The expected text shows one element, not two: it now stands last with No="6"
             // and the new field's values. DIGA and DIGB stay from the array element because the
             // new field sets neither, and LENG, which the old one lacked, is added at the end.
             test::mo::insert(connection(), "zqddi150", "appl cpac cmod flno fdnm fdno comb cdom mand dsca",
                              {QStringLiteral("TGT"), QStringLiteral("td"), QStringLiteral("sls"),
                               QStringLiteral("400"), QStringLiteral("rate__2"), 5, QStringLiteral("N"),
                               QStringLiteral("tcorno"), QStringLiteral("N"), QStringLiteral("again")});
             return std::function<void()>([this] {
                 connection().exec(QStringLiteral("delete from zqddi150 where fdnm = 'rate__2'"));
             });
         },
         QStringLiteral("<RATE__2 No=\"3\" DEP=\"3\" MAN=\"N\" TYPE=\"F\" FNo=\"2\" DSCA=\"Rate, per unit\" DIGA=\"2\" "
                        "DIGB=\"3\" ADJU=\"N\" DOMAIN=\"tcrate\" CASE=\"N\"/><RATE__3 No=\"4\" DEP=\"3\" MAN=\"N\" "
                        "TYPE=\"F\" FNo=\"2\" DSCA=\"Rate, per unit\" DIGA=\"2\" DIGB=\"3\" ADJU=\"N\" "
                        "DOMAIN=\"tcrate\" CASE=\"N\"/><DATE No=\"5\" DEP=\"0\" MAN=\"N\" TYPE=\"T\" FNo=\"3\" "
                        "DSCA=\"-\" ADJU=\"N\" DOMAIN=\"tcdate\" CASE=\"N\"/>"),
         QStringLiteral("<RATE__3 No=\"4\" DEP=\"3\" MAN=\"N\" TYPE=\"F\" FNo=\"2\" DSCA=\"Rate, per unit\" DIGA=\"2\" "
                        "DIGB=\"3\" ADJU=\"N\" DOMAIN=\"tcrate\" CASE=\"N\"/><DATE No=\"5\" DEP=\"0\" MAN=\"N\" "
                        "TYPE=\"T\" FNo=\"3\" DSCA=\"-\" ADJU=\"N\" DOMAIN=\"tcdate\" CASE=\"N\"/><RATE__2 No=\"6\" "
                        "DEP=\"0\" MAN=\"N\" TYPE=\"S\" FNo=\"5\" DSCA=\"again\" DIGA=\"2\" DIGB=\"3\" ADJU=\"R\" "
                        "DOMAIN=\"tcorno\" CASE=\"U\" LENG=\"9\"/>")},
        {"a source table listed twice",
         [&] { return set("zqmap120", "stbl", header, QStringLiteral("aabbb001,aabbb001")); },
         QStringLiteral("<SRCTBL>aabbb001</SRCTBL>"), QStringLiteral("<SRCTBL>aabbb001,aabbb001</SRCTBL>")},
        {"a rule name that names an element of the dump again",
         [&] {
             // The stored rule rate(2) has already made the element RATE__2 in this dump. The row
             // rate__2 comes later and replaces type, text number and content, while the element
             // keeps its place. That differs from the field elements above, where the element
             // moves to the end.
             test::mo::insert(
                 connection(), "zqmap140", "mprf vers rele cust tcpac tcmod tflno dnum fdnm mrul type stat txtn",
                 {7, std7.mid(0, 4), std7.mid(4, 2), std7.mid(6, 4), QStringLiteral("td"), QStringLiteral("sls"),
                  QStringLiteral("400"), 1, QStringLiteral("rate__2"), QStringLiteral("again & again"), 0,
                  QStringLiteral("A"), QStringLiteral("t")});
             return std::function<void()>([this] {
                 connection().exec(QStringLiteral("delete from zqmap140 where fdnm = 'rate__2'"));
             });
         },
         QStringLiteral("<RATE__2 TYPE=\"1\" TEXT=\"7\">a.r * 2</RATE__2>"),
         QStringLiteral("<RATE__2 TYPE=\"0\" TEXT=\"t\">again &amp; again</RATE__2>")},
        // Stored order is not the order of the element names: "a_b" comes before "ab", "A_B" after
        // "AB". The name met again comes after that.
        {"rule names whose elements come out of order, then one met again",
         [&] {
             // In dump 2 the rows x(1) and x__1 share the element X__1, and the later text, "r
             // x__1", stands. The elements follow the stored order of the names, in which an
             // underscore sorts before small letters; in capitals it would sort after them.
             for (const char* field : {"a_b", "ab", "x(1)", "x__1"})
                 test::mo::insert(
                     connection(), "zqmap140", "mprf vers rele cust tcpac tcmod tflno dnum fdnm mrul type stat txtn",
                     {7, std7.mid(0, 4), std7.mid(4, 2), std7.mid(6, 4), QStringLiteral("td"), QStringLiteral("sls"),
                      QStringLiteral("400"), 2, QString::fromLatin1(field),
                      QStringLiteral("r ") + QString::fromLatin1(field), 0, QStringLiteral("A"), nullText});
             return std::function<void()>([this] {
                 // Leaves the rule date, which belongs to the fixture, and removes the other rules
                 // of dump 2.
                 connection().exec(QStringLiteral("delete from zqmap140 where dnum = 2 and fdnm <> 'date'"));
             });
         },
         QStringLiteral("<DATE TYPE=\"0\" TEXT=\"\">date.num()</DATE></DUMP>"),
         QStringLiteral("<A_B TYPE=\"0\" TEXT=\"\">r a_b</A_B><AB TYPE=\"0\" TEXT=\"\">r ab</AB><DATE TYPE=\"0\" "
                        "TEXT=\"\">date.num()</DATE><X__1 TYPE=\"0\" TEXT=\"\">r x__1</X__1></DUMP>")},
    };
    // Read once and used for all the cases, which holds only because each case takes its change
    // back before the next begins.
    const QString before = readObject();
    ASSERT_TRUE(before.startsWith(QStringLiteral("<tdsls400><PREC TEXT=\"12\">line1&#13;\n  line2</PREC>")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this check a text that is not in the document would make the replacement below
        // do nothing, and the case would compare two unchanged documents.
        ASSERT_TRUE(before.contains(c.from)) << before.toStdString();
        const std::function<void()> undo = c.change();
        const QString after = readObject();
        // The undo runs before the comparison, so a case that fails leaves the tables as the next
        // one expects them.
        undo();
        QString expected = before;
        expected.replace(c.from, c.to);
        // The whole document is compared and not only the changed piece, so an escape or a
        // repeated element that disturbed its neighbours would be seen.
        EXPECT_EQ(after, expected);
    }
    // Confirms that the undo steps brought everything back. A step that restored too little would
    // otherwise show only as a puzzling failure in some later case.
    EXPECT_EQ(readObject(), before);
}

namespace {

// An object of a legacy profile, as such a profile stores it: the source-table list names legacy
// tables and a flat file, and each main query is kept under "zq", "tbl" or "fil" and the whole name.
void addLegacyObject(db::Connection& c, int profile, const QString& vrc, const QString& pac,
                     const QString& mod, const QString& flno)
{
    // The seven key values in the order in which the column lists below begin. The three inserts
    // put their own values behind them, so a change of this order has to be made in all the column
    // lists too.
    const QVariantList key = {profile, vrc.mid(0, 4), vrc.mid(4, 2), vrc.mid(6, 4), pac, mod, flno};
    test::mo::insert(c, "zqmap120",
                     "mprf vers rele cust tcpac tcmod tflno prtx stat lusr ldat vari stbl isms",
                     key + QVariantList{QStringLiteral("migrate clients"), QStringLiteral("M"),
                                        QStringLiteral("alice"), QStringLiteral("2026-01-02 03:04:05"),
                                        QString(), QStringLiteral("clients,goods,tariffs.csv"), 0});
    // The table clients has two rows, told apart by icod, so it turns up twice when the source
    // tables are listed. The names vary in length and one holds a period, so a name cut to the
    // length of an ordinary table code would show at once.
    const struct
    {
        const char* mod;
        const char* name;
        const char* icod;
        const char* text;
    } parts[] = {
        {"tbl", "clients", "S", "select * from clients"},
        {"tbl", "clients", "D", "migrate goods\r\ndump 1"},
        {"tbl", "goods", "S", "select * from goods where goods.client = clients.code"},
        {"fil", "tariffs.csv", "S", "select * from tariffs.csv"},
    };
    for (const auto& q : parts)
        test::mo::insert(c, "zqmap130", "mprf vers rele cust tcpac tcmod tflno scpac scmod sflno icod qury",
                         key + QVariantList{QStringLiteral("zq"), QString::fromLatin1(q.mod),
                                            QString::fromLatin1(q.name), QString::fromLatin1(q.icod),
                                            QString::fromLatin1(q.text)});
    // One rule on a field in mixed case, CustNo. A save that put the name in capitals or small
    // letters would change this row.
    test::mo::insert(c, "zqmap140", "mprf vers rele cust tcpac tcmod tflno dnum fdnm mrul type stat",
                     key + QVariantList{1, QStringLiteral("CustNo"), QStringLiteral("clients.code"), 0,
                                        QStringLiteral("A")});
}

// The rows of the object that a save replaces; the header's save time changes.
QStringList savedRows(db::Connection& c)
{
    // Each line of the snapshot begins with the name of its table, and the header is dropped by
    // that. The snapshot is taken after a successful save too, where the header's new save time
    // would make two equal objects look different.
    QStringList rows = test::mo::snapshot(c);
    rows.removeIf([](const QString& row) { return row.startsWith(QLatin1String("zqmap120")); });
    return rows;
}

// Lists module and name of each main-query row of a package, so that a cut or changed name can be
// read directly from a failure. The order is by name and then icod: clients gives two equal lines,
// then come goods and tariffs.csv.
QStringList sourceTables(db::Connection& c, const QString& pac)
{
    QStringList names;
    db::Rows rows = c.query(
        QStringLiteral("select scmod, sflno from zqmap130 where tcpac = ? order by sflno, icod"), {pac});
    while (rows.next())
        names << rows.value(0).toString() + QLatin1Char(' ') + rows.value(1).toString();
    return names;
}

} // namespace

// An unchanged save of an object of a legacy profile keeps its source tables' names whole,
// however the profile is known as legacy.
TEST_P(MoCommandTest, AnUnchangedSaveOfALegacyObjectKeepsItsTableNames)
{
    addLegacyObject(connection(), 7, QStringLiteral("B61Ua7std1"), QStringLiteral("ab"),
                    QStringLiteral("cde"), QStringLiteral("001"));
    // Three separate marks, each of which is enough to make the profile a legacy one. The loop
    // sets one, runs the read and the save, and takes it away again, so none of them can hide that
    // another is not recognised. The undo statements take no values.
    const struct
    {
        const char* name;
        const char* make;
        const char* undo;
        QVariantList values;
    } kinds[] = {
        {"a lookup application",
         "update zqmap100 set apln = ? where mprf = 7",
         "update zqmap100 set apln = null where mprf = 7",
         {QStringLiteral("SRC")}},
        {"legacy tables of the source application",
         "insert into zqlgy140 (appl, cpac, cmod, flno) values (?, 'zq', 'tbl', 'clients')",
         "delete from zqlgy140",
         {QStringLiteral("SRC")}},
        {"a legacy application's dictionary header",
         "insert into zqddi100 (appl, extn) values (?, 0)",
         "delete from zqddi100",
         {QStringLiteral("SRC")}},
    };
    // Taken once, because each round saves what it has just read and has to leave these rows as
    // they were.
    const QStringList before = savedRows(connection());
    test::TempDir temp;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        connection().exec(QString::fromLatin1(kind.make), kind.values);
        const QStringList object = {QStringLiteral("--repo"),    repoString(),
                                    QStringLiteral("--profile"), QStringLiteral("7"),
                                    QStringLiteral("--object"),  QStringLiteral("abcde001"),
                                    QStringLiteral("--user"),    QStringLiteral("alice")};
        const HostRun read = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + object);
        ASSERT_EQ(read.rc, 0) << read.err.toStdString();
        // The source is named by its three parts joined: "zq", "tbl" and "clients". Cut to the
        // eight characters of an ordinary code it would read "zqtblcli", and the save would then
        // store a table that does not exist.
        EXPECT_TRUE(read.out.contains(QStringLiteral("ST=\"zqtblclients\""))) << read.out.toStdString();
        const HostRun saved = save(read.out.toUtf8(), temp, QStringLiteral("abcde001"));
        EXPECT_EQ(saved.rc, 0) << saved.err.toStdString();
        EXPECT_EQ(sourceTables(connection(), QStringLiteral("ab")),
                  (QStringList{"tbl clients", "tbl clients", "tbl goods", "fil tariffs.csv"}));
        EXPECT_EQ(savedRows(connection()), before);
        connection().exec(QString::fromLatin1(kind.undo));
    }
}

// A profile whose target is a legacy application: its objects are named by the legacy table's
// whole code, which the command takes at any length, and saved under it unchanged.
TEST_P(MoCommandTest, AnObjectOfALegacyTargetTableIsReadAndSavedUnderItsWholeName)
{
    // Profile 17 has the legacy application LGY as source and as target. The header in zqddi100
    // with extn 0 marks LGY as legacy, the same mark as the third kind in the test before.
    test::mo::insert(connection(), "zqmap100", "mprf sapp tapp vers rele cust scme deph",
                     {17, QStringLiteral("LGY"), QStringLiteral("LGY"), QStringLiteral("B61U"),
                      QStringLiteral("a7"), QStringLiteral("lgy1"), QStringLiteral("N"), 1});
    test::mo::insert(connection(), "zqddi100", "appl extn", {QStringLiteral("LGY"), 0});
    // The user erin gets 17 as default profile: the four bytes end in hexadecimal 11, which is 17.
    // The save refuses users the repository does not hold, so the row is needed for more than the
    // read.
    test::mo::insert(connection(), "zqusr100", "usrn name defa",
                     {QByteArray("erin"), QStringLiteral("erin"), QByteArray::fromHex("00000011")});
    for (const auto& [seqn, name] : {std::pair{1, "CustNo"}, std::pair{2, "Name"}})
        test::mo::insert(connection(), "zqlgy150", "appl cpac cmod flno seqn flna dsca dtyp",
                         {QStringLiteral("LGY"), QStringLiteral("zq"), QStringLiteral("tbl"),
                          QStringLiteral("CUSTOMER_MASTER"), seqn, QString::fromLatin1(name),
                          QString::fromLatin1(name), QStringLiteral("S")});
    addLegacyObject(connection(), 17, QStringLiteral("B61Ua7lgy1"), QStringLiteral("zq"),
                    QStringLiteral("tbl"), QStringLiteral("CUSTOMER_MASTER"));
    const QStringList before = savedRows(connection());
    const QStringList object = {QStringLiteral("--repo"),    repoString(),
                                QStringLiteral("--profile"), QStringLiteral("17"),
                                QStringLiteral("--object"),  QStringLiteral("zqtblCUSTOMER_MASTER"),
                                QStringLiteral("--user"),    QStringLiteral("erin")};
    const HostRun read = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + object);
    ASSERT_EQ(read.rc, 0) << read.err.toStdString();
    // The code has 20 characters and passes, although a profile of the other kind takes 8 and
    // nothing else. It names the root in its own spelling, and the element under TARTAB keeps that
    // spelling too, while the target-ERP tables appear there in capitals.
    EXPECT_TRUE(read.out.startsWith(QStringLiteral("<zqtblCUSTOMER_MASTER>"))) << read.out.toStdString();
    EXPECT_TRUE(read.out.contains(QStringLiteral("<TARTAB><zqtblCUSTOMER_MASTER><CustNo ")))
        << read.out.toStdString();
    test::TempDir temp;
    const QString file = temp.file(QStringLiteral("object.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(read.out.toUtf8());
    f.close();
    const HostRun saved =
        runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("save")} + object + QStringList{file});
    EXPECT_EQ(saved.rc, 0) << saved.err.toStdString();
    EXPECT_EQ(savedRows(connection()), before);
    EXPECT_EQ(read.err, QString()) << "a table that is there needs no word";

    // A legacy table the legacy dictionary does not hold is named, with where legacy tables come from.
    QStringList unknown = object;
    // Entry 5 of the list is the value of "--object", after the repository and profile pairs and
    // the option itself.
    unknown[5] = QStringLiteral("zqtblNO_SUCH_TABLE");
    const HostRun nothing = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + unknown);
    // An object that does not exist yet is no failure: the read exits with 0 and prints a document
    // under its name, which a user could fill in. The note on the error stream is what tells a
    // mistyped code from a new object, so it is compared whole.
    EXPECT_EQ(nothing.rc, 0) << nothing.err.toStdString();
    EXPECT_TRUE(nothing.out.startsWith(QStringLiteral("<zqtblNO_SUCH_TABLE>"))) << nothing.out.toStdString();
    EXPECT_EQ(nothing.err,
              QStringLiteral("qorx mo read: profile 17 has no mapping object zqtblNO_SUCH_TABLE, and the legacy "
                             "dictionary of its target application LGY has no table zqtblNO_SUCH_TABLE: the XML "
                             "holds nothing to start from. Check the code, or describe the application's tables "
                             "with qorx import-source\n"));
}

// The legacy build keeps the case of names, and the generators find a rule only under its
// field's exact spelling: a field element written in other letters used to be saved under them,
// and the field then got its empty value. It is stored under the spelling the dictionary of the
// target table gives the field (the target-ERP dictionary's, or the legacy table's own), or
// refused by name where the letters leave the field unknown.
TEST_P(MoCommandTest, ALegacyObjectsFieldElementInOtherLettersTakesTheDictionarysSpelling)
{
    // Gives profile 7 a lookup application, which makes it legacy while its target stays the
    // target-ERP table. That is why the rule elements of tdsls400 are written in small letters in
    // the cases below, as orno and rate__2, where the other tests see capitals.
    connection().exec(QStringLiteral("update zqmap100 set apln = 'SRC' where mprf = 7"));
    test::mo::insert(connection(), "zqmap100", "mprf sapp tapp vers rele cust scme deph",
                     {17, QStringLiteral("LGY"), QStringLiteral("LGY"), QStringLiteral("B61U"),
                      QStringLiteral("a7"), QStringLiteral("lgy1"), QStringLiteral("N"), 1});
    test::mo::insert(connection(), "zqddi100", "appl extn", {QStringLiteral("LGY"), 0});
    test::mo::insert(connection(), "zqusr100", "usrn name defa",
                     {QByteArray("erin"), QStringLiteral("erin"), QByteArray::fromHex("00000011")});
    // Name and NAME are two fields of one table that differ in case alone. They make the case
    // possible in which "name" fits both and the save cannot choose, whereas "city" and "CUSTNO"
    // each fit exactly one field.
    int seqn = 0;
    for (const char* name : {"CustNo", "Name", "NAME", "City"})
        test::mo::insert(connection(), "zqlgy150", "appl cpac cmod flno seqn flna dsca dtyp",
                         {QStringLiteral("LGY"), QStringLiteral("zq"), QStringLiteral("tbl"),
                          QStringLiteral("CUSTOMER_MASTER"), ++seqn, QString::fromLatin1(name),
                          QString::fromLatin1(name), QStringLiteral("S")});
    addLegacyObject(connection(), 17, QStringLiteral("B61Ua7lgy1"), QStringLiteral("zq"),
                    QStringLiteral("tbl"), QStringLiteral("CUSTOMER_MASTER"));
    const struct
    {
        const char* name;
        int profile;
        const char* object;
        const char* user;
        const char* rule;   // the rule element the case writes in its place
        QStringList added;  // field elements added to its dump
        // Written in the order the query below gives, in which capitals come before small letters:
        // NAME stands before Name. An empty list marks a case that must be refused, and then the
        // text in refused is looked for.
        QStringList stored; // the object's rule fields after the save; empty: refused
        const char* refused;
    } cases[] = {
        {"target-ERP table, a field in capitals",
         7,
         "tdsls400",
         "alice",
         "<orno TYPE=\"0\" TEXT=\"\">  a.code</orno>",
         {"<ORNO TYPE=\"0\" TEXT=\"\">  a.code</ORNO>"},
         {"date", "orno", "rate(2)"},
         ""},
        {"target-ERP table, an array element in capitals",
         7,
         "tdsls400",
         "alice",
         "<rate__2 TYPE=\"1\" TEXT=\"7\">a.r * 2</rate__2>",
         {"<RATE__3 TYPE=\"0\" TEXT=\"\">1</RATE__3>"},
         {"date", "orno", "rate(3)"},
         ""},
        {"target-ERP table, a field it lacks",
         7,
         "tdsls400",
         "alice",
         "<orno TYPE=\"0\" TEXT=\"\">  a.code</orno>",
         {"<ORNX TYPE=\"0\" TEXT=\"\">a.code</ORNX>"},
         {},
         "Rule for field ORNX in dump 1: the target table tdsls400 has no field ORNX"},
        {"legacy table, fields in other letters",
         17,
         "zqtblCUSTOMER_MASTER",
         "erin",
         "<CustNo TYPE=\"0\" TEXT=\"\">clients.code</CustNo>",
         {"<CUSTNO TYPE=\"0\" TEXT=\"\">clients.code</CUSTNO>",
          "<city TYPE=\"0\" TEXT=\"\">clients.town</city>"},
         {"City", "CustNo"},
         ""},
        {"legacy table, fields spelled as the table spells them",
         17,
         "zqtblCUSTOMER_MASTER",
         "erin",
         "<City TYPE=\"0\" TEXT=\"\">clients.town</City>",
         {"<NAME TYPE=\"0\" TEXT=\"\">clients.name</NAME>", "<Name TYPE=\"0\" TEXT=\"\">clients.name</Name>"},
         {"CustNo", "NAME", "Name"},
         ""},
        {"legacy table, a name two of its fields answer to",
         17,
         "zqtblCUSTOMER_MASTER",
         "erin",
         "<CustNo TYPE=\"0\" TEXT=\"\">clients.code</CustNo>",
         {"<name TYPE=\"0\" TEXT=\"\">clients.name</name>"},
         {},
         "Rule for field name in dump 1: the target table zqtblCUSTOMER_MASTER has the fields Name and NAME, "
         "which differ in letter case only; name the field as the table spells it"},
        {"legacy table, a field it lacks",
         17,
         "zqtblCUSTOMER_MASTER",
         "erin",
         "<CustNo TYPE=\"0\" TEXT=\"\">clients.code</CustNo>",
         {"<CustNr TYPE=\"0\" TEXT=\"\">clients.code</CustNr>"},
         {},
         "Rule for field CustNr in dump 1: the target table zqtblCUSTOMER_MASTER has no field CustNr"},
    };
    test::TempDir temp;
    // The cases build on each other. An accepted save stays in the tables, and the next case has
    // to find its rule element in the document as that save left it: the one that replaces City
    // works only because the one before it stored that rule. A new or moved case has to keep this
    // chain whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList object = {QStringLiteral("--repo"),    repoString(),
                                    QStringLiteral("--profile"), QString::number(c.profile),
                                    QStringLiteral("--object"),  QString::fromLatin1(c.object),
                                    QStringLiteral("--user"),    QString::fromLatin1(c.user)};
        const HostRun read = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + object);
        ASSERT_EQ(read.rc, 0) << read.err.toStdString();
        QString document = read.out;
        ASSERT_TRUE(document.contains(QLatin1String(c.rule))) << document.toStdString();
        document.replace(QLatin1String(c.rule), c.added.join(QString()));
        // Taken anew in each round, because the accepted cases change the rules.
        const QString before = test::tableRows(connection(), {"zqmap140"}).join(QLatin1Char('\n'));
        const QString file = temp.file(QStringLiteral("object.xml"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(document.toUtf8());
        f.close();
        const HostRun saved =
            runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("save")} + object + QStringList{file});
        if (c.stored.isEmpty()) {
            EXPECT_EQ(saved.rc, 1);
            EXPECT_EQ(saved.out, QString());
            EXPECT_TRUE(saved.err.contains(QLatin1String(c.refused))) << saved.err.toStdString();
            EXPECT_EQ(test::tableRows(connection(), {"zqmap140"}).join(QLatin1Char('\n')), before);
            continue;
        }
        EXPECT_EQ(saved.rc, 0) << saved.err.toStdString();
        EXPECT_EQ(saved.err, QString());
        QStringList fields;
        // Cutting the first five characters off the code leaves the last key part: "400" for
        // tdsls400 and "CUSTOMER_MASTER" for the legacy table. Together with the profile it picks
        // the rules of the saved object.
        db::Rows rows = connection().query(
            QStringLiteral("select fdnm from zqmap140 where mprf = ? and tflno = ? order by fdnm"),
            {c.profile, QString::fromLatin1(c.object).mid(5)});
        while (rows.next())
            fields << rows.value(0).toString();
        EXPECT_EQ(fields, c.stored);
        // Saved back unchanged, the object keeps them.
        const HostRun again = runQorx(QStringList{QStringLiteral("mo"), QStringLiteral("read")} + object);
        // Turns a stored name into its element name: the opening bracket becomes two underscores
        // and the closing one goes, so "rate(3)" is looked for as "<rate__3 TYPE=". With TYPE as
        // its first attribute the match is a rule; the field elements of the target table begin
        // with No.
        for (const QString& field : c.stored)
            EXPECT_TRUE(again.out.contains(
                QLatin1Char('<') +
                QString(field).replace(QStringLiteral("("), QStringLiteral("__")).remove(QLatin1Char(')')) +
                QStringLiteral(" TYPE=")))
                << again.out.toStdString();
    }
}

// Tests written with TEST_P run only once their suite is instantiated with parameters, which this
// macro does for all the tests above.
QORX_INSTANTIATE_REPOSITORY_TEST(MoCommandTest);

/*
 * Checks how the mapping-object saver turns a document into rows, which errors it reports and that
 * a failed save changes nothing. Most tests go through the late-bound component: read() fetches a
 * document, save() hands it to a new saver, and rows() or a snapshot shows what the tables then
 * hold. The clock is fixed so that dates are predictable, and snapshots taken before a save are
 * the measure for everything that must stay. One long test makes each statement of a save fail in
 * turn. The last tests reach the saver class directly, for its field-name conversion and its
 * handling of a parser class that cannot be created.
 */
#include "MappingObjectSaver.h"
#include "MoFixture.h"
#include <QDir>

#include "Clock.h"
#include "ComponentRegistry.h"
#include "StatementFaults.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

// The edited-save test expects this moment in ldat as the text "1/2/2026 3:04:05 AM".
const QDateTime kSavedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
const QString kCrLf = QStringLiteral("\r\n");

class MappingObjectSaverTest : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        // After a skip in the base class neither the fixture nor the clock may be touched, as the
        // connection may not be usable.
        if (IsSkipped())
            return;
        test::mo::buildFixture(connection());
        Clock::setFixed(kSavedAt);
    }
    void TearDown() override
    {
        // Gives real time back before the base class cleans up, so that the fixed moment does not
        // outlast this test.
        Clock::reset();
        test::RepositoryTest::TearDown();
    }

    QString read(int profile, const QString& name, const QString& user, QString* moName = nullptr)
    {
        auto r = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
        late::setProperty(r.get(), QStringLiteral("ConnectionString"), repoString());
        late::setProperty(r.get(), QStringLiteral("MOProfile"), profile);
        late::setProperty(r.get(), QStringLiteral("MOName"), name);
        late::setProperty(r.get(), QStringLiteral("User"), user);
        EXPECT_TRUE(late::call(r.get(), QStringLiteral("GetMOXML")).toBool())
            << late::property(r.get(), QStringLiteral("MOError")).toString().toStdString();
        // The reader may replace the requested name with that of the M-script's base table; a
        // caller that saves the document needs the replaced name, others leave the pointer null.
        if (moName)
            *moName = late::property(r.get(), QStringLiteral("MOName")).toString();
        return late::property(r.get(), QStringLiteral("MOXML")).toString();
    }

    // Saves with a new saver object, as a host does; returns the result and the error text.
    std::pair<bool, QString> save(int profile, const QString& name, const QString& user, const QString& xml)
    {
        auto s = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.UpdateMO"));
        late::setProperty(s.get(), QStringLiteral("ConnectionString"), repoString());
        late::setProperty(s.get(), QStringLiteral("MigrationProfile"), profile);
        late::setProperty(s.get(), QStringLiteral("User"), user);
        late::setProperty(s.get(), QStringLiteral("MappingObjectName"), name);
        // Assigned last, and not a plain store: the text is parsed at once, so an invalid document
        // has recorded its error before SaveMappingObject is called.
        late::setProperty(s.get(), QStringLiteral("MappingObject"), xml);
        const bool ok = late::call(s.get(), QStringLiteral("SaveMappingObject")).toBool();
        // Both values are needed, because a save can succeed and still leave an error text, as
        // with a missing PREC.
        return {ok, late::property(s.get(), QStringLiteral("MappingObjectError")).toString()};
    }

    // Turns each row into one string with "|" between the columns, which keeps expectations short.
    // A query that can give several rows needs an order by, since the lists are compared in order.
    QStringList rows(const char* sql)
    {
        QStringList out;
        db::Rows r = connection().query(QString::fromLatin1(sql));
        while (r.next()) {
            QStringList values;
            // NULL is written as <null> and an empty text as nothing, because the saver treats the
            // two differently and the tests have to see which was stored.
            for (int i = 0; i < r.columnCount(); ++i)
                values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace

TEST_P(MappingObjectSaverTest, ReadSaveReadLeavesDocumentAndRowsAsTheyWere)
{
    // Taken once before the loop, so a change left by one object would also show up in the rounds
    // after it.
    const QStringList before = test::mo::snapshot(connection());
    // Codes are stored in lower case; a name in capitals finds and writes the same rows.
    for (const char* object : {"tdsls400", "tdsls401", "TDSLS400"}) {
        SCOPED_TRACE(object);
        QString name;
        const QString first = read(7, QString::fromLatin1(object), QStringLiteral("alice"), &name);
        // Uses the name the reader gave back, not the one asked for, since a child table of an
        // M-script is saved under its base name.
        const auto [ok, error] = save(7, name, QStringLiteral("alice"), first);
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(error, QString());
        EXPECT_EQ(read(7, QString::fromLatin1(object), QStringLiteral("alice")), first);
        EXPECT_EQ(test::mo::snapshot(connection()), before);
    }
}

TEST_P(MappingObjectSaverTest, EditedSaveWritesTheEditedRows)
{
    // The document mixes the forms a host may send: a query on one line, one without "selectdo",
    // TEXT as "0", as a number and absent, and TYPE as "0", empty and as a letter. Its TT value
    // matches no table and does not matter for an ordinary object, whose dump rows go to its own
    // key.
    const QString xml = QStringLiteral(
        "<tdsls400><PREC TEXT=\"0\">  if a&#13;\n  then</PREC><SRCTBL>aabbb001</SRCTBL><VAR>long x</VAR>"
        "<QUERY ST=\"aabbb001\" TEXT=\"9\">select a from aabbb001 where b=1 order by c selectdo d "
        "endselect</QUERY>"
        "<QUERY ST=\"aabbb002\">select x from aabbb002</QUERY>"
        "<DUMP No=\"3\" TT=\"ignored\"><AMNT TYPE=\"0\" TEXT=\"0\">x</AMNT><AMNT__3 TYPE=\"\" "
        "TEXT=\"4\">y</AMNT__3>"
        "<A__B__1 TYPE=\"x\">z</A__B__1></DUMP>"
        "<FUNCTIONS>  f()</FUNCTIONS></tdsls400>");
    const auto [ok, error] = save(7, QStringLiteral("tdsls400"), QStringLiteral("alice"), xml);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(error, QString());

    const QString where =
        QStringLiteral(" where mprf = 7 and tcpac = 'td' and tcmod = 'sls' and tflno = '400'");
    // PREC comes back with its leading blanks and a real CR LF, and its TEXT of "0" becomes NULL.
    // The comment "note" is not part of the document, so the save has to keep it from the stored
    // row.
    EXPECT_EQ(
        rows(("select vers, rele, cust, prtx, txtn, stbl, vari, lusr, stat, ldat, comt, isms from zqmap120" +
              where)
                 .toLatin1()),
        QStringList{QStringLiteral(
            "B61U|a7|std1|  if a\r\n  then|<null>|aabbb001|long x|alice|M|1/2/2026 3:04:05 AM|note|0")});
    // The one-line query is not in the stored layout, so the parser's parts are written: a line
    // per clause and "b=1" spaced as "b = 1". The TEXT of 9 goes to the S row, while the D and X
    // rows get an empty text number.
    EXPECT_EQ(
        rows(("select scpac, scmod, sflno, icod, qury, txtn from zqmap130" + where +
              " order by scpac, scmod, sflno, icod")
                 .toLatin1()),
        (QStringList{QStringLiteral("aa|bbb|001|D|d|"),
                     QStringLiteral("aa|bbb|001|S|select a\r\nfrom aabbb001\r\nwhere b = 1\r\norder by c|9"),
                     // Nothing after "endselect" leaves a blank end part, which is written.
                     QStringLiteral("aa|bbb|001|X|  |"),
                     // Without "endselect" there is no end part and no X row; no TEXT: an empty
                     // txtn (only "0" means NULL).
                     QStringLiteral("aa|bbb|002|S|select x\r\nfrom aabbb002|")}));
    // Element names turn back into field names, AMNT__3 into amnt(3) and A__B__1 into a__b(1).
    // TYPE "0" gives 0, and the empty one and "x" both give 1. TEXT "0" gives NULL, "4" stays 4,
    // and a missing one is stored empty.
    EXPECT_EQ(rows(("select dnum, fdnm, mrul, type, stat, txtn from zqmap140" + where + " order by fdnm")
                       .toLatin1()),
              (QStringList{QStringLiteral("3|a__b(1)|z|1|A|"), QStringLiteral("3|amnt|x|0|A|<null>"),
                           QStringLiteral("3|amnt(3)|y|1|A|4")}));
    // Leading blanks in the function text are kept as well.
    EXPECT_EQ(rows(("select func from zqmap160" + where).toLatin1()), QStringList{QStringLiteral("  f()")});
}

TEST_P(MappingObjectSaverTest, FailedSaveLeavesEveryRowAndGivesTheChain)
{
    const QString good = read(7, QStringLiteral("tdsls400"), QStringLiteral("alice"));
    QString parserError = good;
    // The pattern has two blanks after the equals sign because the reader passes the stored text
    // on unchanged; written with one it would not match and the document would stay valid.
    parserError.replace(QStringLiteral("where a.x =  1"), QStringLiteral("where a.x = 1 order a"));
    // Shared by the expectation below, where the same message appears twice: once from the step
    // that met the error and once from the step that called it, which adds the table name.
    const QString parserText = QStringLiteral(
        "Syntax ERROR near ORDER BY clause of the Select Query. in saving Main Query for aabbb001");
    const QString dev = QStringLiteral("Development VRC does not exist for the SCM Enabled VRC");

    struct Case
    {
        const char* name;
        int profile;
        const char* user;
        QString xml;
        QString error;
    };
    // An error text starts with the number, followed by the steps from the innermost outwards,
    // then the messages in the same order. For the missing development VRC the steps run from
    // GetDevelopmentVRC up to SaveMapping Object, and the message is repeated as it passes through
    // them.
    const Case cases[] = {
        {"UnknownUser", 7, "zed", good,
         QStringLiteral(
             "2001:Check User;\r\nSaveMapping Object:User does Not Exist;\r\nError Saving Mapping Object")},
        {"OtherWorkingProfile", 7, "dave", good,
         QStringLiteral(
             "2002:Check User;\r\nSaveMapping Object:User's Working Migration Profile differs from the "
             "current "
             "Migration Profile Mapping Object Could not be Saved;\r\nError Saving Mapping Object")},
        {"NoDevelopmentVrc", 9, "carol", good,
         QStringLiteral("2008:GetDevelopmentVRC;\r\nGetWorking VCR;\r\nCheck User;\r\nSaveMapping Object:") +
             dev + QStringLiteral(";\r\n") + dev + QStringLiteral(";\r\n") + dev +
             QStringLiteral(";\r\nError Saving Mapping Object")},
        {"ParserError", 7, "alice", parserError,
         QStringLiteral("112:Save Query;\r\nSave Main Queries;\r\nSaveMapping Object:") + parserText +
             QStringLiteral(";\r\n") + parserText +
             QStringLiteral(" While saving Main Query for table aabbb001;\r\nError Saving Mapping Object")},
        {"InvalidXml", 7, "alice", QStringLiteral("<tdsls400><PREC>unclosed</tdsls400>"),
         QStringLiteral("2000:Assigning the XML;\r\nSaveMapping Object:Not a Valid XML;\r\nError Saving "
                        "Mapping Object")},
    };
    // One snapshot serves all cases, because a failed save must leave the state from which the
    // next case starts.
    const QStringList before = test::mo::snapshot(connection());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [ok, error] =
            save(c.profile, QStringLiteral("tdsls400"), QString::fromLatin1(c.user), c.xml);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(test::mo::snapshot(connection()), before);
    }
}

TEST_P(MappingObjectSaverTest, InvalidXmlIsKeptInAPrivateFile)
{
    // Has to exist before the saver gets the bad text, as the copies are looked for in its "temp"
    // folder further down.
    test::TempDir temp;
    const QString text = QStringLiteral("<tdsls400><PREC>secret");
    auto s = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.UpdateMO"));
    // No connection, profile or user is set: the assignment alone must record the error and keep
    // the copy.
    late::setProperty(s.get(), QStringLiteral("MappingObject"), text);
    // Despite the variable's name this is the complete error text, of which only the beginning is
    // fixed.
    const QString path = late::property(s.get(), QStringLiteral("MappingObjectError")).toString();
    EXPECT_TRUE(path.startsWith(QStringLiteral("2000:Assigning the XML:Not a Valid XML")));
    // Two assignments keep two copies; neither is readable by anyone but the owner.
    late::setProperty(s.get(), QStringLiteral("MappingObject"), text);
    const QDir folder(temp.file(QStringLiteral("temp")));
    const QStringList files = folder.entryList({QStringLiteral("bad_XML*")}, QDir::Files);
    // Exactly two files, so the second assignment of the same text did not overwrite the first
    // copy. The test stops on another number, since the loop would prove nothing on an empty list.
    ASSERT_EQ(files.size(), 2);
    for (const QString& f : files) {
        QFile file(folder.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), text.toLatin1());
        // The mask picks out reading and writing by group and others, so the result must be empty;
        // the owner's own permissions are not looked at.
        EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                        QFileDevice::WriteGroup | QFileDevice::WriteOther),
                  QFileDevice::Permissions());
    }
}

TEST_P(MappingObjectSaverTest, MissingElementsAndIgnoredNames)
{
    // No PREC: the header is still written with an empty pre-condition and text number (status D
    // because the stored row has a comment) and
    // the save succeeds with 2014 recorded. A 9-character name is ignored: the 8-character one
    // set before stays.
    auto s = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.UpdateMO"));
    late::setProperty(s.get(), QStringLiteral("ConnectionString"), repoString());
    late::setProperty(s.get(), QStringLiteral("MigrationProfile"), 7);
    late::setProperty(s.get(), QStringLiteral("User"), QStringLiteral("alice"));
    late::setProperty(s.get(), QStringLiteral("MappingObjectName"), QStringLiteral("tdsls400"));
    late::setProperty(s.get(), QStringLiteral("MappingObjectName"), QStringLiteral("tdsls4000"));
    // A name that is too short is ignored like the one that is too long: 7 and 9 characters both
    // leave tdsls400 in place, which the rows checked below confirm.
    late::setProperty(s.get(), QStringLiteral("MappingObjectName"), QStringLiteral("tdsls40"));
    late::setProperty(s.get(), QStringLiteral("MappingObject"),
                      QStringLiteral("<tdsls400><SRCTBL/><VAR/><FUNCTIONS>   </FUNCTIONS></tdsls400>"));
    // True although 2014 is recorded, so the result alone does not tell a host that something was
    // missing.
    EXPECT_TRUE(late::call(s.get(), QStringLiteral("SaveMappingObject")).toBool());
    EXPECT_EQ(
        late::property(s.get(), QStringLiteral("MappingObjectError")).toString(),
        QStringLiteral("2014:GetPreCondition;\r\nGetText:Precondition does not Exist;\r\n"
                       "Object variable or With block variable not set In getting Documentation Number"));
    const QString where =
        QStringLiteral(" where mprf = 7 and tcpac = 'td' and tcmod = 'sls' and tflno = '400'");
    // Empty texts, not NULL: the generator cannot turn NULL into text.
    EXPECT_EQ(rows(("select prtx, txtn, stat from zqmap120" + where).toLatin1()),
              QStringList{QStringLiteral("||D")});
    // The fixture has query, dump and function rows for this object, so a count of 0 means that
    // the save removed what the document no longer contains. A FUNCTIONS element holding nothing
    // but blanks counts as empty here.
    EXPECT_EQ(rows(("select count(*) from zqmap130" + where).toLatin1()), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rows(("select count(*) from zqmap140" + where).toLatin1()), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rows(("select count(*) from zqmap160" + where).toLatin1()), QStringList{QStringLiteral("0")});
    // The record stays: a second save on the same object changes nothing.
    EXPECT_FALSE(late::call(s.get(), QStringLiteral("SaveMappingObject")).toBool());
}

TEST_P(MappingObjectSaverTest, MScriptDumpsGoToTheirTables)
{
    // Two names have 9 characters instead of 8: TDSLS4033 in the table list and tdsls4022 in the
    // second dump. Both are dropped without an error, and with the second goes its rule "lost".
    const QString xml = QStringLiteral(
        "<tdmsc001><MSCRIPT><TDSLS401/><TDSLS402/><TDSLS4033/></MSCRIPT><PREC>p</PREC><SRCTBL/><VAR/>"
        "<DUMP No=\"1\" TT=\"TDSLS402\"><ORNO TYPE=\"0\">r1</ORNO></DUMP>"
        "<DUMP No=\"2\" TT=\"tdsls4022\"><DATE TYPE=\"0\">lost</DATE></DUMP>"
        "<FUNCTIONS>function g()</FUNCTIONS></tdmsc001>");
    const auto [ok, error] = save(7, QStringLiteral("tdmsc001"), QStringLiteral("alice"), xml);
    ASSERT_TRUE(ok) << error.toStdString();
    // The header is written once per listed table with the same pre-condition; the name of 9
    // characters adds no third row.
    EXPECT_EQ(
        rows("select tcpac, tcmod, tflno, prtx from zqmap120 where mprf = 7 and isms = 1 order by tflno"),
        (QStringList{QStringLiteral("td|sls|401|p"), QStringLiteral("td|sls|402|p")}));
    // TT decides the table in an M-script, in capitals or not. The rule the fixture held for
    // tdsls401 is gone, as the new document has no dump for it.
    EXPECT_EQ(
        rows("select tflno, dnum, fdnm, mrul from zqmap140 where mprf = 7 and tflno <> '400' order by tflno"),
        QStringList{QStringLiteral("402|1|orno|r1")});
    // The functions belong to the M-script as a whole and are stored once, under the key of the
    // base table tdmsc001.
    EXPECT_EQ(rows("select tflno, func from zqmap160 where mprf = 7 and tflno = '001'"),
              QStringList{QStringLiteral("001|function g()")});
}

TEST_P(MappingObjectSaverTest, CheckedOutObjectIsSavedUnderTheDevelopmentVrc)
{
    // Read as bob, who holds the check-out, so the document is the development copy and contains
    // the text replaced below.
    const QString xml = read(8, QStringLiteral("tdsls400"), QStringLiteral("bob"));
    QString edited = xml;
    edited.replace(QStringLiteral("dev rule"), QStringLiteral("new rule"));
    const auto [ok, error] = save(8, QStringLiteral("tdsls400"), QStringLiteral("bob"), edited);
    ASSERT_TRUE(ok) << error.toStdString();
    // The query has no filter on vers, so it would also show a dump row written under the
    // profile's own version by mistake.
    EXPECT_EQ(rows("select vers, rele, cust, mrul from zqmap140 where mprf = 8"),
              QStringList{QStringLiteral("B61D|a7|dev1|new rule")});
    // The copy under the profile's version must come through the save untouched.
    EXPECT_EQ(rows("select prtx from zqmap120 where mprf = 8 and vers = 'B61U'"),
              QStringList{QStringLiteral("profile copy")});
}

// Under revision control a save writes the development copy, so it needs a check-out held by the
// saving user; otherwise it would make a check-out nobody made.
TEST_P(MappingObjectSaverTest, UnderRevisionControlOnlyTheHolderOfTheCheckOutSaves)
{
    // Must come before the changes below, while bob still holds the check-out and the reader gives
    // him the development copy.
    const QString xml = read(8, QStringLiteral("tdsls400"), QStringLiteral("bob"));
    const struct
    {
        const char* name;
        const char* change;
        QString error;
    } cases[] = {
        {"HeldByAnother", "update zqmap120 set logn = 'carol' where mprf = 8 and vers = 'B61D'",
         QStringLiteral("2022:Check Out;\r\nSaveMapping Object:Mapping object tdsls400 is checked out by carol; only "
                        "that user can save it;\r\nError Saving Mapping Object")},
        {"NotCheckedOut", "delete from zqmap120 where mprf = 8 and vers = 'B61D'",
         QStringLiteral("2022:Check Out;\r\nSaveMapping Object:Mapping object tdsls400 is not checked out; check it "
                        "out before saving it;\r\nError Saving Mapping Object")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connection().exec(QString::fromLatin1(c.change));
        // Taken after the change, so that the comparison covers the save alone.
        const QStringList before = test::mo::snapshot(connection());
        const auto [ok, error] = save(8, QStringLiteral("tdsls400"), QStringLiteral("bob"), xml);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(test::mo::snapshot(connection()), before);
    }
}

// Whichever statement of a save fails, the save reports failure and every mapping-object row is
// as it was. Each faulted save writes an edited text over the object as read, so that any part of
// it that stayed would show.
TEST_P(MappingObjectSaverTest, AFailureAtAnyStatementLeavesEveryRowAsItWas)
{
    const struct
    {
        const char* name;
        const char* object;
        QString original; // empty: the object as read
        QString edited;
    } cases[] = {
        {"ordinary object", "tdsls400", QString(),
         QStringLiteral("<tdsls400><PREC TEXT=\"0\">if a</PREC><SRCTBL>aabbb001</SRCTBL><VAR>long x</VAR>"
                        "<QUERY ST=\"aabbb001\" TEXT=\"9\">select a from aabbb001 where b=1 selectdo d endselect"
                        "</QUERY><QUERY ST=\"aabbb002\">select x from aabbb002</QUERY>"
                        "<DUMP No=\"3\" TT=\"x\"><AMNT TYPE=\"0\" TEXT=\"0\">x</AMNT><AMNT__3 TYPE=\"\" "
                        "TEXT=\"4\">y</AMNT__3></DUMP><FUNCTIONS>f()</FUNCTIONS></tdsls400>")},
        {"M-script", "tdmsc001",
         QStringLiteral("<tdmsc001><MSCRIPT><TDSLS401/><TDSLS402/></MSCRIPT><PREC>ms pre</PREC><SRCTBL/><VAR/>"
                        "<DUMP No=\"1\" TT=\"TDSLS401\"><ORNO TYPE=\"0\">\"A\"</ORNO></DUMP>"
                        "<DUMP No=\"2\" TT=\"TDSLS402\"><DATE TYPE=\"0\">0</DATE></DUMP>"
                        "<FUNCTIONS>function g()</FUNCTIONS></tdmsc001>"),
         QStringLiteral("<tdmsc001><MSCRIPT><TDSLS401/><TDSLS402/></MSCRIPT><PREC>p</PREC><SRCTBL/><VAR/>"
                        "<DUMP No=\"1\" TT=\"TDSLS402\"><ORNO TYPE=\"0\">r1</ORNO></DUMP>"
                        "<FUNCTIONS>function g()</FUNCTIONS></tdmsc001>")},
    };
    const QString user = QStringLiteral("alice");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString object = QString::fromLatin1(c.object);
        // An original given in the case is used word for word; otherwise the fixture's own object
        // is read, which has to happen before the first save.
        const QString asRead = c.original.isEmpty() ? read(7, object, user) : c.original;
        // The state every round starts from is what an edit and a save of the read document leave:
        // rows written afresh hold empty texts where the fixture's rows held NULL.
        ASSERT_TRUE(save(7, object, user, asRead).first);
        ASSERT_TRUE(save(7, object, user, c.edited).first);
        ASSERT_TRUE(save(7, object, user, asRead).first);
        // Every later round is measured against this state, reached by saving the original over
        // the edited document.
        const QStringList before = test::mo::snapshot(connection());

        quint64 n = 0;
        {
            // Without a number no statement is made to fail; the object merely counts them. The
            // block ends its life before the saves below, which must not be counted.
            test::StatementFaults count;
            // The saver opens a connection of its own from the connection string, so counting or
            // failing statements on the existing ones would miss it.
            count.coverNewConnections();
            const auto [ok, error] = save(7, object, user, c.edited);
            ASSERT_TRUE(ok) << error.toStdString();
            n = count.count();
        }
        // If the edit left the rows as they were, the comparisons in the loop would hold even for
        // a save that was written in part.
        ASSERT_NE(test::mo::snapshot(connection()), before);
        ASSERT_TRUE(save(7, object, user, asRead).first);
        ASSERT_EQ(test::mo::snapshot(connection()), before);

        // Counts from 1, as k names the statement that fails. No repair is needed between rounds,
        // because a failed save leaves the rows as they were and the next round starts from the
        // same state.
        for (quint64 k = 1; k <= n; ++k) {
            test::StatementFaults fault(k);
            fault.coverNewConnections();
            const auto [ok, error] = save(7, object, user, c.edited);
            // The list counts from 0, so statement 1 is found at index 0. The size is checked
            // first, and "?" stands in if fewer statements were recorded than expected.
            const std::string statement =
                fault.statements().size() >= qsizetype(k) ? fault.statements()[qsizetype(k - 1)].toStdString() : "?";
            EXPECT_FALSE(ok) << "statement " << k << ": " << statement;
            // Whatever fails, the text must end with the outermost message, so the error has
            // passed through the whole chain.
            EXPECT_TRUE(error.endsWith(QStringLiteral("Error Saving Mapping Object"))) << error.toStdString();
            EXPECT_EQ(test::mo::snapshot(connection()), before) << "statement " << k << ": " << statement;
        }
    }
}

// The TEST_P further down is covered too, because GoogleTest combines tests and instantiations
// when it registers them at start-up, not in source order.
QORX_INSTANTIATE_REPOSITORY_TEST(MappingObjectSaverTest);

TEST(MappingObjectSaver, OriginalFieldNameTurnsOnlyAFinalIndexBack)
{
    // An index is the last "__" followed by nothing but digits up to the end: a__b__1 gives
    // a__b(1), whereas x__1y and a__ stay as they are. With three underscores the last two belong
    // to the index, so a___3 gives a_(3). Nothing need stand before it, as __7 shows.
    const std::pair<const char*, const char*> cases[] = {
        {"rate__2", "rate(2)"}, {"rate", "rate"}, {"a__b__1", "a__b(1)"}, {"a__b", "a__b"},
        {"a__", "a__"},         {"__7", "(7)"},   {"a___3", "a_(3)"},     {"a__12", "a(12)"},
        {"x__1y", "x__1y"},     {"_1", "_1"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(mo::MappingObjectSaver::originalFieldName(QString::fromLatin1(in)),
                  QString::fromLatin1(out));
    }
}

TEST(MappingObjectSaver, MissingParserClassIsRecordedAtCreation)
{
    mo::MappingObjectSaver::Options options;
    options.parserClass = QStringLiteral("Qorx20QueryParser.NoSuchParser");
    mo::MappingObjectSaver saver(options);
    // A class that cannot be created does not make the constructor throw; the error is recorded,
    // so a host learns of it by asking.
    EXPECT_EQ(saver.errors().number(), 429);
    EXPECT_TRUE(saver.errorText().startsWith(QStringLiteral("429:Class Initialization:")));
    // The save then stops before it writes anything, whatever the connection.
    saver.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=/nonexistent/folder/x.db"));
    EXPECT_FALSE(saver.saveMappingObject());
}

TEST_P(MappingObjectSaverTest, TrailingCommaInSourceTablesAddsNoTable)
{
    QString xml = read(7, QStringLiteral("tdsls400"), QStringLiteral("alice"));
    // The comma leaves an empty entry behind the one real table, which must not be taken for a
    // table name.
    xml.replace(QStringLiteral("<SRCTBL>aabbb001</SRCTBL>"), QStringLiteral("<SRCTBL>aabbb001,</SRCTBL>"));
    const auto [ok, error] = save(7, QStringLiteral("tdsls400"), QStringLiteral("alice"), xml);
    ASSERT_TRUE(ok) << error.toStdString();
    const QString again = read(7, QStringLiteral("tdsls400"), QStringLiteral("alice"));
    EXPECT_TRUE(again.contains(QStringLiteral("<SRCTBL>aabbb001,</SRCTBL>")));
    // The stored text keeps its comma, yet AABBB001 is the last element in SRCTAB, so the empty
    // entry has added nothing after it.
    EXPECT_TRUE(again.endsWith(QStringLiteral("</AABBB001></SRCTAB></tdsls400>")));
}

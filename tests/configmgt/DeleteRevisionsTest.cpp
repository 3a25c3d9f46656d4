/*
 * Deletes the revisions of one profile and checks both effects: the log files under SCMLogs in the
 * given folder, and the rows that remain in the revision tables. The tests insert equal revisions
 * for customers CUS1 and STND and delete those of CUS1, so the STND rows show whether the deletion
 * goes too far. Expected logs are put together as lists of lines, joined with CRLF and compared
 * with the whole file. Dates and file names can be literals because the clock stands at 12/13/2024
 * 3:04:05 PM.
 */
#include "ScmTestBase.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString stars(int n)
{
    return QString(n, QLatin1Char('*'));
}

// Reads the bytes as they are, without translating line ends, so that CRLF can be checked. A file
// that cannot be opened yields "<missing>", which a failed comparison then shows, where an empty
// text could be taken for an empty log.
QString file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
}

// The last line gets a CRLF too: the lines a and b give "a\r\nb\r\n". An empty string at the end
// of a list therefore stands for one more blank line in the file.
QString text(const QStringList& lines)
{
    return lines.join(kCrLf) + kCrLf;
}

// The heading that precedes the rows of one table. The width n of the two star lines is passed in
// because it differs from table to table and does not follow from the title.
QStringList section(int n, const char* title)
{
    return {QString(),
            stars(n),
            QString::fromLatin1(title),
            QStringLiteral("Migration Profile:2"),
            QStringLiteral("Version Release Customer :B61A_01_CUS1"),
            stars(n)};
}

const QStringList kDrHeader = {
    QString(),
    QStringLiteral("*************Start Log Report for  Deleted Revision of a Profile "
                   "****************"),
    QStringLiteral("Login :admin"),
    QStringLiteral("Date on Which Deletion of Revisions for a  Profile was Done : "
                   "12/13/2024 3:04:05 PM"),
    stars(81),
    QString()};
const QString kDrEnd =
    QStringLiteral("*************End of  Log Report for  Deleted Revision of a Profile **************");

class DeleteRevisionsTest : public ScmTest
{
protected:
    // One revision row in every table, some columns NULL, and the same under another VRC.
    void addRevisions()
    {
        // CUS1 is the customer whose revisions get deleted; STND has the same rows and must keep
        // them.
        for (const char* cust : {"CUS1", "STND"}) {
            // The seven leading columns that five of the six tables share. The table of M-script
            // links is keyed by parent and child, so its insert below takes the customer alone.
            const QVariantList key = {2, "B61A", "01", QString::fromLatin1(cust), "tc", "ibd", "001"};
            exec(
                QStringLiteral(
                    "insert into zqmap125 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, prtx, logn, "
                    "vari, csta, stbl, isms) values (?, ?, ?, ?, ?, ?, ?, 1, 'pre', null, 'v', 'C', 's', 0)"),
                key);
            exec(
                QStringLiteral(
                    "insert into zqmap135 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, "
                    "icod, revi, qury, logn, csta) values (?, ?, ?, ?, ?, ?, ?, 'tc', 'ibd', '001', 'S', 1, "
                    "'select x', 'admin', 'C')"),
                key);
            exec(QStringLiteral(
                     "insert into zqmap145 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, revi, "
                     "mrul, type, logn, stat, csta) values (?, ?, ?, ?, ?, ?, ?, 1, 'item', 1, 'r', 0, "
                     "'admin', 'A', 'U')"),
                 key);
            // The function text contains a line break, to show how a value of several lines
            // appears in the log.
            exec(QStringLiteral(
                     "insert into zqmap165 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, func, logn, "
                     "csta) values (?, ?, ?, ?, ?, ?, ?, 1, ?, 'admin', 'C')"),
                 key + QVariantList{QStringLiteral("f()\r\n{}")});
            exec(QStringLiteral(
                     "insert into zqmap175 (mprf, vers, rele, cust, bpac, bmod, bflno, revi, cpac, cmod, "
                     "cflno, logn, csta) values (2, 'B61A', '01', ?, 'td', 'sls', '400', 1, 'td', 'sls', "
                     "'401', 'admin', 'C')"),
                 {QString::fromLatin1(cust)});
            exec(
                QStringLiteral(
                    "insert into zqmap110 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, rinf, isid, "
                    "sdat, logn, pexp) values (?, ?, ?, ?, ?, ?, ?, 1, null, 'I', '2024-12-13', 'admin', 0)"),
                key);
        }
    }
    // Deletes for the CUS1 profile as admin; path is the folder in which SCMLogs is expected.
    bool deleteRevisions(const QString& path)
    {
        return scm().Delete_Revisions(fx::CustomerProfile, fx::Version, fx::Release, fx::Customer,
                                      QStringLiteral("admin"), path);
    }
    TempDir logs;
};

TEST_P(DeleteRevisionsTest, EveryRowIsLoggedThenDeletedAndCheckedOutObjectsAreListed)
{
    addRevisions();
    // Held by jdoe while admin deletes, so that the log has to tell the holder of an object from
    // the user who runs the deletion.
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001"), QStringLiteral("jdoe")));
    ASSERT_TRUE(deleteRevisions(logs.path())) << scm().errDescription().toStdString();

    // In the row for the object, the name and its 17 blanks fill 25 characters and the holder with
    // his 20 blanks fills 24.
    const QStringList checkedOut = {
        QString(),
        QStringLiteral("*************Start Log Report for  Checked Out Components of a Profile *******"),
        QStringLiteral("Login :admin"),
        QStringLiteral("Date on Which Checked Out Components Log Generated: 12/13/2024 3:04:05 PM"),
        stars(78),
        QString(),
        QStringLiteral("COMPONENTS CHECKED OUT WHILE PERFORMING GLOBAL DELETION OF REVISIONS"),
        QString(),
        stars(68),
        QStringLiteral("Component           |    Locked By             |     VRC & Profile *"),
        stars(68),
        QStringLiteral("tcibd001") + QString(17, QLatin1Char(' ')) + QStringLiteral("jdoe") +
            QString(20, QLatin1Char(' ')) + QStringLiteral("B61A_01_CUS1 : 2"),
        QString(),
        stars(68),
        QString(),
        QStringLiteral("********End of  Log Report for  Checked Out Components of a Profile **********")};
    // The file name has the hour without a leading zero, but minutes and seconds with two digits:
    // 3:04:05 becomes 3-04-05.
    EXPECT_EQ(file(logs.file(QStringLiteral("SCMLogs/CheckOutComp-12-13-2024-3-04-05.log"))),
              text(checkedOut));

    // The sections are added in the order in which the log has to hold the tables: 125, 135, 145,
    // 165, 175 and last 110.
    QStringList deleted = kDrHeader;
    // A NULL column leaves its place empty: logn was inserted as null, hence the two commas
    // between pre and v.
    deleted << section(51, "Record of Table ZQMAP125(Pre-Conditions SCM Table):                      ")
            << QStringLiteral("2,B61A,01,CUS1,tc,ibd,001,1,pre,,v,C");
    deleted << section(53, "*Record of Table ZQMAP135(Dump-Section SCMTable):")
            << QStringLiteral("2,B61A,01,CUS1,tc,ibd,001,tc,ibd,001,S,1,select x,admin,C");
    deleted << section(55, "Record of Table ZQMAP145(Field Dump Information SCM Table): ")
            << QStringLiteral("2,B61A,01,CUS1,tc,ibd,001,1,item,r,0,admin,A,U");
    // The function text starts on a line of its own after the user and keeps its line break, so
    // this one row takes three lines of the log.
    deleted << section(55, "Record of Table ZQMAP165(Funtion SCM Table): ")
            << QStringLiteral("2,B61A,01,CUS1,tc,ibd,001,1,admin\r\nf()\r\n{}");
    deleted << section(55, "Record of Table ZQMAP175(Funtion SCM Table): ")
            << QStringLiteral("2,B61A,01,CUS1,td,sls,400,td,sls,401,1,admin");
    // Here rinf is the NULL column, which gives the two commas before I.
    deleted << section(55, "Record of Table ZQMAP110(Revision Information Table): ")
            << QStringLiteral("2,B61A,01,CUS1,tc,ibd,001,1,,I,2024-12-13,admin,0");
    // The empty string at the end means that this log closes with a blank line; the log of a
    // profile without revisions does not.
    deleted << QString() << kDrEnd << QString();
    EXPECT_EQ(file(logs.file(QStringLiteral("SCMLogs/GDelRevi-12-13-2024-3-04-05.log"))), text(deleted));

    // One STND row in each of the six tables shows both that the CUS1 row is gone and that the
    // deletion kept to its own customer.
    for (const char* t : {"zqmap110", "zqmap125", "zqmap135", "zqmap145", "zqmap165", "zqmap175"})
        EXPECT_EQ(rows(QStringLiteral("select cust from %1").arg(QLatin1String(t))), QStringList{"STND"})
            << t;
    // The checked-out copy is not touched.
    EXPECT_EQ(rows(QStringLiteral("select logn from zqmap120 where vers = 'DEV1'")), QStringList{"jdoe"});
}

TEST_P(DeleteRevisionsTest, AProfileWithoutRevisionsIsToldSoInTheLog)
{
    // The result is False although a log is written, so the caller cannot conclude from a refusal
    // that there is no file.
    EXPECT_FALSE(deleteRevisions(logs.path()));
    EXPECT_EQ(scm().errDescription(),
              QStringLiteral("No revision information is available for this Profile."));
    QStringList expected = kDrHeader;
    expected << QStringLiteral("          No Revision Information Available against this Profile :2")
             << QString() << kDrEnd;
    EXPECT_EQ(file(logs.file(QStringLiteral("SCMLogs/GDelRevi-12-13-2024-3-04-05.log"))), text(expected));
    // The deletion log is the only file; no list of checked-out objects is made in this case.
    EXPECT_EQ(QDir(logs.file(QStringLiteral("SCMLogs"))).entryList(QDir::Files).size(), 1);
}

TEST_P(DeleteRevisionsTest, ALogThatCannotBeWrittenKeepsEveryRevision)
{
    addRevisions();
    ASSERT_TRUE(checkOut(QStringLiteral("tcibd001"), QStringLiteral("jdoe")));
    const QStringList before = dump();
    QDir().mkpath(logs.file(QStringLiteral("blocked")));
    // A plain file takes the name SCMLogs, so the folder of that name cannot be created there.
    QFile blocker(logs.file(QStringLiteral("blocked/SCMLogs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct
    {
        QString path;
        // The two causes are told apart by number: 76 when the given folder does not exist, 75
        // when SCMLogs cannot be made inside it.
        long number;
    } cases[] = {{logs.file(QStringLiteral("missing")), 76}, {logs.file(QStringLiteral("blocked")), 75}};
    for (const auto& c : cases) {
        EXPECT_FALSE(deleteRevisions(c.path));
        EXPECT_EQ(scm().errorNumber(), c.number);
        // Compared after each path, so that rows lost in the first attempt are not put down to the
        // second.
        EXPECT_EQ(dump(), before);
    }
    // The given folder has to exist already: a failed call must not create it.
    EXPECT_FALSE(QFileInfo::exists(logs.file(QStringLiteral("missing"))));
}

TEST_P(DeleteRevisionsTest, AProfileWithoutDevelopmentVrcIsRefusedWithoutALog)
{
    // The standard profile has no development VRC. That is found out before the log is begun, so
    // not even the SCMLogs folder appears.
    EXPECT_FALSE(scm().Delete_Revisions(fx::StandardProfile, fx::Version, fx::Release, fx::StandardCustomer,
                                        QStringLiteral("admin"), logs.path()));
    EXPECT_EQ(scm().errDescription(), QStringLiteral("Development VRC does not exist."));
    EXPECT_FALSE(QFileInfo::exists(logs.file(QStringLiteral("SCMLogs"))));
}

QORX_INSTANTIATE_REPOSITORY_TEST(DeleteRevisionsTest);

} // namespace
} // namespace qorx::test

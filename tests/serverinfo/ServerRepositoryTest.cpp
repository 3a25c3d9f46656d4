/*
 * Checks the parts of TarvoServerFyloInfo that read a repository: the mscripts and splitinfo
 * lists, and a whole compile run that uses both. ServerRepository fills a repository for each test
 * and hands info its connection string; tests then change rows through connection() and compare
 * the files info writes. Compile builds on that fixture and adds a target environment with a
 * configuration file and two scripts. The TEST_P cases run through the instantiation lines that
 * follow them.
 */
#include "ComponentRegistry.h"
#include "PasswordSeal.h"
#include "QorxError.h"
#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "SplitInfo.h"
#include "StatementFaults.h"
#include "TargetEnvironment.h"
#include "TarvoServerFyloInfo.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace qorx;
using serverinfo::TarvoServerFyloInfo;

namespace {

// A file that cannot be opened reads as empty text, so comparing with an empty string does not
// prove that the file exists.
QString readText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll());
}

// Replaces earlier content and creates missing folders. The file is not opened in text mode, so
// the CRLF in the given text reaches the disk unchanged.
void writeText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toLatin1());
}

class ServerRepository : public test::RepositoryTest
{
protected:
    TarvoServerFyloInfo info;
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip in the base SetUp ends only that function, so it has to be asked for here before
        // the connection is used.
        if (IsSkipped())
            return;
        test::fixture::buildRepositoryFixture(connection());
        info.setConnectionString(repoString());
    }
    // Returns the list for one profile. The same path is used for each call, so a later result
    // also shows that the earlier list was replaced. A profile without scripts counts as success
    // with an empty file.
    QString mscripts(qint16 mprf)
    {
        const QString path = repo().folder() + QStringLiteral("/mscripts");
        EXPECT_TRUE(info.WriteMScriptsFile(mprf, path)) << info.error().toStdString();
        return readText(path);
    }
};

// The base script is named twice, once in the Parent: line and once among its own children.
TEST_P(ServerRepository, MScriptsListTheChildrenUnderTheirBase)
{
    EXPECT_EQ(mscripts(2), QStringLiteral("Parent:tdsls400\r\ntdsls400\r\ntdsls401\r\n"));
    EXPECT_EQ(info.error(), QString());
}

// The updates build on each other. First child 401 expires, then 400 as well, which takes the
// Parent: line away with it, and then the profile's deph is set to 0. Profile 99 does not exist:
// the call still succeeds and writes an empty list, but it leaves a message in error().
TEST_P(ServerRepository, MScriptsSkipExpiredChildrenAndEmptyProfiles)
{
    connection().exec(QStringLiteral("update zqmap120 set stat = 'X' where mprf = 2 and tflno = '401'"));
    EXPECT_EQ(mscripts(2), QStringLiteral("Parent:tdsls400\r\ntdsls400\r\n"));
    connection().exec(QStringLiteral("update zqmap120 set stat = 'X' where mprf = 2 and tflno = '400'"));
    EXPECT_EQ(mscripts(2), QString()) << "a base whose children all fail gets no Parent: line";
    connection().exec(QStringLiteral("update zqmap100 set deph = 0 where mprf = 2"));
    EXPECT_EQ(mscripts(2), QString());
    EXPECT_EQ(mscripts(99), QString());
    EXPECT_EQ(info.error(), QStringLiteral("Migration Profile No. 99 not available."));
}

// Index references are replaced by the fields of that index, here item for index1 of tcibd001, and
// the combined field citm becomes item,kitm.
TEST_P(ServerRepository, SplitInformationExpandsIndexesAndCombinedFields)
{
    // Beyond the plain cases, a5 and a6 name an index that does not exist: at the front it
    // disappears together with its comma, at the end the comma stays, giving "x,". a7 has a blank
    // before the number. a8 only contains the word index, yet is treated as a reference and comes
    // out empty.
    const QList<QStringList> rows = {
        {"a1", "tcibd001", "fld1,index1"}, {"a2", "tcibd001", "index1,fld1"}, {"a3", "tcibd001", "c0,citm"},
        {"a4", "tcibd001", ""},            {"a5", "tcibd001", "index9,x"},    {"a6", "tcibd001", "x,index9"},
        {"a7", "tdsls401", "INDEX 1"},     {"a8", "tcibd001", "reindexed"}};
    for (const QStringList& r : rows)
        connection().exec(QStringLiteral("insert into zqmap300 (ttbl, stbl, flst) values (?, ?, ?)"), {r[0], r[1], r[2]});
    const QString path = repo().folder() + QStringLiteral("/splitinfo");
    ASSERT_TRUE(info.ConstructSplitInfoFile(2, path)) << info.error().toStdString();
    // The tcibd001 line comes from the fixture's own row, and the empty last piece comes from the
    // line end after it.
    EXPECT_EQ(readText(path).split(QStringLiteral("\r\n")),
              (QStringList{"a1,tcibd001,2,fld1,item", "a2,tcibd001,2,item,fld1", "a3,tcibd001,2,c0,item,kitm",
                           "a4,tcibd001,2,", "a5,tcibd001,2,x", "a6,tcibd001,2,x,", "a7,tdsls401,2,orno,pono",
                           "a8,tcibd001,2,", "tcibd001,tcibd001,2,item", ""}));
    // The lookup for a single table gives the same expansion as the file. The second table name
    // has to match too, otherwise the result is empty.
    EXPECT_EQ(info.get_split_fields(QStringLiteral("ERP62"), QStringLiteral("a3"), QStringLiteral("tcibd001")),
              QStringLiteral("c0,item,kitm"));
    EXPECT_EQ(info.get_split_fields(QStringLiteral("ERP62"), QStringLiteral("a3"), QStringLiteral("other")), QString());

    // Without a profile row the application is unknown: index references give nothing.
    ASSERT_TRUE(info.ConstructSplitInfoFile(99, path));
    // The lines are still written and the plain field fld1 is kept. The third column remains 2
    // although profile 99 was asked for.
    EXPECT_TRUE(readText(path).startsWith(QStringLiteral("a1,tcibd001,2,fld1,\r\n")));
}

TEST_P(ServerRepository, EmptySplitTableGivesAnEmptyFile)
{
    connection().exec(QStringLiteral("delete from zqmap300"));
    const QString path = repo().folder() + QStringLiteral("/splitinfo");
    // Puts old text in place first, so that a call which simply wrote nothing for an empty table
    // would be noticed.
    writeText(path, QStringLiteral("old"));
    ASSERT_TRUE(info.ConstructSplitInfoFile(2, path));
    EXPECT_EQ(readText(path), QString());
}

// The compile program's lists are written whole once every line is known: a read that fails at
// any statement fails the operation and leaves the list of the run before as it was.
TEST_P(ServerRepository, AListWhoseReadFailsLeavesTheEarlierOneAsItWas)
{
    // Adds a row with an index reference, so that the splitinfo list has something to expand while
    // its statements are made to fail.
    connection().exec(QStringLiteral("insert into zqmap300 (ttbl, stbl, flst) values (?, ?, ?)"),
                      {QStringLiteral("a1"), QStringLiteral("tcibd001"), QStringLiteral("fld1,index1")});
    // Each writer takes the object as an argument, so the loop can give every run a new one. Error
    // texts are never cleared, and a reused object could show the message of an earlier run.
    const struct
    {
        const char* file;
        std::function<bool(TarvoServerFyloInfo&, const QString&)> write;
    } lists[] = {
        {"mscripts",
         [](TarvoServerFyloInfo& i, const QString& path) { return i.WriteMScriptsFile(2, path); }},
        {"splitinfo",
         [](TarvoServerFyloInfo& i, const QString& path) { return i.ConstructSplitInfoFile(2, path); }},
    };
    const QString earlier = QStringLiteral("the list of the run before\r\n");
    for (const auto& list : lists) {
        SCOPED_TRACE(list.file);
        const QString path = repo().folder() + QLatin1Char('/') + QLatin1String(list.file);
        quint64 statements = 0;
        {
            // Without a number, StatementFaults only counts. The clean run tells how many
            // statements the operation makes, and the block ends the counting before the first
            // fault is set. New connections are covered because the object connects by itself from
            // the connection string.
            test::StatementFaults count;
            count.coverNewConnections();
            TarvoServerFyloInfo clean;
            clean.setConnectionString(repoString());
            ASSERT_TRUE(list.write(clean, path)) << clean.error().toStdString();
            statements = count.count();
        }
        // Makes sure the undisturbed run produces a list; otherwise an unchanged file below would
        // say little.
        ASSERT_NE(readText(path), QString());
        // Statements are numbered from 1, so with a count of 5 the operation runs five times and
        // fails at the first, the second and so on to the fifth. The earlier list is written again
        // each time, which keeps the runs independent.
        for (quint64 k = 1; k <= statements; ++k) {
            writeText(path, earlier);
            test::StatementFaults fault(k);
            fault.coverNewConnections();
            TarvoServerFyloInfo failing;
            failing.setConnectionString(repoString());
            EXPECT_FALSE(list.write(failing, path)) << "statement " << k;
            EXPECT_NE(failing.error(), QString()) << "statement " << k;
            EXPECT_EQ(readText(path), earlier) << "statement " << k;
        }
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(ServerRepository);

// Case and a blank before the number do not matter. A missing number, letters after it or another
// word give 0, which therefore means that no index is named. 40000 is above 32767, the largest
// signed 16-bit number, and throws instead of giving 0.
TEST(SplitIndexNumber, ReadsTheNumberAfterTheWord)
{
    EXPECT_EQ(serverinfo::SplitInfo::indexNumber(QStringLiteral("INDEX 3")), 3);
    EXPECT_EQ(serverinfo::SplitInfo::indexNumber(QStringLiteral("index2")), 2);
    EXPECT_EQ(serverinfo::SplitInfo::indexNumber(QStringLiteral("INDEX")), 0);
    EXPECT_EQ(serverinfo::SplitInfo::indexNumber(QStringLiteral("INDEXA")), 0);
    EXPECT_EQ(serverinfo::SplitInfo::indexNumber(QStringLiteral("INDEX3B")), 0);
    EXPECT_EQ(serverinfo::SplitInfo::indexNumber(QStringLiteral("fld")), 0);
    EXPECT_THROW(serverinfo::SplitInfo::indexNumber(QStringLiteral("index40000")), QorxError);
}

// Compiling through the stand-in client and compile program.
class Compile : public ServerRepository
{
protected:
    test::TargetEnvironment env;
    QString source;
    // The base SetUp must come first, since it provides the repository and info's connection. Its
    // return on a skip does not leave this function, so the check is repeated.
    void SetUp() override
    {
        ServerRepository::SetUp();
        if (IsSkipped())
            return;
        source = env.folder() + QStringLiteral("/scripts");
        env.writeKqc(QStringLiteral("c.kqc"), {QStringLiteral("service=svc"), QStringLiteral("hostname=erp1"),
                                               QStringLiteral("username=jane"), QStringLiteral("command=stored")});
        const QString stars = QStringLiteral("|") + QString(78, QLatin1Char('*'));
        const QString end = QStringLiteral("|**************   End of Library   ") + QString(47, QLatin1Char('*'));
        // One script gets the pdllm prefix and the other pdllf, so a compile has to find both
        // kinds. Code tdsls400 becomes tdsls/pdllmtdsls4000: the first five letters name the
        // folder and a 0 is added to the file name.
        for (const char* code : {"tdsls400", "tcibd001"}) {
            const QString c = QLatin1String(code);
            const QString name = (c == QLatin1String("tdsls400") ? QStringLiteral("pdllm") : QStringLiteral("pdllf")) + c + QLatin1Char('0');
            writeText(source + QLatin1Char('/') + c.left(5) + QLatin1Char('/') + name,
                      stars + QStringLiteral("\r\nfunction extern create.dump.for.") + c +
                          QStringLiteral("(string curr.dir(200),long var.lng.pvmn, long var.lng.max.pvmn )\r\n{\r\n}\r\n") + end +
                          QStringLiteral("\r\n"));
        }
        // The option is off in a new object; switching it on makes the compile write splitinfo
        // next to the scripts.
        info.setConsiderSplitInfo(true);
    }
    // The range arguments are left empty because the code list chooses the scripts. Profile 2
    // turns the target "/u/conv" into "/u/conv/2", as the tests see in the list and in the
    // command.
    bool compile(const QString& settings, const QString& codes = QStringLiteral("tdsls400,tcibd001"))
    {
        return info.CompileScripts(0, QStringLiteral("h"), QStringLiteral("u"), env.password(), settings, source,
                                   QStringLiteral("/u/conv"), QStringLiteral("pc1"), QString(), QString(), 2, QString(),
                                   QStringLiteral("N"), QString(), 2, codes);
    }
};

// Follows one compile from end to end: the account must hold the same password for the client to
// log on, both scripts arrive below the profile's folder, and the three lists stay beside the
// sources. The temporary configuration file is gone afterwards, and the user's own c.kqc is
// unchanged because the command was written only to the temporary one.
TEST_P(Compile, ScriptsReachTheServerAndTheSecretStaysSealed)
{
    env.addAccount(QStringLiteral("jane"), env.password());
    ASSERT_TRUE(compile(env.settings(QStringLiteral("c.kqc")))) << info.error().toStdString();
    const QString target = env.serverFolder() + QStringLiteral("/u/conv/2");
    EXPECT_EQ(readText(target + QStringLiteral("/ozqgctobjectgen.log")), QStringLiteral("OK pdllmtdsls4000\nOK pdllftcibd0010\n"));
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("/tdsls/pdllmtdsls4000")));
    EXPECT_EQ(readText(source + QStringLiteral("/ListOfScripts")),
              source + QStringLiteral("/tdsls/pdllmtdsls4000|/u/conv/2/tdsls/pdllmtdsls4000\r\n") + source +
                  QStringLiteral("/tcibd/pdllftcibd0010|/u/conv/2/tcibd/pdllftcibd0010\r\n"));
    EXPECT_EQ(readText(source + QStringLiteral("/mscripts")), QStringLiteral("Parent:tdsls400\r\ntdsls400\r\ntdsls401\r\n"));
    EXPECT_EQ(readText(source + QStringLiteral("/splitinfo")), QStringLiteral("tcibd001,tcibd001,2,item\r\n"));
    EXPECT_FALSE(QFile::exists(env.userFolder() + QStringLiteral("/Temp_KQC_Compilation.kqc")));
    EXPECT_TRUE(readText(env.serverFolder() + QStringLiteral("/.rq.log"))
                    .contains(QStringLiteral(" jane -- -set PACKAGE_COMB=pc1 ozqgctobjectgen 0 ") + source +
                              QStringLiteral(" /u/conv/2 2 0 N\n")));
    EXPECT_EQ(env.filesContaining(env.password()), QStringList());
    EXPECT_EQ(readText(env.userFolder() + QStringLiteral("/c.kqc")),
              QStringLiteral("service=svc\r\nhostname=erp1\r\nusername=jane\r\ncommand=stored\r\n"));
}

TEST_P(Compile, TheClientGetsOnlyTheTemporaryFile)
{
    const QString argv = env.folder() + QStringLiteral("/argv"), seen = env.folder() + QStringLiteral("/seen");
    env.useRecordingClient(argv, seen, 0);
    info.setRecCounting(false);
    ASSERT_TRUE(compile(env.settings(QStringLiteral("c.kqc")))) << info.error().toStdString();
    const QString temp = env.userFolder() + QStringLiteral("/Temp_KQC_Compilation.kqc");
    EXPECT_EQ(readText(argv), temp + QLatin1Char('\n'));
    const QString during = readText(seen);
    // c.kqc has no password line, so the sealed password is added after its other lines. The
    // stored command is replaced in its place and ends with a blank because the last option is
    // empty.
    EXPECT_EQ(during.section(QStringLiteral("password64="), 0, 0),
              QStringLiteral("\r\nservice=svc\r\nhostname=erp1\r\nusername=jane\r\ncommand=-- -set PACKAGE_COMB=pc1 "
                             "ozqgctobjectgen 0 ") +
                  source + QStringLiteral(" /u/conv/2 2 0 N \r\n"));
    // Nothing follows the sealed password, not even a line end, so the rest of the text can be
    // unsealed as it is.
    EXPECT_EQ(tarvo::unsealPassword(during.section(QStringLiteral("password64="), 1)), env.password());
    EXPECT_FALSE(QFile::exists(temp));
}

// The failures come in the order in which a compile would meet them, all but one on the same info
// object, whose error text each of them replaces.
TEST_P(Compile, FailuresOfTheRun)
{
    const QString argv = env.folder() + QStringLiteral("/argv"), seen = env.folder() + QStringLiteral("/seen");
    EXPECT_FALSE(compile(QString()));
    EXPECT_EQ(info.error(), QStringLiteral("111-Select a valid configuration."));
    // Missing settings are refused before anything is written to the source folder.
    EXPECT_FALSE(QFile::exists(source + QStringLiteral("/ListOfScripts")));

    // The settings are good this time, but no file belongs to the code. The list comes out empty,
    // and the compile stops there with its own message.
    EXPECT_FALSE(compile(env.settings(QStringLiteral("c.kqc")), QStringLiteral("zzzzz999")));
    EXPECT_EQ(info.error(), QStringLiteral("110-No Scripts to be Compiled."));
    EXPECT_EQ(readText(source + QStringLiteral("/ListOfScripts")), QString());

    // By class name, as a host calls it: sixteen arguments.
    auto object = ComponentRegistry::instance().create(QStringLiteral("Qorx20ServerFyloInfo.TarvoServerFyloInfo"));
    EXPECT_FALSE(late::call(object.get(), QStringLiteral("CompileScripts"),
                            {0, QString(), QString(), env.password(), QString(), source, QStringLiteral("/t"), QString(),
                             QString(), QString(), 0, QString(), QStringLiteral("N"), QString(), 2, QString()})
                     .toBool());
    // The created object has an error text of its own, so this message must come from the call by
    // name and cannot be left over from info.
    EXPECT_EQ(late::property(object.get(), QStringLiteral("Error")).toString(),
              QStringLiteral("111-Select a valid configuration."));

    EXPECT_FALSE(compile(env.settings(QStringLiteral("none.kqc"))));
    EXPECT_EQ(info.error(), QStringLiteral("112- Tarvo Configuration Object- Unable to Load the KQC Configuration"));

    env.addAccount(QStringLiteral("jane"), QStringLiteral("other"));
    EXPECT_FALSE(compile(env.settings(QStringLiteral("c.kqc"))));
    EXPECT_EQ(info.error(), QStringLiteral("114- Target ERP client ended with exit code 3: rq: logon refused for user jane"));
    // The temporary file carries the sealed password, so it has to be removed after a refused
    // logon just as after a success.
    EXPECT_FALSE(QFile::exists(env.userFolder() + QStringLiteral("/Temp_KQC_Compilation.kqc")));

    env.useRecordingClient(argv, seen, 5, QStringLiteral("compile failed"));
    EXPECT_FALSE(compile(env.settings(QStringLiteral("c.kqc"))));
    EXPECT_EQ(info.error(), QStringLiteral("114- Target ERP client ended with exit code 5: compile failed"));
    EXPECT_EQ(env.filesContaining(env.password()), QStringList());
}

// Compile inherits the fixture but not its instantiation, so it needs its own line. The tests of
// ServerRepository are not run a second time by it.
QORX_INSTANTIATE_REPOSITORY_TEST(Compile);

} // namespace

// What a new user meets on the first road through the commands: each command picks what the
// profile needs without being told, and a run that writes nothing, or a refusal, says what to do.

#include "HostRun.h"
#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

class NewcomerRoad : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fx::buildRepositoryFixture(connection());
        fx::addLegacyProfile(connection());
    }

    qorx::test::TempDir temp;
};

// Profile 4 converts from legacy tables: its objects are kept by the legacy build, which the
// listing takes as mo read does, with or without --legacy.
TEST_P(NewcomerRoad, PrintRulesOfALegacyProfileNeedsNoLegacyOption)
{
    const QStringList args{"print-rules", "--repo", repoString(), "--profile", "4", "--object", "tcibd001"};
    const HostRun chosen = runQorx(args);
    const HostRun told = runQorx(QStringList(args) << "--legacy");
    ASSERT_EQ(told.rc, 0) << told.err.toStdString();
    EXPECT_EQ(chosen.rc, 0) << chosen.err.toStdString();
    EXPECT_EQ(chosen.out, told.out);
}

// The scripts of chosen objects are made from the folder generate-xml wrote, and a document that
// is not there is named with the path looked for.
TEST_P(NewcomerRoad, GenerateScriptsReadsTheFolderGenerateXmlWrote)
{
    const QString xml = temp.file("xml");
    const QString scripts = temp.file("scripts");
    QDir().mkpath(xml);
    QDir().mkpath(scripts);
    const HostRun documents = runQorx({"generate-xml", "--repo", repoString(), "--profile", "2", "--objects",
                                       "tcibd001", "--option", "5", "--out", xml});
    ASSERT_EQ(documents.rc, 0) << documents.err.toStdString();
    const HostRun made = runQorx(
        {"generate-scripts", "--xml", xml, "--out", scripts, "--objects", "tcibd001", "--profile", "2"});
    EXPECT_EQ(made.rc, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains("Scripts generated: 1")) << made.out.toStdString();

    const HostRun missing = runQorx(
        {"generate-scripts", "--xml", xml, "--out", scripts, "--objects", "tcibd009", "--profile", "2"});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(missing.err.contains("The XML File: xtcibd0090.xml is not present.")) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains(QDir(xml).filePath("tcibd/xtcibd0090.xml"))) << missing.err.toStdString();
}

// A run that writes no document did not do what was asked: exit 1, each object named with why
// it was skipped and what takes it.
TEST_P(NewcomerRoad, GenerateXmlThatWritesNothingSaysWhyPerObject)
{
    const QString xml = temp.file("xml");
    QDir().mkpath(xml);
    const QStringList args{"generate-xml", "--repo", repoString(), "--profile", "2", "--out", xml, "--objects"};
    const QString status =
        connection().scalar("select stat from zqmap120 where mprf = 2 and tflno = '001'").toString().trimmed();
    ASSERT_EQ(status, "M") << "the fixture's object is maintained, which the default option skips";
    const struct
    {
        const char* name;
        QString objects;
        QString setup;
        QStringList expected;
    } cases[] = {
        {"maintained object under the default option", "tcibd001", {},
         {"tcibd001: skipped, its status M", "--option 1 takes it"}},
        {"profile of depth 0", "tcibd001", "update zqmap100 set deph = 0 where mprf = 2",
         {"profile 2 has depth 0", "set its depth to 1 or more"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.setup.isEmpty())
            connection().exec(c.setup);
        const HostRun r = runQorx(QStringList(args) << c.objects);
        EXPECT_EQ(r.rc, 1);
        for (const QString& e : c.expected)
            EXPECT_TRUE(r.err.contains(e)) << r.err.toStdString();
    }
}

// A refusal in a component's own words is followed by the command's line that says what to do.
TEST_P(NewcomerRoad, RefusalsSayWhatToDo)
{
    const QString root = temp.file("exports");
    QDir().mkpath(root);
    const QStringList exportArgs{"export-profile", "--repo", repoString(), "--profile", "4", "--root", root};
    // Profile 2 without its development VRC: never put under revision control.
    connection().exec("delete from zqmap105 where mprf = 2");
    connection().exec("update zqmap100 set ownr = null where mprf = 2");
    const HostRun first = runQorx(exportArgs);
    ASSERT_EQ(first.rc, 0) << first.err.toStdString();
    const struct
    {
        const char* name;
        QStringList args;
        QString component; // the component's own text, kept
        QString hint;      // the command's line after it
    } cases[] = {
        {"export into a folder that exists", exportArgs, "Suggession : Set Overwrite Option to True",
         "give --overwrite to export into the folder that exists"},
        {"export of a profile without owner",
         {"export-profile", "--repo", repoString(), "--profile", "2", "--root", root},
         "Invalid use of Null: the owner (ownr) of Migration Profile",
         "qorx export-profile: no command sets a profile's owner: store in zqmap100.ownr the owner's user name "
         "enciphered with the password cipher, as qorx user add enciphers a password"},
        {"check-out in a profile without revision control",
         {"scm", "checkout", "--repo", repoString(), "--profile", "2", "--object", "tcibd001", "--user", "admin"},
         "Developement VRC doesnot exist.",
         "qorx scm: the profile is not under revision control"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(c.args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains(c.component)) << r.err.toStdString();
        EXPECT_GT(r.err.indexOf(c.hint), r.err.indexOf(c.component)) << r.err.toStdString();
    }
}

// A component that names what is missing keeps its words; the command's line after them says how
// to make it.
TEST_P(NewcomerRoad, WhatIsMissingIsFollowedByHowToMakeIt)
{
    const QString xml = temp.file("tcibd001.xml");
    {
        const HostRun read = runQorx({"mo", "read", "--repo", repoString(), "--profile", "1", "--object",
                                      "tcibd001", "--user", "jdoe"});
        ASSERT_EQ(read.rc, 0) << read.err.toStdString();
        QFile file(xml);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(read.out.toUtf8());
    }
    const auto save = [&](const char* user) {
        return QStringList{"mo",       "save",     "--repo", repoString(), "--profile", "1",
                           "--object", "tcibd001", "--user", user,         xml};
    };
    const QString profiles =
        "(docs/getting-started.md, section \"3. Migration profiles and a user\"), or comes from an export "
        "folder through qorx import-profile. The repository holds profiles 1, 2, 3, 4 (list them with: "
        "qorx list profiles)";
    const struct
    {
        const char* name;
        QStringList args;
        QString component; // the component's own text, kept
        QString hint;      // the command's line after it
    } cases[] = {
        {"save by a user without a row", save("nobody"),
         "2001:Check User;\r\nSaveMapping Object:User does Not Exist;\r\nError Saving Mapping Object",
         "qorx mo save: the user nobody is not in the repository: add it with qorx user add nobody --profile "
         "1"},
        {"save by a user of another working profile", save("admin"),
         "2002:Check User;\r\nSaveMapping Object:User's Working Migration Profile differs from the current "
         "Migration Profile Mapping Object Could not be Saved;\r\nError Saving Mapping Object",
         "qorx mo save: the working profile of admin is 2, not 1. Only a user whose working profile is 1 "
         "saves the objects of profile 1: make it the working profile of admin with qorx user set admin "
         "--profile 1, or save as a user whose working profile it is (qorx user add NAME --profile 1 adds "
         "one)"},
        {"read in a profile that does not exist",
         {"mo", "read", "--repo", repoString(), "--profile", "99", "--object", "tcibd001", "--user", "jdoe"},
         "Error 1901 : Migration profile 99 Not found ;\r\nVRC for the Migration Profile not Available",
         "qorx mo read: no command creates a migration profile: a profile is a row of zqmap100 with its own "
         "row in zqmap101 " +
             profiles},
        {"export of a profile that does not exist",
         {"export-profile", "--repo", repoString(), "--profile", "99", "--root", temp.path()},
         "Migration Profile Not found PROFILE NUMBER = 99",
         "qorx export-profile: no command creates a migration profile: a profile is a row of zqmap100 with "
         "its own row in zqmap101 " +
             profiles},
        {"dictionary of an application that is loaded",
         {"load-dictionary", "--repo", repoString(), "--application", "ERP62", "--folder",
          QStringLiteral(QORX_SAMPLES_DIR) + "/dictionary/erp6"},
         "Error : Application already Exists\r\nSuggession: Check Overwrite Option to Rewrite the DD",
         "qorx load-dictionary: give --overwrite to load the dictionary of ERP62 again over the one the "
         "repository holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(c.args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains(c.component)) << r.err.toStdString();
        EXPECT_GT(r.err.indexOf(c.hint), r.err.indexOf(c.component)) << r.err.toStdString();
    }
}

// An import of profiles the repository holds for the same applications names the options that
// take it all the same.
TEST_P(NewcomerRoad, AnImportOfProfilesThatExistNamesTheOptions)
{
    const QString root = temp.file("exports");
    QDir().mkpath(root);
    const HostRun exported =
        runQorx({"export-profile", "--repo", repoString(), "--profile", "4", "--root", root});
    ASSERT_EQ(exported.rc, 0) << exported.err.toStdString();
    const HostRun r = runQorx({"import-profile", "--repo", repoString(), "--folder", exported.out.trimmed()});
    EXPECT_EQ(r.rc, 1);
    const QString component =
        "qorx import-profile: error 6: Import Migration Profile - Migration Profile already existing for "
        "this Source and Target LEGACY1 - ERP62";
    const QString hint =
        "qorx import-profile: give --overwrite to replace the repository's profile of these applications "
        "with the folder's, or --under-profile N to import the folder's profiles anew under profile N";
    EXPECT_TRUE(r.err.contains(component)) << r.err.toStdString();
    EXPECT_GT(r.err.indexOf(hint), r.err.indexOf(component)) << r.err.toStdString();
}

// The section the hints point a newcomer to is where they say.
TEST(NewcomerRoadPages, TheGettingStartedSectionTheHintsNameExists)
{
    QFile page(QStringLiteral(QORX_SAMPLES_DIR) + "/../docs/getting-started.md");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains("\n## 3. Migration profiles and a user\n"));
}

// A retry of an export that failed is refused because the failed run left its folder: the line
// after the refusal says that the first run failed and where its log is.
TEST_P(NewcomerRoad, AnExportTriedAgainAfterItFailedSaysTheFirstRunFailed)
{
    const QString root = temp.file("exports");
    QDir().mkpath(root);
    connection().exec("update zqmap100 set ownr = null where mprf = 2");
    const QStringList args{"export-profile", "--repo", repoString(), "--profile", "2", "--root", root};
    const HostRun first = runQorx(args);
    ASSERT_EQ(first.rc, 1) << "a profile without owner is not exported";
    const HostRun again = runQorx(args);
    EXPECT_EQ(again.rc, 1);
    const QString component =
        "Error : Migration Profile Already Exported\r\nSuggession : Set Overwrite Option to True";
    const QString hint =
        "qorx export-profile: the earlier export into " + root +
        "/ExportedRules/2-ERP62-ERP62-M failed: its ExportMR.log there begins with ERRORS and ends with that "
        "run's error, and an import refuses the folder. give --overwrite to export into the folder that "
        "exists";
    EXPECT_TRUE(again.err.contains(component)) << again.err.toStdString();
    EXPECT_GT(again.err.indexOf(hint), again.err.indexOf(component)) << again.err.toStdString();
}

// A read of a code that names neither an object nor a table prints what the reader gives, and says
// on standard error what is not there; a read of what is there says nothing more.
TEST_P(NewcomerRoad, AReadOfNothingSaysWhatIsNotThere)
{
    const struct
    {
        const char* name;
        QString profile, object, user, setup;
        QString said; // empty: nothing on standard error
    } cases[] = {
        {"object and table there", "2", "tcibd001", "admin", {}, {}},
        {"table there, no object yet", "1", "tcibd001", "jdoe", {}, {}},
        {"neither object nor table",
         "1",
         "tcxyz001",
         "jdoe",
         {},
         "qorx mo read: profile 1 has no mapping object tcxyz001, and the dictionary of its target "
         "application ERP62 has no table tcxyz001: the XML holds nothing to start from. Check the code, or "
         "load the application's dictionary with qorx load-dictionary\n"},
        {"object there, its table not in the dictionary", "2", "tcibd001", "admin",
         "delete from zqddi150 where appl = 'ERP62' and cmod = 'ibd' and flno = '001'",
         "qorx mo read: the dictionary of its target application ERP62 has no table tcibd001: the XML holds "
         "the object's rules but no target fields. Check the code, or load the application's dictionary with "
         "qorx load-dictionary\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.setup.isEmpty())
            connection().exec(c.setup);
        const HostRun r = runQorx({"mo", "read", "--repo", repoString(), "--profile", c.profile, "--object",
                                   c.object, "--user", c.user});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("<" + c.object + ">")) << r.out.toStdString();
        EXPECT_EQ(r.err, c.said);
    }
}

// The status of a profile, or of a user, that has objects checked out names them and their holders.
TEST_P(NewcomerRoad, StatusNamesWhatIsCheckedOutAndByWhom)
{
    const HostRun out = runQorx({"scm", "checkout", "--repo", repoString(), "--profile", "2", "--object",
                                 "tcibd001", "--user", "admin"});
    ASSERT_EQ(out.rc, 0) << out.err.toStdString();
    const struct
    {
        const char* name;
        QStringList args;
        QString component;
        QString hint;
    } cases[] = {
        {"profile",
         {"scm", "status", "--repo", repoString(), "--profile", "2"},
         "Some components are checked out under this Profile.",
         "qorx scm: checked out in profile 2: tcibd001 by admin. Check each in or undo it"},
        {"user",
         {"scm", "status", "--repo", repoString(), "--user", "Admin"},
         "Some components are checked out under this User.",
         "qorx scm: checked out by Admin: tcibd001 in profile 2. Check each in or undo it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(c.args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains(c.component)) << r.err.toStdString();
        EXPECT_GT(r.err.indexOf(c.hint), r.err.indexOf(c.component)) << r.err.toStdString();
    }
}

// A comparison makes the folder it is given, as the commands that write files make theirs.
TEST_P(NewcomerRoad, ACompareMakesTheFolderItIsGiven)
{
    fx::addDictionary(connection(), "ERP63");
    const QString folder = temp.file("runs/ddc");
    const HostRun r = runQorx({"compare-dictionaries", "--repo", repoString(), "--source", "ERP62",
                               "--target", "ERP63", "--folder", folder});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/DDCRuns").isDir()) << r.out.toStdString();
}

// A target dictionary without enumerated domains is a whole dictionary: the profile over it is
// exported with no constants, and the folder imports into another repository as it left.
TEST_P(NewcomerRoad, AProfileWhoseDictionaryHasNoConstantsExportsAndImportsBack)
{
    connection().exec("delete from zqddi230 where appl = 'ERP62'");
    const QString root = temp.file("exports");
    QDir().mkpath(root);
    const HostRun exported = runQorx({"export-profile", "--repo", repoString(), "--profile", "1", "--root", root});
    ASSERT_EQ(exported.rc, 0) << exported.err.toStdString();
    const QString second = temp.file("second.db");
    ASSERT_EQ(runQorx({"init", "--repo", second}).rc, 0);
    const HostRun imported =
        runQorx({"import-profile", "--repo", second, "--folder", exported.out.trimmed()});
    ASSERT_EQ(imported.rc, 0) << imported.err.toStdString();
    const auto copy = qorx::db::Connection::open(second);
    for (const char* table : {"zqddi150", "zqddi220", "zqddi230"}) {
        SCOPED_TRACE(table);
        const QString count = QStringLiteral("select count(*) from %1 where appl = 'ERP62'").arg(table);
        EXPECT_EQ(copy->scalar(count).toLongLong(), connection().scalar(count).toLongLong());
    }
    const QStringList read{"mo", "read", "--profile", "1", "--object", "tcibd001", "--user", "jdoe", "--repo"};
    const HostRun before = runQorx(QStringList(read) << repoString());
    const HostRun after = runQorx(QStringList(read) << second);
    ASSERT_EQ(after.rc, 0) << after.err.toStdString();
    EXPECT_EQ(after.out, before.out);
}

// A user's working profile is set by name; a user or a profile that is not there is refused by
// name, by the command and by the component alike, and nothing changes.
TEST_P(NewcomerRoad, AUsersWorkingProfileIsSetByName)
{
    const auto working = [&](const char* user) {
        return runQorx({"list", "users", "--repo", repoString()})
            .out.split('\n')
            .filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1String(user))));
    };
    const QString repo = repoString();
    const struct
    {
        const char* name;
        QStringList args;
        int rc;
        QString said; // on standard error, or on standard output when the run succeeds
    } cases[] = {
        {"user without a row", {"user", "set", "nobody", "--profile", "1", "--repo", repo}, 1,
         "qorx user: the user nobody is not in the repository: add it with qorx user add nobody --profile 1"},
        {"profile that does not exist", {"user", "set", "jdoe", "--profile", "99", "--repo", repo}, 1,
         "qorx user: the migration profile 99 does not exist"},
        {"no field to set", {"user", "set", "jdoe", "--repo", repo}, 2, "give --profile, --name or --editor"},
        {"working profile", {"user", "set", "jdoe", "--profile", "2", "--repo", repo}, 0,
         "User jdoe: working profile 2\n"},
        {"component, user without a row",
         {"invoke", "Qorx20UserMgt.QorxUserDetails", "OpenConnection=" + repo, "UpdateUserData", "nobody", "N", "1",
          "", "", ""},
         1, "Result: False\nErrDescription: The user nobody does not exist\nErrorNumber: 5\n"},
        {"component, profile that does not exist",
         {"invoke", "Qorx20UserMgt.QorxUserDetails", "OpenConnection=" + repo, "UpdateUserData", "jdoe", "John Doe",
          "99", "", "", ""},
         1, "Result: False\nErrDescription: The migration profile 99 does not exist\nErrorNumber: 5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(c.args);
        EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
        const bool onOut = r.rc == 0 || c.args.first() == "invoke";
        EXPECT_TRUE((onOut ? r.out : r.err).contains(c.said)) << (r.out + r.err).toStdString();
    }
    EXPECT_EQ(connection().scalar("select count(*) from zqusr100").toLongLong(), 2);
    const QStringList jdoe = working("jdoe");
    ASSERT_EQ(jdoe.size(), 1);
    EXPECT_EQ(jdoe.first().split(QRegularExpression("\\s{2,}")), (QStringList{"jdoe", "John Doe", "2", "1"}));
}

// A password the server refuses is named as refused, with where it came from, not as missing.
TEST_P(NewcomerRoad, AWrongPasswordIsSaidToBeRefusedAndWhereItCameFrom)
{
    if (engine() != qorx::db::Engine::PostgreSQL)
        GTEST_SKIP() << "an SQLite file has no password";
    qorx::db::ConnectionInfo info = qorx::db::ConnectionInfo::parse(repoString());
    info.password.clear();
    const QString without = info.toString() + ";Pooling=false";
    const QString passFile = temp.file("pgpass");
    {
        QFile file(passFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("*:*:*:*:not-the-password\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const struct
    {
        const char* name;
        QString repo;
        const char* variable; // set to a wrong password (PGPASSFILE: to the file that holds one)
        QString from;
    } cases[] = {
        {"connection string", without + ";Password=not-the-password", nullptr, "the connection string"},
        {"QORX_REPO_PASSWORD", without, "QORX_REPO_PASSWORD", "$QORX_REPO_PASSWORD"},
        {"PGPASSWORD", without, "PGPASSWORD", "PGPASSWORD"},
        {"password file", without, "PGPASSFILE", "the password file " + passFile},
    };
    const QList<QByteArray> variables{"QORX_REPO_PASSWORD", "PGPASSWORD", "PGPASSFILE"};
    QList<QPair<bool, QByteArray>> kept;
    for (const QByteArray& v : variables)
        kept << qMakePair(qEnvironmentVariableIsSet(v.constData()), qgetenv(v.constData()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qunsetenv("QORX_REPO_PASSWORD");
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", temp.file("no-pgpass").toUtf8());
        if (c.variable)
            qputenv(c.variable, qstrcmp(c.variable, "PGPASSFILE") == 0 ? passFile.toUtf8() : "not-the-password");
        const HostRun r = runQorx({"scm", "status", "--repo", c.repo, "--profile", "1"});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains("the server refused the password of user " + info.userId + " taken from " +
                                   c.from))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("without a password")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("not-the-password")) << r.err.toStdString();
    }
    for (qsizetype i = 0; i < variables.size(); ++i)
        kept[i].first ? qputenv(variables[i].constData(), kept[i].second) : qunsetenv(variables[i].constData());
}

// The rules of an object that is not there are no empty listing: the command fails, naming it.
TEST_P(NewcomerRoad, PrintRulesOfAnObjectThatIsNotThereNamesIt)
{
    const struct
    {
        const char* name;
        QStringList args;
        QString said;
    } cases[] = {
        {"no object of the code", {"--profile", "2", "--object", "tcxyz001"},
         "qorx print-rules: profile 2 has no mapping object tcxyz001 under B61A/01/CUS1"},
        {"no such revision", {"--profile", "2", "--object", "tcibd001", "--revision", "7"},
         "qorx print-rules: profile 2 has no revision 7 of the mapping object tcibd001 under B61A/01/CUS1"},
        {"nothing checked out", {"--profile", "2", "--object", "tcibd001", "--revision", "checkout"},
         "qorx print-rules: profile 2 has no checked-out copy of the mapping object tcibd001 under DEV1/01/CUS1"},
        {"legacy object", {"--profile", "4", "--object", "tcxyz001"},
         "qorx print-rules: profile 4 has no mapping object tcxyz001 under B61A/01/LGC1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(QStringList{"print-rules", "--repo", repoString()} + c.args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
    }
}

// What the repository holds is listed without SQL: profiles, users, a profile's objects with
// their status and holder, and an object's revisions.
TEST_P(NewcomerRoad, ListsWhatTheRepositoryHolds)
{
    const QStringList scm{"scm", "--repo", repoString(), "--profile", "2", "--object", "tcibd001", "--user", "admin"};
    const auto action = [&](const char* verb) { return QStringList(scm).mid(0, 1) << verb << scm.mid(1); };
    ASSERT_EQ(runQorx(action("checkout")).rc, 0);
    ASSERT_EQ(runQorx(action("checkin") << "--comment" << "rules reviewed" << "--issue" << "ISS-7").rc, 0);
    ASSERT_EQ(runQorx(action("checkout")).rc, 0);
    const struct
    {
        const char* name;
        QStringList args;
        QList<QStringList> rows; // the lines that must be there, as cells
        int unseen;              // a column whose cells the test does not know (a date), or -1
    } cases[] = {
        {"profiles",
         {"profiles"},
         {{"1", "ERP62", "ERP62", "B61A/01/STND", "-", "1", "N", "Standard profile"},
          {"2", "ERP62", "ERP62", "B61A/01/CUS1", "B61A/01/STND", "2", "Y", "Customer profile"},
          {"4", "LEGACY1", "ERP62", "B61A/01/LGC1", "B61A/01/LEG1", "2", "Y", "Legacy conversion profile"}},
         -1},
        {"users", {"users"}, {{"admin", "Administrator", "2", "1, 2, 3"}, {"jdoe", "John Doe", "1", "1"}}, -1},
        {"objects of a profile",
         {"objects", "--profile", "2"},
         {{"tcibd001", "B61A/01/CUS1", "M", "no", "admin"},
          {"tcibd001", "DEV1/01/CUS1", "C", "no", "admin"},
          {"tdsls400", "B61A/01/CUS1", "M", "yes", "-"}},
         -1},
        {"revisions of an object",
         {"revisions", "--profile", "2", "--object", "tcibd001"},
         {{"1", "admin", "ISS-7", "no"}, {"2", "admin", "ISS-7", "no", "rules reviewed"}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(QStringList{"list"} + c.args + QStringList{"--repo", repoString()});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        QList<QStringList> cells;
        for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
            QStringList row = line.split(QRegularExpression("\\s{2,}"));
            if (c.unseen >= 0 && row.size() > c.unseen)
                row.removeAt(c.unseen);
            cells << row;
        }
        for (const QStringList& row : c.rows) {
            const bool found = std::any_of(cells.begin(), cells.end(),
                                           [&](const QStringList& line) { return line.mid(0, row.size()) == row; });
            EXPECT_TRUE(found) << row.join(" | ").toStdString() << "\n" << r.out.toStdString();
        }
    }
    const struct
    {
        const char* name;
        QStringList args;
        QString said;
    } refusals[] = {
        {"objects of a profile that does not exist", {"objects", "--profile", "99"},
         "qorx list: the migration profile 99 does not exist"},
        {"revisions of an object that is not there", {"revisions", "--profile", "2", "--object", "tcxyz001"},
         "qorx list: profile 2 has no mapping object tcxyz001"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(QStringList{"list"} + c.args + QStringList{"--repo", repoString()});
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
    }
}

// The export root the help says is created when missing is created, given or not.
TEST_P(NewcomerRoad, AnExportRootThatIsMissingIsCreated)
{
    const QString root = temp.file("not/yet/there");
    const HostRun r = runQorx({"export-profile", "--repo", repoString(), "--profile", "4", "--root", root});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(root + "/ExportedRules/4-LEGACY1-ERP62-M").isDir()) << r.out.toStdString();
}

// A temporary folder that others may write to is refused unless only a file's owner may remove
// or rename it there (the sticky bit, as on /tmp).
TEST_P(NewcomerRoad, ATemporaryFolderOthersMayWriteToNeedsTheStickyBit)
{
    const QString shared = temp.file("shared");
    QDir().mkpath(shared);
    const QByteArray kept = qgetenv("QORX_TEMP");
    qputenv("QORX_TEMP", QFile::encodeName(shared));
    const struct
    {
        const char* name;
        mode_t mode;
        int rc;
    } cases[] = {
        {"owner only", 0700, 0},
        {"others write, sticky", 01777, 0},
        {"others write, not sticky", 0777, 1},
        {"group writes, not sticky", 0770, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.mode), 0);
        const HostRun r = runQorx({"load-dictionary", "--repo", repoString(), "--application", "ERP7", "--folder",
                                   QStringLiteral(QORX_SAMPLES_DIR) + "/dictionary/erp6", "--overwrite"});
        EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
        if (c.rc != 0) {
            EXPECT_TRUE(r.err.contains("The temporary folder " + shared +
                                       " (QORX_TEMP) can be written by other users without the sticky bit"))
                << r.err.toStdString();
        }
    }
    ::chmod(QFile::encodeName(shared).constData(), 0700);
    qputenv("QORX_TEMP", kept);
}

QORX_INSTANTIATE_REPOSITORY_TEST(NewcomerRoad);

// A --repo that names a database without the repository's tables is named as no repository, with
// how to make one; no file is created at a path that names nothing.
class NewcomerNoRepository : public qorx::test::RepositoryTest
{
protected:
    bool initialiseRepository() const override { return false; }
};

TEST_P(NewcomerNoRepository, ADatabaseWithoutTheTablesIsNamedAsNoRepository)
{
    const QStringList commands[] = {
        {"mo", "read", "--profile", "1", "--object", "tcibd001", "--user", "jdoe"},
        {"print-rules", "--profile", "1", "--object", "tcibd001"},
        {"scm", "status", "--profile", "1"},
        {"list", "profiles"},
        {"user", "set", "jdoe", "--profile", "1"},
    };
    const bool sqlite = engine() == qorx::db::Engine::SQLite;
    const QString file = sqlite ? qorx::db::ConnectionInfo::parse(repoString()).dataSource : QString();
    for (const char* setup : {"", "create table items (item varchar(16))"}) {
        if (*setup)
            connection().exec(setup);
        for (const QStringList& command : commands) {
            SCOPED_TRACE((command.join(' ') + (*setup ? " beside another table" : "")).toStdString());
            const HostRun r = runQorx(QStringList(command) << "--repo" << repoString());
            EXPECT_EQ(r.rc, 1);
            EXPECT_TRUE(r.err.contains("is not a qorx repository")) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(sqlite ? "qorx init --repo " + file : QString("qorx init")))
                << r.err.toStdString();
        }
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(NewcomerNoRepository);

// The target-ERP environments come from the file $QORX_REGISTRY names: without it, the
// component's own refusal is followed by what to set.
TEST(NewcomerRoadTarget, AnUnsetRegistryFileIsNamed)
{
    const QByteArray old = qgetenv("QORX_REGISTRY");
    const bool had = qEnvironmentVariableIsSet("QORX_REGISTRY");
    qunsetenv("QORX_REGISTRY");
    const HostRun r = runQorx({"target", "list"});
    if (had)
        qputenv("QORX_REGISTRY", old);
    EXPECT_EQ(r.rc, 1);
    // The component's words speak of a web server's permissions, which this machine has none of.
    EXPECT_FALSE(r.err.contains("IIS Process")) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("qorx target: $QORX_REGISTRY is not set: point it to the file that lists the "
                                 "target-ERP environments"))
        << r.err.toStdString();
}

// The help of load-dictionary says where the bulk-load files go: not into the folder it reads.
TEST(NewcomerRoadPages, TheDictionaryHelpSaysWhereTheBulkLoadFilesGo)
{
    const HostRun r = runQorx({"load-dictionary", "--help"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_FALSE(r.out.contains("written into DIR")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("$QORX_TEMP")) << r.out.toStdString();
}

} // namespace

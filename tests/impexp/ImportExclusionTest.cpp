// The import against the dictionary loaders of the applications it brings, on both engines: a
// load or a source import that runs keeps the import out, an import that runs keeps a load out,
// and what an unfinished run left is not built upon. Afterwards every dictionary is wholly one
// side's.

#include "DictionaryLoader.h"
#include "ExportFormat.h"
#include "ImportTestSupport.h"
#include "QorxError.h"
#include "QorxSourceDbase.h"
#include "QtPrinters.h"
#include "TextStream.h"
#include "db/BulkLoader.h"
#include "db/RunLock.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace qorx;
using namespace qorx::test;
namespace format = qorx::impexp::format;

namespace {

const QString Target = exportfixture::TargetApplication;
const QString Legacy = exportfixture::LegacyApplication;

void put(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).path());
    writeLatin1File(path, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// A run-time dictionary unlike the one the export folder brings: two tables, three fields.
void writeDictionaryFolder(const QString& dir)
{
    put(dir + "/tccom/dtccom001", {"F", "x:NAME:tccom001.cuno", "F", "x:NAME:tccom001.nama", "S"});
    put(dir + "/tdsls/dtdsls040", {"F", "x:NAME:tdsls040.orno", "S"});
}

QStringList dictionaryTables()
{
    QStringList names;
    for (const char* t : format::DictionaryTables)
        names << QString::fromLatin1(t);
    return names;
}

// Every dictionary row of an application, and the rows parked under "~" codes.
QStringList dictionaryOf(db::Connection& c, const QString& application)
{
    QStringList out;
    for (const QString& t : dictionaryTables()) {
        for (const QString& row : queryRows(c, "select * from " + t + " where appl = ?", {application}))
            out << t + ": " + row;
        if (c.scalar("select count(*) from " + t + " where appl like ?", {"~%"}).toLongLong() > 0)
            out << t + ": parked rows";
    }
    out.sort();
    return out;
}

QStringList nonDictionaryTables()
{
    QStringList names = allTables();
    for (const QString& t : dictionaryTables())
        names.removeAll(t);
    return names;
}

// The bulk copy as the program does it, in this process, on a connection of its own.
db::BcpOutcome copyHere(const QString& repository, const db::BcpTarget& target, const QString& table,
                        const QString& folder)
{
    try {
        auto c = db::Connection::open(repository);
        db::BulkLoadOptions options;
        options.separator = target.separator;
        db::bulkLoad(*c, table, db::bulkLoadFilePath(folder, table), options);
        return {true, 0, {}};
    } catch (const QorxError& e) {
        return {false, 1, e.description()};
    }
}

// The statement that stores the first mapping-object headers: an insert, or on PostgreSQL the
// COPY of a batch.
bool writesHeaders(const QString& sql)
{
    return sql.startsWith(QLatin1String("insert into zqmap120")) || sql.startsWith(QLatin1String("COPY zqmap120"));
}

qint64 endedProcess()
{
    QProcess p;
    p.start(QStringLiteral("true"), QStringList{});
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

class ImportExclusion : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_folder = exportFolder();
        ASSERT_FALSE(m_folder.isEmpty());
        m_dictionary = m_temp.file(QStringLiteral("dd"));
        writeDictionaryFolder(m_dictionary);
    }

    // A load of Target from the dictionary folder into the receiving repository, copying in
    // this process through `before` (called before each table's copy).
    std::unique_ptr<dict::DictionaryLoader> loader(bool overWrite,
                                                   std::function<void(const QString& table)> before = {},
                                                   std::shared_ptr<db::Connection> connection = {})
    {
        auto l = std::make_unique<dict::DictionaryLoader>();
        dict::DictionaryLoadSettings& s = l->settings();
        const QString repository = m_target->connectionString();
        const db::BcpTarget target = db::bcpTargetFor(repository, "|");
        s.application = Target;
        s.description = "Loaded ERP";
        s.sourceDirectory = m_dictionary;
        s.dataBaseType = "SQL SERVER";
        s.dataBaseName = target.database;
        s.dataBaseServer = target.server;
        s.dataBaseUserName = target.user;
        s.password = target.password;
        s.overWrite = overWrite;
        l->setConnection(connection ? connection : db::Connection::open(repository));
        l->setBulkCopyRunner([repository, before](const db::BcpTarget& t, const QString& table,
                                                  const QString& folder, const QString&) {
            if (before)
                before(table);
            return copyHere(repository, t, table, folder);
        });
        return l;
    }

    // What a load alone leaves of Target (the clock is fixed, so every load leaves the same).
    QStringList loadedDictionary()
    {
        auto l = loader(true);
        EXPECT_TRUE(l->load()) << l->error().toStdString();
        return dictionaryOf(receiving(), Target);
    }

    void clearDictionaries()
    {
        for (const QString& t : dictionaryTables())
            receiving().exec("delete from " + t);
    }

    QString m_folder;
    QString m_dictionary;
};

const QString Refused = QStringLiteral("UnSpecified Error : --ValidateAndImport--70   ");

// A load held between its bulk copies: an import of its application is refused and changes
// nothing, the load ends with wholly its own dictionary, and the import goes through afterwards.
struct HeldLoadCase
{
    const char* name;
    enum Before { Nothing, Loaded, Imported } before;
    const char* heldAt; // the copy the load is about to make
    bool importOverwrites;
};

TEST_P(ImportExclusion, AnImportOfAnApplicationBeingLoadedIsRefused)
{
    const HeldLoadCase cases[] = {
        {"first load, before its first copy", HeldLoadCase::Nothing, "zqddi100", false},
        {"replacement, before its first copy", HeldLoadCase::Loaded, "zqddi100", false},
        {"replacement, between its copies", HeldLoadCase::Loaded, "zqddi150", false},
        {"replacement, import overwriting", HeldLoadCase::Imported, "zqddi150", true},
    };
    const QStringList loaded = loadedDictionary();
    ASSERT_EQ(loaded.size(), 6);
    for (const HeldLoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearDictionaries();
        for (const QString& t : nonDictionaryTables())
            receiving().exec("delete from " + t);
        if (c.before == HeldLoadCase::Loaded)
            loadedDictionary();
        if (c.before == HeldLoadCase::Imported) {
            ASSERT_TRUE(validateAndImport(m_folder).ok);
        }
        const QStringList others = tableRows(receiving(), nonDictionaryTables());

        ImportRun during;
        bool ran = false;
        auto l = loader(c.before != HeldLoadCase::Nothing, [&](const QString& table) {
            if (table != QLatin1String(c.heldAt) || ran)
                return;
            ran = true;
            auto i = importer(m_folder);
            i->setOverWriteProfile(c.importOverwrites);
            during = outcome(i->ValidateAndImport(), *i);
        });
        ASSERT_TRUE(l->load()) << l->error().toStdString();
        ASSERT_TRUE(ran);
        EXPECT_FALSE(during.ok);
        EXPECT_EQ(during.errorNumber, 999);
        EXPECT_TRUE(during.errorDescription.startsWith(
            Refused + "Some Other user is already importing Data Dictionary of application " + Target + " ("))
            << during.errorDescription.toStdString();
        EXPECT_TRUE(during.errorDescription.contains(QStringLiteral("process %1,").arg(getpid())));
        EXPECT_EQ(dictionaryOf(receiving(), Target), loaded);
        EXPECT_EQ(tableRows(receiving(), nonDictionaryTables()), others);

        // Nothing stays locked: the import now keeps the loaded dictionary.
        auto after = importer(m_folder);
        after->setOverWriteProfile(c.importOverwrites);
        EXPECT_TRUE(after->ValidateAndImport()) << after->errorDescription().toStdString();
        if (!c.importOverwrites) {
            EXPECT_EQ(dictionaryOf(receiving(), Target), loaded);
        }
    }
}

// The same with a source import of the legacy application held between its bulk copies: its
// tables are the source's alone afterwards.
TEST_P(ImportExclusion, AnImportOfAnApplicationWhoseTablesAreBeingImportedIsRefused)
{
    TestRepository source(engine(), false);
    source.connection().exec("CREATE TABLE customers (cust_no CHAR(6) NOT NULL, name VARCHAR(35))");
    const QString repository = m_target->connectionString();
    const db::BcpTarget target = db::bcpTargetFor(repository, "|");
    dict::QorxSourceDbase s;
    s.setOpenConnection(repository);
    s.setExtConnection(source.connectionString());
    s.setLegacyType("L");
    s.setSourceDsn("legacy-orders");
    s.setApplication(Legacy);
    s.setSeparator("|");
    const QString files = m_temp.file(QStringLiteral("files"));
    QDir().mkpath(files);
    s.setFilesPath(files);
    s.setDatabaseName(target.database);
    s.setDatabaseServerName(target.server);
    s.setDatabaseUserName(target.user);
    s.setDatabasePassword(target.password);
    s.setDatabaseType("SQL SERVER");
    ImportRun during;
    s.importer().setBulkCopyRunner(
        [&](const db::BcpTarget& t, const QString& table, const QString& folder, const QString&) {
            if (table == QLatin1String("zqlgy150"))
                during = validateAndImport(m_folder);
            return copyHere(repository, t, table, folder);
        });
    ASSERT_TRUE(s.ImportTablesAndFields("customers")) << s.errDescription().toStdString();
    EXPECT_FALSE(during.ok);
    EXPECT_TRUE(during.errorDescription.startsWith(
        Refused + "Some Other user is already importing the tables of application " + Legacy + " ("))
        << during.errorDescription.toStdString();
    EXPECT_EQ(tableRows(receiving(), nonDictionaryTables()), QStringList());
    // The table and its two columns, none of the folder's.
    const QStringList legacy = dictionaryOf(receiving(), Legacy);
    EXPECT_EQ(legacy.size(), 3) << legacy.join('\n').toStdString();
    EXPECT_EQ(legacy.filter(QStringLiteral("|customers|")).size(), 3) << legacy.join('\n').toStdString();
}

// An import running when a load of one of its applications starts: on PostgreSQL the load is
// refused at once; on SQLite, where the import's write transaction keeps every other writer
// out, the load waits for it and then replaces the dictionary as a whole.
TEST_P(ImportExclusion, ALoadThatStartsWhileAnImportRunsIsRefusedOrWaits)
{
    const QStringList loaded = loadedDictionary();
    clearDictionaries();
    // The import brings the dictionary of the repository it was exported from.
    const QStringList imported = dictionaryOf(*m_source, Target);

    const bool postgres = engine() == db::Engine::PostgreSQL;
    std::atomic<bool> loadTried{false};
    bool loadOk = true;
    QString loadError;
    std::thread loading;
    const auto startLoad = [&] {
        loading = std::thread([&] {
            auto c = db::Connection::open(m_target->connectionString());
            c->setStatementHook([&](const QString& sql) {
                if (sql.startsWith(QLatin1String("BEGIN")) || sql.contains(QLatin1String("advisory")))
                    loadTried = true;
            });
            auto l = loader(true, {}, c);
            loadOk = l->load();
            loadError = l->error();
        });
        if (postgres) {
            loading.join();
            return;
        }
        QElapsedTimer waited;
        waited.start();
        while (!loadTried && waited.elapsed() < 10000)
            QThread::msleep(2);
    };

    auto i = importer(m_folder);
    bool started = false;
    receiving().setStatementHook([&](const QString& sql) {
        if (!started && writesHeaders(sql)) {
            started = true;
            startLoad();
        }
    });
    const bool importOk = i->ValidateAndImport();
    receiving().setStatementHook({});
    if (loading.joinable())
        loading.join();
    ASSERT_TRUE(started);
    EXPECT_TRUE(loadTried);
    EXPECT_TRUE(importOk) << i->errorDescription().toStdString();
    if (postgres) {
        EXPECT_FALSE(loadOk);
        EXPECT_EQ(loadError,
                  "Error : Either Some Other user is already importing Data Dictionary or Some Other "
                  "User directly Accessing the Run Time Data Dictionary Files at the Folder " +
                      m_dictionary);
        EXPECT_EQ(dictionaryOf(receiving(), Target), imported);
    } else {
        EXPECT_TRUE(loadOk) << loadError.toStdString();
        EXPECT_EQ(dictionaryOf(receiving(), Target), loaded);
    }
}

// Imports that only use an application's stored dictionary do not keep each other out: the
// second runs while the first is open on PostgreSQL, after it on SQLite, and both go through.
TEST_P(ImportExclusion, ImportsThatKeepAnApplicationDoNotKeepEachOtherOut)
{
    const QString base = exportFolder({.profile = exportfixture::BaseProfile});
    ASSERT_TRUE(validateAndImport(base).ok);
    const bool postgres = engine() == db::Engine::PostgreSQL;
    // The base profile again under keys of its own, for the two imports.
    const auto renumbered = [&](std::shared_ptr<db::Connection> c, const QString& key) {
        auto i = std::make_unique<impexp::clsImport>();
        i->setConnection(std::move(c));
        i->setPath(base);
        i->setApplications(Target);
        i->setOldVrcDetails(QStringLiteral("10_B70A_01_BASE"));
        i->setNewVrcDetails(key);
        return i;
    };
    bool secondOk = false;
    bool secondDone = false;
    QString secondError;
    std::thread second;
    auto first = renumbered(m_receiving, QStringLiteral("20_B720_01_BASE"));
    bool started = false;
    receiving().setStatementHook([&](const QString& sql) {
        if (started || !writesHeaders(sql))
            return;
        started = true;
        second = std::thread([&] {
            auto i = renumbered(db::Connection::open(m_target->connectionString()), "30_B730_01_BASE");
            secondOk = i->ImportProfile();
            secondError = i->errorDescription();
            secondDone = true;
        });
        if (postgres)
            second.join();
    });
    const bool firstOk = first->ImportProfile();
    receiving().setStatementHook({});
    if (second.joinable())
        second.join();
    ASSERT_TRUE(started);
    EXPECT_TRUE(firstOk) << first->errorDescription().toStdString();
    EXPECT_TRUE(secondOk) << secondError.toStdString();
    EXPECT_TRUE(secondDone);
    EXPECT_EQ(queryRows(receiving(), "select mprf from zqmap100 order by mprf"),
              (QStringList{"10", "20", "30"}));
}

// What a load or a source import that did not finish left is not built upon: the import is
// refused with the way out and changes nothing; after the loader's recovery it goes through. A
// run that died before it changed anything is no obstacle.
TEST_P(ImportExclusion, WhatAnUnfinishedRunLeftIsRecoveredFirst)
{
    struct Case
    {
        const char* name;
        QString key; // the dead run's row ("" for none)
        QString phase;
        QString detail;
        QString parkIn;  // a table with a parked row ("" for none)
        QString refusal; // after the prefix; "" when the import goes through
    };
    const QString host = QSysInfo::machineHostName();
    const Case cases[] = {
        {"load marked loading",
         "dictionary:" + Target,
         "loading",
         {},
         {},
         "A load of the Data Dictionary of application ERPA did not finish (someone on " + host},
        {"load left parked rows only",
         {},
         {},
         {},
         "zqddi140",
         "A load of the Data Dictionary of application ERPA did not finish: run qorx load-dictionary "
         "--recover ERPA, then import again"},
        {"source import marked loading",
         "legacy:" + Legacy,
         "loading",
         R"({"folder":"","codes":["customers"]})",
         {},
         "An import of the tables customers of application LEG did not finish (someone on " + host},
        {"source import left parked rows",
         {},
         {},
         {},
         "zqlgy150",
         "An import of the tables customers of application LEG did not finish: run qorx import-source "
         "--recover LEG, then import again"},
        {"load died while reading", "dictionary:" + Target, "reading", {}, {}, {}},
    };
    {
        db::RunLock create(receiving(), "dictionary:OTHER");
        ASSERT_TRUE(create.tryAcquire());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& t : allTables())
            receiving().exec("delete from " + t);
        receiving().exec("delete from qorx_runs");
        if (!c.key.isEmpty())
            receiving().exec(
                "insert into qorx_runs (rkey, phase, detail, ownr, host, pid, proc, strt) "
                "values (?, ?, ?, ?, ?, ?, ?, ?)",
                {c.key, c.phase, c.detail, "someone", host, endedProcess(), "ended", "2024-01-01T00:00:00Z"});
        if (c.parkIn == QLatin1String("zqddi140"))
            receiving().exec("insert into zqddi140 (appl, cpac, cmod, flno) values (?, ?, ?, ?)",
                             {"~" + Target, "tc", "com", "001"});
        if (c.parkIn == QLatin1String("zqlgy150"))
            receiving().exec("insert into zqlgy150 (appl, cpac, cmod, flno, seqn) values (?, ?, ?, ?, ?)",
                             {"~" + Legacy, "zq", "tbl", "customers", 1});
        const QStringList before = receivingRows();

        const ImportRun run = validateAndImport(m_folder);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(run.ok) << run.errorDescription.toStdString();
            continue;
        }
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.errorNumber, 999);
        EXPECT_TRUE(run.errorDescription.startsWith(Refused + c.refusal))
            << run.errorDescription.toStdString();
        EXPECT_TRUE(run.errorDescription.endsWith(", then import again"))
            << run.errorDescription.toStdString();
        EXPECT_EQ(receivingRows(), before);

        if (c.key.startsWith(QLatin1String("legacy")) || c.parkIn == QLatin1String("zqlgy150")) {
            dict::SourceDatabaseImporter recovery;
            recovery.settings().application = Legacy;
            recovery.setRepository(m_receiving);
            ASSERT_TRUE(recovery.recover()) << recovery.errDescription().toStdString();
        } else {
            dict::DictionaryLoader recovery;
            recovery.settings().application = Target;
            recovery.setConnection(m_receiving);
            ASSERT_TRUE(recovery.recover()) << recovery.error().toStdString();
        }
        const ImportRun again = validateAndImport(m_folder);
        EXPECT_TRUE(again.ok) << again.errorDescription.toStdString();
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(ImportExclusion);

} // namespace

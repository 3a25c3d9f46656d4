// A command that meets a repository another program holds locked says so after its component's own
// words: that the repository is busy, who holds it where the engine can tell, how long the command
// waited, and what to do. The wait is bounded by $QORX_LOCK_TIMEOUT, so the commands give up at once.

#include "HostRun.h"
#include "RepositoryFixture.h"
#include "RepositoryLock.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;
using qorx::db::Engine;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class BusyRepository : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fx::buildRepositoryFixture(connection());
    }

    qorx::test::TempDir temp;
};

TEST_P(BusyRepository, AWriteOnALockedRepositorySaysWhoHoldsItAndWhatToDo)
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
    const QStringList save{"mo",       "save",     "--repo", repoString(), "--profile", "1",
                           "--object", "tcibd001", "--user", "jdoe",       xml};
    const ScopedVariable wait("QORX_LOCK_TIMEOUT", "0.2");
    qorx::test::RepositoryLock lock(repoString());
    const QString holder =
        engine() == Engine::SQLite
            ? QStringLiteral("another connection holds its lock (SQLite does not tell which program)")
            : QStringLiteral("process %1 (application \"%2\", user %3")
                  .arg(lock.process())
                  .arg(QCoreApplication::applicationName(),
                       qorx::db::ConnectionInfo::parse(repoString()).userId);
    const struct
    {
        const char* name;
        QStringList args;
        QString component; // the component's own text, as it stands
        QString command;   // the command's name as the line after it gives it
    } cases[] = {
        // On SQLite a save waits for the lock at its start and records only its failure path's error:
        // the reason is the command's line alone. On PostgreSQL it waits at its first delete, whose
        // failure it records first.
        {"mapping-object save", save,
         engine() == Engine::SQLite
             ? "qorx mo save: 2000:SaveMapping Object:Error Saving Mapping Object\n"
             : "qorx mo save: 2004:ClearMappingObject;\r\nSaveMapping Object:The repository is busy: " +
                   holder,
         "mo"},
        {"check-out of an object",
         {"scm", "checkout", "--repo", repoString(), "--profile", "2", "--object", "tcibd001", "--user",
          "admin"},
         "qorx scm: ",
         "scm"},
        {"check-out of a library function",
         {"scm", "function", "checkout", "--repo", repoString(), "--profile", "2", "--name", "calc.price",
          "--user", "admin"},
         "qorx scm: ",
         "scm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(c.args);
        EXPECT_EQ(r.rc, 1);
        const QString line = QStringLiteral("qorx %1: the repository is busy: ").arg(c.command) + holder;
        // A save leads with its plain sentence; the component's text follows, the busy line after it.
        const qsizetype at = r.err.indexOf(c.component);
        EXPECT_GE(at, 0) << r.err.toStdString();
        EXPECT_GT(r.err.lastIndexOf(line), at + c.component.size() - 1) << r.err.toStdString();
        EXPECT_TRUE(
            r.err.contains("the wait for it ran out after 0.2 seconds. Try again once that program has "
                           "finished, or let commands wait longer with QORX_LOCK_TIMEOUT=SECONDS"))
            << r.err.toStdString();
    }

    lock.release();
    const HostRun saved = runQorx(save);
    EXPECT_EQ(saved.rc, 0) << saved.err.toStdString();
    EXPECT_FALSE(saved.err.contains("busy")) << saved.err.toStdString();
}

TEST_P(BusyRepository, AWaitThatIsNoNumberIsRefusedByName)
{
    const ScopedVariable wait("QORX_LOCK_TIMEOUT", "half a minute");
    const HostRun r = runQorx(
        {"mo", "read", "--repo", repoString(), "--profile", "2", "--object", "tcibd001", "--user", "admin"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(
        r.err.contains("$QORX_LOCK_TIMEOUT gives how many seconds a statement waits for a lock another "
                       "program holds on the repository: a number such as 30 or 0.5, not 'half a minute'"))
        << r.err.toStdString();
}

QORX_INSTANTIATE_REPOSITORY_TEST(BusyRepository);

} // namespace

// qorx export-profile killed for real (SIGKILL, SIGTERM, SIGINT, SIGHUP) while it writes: the
// export folder it was to replace stays whole, an export into a new folder leaves no folder of
// that name, a signal the program can catch leaves no folder of its own behind (it holds the
// export's passwords), and the next export (a plain one where the folder was new) goes through
// and clears what the killed one left.

#include "ExportTestSupport.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace qorx;
using namespace qorx::test;

namespace {

// Each file of the folder with the hash of its bytes.
QStringList folderHashes(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out << QFileInfo(path).fileName() + QLatin1Char(' ') +
                   QString::fromLatin1(
                       QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    }
    out.sort();
    return out;
}

struct Trial
{
    const char* name;
    // The file whose appearance in the folder being written sets the signal off.
    const char* trigger;
    int signal;
    // An earlier export is in the folder (--overwrite), else the folder is new.
    bool overwrite;
};

const Trial Trials[] = {
    {"KillAtTheLog", "ExportMR.log", SIGKILL, true},
    {"KillInTheDictionaries", "zqddi150ERPA.dat", SIGKILL, true},
    {"KillInTheObjects", "Zqmap120.dat", SIGKILL, true},
    {"KillInTheRules", "Zqmap140.dat", SIGKILL, true},
    {"TermAtTheLog", "ExportMR.log", SIGTERM, true},
    {"TermInTheDictionaries", "zqddi150ERPA.dat", SIGTERM, true},
    {"TermInTheObjects", "Zqmap120.dat", SIGTERM, true},
    {"TermInTheRules", "Zqmap140.dat", SIGTERM, true},
    {"KillInANewFolder", "Zqmap140.dat", SIGKILL, false},
    {"TermInANewFolder", "Zqmap120.dat", SIGTERM, false},
    {"IntInTheDictionaries", "zqddi150ERPA.dat", SIGINT, true},
    {"IntInTheRules", "Zqmap140.dat", SIGINT, true},
    {"HupInTheObjects", "Zqmap120.dat", SIGHUP, true},
    {"HupInTheRules", "Zqmap140.dat", SIGHUP, true},
    {"IntInANewFolder", "Zqmap140.dat", SIGINT, false},
    {"HupInANewFolder", "Zqmap120.dat", SIGHUP, false},
};

class InterruptedExport : public ExportTest
{
protected:
    // Enough objects and rules that writing them takes a while.
    void addObjects()
    {
        db::Transaction tx(shared());
        db::Statement object = shared().prepare(QStringLiteral(
            "insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, "
            "ldat, vari, stbl, comt, txtn, isms, logn) values "
            "(12, 'B70A', '01', 'CUST', 'tx', ?, ?, 'p', 'C', 'jdoe', '2/3/2026 9:15:00 AM', "
            "'long i', 'tx', '', '', 0, 'jdoe')"));
        db::Statement rule = shared().prepare(QStringLiteral(
            "insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, "
            "type, stat, txtn) values (12, 'B70A', '01', 'CUST', 'tx', ?, ?, 1, ?, ?, 0, 'A', '')"));
        const QString text =
            QStringLiteral("if x.value > 0 then x.value = x.value + 1 end if\r\n").repeated(6);
        for (int i = 0; i < 1500; ++i) {
            const QString mod = QStringLiteral("%1").arg(i / 1000, 3, 10, QLatin1Char('0'));
            const QString flno = QStringLiteral("%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
            object.exec({mod, flno});
            for (int f = 0; f < 8; ++f)
                rule.exec({mod, flno, QStringLiteral("field%1").arg(f), text});
        }
        tx.commit();
    }

    QString rules() const { return QDir(m_root).filePath(QStringLiteral("ExportedRules")); }
    QString folder() const { return QDir(rules()).filePath(QStringLiteral("12-LEG-ERPA-M")); }

    QStringList exportArgs(bool overwrite) const
    {
        QStringList a{"export-profile", "--repo",    repoString(), "--root",
                      m_root,           "--profile", "12",         "--revisions"};
        if (overwrite)
            a << "--overwrite";
        return a;
    }

    struct Run
    {
        bool ended;
        bool crashed;
        int rc;
        QString err;
    };

    QProcess* start(const QStringList& args)
    {
        auto* p = new QProcess;
        // As from a terminal: a test runner may have set these signals aside for its children.
        p->setChildProcessModifier([] {
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGHUP, SIG_DFL);
        });
        p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/qorx"), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    Run finish(QProcess* p)
    {
        const bool ended = p->waitForFinished(60000);
        Run r{ended, p->exitStatus() == QProcess::CrashExit, p->exitCode(),
              QString::fromLocal8Bit(p->readAllStandardError())};
        delete p;
        return r;
    }

    // Starts the export and sends the signal once the trigger file is written, in the export
    // folder or in one beside it; false when the export ended before that.
    bool interrupt(const Trial& t, Run& run)
    {
        const QString inPlace = QDir(folder()).filePath(QLatin1String(t.trigger));
        auto stamp = [&] {
            const QFileInfo f(inPlace);
            return f.exists() ? QString::number(f.size()) + QLatin1Char(' ') +
                                    f.lastModified().toString(Qt::ISODateWithMs)
                              : QString();
        };
        const QString stampBefore = stamp();
        QProcess* p = start(exportArgs(t.overwrite));
        QElapsedTimer waited;
        waited.start();
        bool sent = false;
        while (!sent && p->state() == QProcess::Running && waited.elapsed() < 60000) {
            if (stamp() != stampBefore) {
                ::kill(pid_t(p->processId()), t.signal);
                sent = true;
                break;
            }
            QDirIterator it(rules(), {QStringLiteral(".*")},
                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                if (QFileInfo::exists(QDir(it.next()).filePath(QLatin1String(t.trigger)))) {
                    ::kill(pid_t(p->processId()), t.signal);
                    sent = true;
                    break;
                }
            }
            if (!sent)
                QThread::usleep(200);
        }
        run = finish(p);
        return sent;
    }

    // What stands in the rules folder beside the export folders.
    QStringList leftovers() const
    {
        return QDir(rules())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .filter(QRegularExpression(QStringLiteral("^\\.")));
    }
};

TEST_P(InterruptedExport, LeavesTheFolderItReplacesWholeAndTheNextExportWorks)
{
    addObjects();
    QDir().mkpath(m_root);
    int n = 0;
    for (const Trial& t : Trials) {
        SCOPED_TRACE(t.name);
        if (t.overwrite && !QFileInfo::exists(folder())) {
            ASSERT_EQ(finish(start(exportArgs(false))).rc, 0);
        } else if (!t.overwrite) {
            QDir(folder()).removeRecursively();
        }
        const QStringList before = folderHashes(folder());
        // Each trial's export differs from the one before.
        shared().exec(QStringLiteral("update zqmap120 set prtx = ? where mprf = 12 and tcpac = 'tx'"),
                      {QStringLiteral("trial %1").arg(++n)});

        Run killed;
        ASSERT_TRUE(interrupt(t, killed)) << "the export ended before " << t.trigger << " showed";
        ASSERT_TRUE(killed.ended);
        EXPECT_TRUE(killed.crashed || killed.rc != 0) << killed.err.toStdString();
        if (t.overwrite) {
            EXPECT_EQ(folderHashes(folder()), before);
            EXPECT_TRUE(readBytes(QDir(folder()).filePath("ExportMR.log")).startsWith("SUCCESS"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder()));
        }
        if (t.signal != SIGKILL) {
            EXPECT_EQ(leftovers(), QStringList()) << "right after the signal";
        }

        const Run again = finish(start(exportArgs(t.overwrite)));
        ASSERT_EQ(again.rc, 0) << again.err.toStdString();
        EXPECT_TRUE(readBytes(QDir(folder()).filePath("ExportMR.log")).startsWith("SUCCESS"));
        EXPECT_NE(folderHashes(folder()), before);
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// A run killed between moving the old folder aside and putting its own in place (where the file
// system cannot exchange two folders in one step) left the old folder under another name: the
// next export puts it back first, so a plain export is refused as before and nothing is lost.
TEST_P(InterruptedExport, AnOldFolderLeftAsideGoesBackBeforeTheNextExport)
{
    ASSERT_EQ(finish(start(exportArgs(false))).rc, 0);
    const QStringList before = folderHashes(folder());
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(gone.waitForStarted());
    const QString pid = QString::number(gone.processId());
    ASSERT_TRUE(gone.waitForFinished());
    const QString name = QFileInfo(folder()).fileName();
    ASSERT_TRUE(QDir(rules()).rename(name, QLatin1Char('.') + name + QStringLiteral(".old-") + pid));
    ASSERT_TRUE(QDir(rules()).mkdir(QLatin1Char('.') + name + QStringLiteral(".partial-") + pid));

    const Run plain = finish(start(exportArgs(false)));
    EXPECT_EQ(plain.rc, 1);
    EXPECT_TRUE(plain.err.contains(QStringLiteral("Migration Profile Already Exported")))
        << plain.err.toStdString();
    EXPECT_EQ(folderHashes(folder()), before);
    EXPECT_EQ(leftovers(), QStringList());
}

QORX_INSTANTIATE_REPOSITORY_TEST(InterruptedExport);

} // namespace

/*
 * Checks the log files of the global revision control operations, from their names and headers to
 * their handling on disk. The names and headers are compared as plain values, while the file tests
 * open a log in a temporary folder, write to it and read the bytes back. Opening puts the header
 * into a file under SCMLogs, lines follow through write, and discard takes back what that log
 * added. The time is passed in, so the results do not depend on the clock.
 */
#include "ScmLog.h"

#include "QorxError.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qorx::test {
namespace {

using scm::LogKind;

// An hour past noon shows the 12-hour form, 15 becoming 3, and the one-digit minute and second
// show the padding to 04 and 05.
const QDateTime kAfternoon(QDate(2024, 12, 13), QTime(15, 4, 5));

// Reads without text translation, so the carriage returns stay visible to the comparisons. A file
// that cannot be opened gives a marker, which keeps it apart from an empty one.
QString bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
}

// Month, day and hour are not padded, as in 1-2-2025-9-00-07, and midnight is written as 12-00-00.
TEST(ScmLog, FileNamesCarryTheDateAndTheTimeWithoutSeparators)
{
    const struct
    {
        LogKind kind;
        QDateTime at;
        const char* name;
    } cases[] = {
        {LogKind::GlobalCheckIn, kAfternoon, "GCheckIn-12-13-2024-3-04-05.log"},
        {LogKind::CheckedOutComponents, QDateTime(QDate(2025, 1, 2), QTime(9, 0, 7)),
         "CheckOutComp-1-2-2025-9-00-07.log"},
        {LogKind::DeletedRevisions, QDateTime(QDate(2025, 7, 31), QTime(0, 0, 0)),
         "GDelRevi-7-31-2025-12-00-00.log"},
        {LogKind::GlobalUndo, kAfternoon, "GUndoCheckO-12-13-2024-3-04-05.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scm::logFileName(c.kind, c.at), QString::fromLatin1(c.name));
}

// The closing line is as long as its banner: for the global check-in 12 stars, 36 characters and
// 15 stars make 63. An empty login leaves the bare label.
TEST(ScmLog, EachKindHasItsBannerDateLabelAndClosingLine)
{
    const QString date = QStringLiteral("12/13/2024 3:04:05 PM");
    const struct
    {
        LogKind kind;
        const char* banner;
        const char* label;
        int stars;
    } cases[] = {
        {LogKind::GlobalCheckIn, "************Start Log Report for Global Check In***************",
         "Date on Which Global Check In was Done : ", 63},
        {LogKind::CheckedOutComponents,
         "*************Start Log Report for  Checked Out Components of a Profile *******",
         "Date on Which Checked Out Components Log Generated: ", 78},
        {LogKind::DeletedRevisions,
         "*************Start Log Report for  Deleted Revision of a Profile ****************",
         "Date on Which Deletion of Revisions for a  Profile was Done : ", 81},
        {LogKind::GlobalUndo, "*************Start Log Report for Global Undo Check Out***************",
         "Date on Which Global Undo Check Out was Done : ", 70},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scm::logHeader(c.kind, QString(), kAfternoon),
                  (QStringList{QString(), QString::fromLatin1(c.banner), QStringLiteral("Login :"),
                               QString::fromLatin1(c.label) + date, QString(c.stars, QLatin1Char('*')),
                               QString()}));
}

// Each log is destroyed at the end of its round, so the second opens a finished file. Its header
// is written again after the first log's lines, and nothing is overwritten.
TEST(ScmLog, ASecondLogWithinTheSameSecondIsAppendedToTheFirst)
{
    TempDir dir;
    for (const char* login : {"admin", "jdoe"}) {
        auto log =
            scm::ScmLogFile::open(dir.path(), LogKind::GlobalCheckIn, QString::fromLatin1(login), kAfternoon);
        log->write({QStringLiteral("line of ") + QString::fromLatin1(login)});
    }
    const QString path = dir.file(QStringLiteral("SCMLogs/GCheckIn-12-13-2024-3-04-05.log"));
    const QString header =
        QStringLiteral("\r\n************Start Log Report for Global Check In***************\r\n"
                       "Login :%1\r\nDate on Which Global Check In was Done : 12/13/2024 3:04:05 PM\r\n") +
        QString(63, QLatin1Char('*')) + QStringLiteral("\r\n\r\n");
    EXPECT_EQ(bytesOf(path), header.arg(QStringLiteral("admin")) + QStringLiteral("line of admin\r\n") +
                                 header.arg(QStringLiteral("jdoe")) + QStringLiteral("line of jdoe\r\n"));
}

// A missing or empty folder counts as path not found, whereas a file occupying the name SCMLogs is
// an access error.
TEST(ScmLog, AFolderThatCannotHoldTheLogsIsAnErrorAndLeavesNothing)
{
    TempDir dir;
    const QString blocked = dir.file(QStringLiteral("blocked"));
    QDir().mkpath(blocked);
    QFile file(blocked + QStringLiteral("/SCMLogs"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // a file where the folder should be
    file.close();
    const struct
    {
        QString folder;
        long number;
    } cases[] = {
        {dir.file(QStringLiteral("missing")), err::PathNotFound},
        {QString(), err::PathNotFound},
        {blocked, err::PathFileAccess},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        try {
            scm::ScmLogFile::open(c.folder, LogKind::DeletedRevisions, QStringLiteral("admin"), kAfternoon);
            ADD_FAILURE() << "opened";
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), c.number);
        }
    }
    // The base folder must already exist; a failed open may not create it.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("missing"))));
}

// A discard removes SCMLogs if open had to create it. For a log appended to an existing file it
// restores the earlier content, even after close.
TEST(ScmLog, DiscardPutsTheFolderBackAsOpenFoundIt)
{
    TempDir dir;
    auto first =
        scm::ScmLogFile::open(dir.path(), LogKind::DeletedRevisions, QStringLiteral("a"), kAfternoon);
    first->discard();
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("SCMLogs"))));

    auto kept = scm::ScmLogFile::open(dir.path(), LogKind::DeletedRevisions, QStringLiteral("a"), kAfternoon);
    kept->write({QStringLiteral("kept")});
    kept->close();
    const QString before = bytesOf(kept->path());
    auto appended =
        scm::ScmLogFile::open(dir.path(), LogKind::DeletedRevisions, QStringLiteral("b"), kAfternoon);
    appended->write({QStringLiteral("taken back")});
    appended->close();
    appended->discard();
    EXPECT_EQ(bytesOf(kept->path()), before);
}

} // namespace
} // namespace qorx::test

/*
 * Deletes the revision history of one profile and standard VRC from six tables and leaves a text
 * log of every deleted row. Under an exclusive profile lock it first lists the components still
 * checked out, then reads, formats and deletes table by table within one transaction. The log
 * files are written and closed before the commit and discarded if anything up to and including the
 * commit fails. A profile without revisions still gets a log, but the call ends in a refusal.
 */
#include "ScmLog.h"
#include "ScmOperations.h"

#include "QorxError.h"
#include "ScmLocks.h"
#include "db/Database.h"

#include <memory>

namespace qorx::scm {

namespace {

// Describes how one table is read and logged. The names and column lists are pasted into the SQL
// text, so they must remain constants and never come from input.
struct RevisionTable
{
    const char* name;
    int stars;
    const char* title;
    // For zqmap165 the functions text has to stay the last column, because deleteTable splits it
    // off by position.
    const char* columns;
    const char* order;
};

// In the order the log lists them; zqmap165 ends its line with its functions text on a line of
// its own.
const RevisionTable kTables[] = {
    {"zqmap125", 51, "Record of Table ZQMAP125(Pre-Conditions SCM Table):                      ",
     "tcpac, tcmod, tflno, revi, prtx, logn, vari, csta", "tcpac, tcmod, tflno, revi"},
    {"zqmap135", 53, "*Record of Table ZQMAP135(Dump-Section SCMTable):",
     "tcpac, tcmod, tflno, scpac, scmod, sflno, icod, revi, qury, logn, csta",
     "tcpac, tcmod, tflno, revi, scpac, scmod, sflno, icod"},
    {"zqmap145", 55, "Record of Table ZQMAP145(Field Dump Information SCM Table): ",
     "tcpac, tcmod, tflno, dnum, fdnm, mrul, type, logn, stat, csta",
     "tcpac, tcmod, tflno, revi, dnum, fdnm"},
    {"zqmap165", 55, "Record of Table ZQMAP165(Funtion SCM Table): ", "tcpac, tcmod, tflno, revi, logn, func",
     "tcpac, tcmod, tflno, revi"},
    {"zqmap175", 55, "Record of Table ZQMAP175(Funtion SCM Table): ",
     "bpac, bmod, bflno, cpac, cmod, cflno, revi, logn", "bpac, bmod, bflno, cpac, cmod, cflno, revi"},
    {"zqmap110", 55, "Record of Table ZQMAP110(Revision Information Table): ",
     "tcpac, tcmod, tflno, revi, rinf, isid, sdat, logn, pexp", "tcpac, tcmod, tflno, revi"},
};

// Joins the three parts with underscores: 01, 02 and ABC give 01_02_ABC.
QString vrcText(const Vrc& v)
{
    return v.vers + QLatin1Char('_') + v.rele + QLatin1Char('_') + v.cust;
}

// Rows under the development VRC are the checked-out components, though each line shows the
// standard VRC. The list stays empty when there are none, which tells the caller to write no such
// log.
QStringList checkedOutLines(db::Connection& db, qint16 profile, const Vrc& standard, const Vrc& development)
{
    QStringList lines;
    db::Rows rows = db.query(QStringLiteral("select tcpac, tcmod, tflno, logn from zqmap120") + kVrcWhere +
                                 QStringLiteral(" order by tcpac, tcmod, tflno"),
                             QVariantList{profile} + vrcParams(development));
    while (rows.next()) {
        if (lines.isEmpty())
            lines << QStringLiteral("COMPONENTS CHECKED OUT WHILE PERFORMING GLOBAL DELETION OF REVISIONS")
                  << QString() << stars(68)
                  << QStringLiteral("Component           |    Locked By             |     VRC & Profile *")
                  << stars(68);
        lines << logText(rows.value(0)) + logText(rows.value(1)) + logText(rows.value(2)) +
                     QString(17, QLatin1Char(' ')) + logText(rows.value(3)) + QString(20, QLatin1Char(' ')) +
                     vrcText(standard) + QStringLiteral(" : ") + QString::number(profile);
    }
    if (!lines.isEmpty())
        lines << QString() << stars(68) << QString()
              << QStringLiteral(
                     "********End of  Log Report for  Checked Out Components of a Profile **********");
    return lines;
}

// Logs and deletes the revision rows of one table; false when it had none.
bool deleteTable(db::Connection& db, const RevisionTable& t, qint16 profile, const Vrc& standard,
                 QStringList& lines)
{
    const QVariantList key = QVariantList{profile} + vrcParams(standard);
    const QString table = QString::fromLatin1(t.name);
    const bool functions = table == QLatin1String("zqmap165");
    // Each logged row starts with the key that its columns leave out: profile 12 with 01, 02 and
    // ABC gives "12,01,02,ABC,".
    const QString head = QString::number(profile) + QLatin1Char(',') + standard.vers + QLatin1Char(',') +
                         standard.rele + QLatin1Char(',') + standard.cust + QLatin1Char(',');
    bool found = false;
    {
        // The enclosing block ends the result set before the delete runs on the same connection.
        db::Rows rows =
            db.query(QStringLiteral("select ") + QString::fromLatin1(t.columns) + QStringLiteral(" from ") +
                         table + kVrcWhere + QStringLiteral(" order by ") + QString::fromLatin1(t.order),
                     key);
        while (rows.next()) {
            if (!found)
                lines << QString() << stars(t.stars) << QString::fromLatin1(t.title)
                      << QStringLiteral("Migration Profile:") + QString::number(profile)
                      << QStringLiteral("Version Release Customer :") + vrcText(standard) << stars(t.stars);
            found = true;
            QStringList values;
            // zqmap165 selects six columns, so n is 5: columns 0 to 4 are joined by commas and
            // column 5 follows on its own line.
            const int n = rows.columnCount() - (functions ? 1 : 0);
            for (int i = 0; i < n; ++i)
                values << logText(rows.value(i));
            QString line = head + values.join(QLatin1Char(','));
            if (functions)
                line += QStringLiteral("\r\n") + logText(rows.value(n));
            lines << line;
        }
    }
    // Uses the same condition and key as the select above, so the delete covers the rows that were
    // logged.
    if (found)
        db.exec(QStringLiteral("delete from ") + table + kVrcWhere, key);
    return found;
}

} // namespace

bool deleteRevisions(db::Connection& db, qint16 profile, const Vrc& standard, const QString& user,
                     const QString& path, ScmState& state, const QDateTime& now)
{
    // Cleared first, so a call that fails later doesn't leave the paths of an earlier run.
    state.logFiles.clear();
    db::WriteTransaction tx(db);
    // Nobody checks an object of the profile in while its history goes.
    lockProfile(db, profile, db::LockMode::Exclusive);
    // The VRC is stored in the shared state, where a later header step on the same instance picks
    // it up.
    if (!readDevelopmentVrc(db, profile, standard, state.development))
        throw Refusal{QStringLiteral("Development VRC does not exist.")};
    // Checked-out components are only reported; they don't stop the deletion.
    const QStringList checkedOut = checkedOutLines(db, profile, standard, state.development);
    QStringList deleted;
    bool any = false;
    // The call stands left of the || on purpose: the other way round, the first table with rows
    // would short-circuit the rest and leave them undeleted.
    for (const RevisionTable& t : kTables)
        any = deleteTable(db, t, profile, standard, deleted) || any;
    if (any)
        deleted << QString()
                << QStringLiteral(
                       "*************End of  Log Report for  Deleted Revision of a Profile **************")
                << QString();
    else
        deleted << QStringLiteral("          No Revision Information Available against this Profile :") +
                       QString::number(profile)
                << QString()
                << QStringLiteral(
                       "*************End of  Log Report for  Deleted Revision of a Profile **************");

    // The logs are the only copy of what is deleted: they are complete before the deletion
    // commits, and taken back when it does not.
    std::vector<std::unique_ptr<ScmLogFile>> logs;
    try {
        if (!checkedOut.isEmpty()) {
            logs.push_back(ScmLogFile::open(path, LogKind::CheckedOutComponents, user, now));
            logs.back()->write(checkedOut);
            logs.back()->close();
        }
        logs.push_back(ScmLogFile::open(path, LogKind::DeletedRevisions, user, now));
        logs.back()->write(deleted);
        logs.back()->close();
        // The commit is inside the try, so a failing commit also takes the logs back.
        tx.commit();
    } catch (...) {
        // Holds only logs that were opened; if opening the second one throws, just the first is
        // discarded. Some may already be closed by then.
        for (auto it = logs.rbegin(); it != logs.rend(); ++it)
            (*it)->discard();
        throw;
    }
    // Paths are published only after the commit, with the checked-out log first when there is one.
    for (const auto& log : logs)
        state.logFiles << log->path();
    // Thrown after the commit and outside the try, so the log that says nothing was found is kept.
    if (!any)
        throw Refusal{QStringLiteral("No revision information is available for this Profile.")};
    return true;
}

} // namespace qorx::scm

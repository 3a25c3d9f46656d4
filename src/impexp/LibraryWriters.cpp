/*
 * Writes zqlib100 rows of an export, and their zqlib105 revisions, through the shared ExportState.
 * exportIncludes gathers one profile and, on request, its parents, and keeps one row for each
 * function name; the other two methods hand a given set of profiles to writeProfileSetRows. All
 * three run inside ExportState::step, so a QorxError ends as False with the error left in the
 * state.
 */
#include "LibraryWriters.h"

#include "ExportFile.h"
#include "ExportFormat.h"
#include "ExportState.h"
#include "ProfileSetRows.h"
#include "RecordWriters.h"
#include "db/Database.h"

#include <QVariantList>

namespace qorx::impexp {

namespace {

// Shared by exportIncludes and exportZqlib100; a failure while exportIncludes writes revisions
// carries this head too.
const QString Zqlib100Head = QStringLiteral("UnSpecified Error: --ZQLIB100--");

} // namespace

bool LibraryWriters::exportIncludes(qint16 profile)
{
    return m_state.step(Zqlib100Head, [&] {
        db::Connection& c = m_state.connection();
        QVariantList chain;
        if (m_state.options().traverseParent) {
            db::Rows levels = c.query(
                QStringLiteral("select pprf from zqmap101 where mprf = ? order by levl, pprf"), {profile});
            // Null parents are skipped, and a parent found at several levels is kept once, at the
            // lowest.
            while (levels.next())
                if (!levels.isNull(0) && !chain.contains(levels.value(0).toLongLong()))
                    chain << levels.value(0).toLongLong();
        }
        // A profile without its own level-1 row still exports its own functions.
        if (!chain.contains(qlonglong(profile)))
            chain.prepend(qlonglong(profile));

        RecordFile functions(m_state.createProfileFile(format::Zqlib100File), format::Lib100);
        std::unique_ptr<RecordFile> revisions;
        if (m_state.withRevisions())
            revisions =
                std::make_unique<RecordFile>(m_state.createProfileFile(format::Zqlib105File), format::Lib105);

        // Per name the row of the highest profile number; rows of one number in key order.
        const TableSql lib100(QStringLiteral("zqlib100"));
        const int fnam = lib100.index(QStringLiteral("fnam"));
        const int mprf = lib100.index(QStringLiteral("mprf"));
        // The names and numbers kept, so that the revision queries can run after the main query
        // has ended with its block.
        QList<QPair<QString, QVariant>> written;
        {
            // The chain is bound twice because marks and notDevelopmentCopy are both sized by it.
            db::Rows rows = c.query(lib100.select() + QStringLiteral(" where mprf in ") +
                                        marks(chain.size()) + notDevelopmentCopy(chain.size()) +
                                        QStringLiteral(" order by fnam, mprf desc, vers, rele, cust"),
                                    chain + chain);
            TextRow row;
            while (rows.next()) {
                row.read(rows);
                const QString& name = row.text(size_t(fnam));
                // Rows of one name arrive together, so comparing with the last name written is
                // enough. With F in profiles 12 and 7, the row of 12 is written and that of 7
                // dropped.
                if (!written.isEmpty() && written.last().first == name)
                    continue;
                functions.write(row);
                written.append({name, rows.value(mprf)});
            }
        }
        functions.close();
        if (revisions) {
            const TableSql lib105(QStringLiteral("zqlib105"));
            // Revisions follow the rows kept above: for F only those of profile 12 are written,
            // not those of 7.
            for (const auto& [name, number] : written) {
                db::Rows rows = c.query(lib105.select() + QStringLiteral(" where fnam = ? and mprf = ?") +
                                            lib105.orderBy(),
                                        {name, number});
                TextRow row;
                while (rows.next()) {
                    row.read(rows);
                    revisions->write(row);
                }
            }
            revisions->close();
        }
        return true;
    });
}

bool LibraryWriters::exportZqlib100(const QList<qint16>& profiles)
{
    return m_state.step(Zqlib100Head, [&] {
        writeProfileSetRows(m_state, format::Lib100, format::Zqlib100File, profiles, CheckedOutCopies::Leave);
        return true;
    });
}

bool LibraryWriters::exportZqlib105(const QList<qint16>& profiles)
{
    // A head of its own tells a failure here from one in exportZqlib100.
    return m_state.step(QStringLiteral("UnSpecified Error: --Zqlib105--"), [&] {
        writeProfileSetRows(m_state, format::Lib105, format::Zqlib105File, profiles, CheckedOutCopies::Leave);
        return true;
    });
}

} // namespace qorx::impexp

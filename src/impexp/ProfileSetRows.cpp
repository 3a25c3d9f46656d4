#include "ProfileSetRows.h"

#include "ExportFile.h"
#include "ExportState.h"
#include "db/Database.h"

#include <array>
#include <optional>
#include <vector>

namespace qorx::impexp {

namespace {

// The development VRCs of the profiles, where their checked-out copies are stored. The rows
// under them are left out as they are read rather than by the statement: a condition on another
// table turns a whole-table read into a join that the server may sort apart from the key index.
class DevelopmentVrcs
{
public:
    DevelopmentVrcs(db::Connection& c, const QVariantList& profiles, const TableSql& sql)
        : m_vers(size_t(sql.index(QStringLiteral("vers")))),
          m_rele(size_t(sql.index(QStringLiteral("rele")))), m_cust(size_t(sql.index(QStringLiteral("cust"))))
    {
        db::Rows rows = c.query(QStringLiteral("select dver, drel, dcus from zqmap105 where mprf in ") +
                                    marks(profiles.size()),
                                profiles);
        while (rows.next()) {
            // A part that is NULL equals nothing, as in the statement's comparison.
            if (rows.isNull(0) || rows.isNull(1) || rows.isNull(2))
                continue;
            m_vrcs.push_back({rows.text(0), rows.text(1), rows.text(2)});
        }
    }

    bool holds(const TextRow& row) const
    {
        if (m_vrcs.empty() || row.isNull(m_vers) || row.isNull(m_rele) || row.isNull(m_cust))
            return false;
        for (const auto& v : m_vrcs)
            if (row.text(m_vers) == v[0] && row.text(m_rele) == v[1] && row.text(m_cust) == v[2])
                return true;
        return false;
    }

private:
    size_t m_vers;
    size_t m_rele;
    size_t m_cust;
    std::vector<std::array<QString, 3>> m_vrcs;
};

} // namespace

QVariantList boundProfiles(const QList<qint16>& profiles)
{
    QVariantList values;
    for (qint16 p : profiles)
        values << p;
    return values;
}

qint64 writeProfileSetRows(ExportState& state, const format::RecordLayout& layout, const QString& fileName,
                           const QList<qint16>& profiles, CheckedOutCopies copies,
                           const std::function<void(const TextRow&)>& onRow)
{
    RecordFile file(state.createProfileFile(fileName), layout);
    const TableSql sql(QString::fromLatin1(layout.table));
    const QVariantList list = boundProfiles(profiles);
    std::optional<DevelopmentVrcs> checkedOut;
    if (copies == CheckedOutCopies::Leave)
        checkedOut.emplace(state.connection(), list, sql);
    db::Rows rows = state.connection().queryInBatches(
        sql.select() + QStringLiteral(" where mprf in ") + marks(list.size()) + sql.orderBy(), list);
    qint64 count = 0;
    TextRow row;
    while (rows.next()) {
        row.read(rows);
        if (checkedOut && checkedOut->holds(row))
            continue;
        file.write(row);
        if (onRow)
            onRow(row);
        ++count;
    }
    file.close();
    return count;
}

} // namespace qorx::impexp

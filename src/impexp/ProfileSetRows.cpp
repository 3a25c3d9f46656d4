#include "ProfileSetRows.h"

#include "ExportFile.h"
#include "ExportState.h"
#include "db/Database.h"

namespace qorx::impexp {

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
    QString where = QStringLiteral(" where mprf in ") + marks(list.size());
    QVariantList params = list;
    if (copies == CheckedOutCopies::Leave) {
        where += notDevelopmentCopy(list.size());
        params += list;
    }
    db::Rows rows = state.connection().queryInBatches(sql.select() + where + sql.orderBy(), params);
    qint64 count = 0;
    TextRow row;
    while (rows.next()) {
        row.read(rows);
        file.write(row);
        if (onRow)
            onRow(row);
        ++count;
    }
    file.close();
    return count;
}

} // namespace qorx::impexp

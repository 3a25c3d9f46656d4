/*
 * Presents the presenter's grid to Qt's views without a copy of its own: reads and check box edits
 * go straight to the grid, one row further down because its row 0 holds the headings. A replaced
 * grid reaches the views as a model reset, a changed row through rowChanged().
 */
#include "RuleGridModel.h"

#include "MapPresenter.h"

namespace qorx::recoding {

RuleGridModel::RuleGridModel(MapPresenter& presenter, QObject* parent)
    : QAbstractTableModel(parent), m_presenter(presenter)
{
    // The reset must begin while the old rows are still there and end after the swap, so that
    // views drop their old indexes.
    m_presenter.observeGrid([this] { beginResetModel(); }, [this] { endResetModel(); });
}

int RuleGridModel::rowCount(const QModelIndex& parent) const
{
    // Table cells have no children, hence 0 for a valid parent. A grid of 10 rows gives 9 model
    // rows.
    return parent.isValid() ? 0 : m_presenter.grid().gridRowCount() - 1;
}

int RuleGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RuleGrid::ColumnCount;
}

QVariant RuleGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return m_presenter.grid().cell(row, column);
    case Qt::CheckStateRole:
        // A row that is not checkable returns no state at all, so the view draws no box there.
        if (column == RuleGrid::ApplyColumn && m_presenter.grid().isCheckable(row))
            return m_presenter.grid().cell(row, column) == QLatin1String("yes") ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return column == RuleGrid::ApplyColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                               : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant RuleGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return RuleGrid::headings().value(section);
    if (role == Qt::TextAlignmentRole)
        return section == RuleGrid::ApplyColumn ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags RuleGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == RuleGrid::ApplyColumn && m_presenter.grid().isCheckable(index.row() + 1) &&
        !m_presenter.busy())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RuleGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = index.row() + 1;
    if (role != Qt::CheckStateRole || index.column() != RuleGrid::ApplyColumn ||
        !m_presenter.grid().isCheckable(row) || m_presenter.busy())
        return false;
    // The value is a Qt::CheckState number: 2 is ticked, while 0 and the partial 1 both clear the
    // row.
    m_presenter.grid().setApply(row, value.toInt() == Qt::Checked);
    rowChanged(row);
    return true;
}

void RuleGridModel::rowChanged(int gridRow)
{
    // Reports the whole row, as text and check state can change together; grid row 3 is model row
    // 2.
    emit dataChanged(index(gridRow - 1, 0), index(gridRow - 1, RuleGrid::ColumnCount - 1));
}

} // namespace qorx::recoding

#pragma once

// The field mapping grid as a table model over the presenter's rows: the headings of row 0 are
// the model's header, every grid row from 1 on (the empty last one included) is a model row.
// "Apply Changes" is a check box whose text follows its state.

#include <QAbstractTableModel>

namespace qorx::recoding {

class MapPresenter;

class RuleGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RuleGridModel(MapPresenter& presenter, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // One grid row changed.
    void rowChanged(int gridRow);

private:
    MapPresenter& m_presenter;
};

} // namespace qorx::recoding

#pragma once

// The field mapping window: the grid of rules and proposed rules, the floating "Apply Changes"
// check box, "Apply " and "Cancel". A thin view over the MapPresenter.

#include "MapPresenter.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace qorx::controls {
class Prompter;
}

namespace qorx::recoding {

class RuleGridModel;

class FrmMap : public QDialog
{
    Q_OBJECT
public:
    FrmMap(const RecodingSession& session, controls::Prompter& prompter, QWidget* parent = nullptr);
    ~FrmMap() override;

    MapPresenter& presenter() { return m_presenter; }
    QTreeView* grid() const { return m_grid; }
    RuleGridModel* model() const { return m_model; }
    // The grid row and column of a model index, and back (row 0 of the grid is the header).
    QModelIndex indexOf(int gridRow, int column) const;

public slots:
    // A window that is busy filling or applying does not close.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void activate();
    void cellClicked(const QModelIndex& index);
    void applyClicked();
    void progress();
    void showState();

    MapPresenter m_presenter;
    controls::Prompter& m_prompter;
    QTreeView* m_grid;
    RuleGridModel* m_model;
    QPushButton* m_apply;
    QPushButton* m_cancel;
    QLabel* m_applying;
    QCheckBox* m_checkChange;
};

} // namespace qorx::recoding

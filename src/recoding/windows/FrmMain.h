#pragma once

// The search window: profile, conversion code, table range and the domain tree; "Search" opens
// the field mapping window. A thin view over the SearchPresenter.

#include "MappingObjectLocaliser.h"
#include "SearchPresenter.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qorx::controls {
class Prompter;
}

namespace qorx::recoding {

class FrmMain : public QWidget
{
    Q_OBJECT
public:
    FrmMain(RecodingSession& session, controls::Prompter& prompter,
            MappingObjectLocaliser::HandlerFactory handlers = {}, QWidget* parent = nullptr);

    // The window's load (its connection and lists). Throws QorxError with the reason.
    void load();
    SearchPresenter& presenter() { return m_presenter; }

signals:
    // "Cancel" or closing the window: the program ends.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void profilePicked(int index);
    void fillTree();
    void itemChanged(QTreeWidgetItem* item);
    void showChecks();
    void rangeFocus(QLineEdit* box);
    void searchClicked();

    RecodingSession& m_session;
    controls::Prompter& m_prompter;
    SearchPresenter m_presenter;
    QComboBox* m_profiles;
    QComboBox* m_codes;
    QLineEdit* m_packFrom;
    QLineEdit* m_packTo;
    QLineEdit* m_modFrom;
    QLineEdit* m_modTo;
    QLineEdit* m_tabFrom;
    QLineEdit* m_tabTo;
    QTreeWidget* m_tree;
    QPlainTextEdit* m_domains;
    std::vector<QTreeWidgetItem*> m_items; // in the presenter's node order
    bool m_updating = false;
    bool m_closing = false;
};

} // namespace qorx::recoding

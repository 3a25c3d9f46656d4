#pragma once

#include "BrowserPresenter.h"

#include <QFont>
#include <QHash>
#include <QTreeWidget>

class QMenu;
class QToolBar;
class QToolButton;

namespace qorx::controls {
class Prompter;
}

namespace qorx::browsers {

// LstMapObject: a list in report view that tells what the user did in the order the host's handlers
// expect (the press before the click it causes, keys before they move the selection).
class BrowserList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit BrowserList(QWidget* parent = nullptr);

    // The text the list shows while it has no rows; empty: none.
    void setEmptyText(const QString& text);
    // The text the list shows now: its empty text while it has no rows.
    QString shownEmptyText() const;

signals:
    void mouseDown(int button);
    void rowClicked(int position);
    // After the press and the row click it caused.
    void mousePressDone();
    void keyDown(const qorx::browsers::BrowserKey& key);
    void doubleClicked();
    void focusLost();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_emptyText;
};

// The children of a browser control (the two toolbars, the list and the popup menu), built from
// the browser's definition. It forwards what the user does to the presenter and paints what the
// presenter holds; it decides nothing itself.
class BrowserView : public QObject, public BrowserSurface
{
    Q_OBJECT
public:
    BrowserView(QWidget& control, const BrowserDefinition& def, controls::Prompter& prompter);

    // Connects the children to the presenter and paints its state.
    void attach(BrowserPresenter& presenter);
    // The resize step, for the control's present size.
    void layout();

    BrowserList* list() const { return m_list; }
    QMenu* popupMenu() const { return m_popup; }
    QAction* place(const QString& name) const { return m_places.value(name); }

    // BrowserSurface
    void listCleared() override;
    void rowsAppended(int first, int count) override;
    void rowsReordered(const std::vector<int>& from) override;
    void rowChanged(int position) override;
    void currentChanged(int position, bool scroll) override;
    void headerChanged() override;
    void commandsChanged() override;
    void yieldToEvents() override;
    QString showPopup(bool centred) override;

private:
    void buildMenuBar();
    void buildToolBar();
    void buildList();
    void buildPopup();
    QTreeWidgetItem* makeItem(const BrowserRow& row) const;
    void paintFont(QTreeWidgetItem* item, bool bold) const;

    QWidget& m_control;
    const BrowserDefinition& m_def;
    controls::Prompter& m_prompter;
    BrowserPresenter* m_presenter = nullptr;
    QToolBar* m_menuBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    BrowserList* m_list = nullptr;
    QMenu* m_popup = nullptr;
    QHash<QString, QAction*> m_places;
    QFont m_normal;
    QFont m_bold;
};

} // namespace qorx::browsers

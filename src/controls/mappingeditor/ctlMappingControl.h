#pragma once

#include "EditorPresenter.h"
#include "EditorServices.h"
#include "Prompter.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;

namespace qorx::textbox {
class Qorx21SyntTextBox;
}

namespace qorx::mapeditor {

class WidgetEditorDialogs;

// The mapping editor control ("QorxMapRuleEditor.ctlMappingControl"): one mapping object shown on
// two pages, conditions and rules. It is a thin view over EditorPresenter: it forwards what the
// user does and paints the presenter's state; its members and events are those hosts bind to.
//
// Message boxes, input boxes and its dialog go through a Prompter (a widget one unless the host
// sets another); members the host calls throw QorxError on a failure.
class ctlMappingControl : public QWidget, private EditorHost
{
    Q_OBJECT
    Q_PROPERTY(QString MappingObjectXML READ mappingObjectXML WRITE setMappingObjectXML)
    Q_PROPERTY(QString Editor READ editor WRITE setEditor)
    Q_PROPERTY(QString TargetTable READ targetTable WRITE setTargetTable)
    Q_PROPERTY(bool Edit READ edit WRITE setEdit)
    Q_PROPERTY(QString SourceTables READ sourceTables WRITE setSourceTables)
    Q_PROPERTY(QString PreCondition READ preCondition WRITE setPreCondition)
    Q_PROPERTY(QString MainQuery READ mainQuery WRITE setMainQuery)
    Q_PROPERTY(QString FieldMapping READ fieldMapping WRITE setFieldMapping)

public:
    explicit ctlMappingControl(QWidget* parent = nullptr);
    ~ctlMappingControl() override;

    void setMappingObjectXML(const QString& text);
    QString mappingObjectXML();
    Q_INVOKABLE void Setfocus();
    QString editor() const { return m_presenter->editor(); }
    void setEditor(const QString& command) { m_presenter->setEditor(command); }
    QString targetTable() const { return m_presenter->targetTable(); }
    void setTargetTable(const QString& name);
    bool edit() const { return m_presenter->edit(); }
    void setEdit(bool edit);
    QString sourceTables();
    void setSourceTables(const QString& text);
    QString preCondition() const { return m_presenter->preCondition(); }
    void setPreCondition(const QString& text);
    QString mainQuery();
    void setMainQuery(const QString& text);
    QString fieldMapping() const { return m_presenter->fieldMapping(); }
    void setFieldMapping(const QString& text);
    Q_INVOKABLE int GetListItemNumber(const QString& strFieldName);
    Q_INVOKABLE void ShowControl();
    Q_INVOKABLE void SetTextNumber(const QString& StrType, int LngTextNumber, const QString& StrKey1,
                                   const QString& StrKey2);
    Q_INVOKABLE int GetRowNumber(const QString& i_StrFieldName);
    Q_INVOKABLE void GridEdit(int KeyAscii);

    // For the host's close: text typed into an open functions or variables box, which only the
    // box's OK puts into the object, and that OK.
    bool openTextBoxChanged();
    void acceptOpenTextBox();
    // Runs the host's calls in `f` as one action of the user: a fault of the scripts that several
    // of them meet is told once.
    void asOneAction(const std::function<void()>& f);

    // Where message boxes, input boxes and the dialog go; the control's own widget prompter when
    // none is set. The prompter must outlive the control.
    void setPrompter(controls::Prompter* prompter);
    const EditorPresenter& presenter() const { return *m_presenter; }

signals:
    void ShowSourceTablesPopUp(const QString& i_SourceTables);
    void ShowConditionBuilderPopUp(const QString& i_ConditionString, const QString& i_SourceTables);
    void ShowQueryBuilderPopUp(const QString& i_QueryString, const QString& i_SourceTables);
    // Part of the event interface hosts bind to; never raised.
    void ShowFunctionalTextPopUp(const QString& DocType, int LngTextNumber, const QString& StrKey1,
                                 const QString& StrKey2);
    void ShowFunctionBuilderPopUp(const QString& StrCondition, const QString& StrSourceTables);
    void SaveDoneDisabled();
    void SaveDoneEnabled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // EditorHost: the presenter's events become the control's signals.
    void showSourceTablesPopUp(const QString& s) override { emit ShowSourceTablesPopUp(s); }
    void showConditionBuilderPopUp(const QString& c, const QString& s) override { emit ShowConditionBuilderPopUp(c, s); }
    void showQueryBuilderPopUp(const QString& q, const QString& s) override { emit ShowQueryBuilderPopUp(q, s); }
    void showFunctionBuilderPopUp(const QString& c, const QString& s) override { emit ShowFunctionBuilderPopUp(c, s); }
    void saveDoneDisabled() override { emit SaveDoneDisabled(); }
    void saveDoneEnabled() override { emit SaveDoneEnabled(); }

    // Building (ctlMappingControlWidgets.cpp).
    void buildWidgets();
    void connectWidgets();
    QWidget* child(const QString& name) const { return m_children.value(name); }

    // Forwarding: what the user did runs now, or after the handler that is running.
    void run(const std::function<void()>& action);
    // A member the host calls: runs now and paints afterwards, unless a handler is running.
    template <typename F>
    auto member(F f) -> decltype(f());
    void syncEdits();
    void focusChanged(QWidget* old, QWidget* now);
    QString focusName(QObject* watched) const;

    // Painting the state (ctlMappingControlView.cpp).
    void apply();
    void applyControls(bool all);
    void applyTexts(bool all);
    void applyLists(bool all);
    void applyCombos(bool all);
    void applyGrid(bool all);
    void applyCellEditor(bool all);
    void placeCellEditor();
    // The frames stand within the tab control; their pages move when it lays itself out.
    void placeFrames();
    // Tells the presenter when the captions need other widths than it last heard.
    void measureCaptions();

    std::unique_ptr<controls::WidgetPrompter> m_widgetPrompter;
    std::unique_ptr<controls::ForwardingPrompter> m_prompter;
    std::unique_ptr<WidgetEditorDialogs> m_dialogs;
    ProcessEditor m_externalEditor;
    std::unique_ptr<EditorPresenter> m_presenter;

    QHash<QString, QWidget*> m_children;
    QTabWidget* m_mainTab = nullptr;
    QWidget* m_pages[2] = {nullptr, nullptr};
    QHash<QString, textbox::Qorx21SyntTextBox*> m_textBoxes;
    QPlainTextEdit* m_cellEditor = nullptr;
    QTreeWidget* m_sourceTables = nullptr;
    QTreeWidget* m_migrateSources = nullptr;
    QTreeWidget* m_sourceFields = nullptr;
    QTreeWidget* m_targetFields = nullptr;
    QComboBox* m_dumps = nullptr;
    QComboBox* m_targetTables = nullptr;
    QTableWidget* m_grid = nullptr;
    QGroupBox* m_details = nullptr;
    QToolButton* m_picPre = nullptr;
    QToolButton* m_picMainQuery = nullptr;

    ViewState m_shown;
    bool m_painted = false;
    bool m_applying = false;
    bool m_running = false;
    bool m_grouped = false;
    std::deque<std::function<void()>> m_queue;
    QSet<QString> m_dirty;
    std::map<QString, int> m_captionWidths;
};

} // namespace qorx::mapeditor

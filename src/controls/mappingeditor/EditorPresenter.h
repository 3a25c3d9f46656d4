#pragma once

#include "EditorDocument.h"
#include "EditorLayout.h"
#include "EditorServices.h"
#include "EditorViewState.h"
#include "Prompter.h"
#include "RuleTextScanner.h"

#include <QSet>

#include <functional>
#include <optional>
#include <memory>
#include <string>

namespace qorx::mapeditor {

// Everything the mapping editor does that is not drawing: the document and the state of 9.101,
// the view state of its controls, every handler of a member, an event or a
// user's action, and every text it shows. The widget forwards what the user did and paints
// state(); tests drive this class directly.
//
// Members the host calls throw QorxError on a failure; the user's actions never throw: a failure
// ends the handler and is shown as a critical message with its number and text.
class EditorPresenter
{
public:
    EditorPresenter(controls::Prompter& prompter, EditorDialogs& dialogs, EditorHost& host, ExternalEditor& editor);

    const ViewState& state() const { return m_view; }
    const EditorDocument& document() const { return m_doc; }
    // The first error the document steps met; the host has no member for it.
    const FirstError& firstError() const { return m_doc.firstError(); }
    const TxtDocExchange& exchange() const { return m_exchange; }
    bool editorRunning() const { return m_editorRunning; }

    // --- members of the control ----------------------------------------------------------------
    void setMappingObjectXML(const QString& text);
    QString mappingObjectXML();
    void Setfocus();
    void setEditor(const QString& command) { m_editor = command; }
    QString editor() const { return m_editor; }
    void setTargetTable(const QString& name) { m_doc.setTargetTable(name); }
    QString targetTable() const { return m_doc.targetTable(); }
    void setEdit(bool edit);
    bool edit() const { return m_edit; }
    void setSourceTables(const QString& text);
    QString sourceTables();
    void setPreCondition(const QString& text);
    QString preCondition() const { return m_preCondition; }
    void setMainQuery(const QString& text);
    QString mainQuery() const { return text(QStringLiteral("txtMainQuery")); }
    QString fieldMapping() const { return QString::number(m_view.grid.row); }
    void setFieldMapping(const QString& text);
    qint32 GetListItemNumber(const QString& strFieldName) const;
    void ShowControl();
    void SetTextNumber(const QString& StrType, qint32 LngTextNumber, const QString& StrKey1, const QString& StrKey2);
    qint32 GetRowNumber(const QString& i_StrFieldName) const;
    void GridEdit(qint16 KeyAscii);

    // The functions or variables box is open with text other than it showed when opened: that
    // text reaches the document only through the box's OK.
    bool openTextBoxChanged() const;
    // What the open box's OK does; nothing when no box is open.
    void acceptOpenTextBox();

    // What the user must mend before the object can be saved, in words for a message ("the
    // main-query pane holds ..."); nothing when the object as handed back stores what the window
    // shows.
    std::optional<QString> saveMistake() const;

    // A new action of the user begins: the faults the scripts' scans find are told again.
    void beginAction()
    {
        m_actionMessages.clear();
        m_faultShown = false;
    }
    // A scan of the scripts found a fault (a bad table name, a dump without number) during the
    // current action.
    bool faultShown() const { return m_faultShown; }

    // --- what the user did ---------------------------------------------------------------------
    // Text typed into a text box (by name); no handler runs.
    void textEdited(const QString& box, const QString& text);
    void buttonClicked(const QString& name);
    void gotFocus(const QString& name);
    void lostFocus(const QString& name);
    // Key down in a text box, before it sees the key; a code set to 0 swallows it.
    void keyDown(const QString& name, int& keyCode, int shift);
    // The control's preview of every key before its children.
    void previewKeyDown(int keyCode, int shift);
    void controlLostFocus();
    void listSelected(const QString& list, int row);
    void listItemClicked(const QString& list, int row);
    void listColumnClicked(const QString& list, int column);
    void sourceFieldChecked(int row, bool checked);
    void dumpChosen(int index);
    void targetTableChosen(int index);
    void gridDoubleClicked();
    void gridKeyPress(int keyAscii);
    // The user moved the grid's current cell.
    void gridCellMoved(int row, int col);
    void pageSwitched(int page);
    void resized(int widthTwips, int heightTwips);
    // The widths (twips) the captions of buttons and labels need in the font they are shown in.
    void captionWidthsMeasured(const std::map<QString, int>& widths);

private:
    // Runs a handler of the user's actions: its failure is shown, never thrown.
    void guarded(const std::function<void()>& handler);
    void message(const QString& text, controls::PromptIcon icon = controls::PromptIcon::None,
                 const QString& title = {});
    ControlView& control(const QString& name) { return m_view.controls[name]; }
    bool isShown(const QString& name) const;
    void setFocus(const QString& name);
    QString text(const QString& box) const { return m_view.texts.value(box); }
    void setText(const QString& box, const QString& value) { m_view.texts[box] = value; }
    void createControls();

    // Host members' steps (EditorPresenter.cpp).
    void lockForViewMode();

    // Panes (EditorPanes.cpp).
    void syncSourceTables();
    void loadPreCondition();
    void storePreCondition();
    void loadMigrateSources();
    bool parseMigrateKeyword(const QString& text);
    void fillMigrateList();
    void loadMainQuery(const QString& code);
    void storeMainQuery();
    // The QUERY element without a source table (ST blank), or none.
    pugi::xml_node tablelessQuery() const;
    void scanScriptsForDumps();
    void showScanMessages(const QList<scan::Message>& messages);
    void closeTextPanes(bool showCondition, bool store);
    void showPreConditionPane(bool visible);
    void showMainQueryPane(bool visible);
    void showOkCancel(bool visible);
    void setResizePictures(bool preCondition, bool mainQuery);
    void fillSourceFieldList(ListState& list, const pugi::xml_node& table);
    void fillTargetFieldList(ListState& list, const pugi::xml_node& table);
    void sortListByColumn(ListState& list, int header);
    static void sortRows(ListState& list);

    // Dumps and the grid (EditorDumps.cpp).
    void fillDumpCombo();
    void recordDumpUsage();
    void showDump(qint16 number);
    void loadTargetFields();
    void initRulesGrid(const QString& table);
    void fillRulesGrid(qint16 number);
    void storeDumpRules(const QString& number);
    void setFieldRule(const QString& field, const QString& rule);
    void showFieldRow(const QString& key);
    void selectDumpTargetTable(const QString& table);
    void fillTargetTableCombo();
    // Completes the declared dumps and gives the source tables of the QUERY elements that no
    // migrate line names.
    QStringList cleanUpDocument();
    QStringList unusedQueries();
    void completeDeclaredDumps();
    // Whether a script declares the dump of a DUMP element. The others are left out of the object
    // handed back but stay in the document, as the queries no migrate line names do: a declaration
    // put back (a typo mended, a save the user turned down) finds the dump's rules again.
    bool declaredDump(const pugi::xml_node& dump) const;
    void reloadTargetTable();
    qint16 getFieldNumber(const QString& field);
    qint16 selectedDump() const;
    void selectDumpEntry(int index);
    QString commentOfEntry(int index) const;
    void setCurrentCell(int row, int col);
    // The cell editor's text into the cell it edits, when that row is still there.
    void commitCellEditor();
    // What a read of the object that takes the cell editor's text in replaces, to give back
    // afterwards: the cell's text and the rule element of its field in the dump shown.
    struct CellTaken
    {
        int row = -1;
        bool keyColumn = false;
        QString cell;
        qint16 dump = 0;
        std::string field;                        // empty: no element of the dump is at stake
        std::shared_ptr<pugi::xml_document> rule; // the element as it was; null: there was none
        int position = 0;                         // its place among the dump's children
    };
    CellTaken takeCellEditor();
    void giveBackCellEditor(const CellTaken& taken);
    void closeCellEditor();
    void leaveCell();
    void enterCell();
    void gridGotFocus();
    void cellEditorLostFocus();
    void cellEditorKeyDown(int keyCode);
    void guess();
    void map();

    // Commands and events (EditorCommands.cpp).
    void openTextBox(const QString& box, const QString& value, const QString& caption);
    void editExternally(const QString& button);
    qint16 runExternalEditor(const QString& file);
    void documentPreCondition();
    void documentMainQuery();
    void documentFieldRule();
    void dumpComboClicked();
    void dumpComboLostFocus();
    void showChosenDump();
    void copyDump();
    void changeDumpTable();
    void migrateSourceClicked(int row);
    void deleteSourceTable();
    void targetFieldClicked(int row);

    // Pages and layout (EditorPages.cpp).
    void switchPage(int previous);
    void setPage(int page);
    void layout();
    void togglePreCondition();
    void toggleMainQuery();

    controls::Prompter& m_prompter;
    EditorDialogs& m_dialogs;
    EditorHost& m_host;
    ExternalEditor& m_externalEditor;

    EditorDocument m_doc;
    bool m_edit = false;
    QString m_editor;
    bool m_editorRunning = false;
    QString m_preCondition;
    QString m_textBoxOpenedWith;
    TxtDocExchange m_exchange;
    ViewState m_view;
    EditorGeometry m_geometry;
    int m_widthTwips = InitialWidth;
    int m_heightTwips = InitialHeight;
    bool m_inHandler = false;
    QSet<QString> m_actionMessages;
    bool m_faultShown = false;
};

// The object names of the text boxes and lists: the keys of the view state's controls and focus,
// and the names by which host programs and tests find the control's children.
namespace names {
inline const QString PreCondition = QStringLiteral("txtPreCondition");
inline const QString MainQuery = QStringLiteral("txtMainQuery");
inline const QString Functions = QStringLiteral("txtFunctions");
inline const QString Variables = QStringLiteral("txtVariables");
inline const QString CellEditor = QStringLiteral("txtgrdline");
inline const QString SourceTables = QStringLiteral("lstSourceTables");
inline const QString MigrateSource = QStringLiteral("lstMigrateSource");
inline const QString SourceFields = QStringLiteral("lstSourceFields");
inline const QString TargetFields = QStringLiteral("lstTargetFields");
inline const QString Grid = QStringLiteral("RulesGrid");
inline const QString Dumps = QStringLiteral("CmbDump");
inline const QString TargetTables = QStringLiteral("CmbTargetTable");
} // namespace names

// "5" -> "05", "-3" -> "-03".
QString twoDigits(qint64 number);

} // namespace qorx::mapeditor

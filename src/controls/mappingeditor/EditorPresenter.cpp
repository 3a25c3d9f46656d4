/*
 * Turns the actions of the user and the calls of the host into changes of one view state, m_view,
 * and one document, m_doc. The host loads an object with setMappingObjectXML and then calls
 * ShowControl, which fills the panes from the document; setEdit locks them for viewing. Events
 * reach small handlers that pass the work on to the page, pane and grid methods. Typed text stays
 * in the view until the focus leaves, the page turns or the object is read, and mappingObjectXML
 * stores what is pending before it returns the XML.
 */
#include "EditorPresenter.h"

#include "FileSystem.h"
#include "KeyMapping.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Vb.h"

#include <exception>
#include <optional>

namespace qorx::mapeditor {

using controls::PromptIcon;

// Pads the digits and not the sign: 7 gives "07", -3 gives "-03" and 123 stays "123".
QString twoDigits(qint64 number)
{
    const QString digits = QString::number(number < 0 ? -number : number).rightJustified(2, QLatin1Char('0'));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

// m_geometry must hold the initial layout before createControls runs, because that places the
// controls by its rectangles.
EditorPresenter::EditorPresenter(controls::Prompter& prompter, EditorDialogs& dialogs, EditorHost& host,
                                 ExternalEditor& editor)
    : m_prompter(prompter), m_dialogs(dialogs), m_host(host), m_externalEditor(editor), m_geometry(initialGeometry())
{
    createControls();
}

void EditorPresenter::createControls()
{
    struct Designed
    {
        const char* name;
        const char* caption;
    };
    // The names are the keys by which handlers and layout look the controls up. They are compared
    // exactly, so the mixed spelling, such as cmdBuildMQ beside CmdMqEditor, has to be kept. An
    // ampersand marks the letter of the access key.
    static const Designed designed[] = {
        {"MainTab", ""},
        {"FrmCondition", ""},
        {"FrmRules", ""},
        {"lblPreCondition", "&PreCondition"},
        {"txtPreCondition", ""},
        {"CmdPreDoc", "Text"},
        {"CmdBuildPre", "Build"},
        {"CmdPreEditor", "Ed&itor"},
        {"PicPreResize", ""},
        {"lblMainQuery", "Main &Query"},
        {"txtMainQuery", ""},
        {"CmdMQDoc", "Te&xt"},
        {"cmdBuildMQ", "Build"},
        {"CmdMqEditor", "Edit&or"},
        {"PicMQResize", ""},
        {"txtFunctions", ""},
        {"txtVariables", ""},
        {"CmdFunction", "F&unctions"},
        {"CmdVariables", "Variable&s / Includes"},
        {"CmdFuncEditor", "Edito&r"},
        {"CmdOk", "O&k"},
        {"CmdCancel", "Ca&ncel"},
        {"lblSourceTables", "Source Tables"},
        {"lstSourceTables", ""},
        {"CmdSelectSource", "Select"},
        {"lstMigrateSource", ""},
        {"lblTargetFields", "D&ump No."},
        {"CmbDump", ""},
        {"lblTargetTable", "For Target Table:"},
        {"CmbTargetTable", ""},
        {"LBLTargetTableName", ""},
        {"CmdChange", "Cha&nge..."},
        {"Details", "Deta&ils"},
        {"RulesGrid", ""},
        {"txtgrdline", ""},
        {"Label1", "Target Fields"},
        {"lstTargetFields", ""},
        {"lblSourceFields", "Source Fields"},
        {"lstSourceFields", ""},
        {"CmdGuess", "&Guess"},
        {"CmdMap", "Ma&p"},
        {"CmdEditRule", "Edit &Rule"},
        {"CmdDumpText", "Te&xt"},
        {"CmdFuncBuild", "&Build"},
        {"CmdCopyDump", "Cop&y from dump.."},
        {"Command1", "Sho&w"},
    };
    for (const Designed& d : designed)
        control(QString::fromLatin1(d.name)).caption = QString::fromLatin1(d.caption);
    for (const auto& [name, rect] : m_geometry.rects) {
        ControlView& c = control(name);
        c.placed = true;
        c.geometry = rect;
    }
    // The boxes and their buttons wait for the functions and variables commands; the in-cell
    // editor for an edit.
    for (const char* hidden : {"CmdOk", "CmdCancel", "CmdFuncEditor", "txtFunctions", "txtVariables", "txtgrdline"})
        control(QString::fromLatin1(hidden)).visible = false;
    m_view.dumps.tag.clear();
    // Column widths of the field lists as laid out (twips).
    const int source[] = {706, 882, 2381, 1093, 882, 2187, 882, 882, 2540};
    for (int i = 0; i < 9; ++i)
        m_view.sourceFields.columnWidths[i] = source[i];
    // The same columns as in the source list behind an empty first one, so each index is one
    // higher. The loop bounds 9 and 10 must match the arrays. A later layout replaces the first
    // width with targetFieldsColumn0.
    const int target[] = {441, 706, 882, 2293, 1093, 882, 2187, 882, 882, 2540};
    for (int i = 0; i < 10; ++i)
        m_view.targetFields.columnWidths[i] = target[i];
}

// --- helpers ------------------------------------------------------------------------------------

void EditorPresenter::guarded(const std::function<void()>& handler)
{
    // Turns a QorxError or a standard exception into a message, so that neither leaves the
    // handler. What the handler changed before the throw stays changed. The property setters and
    // ShowControl do not run in here and pass their errors on to the caller.
    try {
        handler();
    } catch (const QorxError& e) {
        message(QStringLiteral("Error %1: %2").arg(e.number()).arg(e.description()), PromptIcon::Critical);
    } catch (const std::exception& e) {
        message(QStringLiteral("Error: %1").arg(QString::fromLocal8Bit(e.what())), PromptIcon::Critical);
    }
}

void EditorPresenter::message(const QString& text, PromptIcon icon, const QString& title)
{
    m_prompter.notify(text, icon, title);
}

bool EditorPresenter::isShown(const QString& name) const
{
    // The visible flag alone does not tell whether a control can be seen, since it stays set while
    // the other page is in front. The frames and the boxes listed below are therefore also tested
    // against the page; for other names the flag decides.
    if (!m_view.control(name).visible)
        return false;
    if (name == QLatin1String("FrmCondition"))
        return m_view.page == 0;
    if (name == QLatin1String("FrmRules"))
        return m_view.page == 1;
    static const QStringList conditionPage = {
        QStringLiteral("txtPreCondition"), QStringLiteral("txtMainQuery"), QStringLiteral("txtFunctions"),
        QStringLiteral("txtVariables"),    QStringLiteral("lstSourceTables"), QStringLiteral("lstMigrateSource")};
    if (conditionPage.contains(name))
        return m_view.page == 0;
    return true;
}

void EditorPresenter::setFocus(const QString& name)
{
    m_view.focus = name;
    // Changes even when the name is the same, so a repeated request for one control can be told
    // from no request.
    ++m_view.focusSerial;
}

// --- members ------------------------------------------------------------------------------------

void EditorPresenter::setMappingObjectXML(const QString& text)
{
    // A control that shows a second object starts its lists afresh, so that nothing of the first
    // object reaches the second one's document.
    m_view.sourceTables.clear();
    m_view.sourceTableSelected = -1;
    // One empty string and one 0 are the values for none: loadMigrateSources and switchPage test
    // the first element for them.
    m_doc.migrateSources = QStringList{QString()};
    m_doc.dumpNumbers = {0};
    m_doc.dumpComments = QStringList{QString()};
    m_view.dumps = ComboState();
    m_view.targetTables = ComboState();
    m_view.grid.rows.clear();
    m_view.grid.row = 0;
    m_view.grid.col = 0;
    // Fills only the document; the panes get its content when ShowControl runs.
    m_doc.load(text);
}

QString EditorPresenter::mappingObjectXML()
{
    // A rule still being typed is part of the object: toolbar commands of the host take no focus,
    // so the cell editor's commit on leaving never ran. The editing stays as it was, though: the
    // editor open for more typing, and the cell and the document with what they held, so that Esc
    // still gives the cell back as it was (a Close the user cancels reads the object too).
    struct GiveBack
    {
        EditorPresenter& presenter;
        std::optional<CellTaken> typed;
        // Runs on every way out, also when storing throws. On a normal return the XML has been
        // built by then, with the typed rule in it. If no cell editor was open, typed is empty and
        // nothing is given back.
        ~GiveBack()
        {
            if (typed)
                presenter.giveBackCellEditor(*typed);
        }
    } giveBack{*this, std::nullopt};
    if (m_view.cellEditor.open)
        giveBack.typed = takeCellEditor();
    // The order matters: the pre-condition settles migrateSources, the scan after the main query
    // then reads the queries of those sources, and the rules of the selected dump come last.
    storePreCondition();
    storeMainQuery();
    if (m_view.dumps.selected != -1)
        storeDumpRules(QString::number(selectedDump()));
    // The queries no migrate line names and the dumps no script declares are left out of the
    // object handed back but stay in the document: a line mended after that (a typo, a save the
    // user turned down) finds its query or its dump's rules again.
    const QString result = m_doc.serialiseWithout(
        cleanUpDocument(), [this](const pugi::xml_node& dump) { return !declaredDump(dump); });
    // The copy is for people and XML tools: it names its encoding, and it holds every character
    // typed (single-byte text would turn those beyond Latin-1 into "?").
    fs::writeFileReplacingNoSync(
        paths::join(paths::tempFolder(), m_doc.targetTable() + QStringLiteral(".xml")),
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + result.toUtf8());
    return result;
}

void EditorPresenter::Setfocus()
{
    if (isShown(names::PreCondition))
        setFocus(names::PreCondition);
}

// m_edit and BoolEditMode must agree, as the load methods test the first and gotFocus the second.
void EditorPresenter::setEdit(bool edit)
{
    m_edit = edit;
    m_exchange.BoolEditMode = edit;
    lockForViewMode();
}

void EditorPresenter::lockForViewMode()
{
    if (m_edit)
        return;
    for (const QString& box : {names::PreCondition, names::MainQuery, names::CellEditor, names::Functions, names::Variables})
        control(box).locked = true;
    // CmdPreDoc and CmdMQDoc are not listed, because in view mode loadPreCondition, loadMainQuery
    // and gotFocus enable them only where a TEXT attribute has content.
    for (const char* button : {"CmdEditRule", "CmdPreEditor", "CmdMqEditor", "CmdGuess", "CmdMap", "CmdOk",
                               "CmdSelectSource", "cmdBuildMQ", "CmdBuildPre", "CmdFuncBuild", "CmdCopyDump", "CmdChange"})
        control(QString::fromLatin1(button)).enabled = false;
}

// Replaces the text and then merges it with the names in the view: with A and B in the list, the
// value "A,C" ends as "A,B,C". The SRCTBL element is made if the document has none.
void EditorPresenter::setSourceTables(const QString& value)
{
    pugi::xml_node node = m_doc.getNode(m_doc.path(QStringLiteral("SRCTBL")));
    if (!node)
        node = EditorDocument::addChildElement(m_doc.root(), QStringLiteral("SRCTBL"));
    EditorDocument::setText(node, value);
    syncSourceTables();
}

QString EditorPresenter::sourceTables()
{
    return m_doc.getSourceTablesText();
}

// The pane is filled first because storePreCondition takes the text from there; m_preCondition
// keeps the value as handed over, before unescaping.
void EditorPresenter::setPreCondition(const QString& value)
{
    setText(names::PreCondition, EditorDocument::unescapeText(value));
    m_preCondition = value;
    storePreCondition();
    control(QStringLiteral("CmdBuildPre")).enabled = true;
}

// Stores under mainQueryTag, so the text has to belong to the source table now shown, and scans
// the scripts for dumps again.
void EditorPresenter::setMainQuery(const QString& value)
{
    setText(names::MainQuery, value);
    storeMainQuery();
    control(QStringLiteral("cmdBuildMQ")).enabled = true;
}

void EditorPresenter::setFieldMapping(const QString& value)
{
    // The built rule goes into the rule of the current row, also when the field's key cell is
    // current: the builder was asked for that rule, and a key cell holds no rule to store.
    GridState& g = m_view.grid;
    // Without a valid current row the value is dropped. Only the grid changes here; the document
    // gets the rule when the dump's rules are stored.
    if (g.row >= 0 && g.row < int(g.rows.size()))
        g.rows[size_t(g.row)].rule = value;
    control(QStringLiteral("CmdFuncBuild")).enabled = true;
}

// Returns a position counted from 1, unlike GetRowNumber, which counts from 0; both give -1 for no
// match. The name is compared exactly with column 3, which holds table.field with the field in
// lower case, and the position follows the present sort order.
qint32 EditorPresenter::GetListItemNumber(const QString& strFieldName) const
{
    const auto& rows = m_view.targetFields.rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].columns.value(3) == strFieldName)
            return qint32(i + 1);
    return -1;
}

qint32 EditorPresenter::GetRowNumber(const QString& i_StrFieldName) const
{
    const auto& rows = m_view.grid.rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].key == i_StrFieldName)
            return qint32(i);
    return -1;
}

// Needs a loaded document. The source tables come first because loadMigrateSources compares the
// migrate sources with them, and the locks come after the loading.
void EditorPresenter::ShowControl()
{
    syncSourceTables();
    loadPreCondition();
    loadMigrateSources();
    // loadMigrateSources leaves the query alone if its tag is still a source. A second object can
    // have the same source table with another query, so the first source is loaded here in any
    // case.
    loadMainQuery(m_doc.migrateSources.value(0));
    loadTargetFields();
    lockForViewMode();
    const bool mscript = m_doc.checkMscripts();
    // Kept in the document because switchPage asks for it later to decide whether dumps need a
    // target table.
    m_doc.setMscript(mscript);
    if (mscript) {
        control(QStringLiteral("lblTargetTable")).visible = true;
        control(QStringLiteral("CmdChange")).visible = true;
        fillTargetTableCombo();
    } else {
        control(names::TargetTables).visible = false;
        control(QStringLiteral("lblTargetTable")).visible = false;
        control(QStringLiteral("CmdChange")).visible = false;
    }
}

void EditorPresenter::SetTextNumber(const QString& StrType, qint32 LngTextNumber, const QString& StrKey1,
                                    const QString& StrKey2)
{
    m_doc.setTextNumber(StrType, LngTextNumber, StrKey1, StrKey2);
}

// --- the user's actions -------------------------------------------------------------------------

void EditorPresenter::textEdited(const QString& box, const QString& value)
{
    // Only the view changes while typing; lostFocus, a page switch or mappingObjectXML brings the
    // text of the condition panes into the document.
    setText(box, value);
}

void EditorPresenter::buttonClicked(const QString& name)
{
    guarded([&] {
        // A button pressed by its access key leaves the focus in the cell editor; the command
        // works on the rule as typed.
        leaveCell();
        const ViewState& v = m_view;
        if (name == QLatin1String("cmdBuildMQ")) {
            // Without a tag there is no source table to build a query for, so nothing opens.
            if (!v.mainQueryTag.isEmpty())
                m_host.showQueryBuilderPopUp(text(names::MainQuery), v.mainQueryTag);
        } else if (name == QLatin1String("CmdBuildPre")) {
            m_host.showConditionBuilderPopUp(m_doc.getPrecText(), m_doc.getSourceTablesText());
        } else if (name == QLatin1String("CmdFuncBuild")) {
            if (!v.dumps.text().isEmpty() && v.grid.row >= 0 && v.grid.row < int(v.grid.rows.size()))
                m_host.showFunctionBuilderPopUp(v.grid.rows[size_t(v.grid.row)].rule, sourceTables());
        } else if (name == QLatin1String("CmdSelectSource")) {
            m_host.showSourceTablesPopUp(m_doc.getSourceTablesText());
        } else if (name == QLatin1String("CmdFunction")) {
            openTextBox(names::Functions, EditorDocument::unescapeText(m_doc.getFunctionsText()),
                        QStringLiteral("Functions"));
        } else if (name == QLatin1String("CmdVariables")) {
            // Stored variables use ~|~ for a tab and ~^~ for a line break: "A~|~B~^~C" is shown as
            // A, a tab and B, with C on the next line.
            QString variables = m_doc.getVariablesText();
            variables.replace(QStringLiteral("~|~"), QStringLiteral("\t"));
            variables.replace(QStringLiteral("~^~"), QStringLiteral("\r\n"));
            openTextBox(names::Variables, EditorDocument::unescapeText(variables), QStringLiteral("Variables / Includes "));
        } else if (name == QLatin1String("CmdOk")) {
            // The open box is stored before saveDoneEnabled, so the document already holds the
            // text when the host is told.
            closeTextPanes(true, true);
            if (m_edit)
                m_host.saveDoneEnabled();
        } else if (name == QLatin1String("CmdCancel")) {
            closeTextPanes(true, false);
            setFocus(names::PreCondition);
            if (m_edit)
                m_host.saveDoneEnabled();
        } else if (name == QLatin1String("CmdEditRule") || name == QLatin1String("CmdFuncEditor") ||
                   name == QLatin1String("CmdMqEditor") || name == QLatin1String("CmdPreEditor")) {
            editExternally(name);
        } else if (name == QLatin1String("CmdPreDoc")) {
            documentPreCondition();
        } else if (name == QLatin1String("CmdMQDoc")) {
            documentMainQuery();
        } else if (name == QLatin1String("CmdDumpText")) {
            documentFieldRule();
        } else if (name == QLatin1String("CmdGuess")) {
            guess();
        } else if (name == QLatin1String("CmdMap")) {
            map();
        } else if (name == QLatin1String("CmdCopyDump")) {
            copyDump();
        } else if (name == QLatin1String("CmdChange")) {
            changeDumpTable();
        } else if (name == QLatin1String("Command1")) {
            showChosenDump();
        } else if (name == QLatin1String("PicPreResize")) {
            togglePreCondition();
        } else if (name == QLatin1String("PicMQResize")) {
            toggleMainQuery();
        }
    });
}

void EditorPresenter::gotFocus(const QString& name)
{
    guarded([&] {
        if (name == names::PreCondition) {
            if (!m_exchange.BoolEditMode) {
                const pugi::xml_node prec = m_doc.getNode(m_doc.path(QStringLiteral("PREC")));
                control(QStringLiteral("CmdPreDoc")).enabled =
                    prec && !EditorDocument::getNodeAttribute(prec, QStringLiteral("TEXT")).isEmpty();
            }
        } else if (name == names::MainQuery) {
            const QString tag = m_view.mainQueryTag;
            if (!m_exchange.BoolEditMode) {
                const pugi::xml_node query =
                    vb::Trim(tag).isEmpty() ? pugi::xml_node()
                                            : m_doc.getNode(m_doc.path(QStringLiteral("QUERY")), QStringLiteral("ST"), tag);
                control(QStringLiteral("CmdMQDoc")).enabled =
                    query && !EditorDocument::getNodeAttribute(query, QStringLiteral("TEXT")).isEmpty();
            }
            // The query can be typed only in edit mode and with at least one migrate source, since
            // without one there is no table to store it under.
            control(names::MainQuery).locked = m_view.migrateSources.isEmpty() || !m_exchange.BoolEditMode;
        } else if (name == names::SourceFields) {
            if (!m_view.sourceFields.rows.empty() && m_view.sourceFields.selected >= 0)
                ++m_view.sourceFields.scrollSerial;
        } else if (name == names::Grid) {
            gridGotFocus();
        }
    });
}

void EditorPresenter::lostFocus(const QString& name)
{
    guarded([&] {
        // Here typed text reaches the document. Both stores also read the scripts again, the
        // pre-condition for migrate sources and the query for dumps.
        if (name == names::PreCondition)
            storePreCondition();
        else if (name == names::MainQuery)
            storeMainQuery();
        else if (name == names::Dumps)
            dumpComboLostFocus();
        else if (name == names::CellEditor)
            cellEditorLostFocus();
    });
}

void EditorPresenter::keyDown(const QString& name, int& keyCode, int shift)
{
    guarded([&] {
        if (name == names::PreCondition || name == names::MainQuery) {
            // Plain Tab is left to the box. With a modifier the key is swallowed by setting
            // keyCode to 0, and exactly Ctrl or exactly Shift moves the focus; another combination
            // is swallowed without a move.
            if (keyCode != controls::keys::Tab || shift == 0)
                return;
            keyCode = 0;
            const bool pre = name == names::PreCondition;
            if (shift == controls::shiftbits::Ctrl)
                setFocus(pre ? QStringLiteral("CmdSelectSource") : QStringLiteral("cmdBuildMQ"));
            else if (shift == controls::shiftbits::Shift)
                setFocus(pre ? names::SourceTables : names::MigrateSource);
        } else if (name == names::SourceTables) {
            if (keyCode == controls::keys::Delete && m_view.sourceTableSelected >= 0)
                deleteSourceTable();
        } else if (name == names::CellEditor) {
            cellEditorKeyDown(keyCode);
            // The box takes neither key itself: Tab moves on, Esc drops the edit.
            if (keyCode == controls::keys::Tab || keyCode == controls::keys::Escape)
                keyCode = 0;
        }
    });
}

void EditorPresenter::previewKeyDown(int keyCode, int shift)
{
    guarded([&] {
        // Only Alt by itself counts; Ctrl+Alt+M, for example, is left alone. The frame must also
        // be enabled, which isShown does not test.
        if (shift != controls::shiftbits::Alt)
            return;
        const bool conditionEnabled = m_view.control(QStringLiteral("FrmCondition")).enabled;
        if (keyCode == 'M' && isShown(names::PreCondition)) {
            if (conditionEnabled)
                setFocus(names::MainQuery);
        } else if (keyCode == 'P' && isShown(names::MainQuery)) {
            if (conditionEnabled)
                setFocus(names::PreCondition);
        } else if (keyCode == 'Q' && isShown(names::MainQuery)) {
            if (conditionEnabled)
                setFocus(names::MigrateSource);
        } else if (keyCode == 'U' && isShown(QStringLiteral("FrmRules"))) {
            if (m_view.control(QStringLiteral("FrmRules")).enabled)
                setFocus(names::Dumps);
        }
    });
}

void EditorPresenter::controlLostFocus()
{
    guarded([&] {
        // While m_editorRunning is set, losing the focus stores nothing. Otherwise only the query
        // is stored, without the scan for dumps that storeMainQuery adds.
        if (!m_editorRunning)
            m_doc.setQueryText(m_view.mainQueryTag, text(names::MainQuery));
    });
}

// Records the row and no more; what a click sets off is in listItemClicked.
void EditorPresenter::listSelected(const QString& list, int row)
{
    if (list == names::SourceTables)
        m_view.sourceTableSelected = row;
    else if (list == names::SourceFields)
        m_view.sourceFields.selected = row;
    else if (list == names::TargetFields)
        m_view.targetFields.selected = row;
}

void EditorPresenter::listItemClicked(const QString& list, int row)
{
    guarded([&] {
        if (list == names::MigrateSource)
            migrateSourceClicked(row);
        else if (list == names::TargetFields) {
            m_view.targetFields.selected = row;
            targetFieldClicked(row);
        }
    });
}

void EditorPresenter::listColumnClicked(const QString& list, int column)
{
    guarded([&] {
        // The column arrives counted from 0, while sortListByColumn counts from 1.
        if (list == names::SourceFields)
            sortListByColumn(m_view.sourceFields, column + 1);
        else if (list == names::TargetFields)
            sortListByColumn(m_view.targetFields, column + 1);
    });
}

void EditorPresenter::sourceFieldChecked(int row, bool checked)
{
    if (row >= 0 && row < int(m_view.sourceFields.rows.size()))
        m_view.sourceFields.rows[size_t(row)].checked = checked;
}

void EditorPresenter::dumpChosen(int index)
{
    guarded([&] {
        // The cell editor is left while the old dump is still selected, so a rule being typed does
        // not land in the newly chosen one.
        leaveCell();
        m_view.dumps.selected = index;
        dumpComboClicked();
    });
}

void EditorPresenter::targetTableChosen(int index)
{
    // Nothing is stored here; choosing a table changes no dump by itself.
    m_view.targetTables.selected = index;
}

} // namespace qorx::mapeditor

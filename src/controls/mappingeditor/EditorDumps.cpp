// The rules page: the dump combo, the rules grid and its in-cell editor, Guess and Map.
#include "DefaultConversionRule.h"
#include "EditorPresenter.h"
#include "KeyMapping.h"
#include "MappingObjectSaver.h"
#include "Vb.h"

#include <QRegularExpression>

#include <cmath>

namespace qorx::mapeditor {

using controls::PromptIcon;

namespace {

// Keys are an eight-character table, a dot and the field: "abcdefgh.amnt" gives "amnt". A shorter
// key gives an empty name.
QString fieldOfKey(const QString& key)
{
    return key.mid(9); // the key from its tenth character: the field name
}

} // namespace

// 0 stands for no dump: nothing selected, or an index beyond the entries.
qint16 EditorPresenter::selectedDump() const
{
    const ComboState& c = m_view.dumps;
    return c.selected >= 0 && c.selected < int(c.entries.size()) ? c.entries[size_t(c.selected)].data : qint16(0);
}

// The comment recorded for the dump number the entry's text starts with.
QString EditorPresenter::commentOfEntry(int index) const
{
    const ComboState& c = m_view.dumps;
    const QString text = index >= 0 && index < int(c.entries.size()) ? c.entries[size_t(index)].text : QString();
    // Val stops at the first character that cannot belong to a number, so "05--Header" looks up
    // dump 5. An index outside the list looks up 0.
    return m_doc.dumpCommentMap.value(qint16(vb::Val(text)));
}

void EditorPresenter::fillDumpCombo()
{
    // Entries and selection are reset before the early return, so a document without dumps leaves
    // an empty combo rather than the previous entries.
    m_view.dumps.entries.clear();
    m_view.dumps.selected = -1;
    if (m_doc.noDumps())
        return;
    for (qsizetype i = 0; i < m_doc.dumpNumbers.size(); ++i) {
        const qint16 number = m_doc.dumpNumbers[i];
        // Numbers and comments are parallel lists; value(i) gives an empty comment where the
        // second is shorter. The number is also kept as data, so selectedDump need not parse the
        // text.
        m_view.dumps.entries.push_back(
            {twoDigits(number) + QStringLiteral("--") + m_doc.dumpComments.value(i), number});
    }
}

void EditorPresenter::recordDumpUsage()
{
    if (m_doc.noDumps())
        return;
    // Inserting replaces the comment of a known number but does not remove numbers that are no
    // longer declared, so their comments stay available.
    for (qsizetype i = 0; i < m_doc.dumpNumbers.size(); ++i)
        m_doc.dumpCommentMap.insert(m_doc.dumpNumbers[i], m_doc.dumpComments.value(i));
}

void EditorPresenter::showDump(qint16 number)
{
    // The source list is rebuilt from scratch because each table's fields are appended to it.
    m_view.sourceFields.rows.clear();
    m_view.sourceFields.selected = -1;
    for (const QString& table : m_view.sourceTables)
        if (!table.isEmpty())
            fillSourceFieldList(m_view.sourceFields, m_doc.getNode(m_doc.path(QStringLiteral("SRCTAB/")) + table.toUpper()));
    if (!m_doc.mscript()) {
        // Without M-scripts every dump fills the same table, so rows once built are kept and only
        // their rules change with the dump.
        if (m_view.grid.rows.size() <= 1) {
            const pugi::xml_node table = m_doc.getTargetTableNode(0, m_view.dumps.tag);
            if (!table) {
                // With no table the rules cannot be shown, yet the tag still moves to the
                // requested dump. storeDumpRules reads the tag as a number, so this two-digit form
                // and the plain one below are equivalent.
                m_view.dumps.tag = twoDigits(number);
                return;
            }
            initRulesGrid(QString::fromUtf8(table.name()).toLower());
        }
        fillRulesGrid(number);
    } else {
        reloadTargetTable();
    }
    m_view.dumps.tag = QString::number(number);
}

void EditorPresenter::loadTargetFields()
{
    const pugi::xml_node table = m_doc.getTargetTableNode(0, m_view.dumps.tag);
    // Cleared before the table is tested, so a missing table leaves an empty list and not another
    // table's fields.
    m_view.targetFields.rows.clear();
    m_view.targetFields.selected = -1;
    if (table)
        fillTargetFieldList(m_view.targetFields, table);
}

void EditorPresenter::initRulesGrid(const QString& table)
{
    const pugi::xml_node node = m_doc.getNode(m_doc.path(QStringLiteral("TARTAB/")) + table.toUpper());
    // Left before anything is cleared: an unknown table keeps the present rows.
    if (!node)
        return;
    GridState& g = m_view.grid;
    g.rows.clear();
    m_view.dumpToolTip = commentOfEntry(m_view.dumps.selected);
    const QString code = QString::fromUtf8(node.name()).toLower();
    // Rows follow the order of the field elements, while filling and storing find a row through
    // the field's No. The two agree only if No counts 1, 2, 3 in document order.
    for (pugi::xml_node field = node.first_child(); field; field = field.next_sibling())
        if (field.type() == pugi::node_element)
            g.rows.push_back({code + QLatin1Char('.') +
                                  mo::MappingObjectSaver::originalFieldName(QString::fromUtf8(field.name())).toLower(),
                              QStringLiteral(" ")});
    // Keeps the current row inside a shorter grid: row 11 becomes 4 when five rows remain, and 0
    // when none do.
    g.row = std::min(g.row, std::max(0, int(g.rows.size()) - 1));
}

void EditorPresenter::fillRulesGrid(qint16 number)
{
    GridState& g = m_view.grid;
    // No dump to show: the rows stay and only their rules are emptied.
    if (number == 0) {
        for (GridRow& row : g.rows)
            row.rule.clear();
        return;
    }
    const pugi::xml_node table = m_doc.getTargetTableNode(0, m_view.dumps.tag);
    // With M-scripts the name passed is not used; the table comes from the shown dump's TT. That
    // is why the call may stand before the null test.
    if (m_doc.mscript())
        selectDumpTargetTable(QString::fromUtf8(table.name()));
    if (!table) {
        m_view.dumps.tag = twoDigits(number);
        return;
    }
    for (pugi::xml_node field = table.first_child(); field; field = field.next_sibling()) {
        if (field.type() != pugi::node_element)
            continue;
        // No counts from 1, rows from 0: No="3" fills row 2. A missing or unreadable No gives -1
        // and the range test skips the field.
        const int row = int(vb::Val(EditorDocument::getNodeAttribute(field, QStringLiteral("No")))) - 1;
        // If the dump has no element yet, the first of these reads creates it.
        const QString rule = m_doc.getDumpFieldText(number, QString::fromUtf8(field.name()));
        if (row >= 0 && row < int(g.rows.size()))
            g.rows[size_t(row)].rule = EditorDocument::unescapeText(rule);
    }
    g.scrollRow = 0;
    g.onlyWhenHidden = false;
    // The serial changes even if the target row is the same as before, which keeps a repeated
    // scroll request distinguishable.
    ++g.scrollSerial;
    if (m_view.dumps.selected < 0 && !m_view.dumps.entries.empty())
        selectDumpEntry(0);
    // Tested afresh because selectDumpEntry may just have made a selection. The caption then reads
    // like "F&ields of Dump: 5:Header", and guess() reuses it in its question.
    if (m_view.dumps.selected >= 0) {
        const QString comment = commentOfEntry(m_view.dumps.selected);
        control(QStringLiteral("Details")).caption =
            QStringLiteral("F&ields of Dump: ") + QString::number(selectedDump()) + QLatin1Char(':') + comment;
        m_view.dumpToolTip = comment;
    }
}

// Writes the whole grid, not just the edited cell, back into the dump's element and creates that
// element if needed. It mirrors fillRulesGrid, with rows again found through No.
void EditorPresenter::storeDumpRules(const QString& numberText)
{
    // An empty tag or "0" means that no dump is shown, so the grid's content belongs nowhere.
    if (numberText.isEmpty() || numberText == QLatin1String("0"))
        return;
    // The number, not its spelling: a tag "05" stores into dump 5, never into a second "05".
    const qint16 number = qint16(numberText.toInt());
    pugi::xml_node dump = m_doc.getDumpNode(number);
    if (!dump) {
        dump = EditorDocument::addChildElement(m_doc.root(), QStringLiteral("DUMP"), QStringLiteral("No"),
                                               QString::number(number));
        if (m_doc.mscript()) {
            if (m_view.targetTables.text().isEmpty()) {
                message(QStringLiteral("TargetTable for the Dump Not chosen. Please Choose One Now"), PromptIcon::Critical);
                setPage(1);
                setFocus(names::TargetTables);
            }
            // TT has to be written before the table is looked up below, because with M-scripts
            // getTargetTableNode finds the table through it.
            EditorDocument::setNodeAttribute(dump, QStringLiteral("TT"), m_view.targetTables.text());
        }
    }
    const pugi::xml_node table = m_doc.getTargetTableNode(0, m_view.dumps.tag);
    if (!table)
        return;
    const GridState& g = m_view.grid;
    for (pugi::xml_node field = table.first_child(); field; field = field.next_sibling()) {
        if (field.type() != pugi::node_element)
            continue;
        const int row = int(vb::Val(EditorDocument::getNodeAttribute(field, QStringLiteral("No")))) - 1;
        if (row < 0 || row >= int(g.rows.size()))
            continue;
        const QString cell = g.rows[size_t(row)].rule;
        // The rule's element carries the name of the field's element. The loop walks the table and
        // not the dump, so removing a rule does not disturb it.
        pugi::xml_node rule = dump.child(field.name());
        if (!rule && cell.isEmpty())
            continue;
        if (rule && cell.isEmpty()) {
            // An emptied cell deletes the rule's element instead of leaving an empty one; a field
            // that never had a rule was skipped above.
            dump.remove_child(rule);
            continue;
        }
        if (!rule) {
            rule = EditorDocument::addChildElement(dump, QString::fromUtf8(field.name()));
            // Only a new rule starts with an empty TEXT. An existing one keeps the number that
            // setTextNumber gave it.
            EditorDocument::setNodeAttribute(rule, QStringLiteral("TEXT"), QString());
        }
        EditorDocument::setText(rule, cell);
        // A rule of more than one line is a statement block, whichever line ends it was written
        // with: a document written by hand and saved by qorx mo save holds bare line feeds.
        const bool lines = cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'));
        EditorDocument::setNodeAttribute(rule, QStringLiteral("TYPE"),
                                         lines ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Gives the field's No, which is its grid row counted from 1, or 0 if the field is unknown or its
// No unusable. "amnt(2)" is searched as AMNT__2.
qint16 EditorPresenter::getFieldNumber(const QString& field)
{
    const pugi::xml_node table = m_doc.getTargetTableNode(0, m_view.dumps.tag);
    if (!table)
        return 0;
    const pugi::xml_node element = table.child(EditorDocument::getElementName(field).toUpper().toUtf8().constData());
    const QString no = EditorDocument::getNodeAttribute(element, QStringLiteral("No"));
    if (!element || !vb::IsNumeric(no))
        return 0;
    const double value = vb::Trim(no).toDouble();
    // The range is tested before the conversion, so an oversized No gives 0 and does not raise an
    // overflow error.
    return value >= -32768 && value <= 32767 ? vb::CInt(value) : qint16(0);
}

void EditorPresenter::setFieldRule(const QString& field, const QString& rule)
{
    const qint16 number = getFieldNumber(field);
    // Number 3 sets row 2; 0 or a number past the last row is ignored. Only the grid changes, and
    // the document follows with storeDumpRules.
    if (number >= 1 && number <= qint16(m_view.grid.rows.size()))
        m_view.grid.rows[size_t(number - 1)].rule = rule;
}

void EditorPresenter::showFieldRow(const QString& key)
{
    GridState& g = m_view.grid;
    const int row = GetRowNumber(key);
    ++g.scrollSerial;
    // An unknown key still causes a scroll, to row 1, but leaves the current cell and any open
    // editor alone.
    if (row < 0) {
        g.scrollRow = 1;
        g.onlyWhenHidden = false;
        return;
    }
    g.scrollRow = row;
    g.onlyWhenHidden = true;
    // May commit and store an open edit, since the move leaves the old cell first.
    setCurrentCell(row, g.col);
}

void EditorPresenter::selectDumpTargetTable(const QString& table)
{
    QString code = table;
    // With M-scripts the argument gives way to the table recorded for the shown dump, and that
    // lookup may write a default TT into the dump.
    if (m_doc.mscript()) {
        code = m_doc.getDumpTargetTable(qint16(m_view.dumps.tag.toInt()));
        if (code.isEmpty())
            return;
    }
    control(QStringLiteral("LBLTargetTableName")).caption = code;
    const auto& entries = m_view.targetTables.entries;
    // Entry texts are trimmed before the comparison. Without a match the previous selection stays.
    for (size_t i = 0; i < entries.size(); ++i)
        if (vb::Trim(entries[i].text) == code)
            m_view.targetTables.selected = int(i);
}

void EditorPresenter::fillTargetTableCombo()
{
    m_view.targetTables.entries.clear();
    m_view.targetTables.selected = -1;
    const pugi::xml_node mscript = m_doc.getNode(m_doc.path(QStringLiteral("MSCRIPT")));
    // A document without MSCRIPT gives a null node, which has no children, so the combo just stays
    // empty.
    for (pugi::xml_node child = mscript.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            m_view.targetTables.entries.push_back({QString::fromUtf8(child.name()), 0});
}

QStringList EditorPresenter::cleanUpDocument()
{
    // Unused queries are only reported, not removed; missing dumps, in contrast, are really added
    // to the document. A caller can hand the list to serialiseWithout.
    const QStringList unused = unusedQueries();
    completeDeclaredDumps();
    return unused;
}

QStringList EditorPresenter::unusedQueries()
{
    // Back to the one-empty-entry form that stands for "no sources", so that tables from an
    // earlier scan do not count as used.
    m_doc.migrateSources = QStringList{QString()};
    parseMigrateKeyword(m_doc.getPrecText());
    QStringList unused;
    const pugi::xml_node root = m_doc.root();
    for (pugi::xml_node child = root.child("QUERY"); child; child = child.next_sibling("QUERY")) {
        const QString source = EditorDocument::getNodeAttribute(child, QStringLiteral("ST"));
        // The empty entry of a pre-condition without migrate lines names no source table.
        if (vb::Trim(source).isEmpty() || !m_doc.migrateSources.contains(source))
            unused << source;
    }
    return unused;
}

// Returns the text of the objection, or nullopt when saving may go on. Blanks alone count as empty
// for both the tag and the query.
std::optional<QString> EditorPresenter::saveMistake() const
{
    // The pane's text goes into a query of the source table its tag names; without one it has no
    // place in the object.
    if (vb::Trim(m_view.mainQueryTag).isEmpty() && !vb::Trim(text(names::MainQuery)).isEmpty())
        return QStringLiteral("the main-query pane holds a query, but no migrate line of the pre-condition names "
                              "its source table. Name the table in a migrate line (the pane then shows that "
                              "table's query: keep a copy of this one), or empty the main-query pane.");
    return std::nullopt;
}

void EditorPresenter::completeDeclaredDumps()
{
    // Refreshes the declared numbers first, since the loop below relies on them.
    scanScriptsForDumps();
    if (m_doc.noDumps())
        return;
    for (qsizetype i = 0; i < m_doc.dumpNumbers.size(); ++i)
        if (!m_doc.getDumpNode(m_doc.dumpNumbers[i]))
            m_doc.createDumpNode(m_doc.dumpNumbers[i], m_doc.dumpComments.value(i));
}

bool EditorPresenter::declaredDump(const pugi::xml_node& dump) const
{
    // The range test precedes the cast, which would otherwise be undefined for large values. The
    // floor test rejects fractions: "5.5" would be cast to 5 and pass for dump 5.
    const double no = vb::Val(EditorDocument::getNodeAttribute(dump, QStringLiteral("No")));
    return !m_doc.noDumps() && no >= -32768 && no <= 32767 && m_doc.dumpNumbers.contains(qint16(no)) &&
           no == std::floor(no);
}

void EditorPresenter::reloadTargetTable()
{
    if (!m_doc.mscript())
        return;
    const pugi::xml_node table = m_doc.getTargetTableNode(0, m_view.dumps.tag);
    m_view.targetFields.rows.clear();
    m_view.targetFields.selected = -1;
    if (!table)
        return;
    fillTargetFieldList(m_view.targetFields, table);
    const QString name = QString::fromUtf8(table.name());
    // Rows must exist before the rules are filled, because fillRulesGrid writes by row index and
    // adds none.
    initRulesGrid(name.toLower());
    // Without a shown dump the fresh rows stay as they are.
    if (!m_view.dumps.tag.isEmpty())
        fillRulesGrid(qint16(m_view.dumps.tag.toInt()));
    const auto& entries = m_view.targetTables.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].text == name) {
            m_view.targetTables.selected = int(i);
            break;
        }
    }
}

// Selecting an entry from code runs the combo's own click handling, as a click would.
void EditorPresenter::selectDumpEntry(int index)
{
    m_view.dumps.selected = index;
    dumpComboClicked();
}

// --- the grid and its in-cell editor --------------------------------------------------------------

void EditorPresenter::setCurrentCell(int row, int col)
{
    GridState& g = m_view.grid;
    // Moving to the cell already current does nothing, so an editor open there stays open with its
    // text.
    if (row == g.row && col == g.col)
        return;
    // Must run before row and column change: the commit writes the editor's text to the cell these
    // two name, and would otherwise hit the new cell.
    leaveCell();
    g.row = row;
    g.col = col;
    enterCell();
}

void EditorPresenter::gridCellMoved(int row, int col)
{
    guarded([&] { setCurrentCell(row, col); });
}

void EditorPresenter::commitCellEditor()
{
    // Copies the editor's text into the grid only. The document is unchanged until storeDumpRules
    // runs.
    GridState& g = m_view.grid;
    if (g.row >= 0 && g.row < int(g.rows.size())) {
        GridRow& r = g.rows[size_t(g.row)];
        (g.col == 0 ? r.key : r.rule) = text(names::CellEditor);
    }
}

// Commits the open edit but first records what giveBackCellEditor needs to undo it: the cell's old
// text and, for a rule, its stored element and place in the dump.
EditorPresenter::CellTaken EditorPresenter::takeCellEditor()
{
    CellTaken taken;
    const GridState& g = m_view.grid;
    if (g.row < 0 || g.row >= int(g.rows.size()))
        return taken;
    const GridRow& r = g.rows[size_t(g.row)];
    taken.row = g.row;
    taken.keyColumn = g.col == 0;
    taken.cell = taken.keyColumn ? r.key : r.rule;
    taken.dump = selectedDump();
    // The key column is no part of the document; a rule is stored under its field's element, the
    // one whose position is the row's.
    const pugi::xml_node table = m_doc.getTargetTableNode(0, m_view.dumps.tag);
    if (!taken.keyColumn && table) {
        for (pugi::xml_node field = table.first_child(); field; field = field.next_sibling())
            if (field.type() == pugi::node_element &&
                int(vb::Val(EditorDocument::getNodeAttribute(field, QStringLiteral("No")))) - 1 == g.row) {
                taken.field = field.name();
                break;
            }
    }
    if (!taken.field.empty())
        if (const pugi::xml_node dump = m_doc.getDumpNode(taken.dump)) {
            // The position counts all child nodes, not just elements, because giveBackCellEditor
            // counts the same way. For children A, B, C and field B it ends at 1.
            for (pugi::xml_node child = dump.first_child(); child;
                 child = child.next_sibling(), ++taken.position)
                if (child.type() == pugi::node_element && taken.field == child.name()) {
                    // A deep copy in its own document, so it survives when the original is
                    // overwritten or removed. It stays null if the field had no rule.
                    taken.rule = std::make_shared<pugi::xml_document>();
                    taken.rule->append_copy(child);
                    break;
                }
        }
    // Comes last, since it overwrites the cell text saved above.
    commitCellEditor();
    return taken;
}

void EditorPresenter::giveBackCellEditor(const CellTaken& taken)
{
    GridState& g = m_view.grid;
    if (taken.row < 0 || taken.row >= int(g.rows.size()))
        return;
    GridRow& r = g.rows[size_t(taken.row)];
    (taken.keyColumn ? r.key : r.rule) = taken.cell;
    pugi::xml_node dump = taken.field.empty() ? pugi::xml_node() : m_doc.getDumpNode(taken.dump);
    if (!dump)
        return;
    // The present rule goes first, so the old one replaces it and the saved position counts the
    // remaining siblings. If no rule was saved, the removal alone restores the former state.
    if (const pugi::xml_node now = dump.child(taken.field.c_str()))
        dump.remove_child(now);
    if (!taken.rule)
        return;
    pugi::xml_node at = dump.first_child();
    for (int i = 0; at && i < taken.position; ++i)
        at = at.next_sibling();
    // With B taken from A, B, C at position 1, the siblings left are A and C, so B goes in before
    // C. If the position lies past the end, it is appended.
    if (at)
        dump.insert_copy_before(taken.rule->first_child(), at);
    else
        dump.append_copy(taken.rule->first_child());
}

// Only hides the editor. Its text is lost unless it was committed before, which is how Escape
// discards an edit.
void EditorPresenter::closeCellEditor()
{
    m_view.cellEditor.open = false;
    control(names::CellEditor).visible = false;
}

void EditorPresenter::leaveCell()
{
    if (!m_view.cellEditor.open)
        return;
    // The order matters: storing reads the grid, so the editor's text has to be there first.
    commitCellEditor();
    storeDumpRules(m_view.dumps.tag);
    closeCellEditor();
}

void EditorPresenter::enterCell()
{
    const GridState& g = m_view.grid;
    if (m_view.targetFields.rows.empty() || g.row < 0 || g.row >= int(g.rows.size()))
        return;
    const qint32 position = GetListItemNumber(g.rows[size_t(g.row)].key);
    // List positions count from 1; a key that is not in the list leaves the selection as it is.
    if (position < 1)
        return;
    m_view.targetFields.selected = position - 1;
    ++m_view.targetFields.scrollSerial;
}

void EditorPresenter::GridEdit(qint16 KeyAscii)
{
    GridState& g = m_view.grid;
    if (g.row < 0 || g.row >= int(g.rows.size()))
        return;
    const GridRow& r = g.rows[size_t(g.row)];
    const QString cell = g.col == 0 ? r.key : r.rule;
    // Control keys and the space bar open the editor with the cell's present text, as does any key
    // while m_edit is off. Otherwise the typed character replaces the text.
    if ((KeyAscii >= 0 && KeyAscii <= 32) || !m_edit) {
        setText(names::CellEditor, cell);
        m_view.cellEditor.caret = 1000;
    } else {
        setText(names::CellEditor, QString(QChar(ushort(KeyAscii))));
        m_view.cellEditor.caret = 1;
    }
    // Keeps the text the cell had when the editor opened.
    m_view.cellEditor.replaced = cell;
    m_view.cellEditor.open = true;
    ++m_view.cellEditor.openSerial;
    control(names::CellEditor).visible = true;
    setFocus(names::CellEditor);
}

void EditorPresenter::gridDoubleClicked()
{
    guarded([&] {
        // Column 0 holds the field keys, so the edit is moved to the rule beside it. Passing a
        // space then opens the editor with the existing rule.
        if (m_view.grid.col == 0)
            setCurrentCell(m_view.grid.row, 1);
        GridEdit(controls::keys::Space);
    });
}

void EditorPresenter::gridKeyPress(int keyAscii)
{
    guarded([&] {
        GridState& g = m_view.grid;
        if (g.col == 0)
            setCurrentCell(g.row, 1);
        if (keyAscii != controls::keys::Tab) {
            GridEdit(qint16(keyAscii));
            return;
        }
        if (g.row < int(g.rows.size()) - 1) {
            setCurrentCell(g.row + 1, g.col);
            // g refers to the live grid, so g.row is already the new row here. On the last row Tab
            // does nothing.
            g.scrollRow = g.row;
            g.onlyWhenHidden = true;
            ++g.scrollSerial;
            setFocus(names::Grid);
        }
    });
}

void EditorPresenter::gridGotFocus()
{
    if (!m_view.cellEditor.open)
        return;
    // Commits to the grid without storing; the document takes the text over with the next
    // storeDumpRules.
    commitCellEditor();
    closeCellEditor();
}

void EditorPresenter::cellEditorLostFocus()
{
    // Focus can also leave after the editor was closed, for instance by Escape. Its stale text
    // must not reach the cell then.
    if (!m_view.cellEditor.open)
        return;
    commitCellEditor();
    const GridState& g = m_view.grid;
    // The move down goes through leaveCell, which stores the edit and closes the editor. On the
    // last row there is no move, so the closing below is still needed.
    if (g.row < int(g.rows.size()) - 1)
        setCurrentCell(g.row + 1, g.col);
    closeCellEditor();
}

void EditorPresenter::cellEditorKeyDown(int keyCode)
{
    GridState& g = m_view.grid;
    if (keyCode == controls::keys::Escape) {
        // Closed before the focus moves, so the handlers for the change of focus find no open
        // editor and commit nothing.
        closeCellEditor();
        setFocus(names::Grid);
    } else if (keyCode == controls::keys::Tab) {
        // The grid takes the focus once this handler is done; moving the row first leaves the cell,
        // which commits and stores the edit (on the last row the grid's got-focus commits it).
        setFocus(names::Grid);
        if (g.row < int(g.rows.size()) - 1)
            setCurrentCell(g.row + 1, g.col);
    }
}

// --- Guess and Map ------------------------------------------------------------------------------

void EditorPresenter::guess()
{
    const auto& sources = m_view.sourceFields.rows;
    const auto& targets = m_view.targetFields.rows;
    if (sources.empty() || targets.empty())
        return;
    bool anyRule = false;
    for (const GridRow& row : m_view.grid.rows)
        anyRule = anyRule || !row.rule.isEmpty();
    // The question is asked only if some rule could be overwritten; any answer but Yes leaves the
    // grid as it was.
    if (anyRule) {
        // The frame's caption without its access-key mark, which a message box shows as it stands.
        QString frame = m_view.control(QStringLiteral("Details")).caption;
        // Turns "F&ields" into "Fields"; a doubled mark becomes a single one.
        frame.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
        const QString text = QStringLiteral("You may lose some/all Data of ") + frame +
                             QStringLiteral("\r\n Press 'Yes' to Proceed; 'No' to Cancel ");
        const QString title = QStringLiteral("Guessing rules for dump : ") +
                              (m_view.dumps.selected >= 0 ? QString::number(selectedDump()) : QString());
        if (m_prompter.message({text, title, PromptIcon::Critical, controls::PromptButtons::YesNo}) !=
            controls::PromptAnswer::Yes)
            return;
    }
    for (const ListRow& target : targets) {
        const QString targetKey = target.columns.value(3);
        const QString targetType = target.columns.value(4);
        // The bracket's position counts from 1, with 0 for none. In "abcdefgh.amnt(2)" it is 14,
        // so the name before it has 14 - 10 = 4 characters, "amnt". A source field amnt thus also
        // serves the indexed targets, and p > 10 ensures that this name is not empty.
        const qsizetype p = vb::InStr(targetKey, QStringLiteral("("));
        for (const ListRow& source : sources) {
            const QString sourceKey = source.columns.value(2);
            const QString sourceType = source.columns.value(3);
            if (fieldOfKey(sourceKey) == fieldOfKey(targetKey)) {
                setFieldRule(fieldOfKey(targetKey), DefaultConversionRule(sourceKey, sourceType, targetType));
                // Same table and same field is the best match, so the search ends there. Otherwise
                // it goes on, and a later matching source replaces the rule of an earlier one.
                if (sourceKey == targetKey)
                    break;
            } else if (p > 10 && fieldOfKey(sourceKey) == targetKey.mid(9, p - 10)) {
                setFieldRule(fieldOfKey(targetKey), DefaultConversionRule(sourceKey, sourceType, targetType));
            }
        }
    }
    // Stored once after all targets, because setFieldRule changes only the grid.
    storeDumpRules(m_view.dumps.tag);
}

void EditorPresenter::map()
{
    ListState& sources = m_view.sourceFields;
    const ListState& targets = m_view.targetFields;
    if (targets.selected < 0 || targets.selected >= int(targets.rows.size()))
        return;
    const ListRow& target = targets.rows[size_t(targets.selected)];
    QString rule;
    // Builds one rule from all ticked sources, in list order and joined by commas: two sources
    // give "first,second".
    for (const ListRow& source : sources.rows) {
        if (!source.checked)
            continue;
        if (!rule.isEmpty())
            rule += QLatin1Char(',');
        rule += DefaultConversionRule(source.columns.value(2), source.columns.value(3), target.columns.value(4));
    }
    // Only the grid row changes here. With nothing ticked the present rule stays and the user is
    // told.
    if (!rule.isEmpty())
        setFieldRule(fieldOfKey(target.columns.value(3)), rule);
    else
        message(QStringLiteral("Please choose a source field to map"));
    // The ticks are cleared in either case, so the next mapping starts with none.
    for (ListRow& source : sources.rows)
        source.checked = false;
}

} // namespace qorx::mapeditor

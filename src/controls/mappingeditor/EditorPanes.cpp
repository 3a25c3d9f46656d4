// The condition page: pre-condition, main query, source tables, migrate sources, the functions
// and variables boxes and the two field lists.
#include "EditorPresenter.h"

#include "MappingObjectSaver.h"
#include "QorxError.h"
#include "Vb.h"

#include <algorithm>

namespace qorx::mapeditor {

using controls::PromptIcon;

namespace {

QString alignmentName(const QString& code)
{
    if (code == QLatin1String("R"))
        return QStringLiteral("Right");
    if (code == QLatin1String("L"))
        return QStringLiteral("Left");
    if (code == QLatin1String("C"))
        return QStringLiteral("Centre");
    return QStringLiteral("No");
}

QString caseName(const QString& code)
{
    if (code == QLatin1String("U"))
        return QStringLiteral("Upper");
    if (code == QLatin1String("L"))
        return QStringLiteral("Lower");
    return QStringLiteral("No");
}

// The columns both field lists show for one field element, from the mark on.
QStringList fieldColumns(const pugi::xml_node& field, const QString& table)
{
    // Pads the number to three digits so that sorting by text follows the numbers: "7" gives
    // "007", "42" gives "042", "123" stays, and a value that is not numeric gives "000".
    const QString fno = EditorDocument::getNodeAttribute(field, QStringLiteral("FNo"));
    QString number = QStringLiteral("000");
    if (vb::IsNumeric(fno)) {
        const double v = vb::Trim(fno).toDouble();
        number = v <= 9 ? QStringLiteral("00") + fno : v < 100 ? QStringLiteral("0") + fno : fno;
    }
    const QString name = QString::fromUtf8(field.name());
    // Filled by getDomainTypeName as a second result, so that call has to come before the row is
    // built.
    QString length;
    const QString type = EditorDocument::getDomainTypeName(field, length);
    // Other code relies on this order: the source list sorts by column 2, the table.field name,
    // and the target list puts an empty column in front, which makes the same name column 3 for
    // GetListItemNumber.
    return {
        EditorDocument::getNodeAttribute(field, QStringLiteral("MAN")) == QLatin1String("Y") ? QStringLiteral("*") : QString(),
        number,
        table + QLatin1Char('.') + mo::MappingObjectSaver::originalFieldName(name).toLower(),
        type,
        length,
        EditorDocument::getNodeAttribute(field, QStringLiteral("DSCA")),
        alignmentName(EditorDocument::getNodeAttribute(field, QStringLiteral("ADJU"))),
        caseName(EditorDocument::getNodeAttribute(field, QStringLiteral("CASE"))),
        EditorDocument::getNodeAttribute(field, QStringLiteral("DOMAIN")),
    };
}

QString cleaned(QString piece)
{
    piece.remove(QLatin1Char('\n'));
    piece.remove(QLatin1Char('\r'));
    return piece;
}

} // namespace

// Merges the document's SRCTBL text with the names in the view and writes the result back. A first
// fill takes the pieces as they are; later only names not yet listed, compared exactly, are added,
// and none is removed.
void EditorPresenter::syncSourceTables()
{
    const QStringList pieces = vb::Split(m_doc.getSourceTablesText(), QStringLiteral(","));
    QStringList& list = m_view.sourceTables;
    if (list.isEmpty()) {
        for (const QString& piece : pieces)
            list << cleaned(piece);
    } else {
        for (const QString& piece : pieces) {
            const QString c = cleaned(piece);
            if (!list.contains(c) && !vb::Trim(c).isEmpty())
                list << c;
        }
    }
    pugi::xml_node node = m_doc.getNode(m_doc.path(QStringLiteral("SRCTBL")));
    if (!node)
        node = EditorDocument::addChildElement(m_doc.root(), QStringLiteral("SRCTBL"));
    if (!list.isEmpty())
        EditorDocument::setText(node, list.join(QLatin1Char(',')));
    ListState& fields = m_view.sourceFields;
    fields.sorted = true;
    fields.sortKey = 2;
    fields.sortOrder = 0;
    sortRows(fields);
}

void EditorPresenter::loadPreCondition()
{
    setText(names::PreCondition, EditorDocument::unescapeText(m_doc.getPrecText()));
    if (!m_edit) {
        const pugi::xml_node prec = m_doc.getNode(m_doc.path(QStringLiteral("PREC")));
        control(QStringLiteral("CmdPreDoc")).enabled =
            prec && !EditorDocument::getNodeAttribute(prec, QStringLiteral("TEXT")).isEmpty();
    }
}

// Writes the pane to PREC and reads the migrate sources again, which can change the source tables,
// the rules tab and the query shown. Without a PREC element nothing is stored and that reading is
// skipped.
void EditorPresenter::storePreCondition()
{
    pugi::xml_node prec = m_doc.getNode(m_doc.path(QStringLiteral("PREC")));
    if (!prec)
        return;
    EditorDocument::setText(prec, text(names::PreCondition));
    loadMigrateSources();
}

// Returns true only after the sources found have replaced the list. A scan that finds nothing to
// read or fails leaves migrateSources as the caller set it, which is why loadMigrateSources
// empties it first. A QorxError is recorded in the document and goes no further.
bool EditorPresenter::parseMigrateKeyword(const QString& prec)
{
    try {
        bool scanned = false;
        const scan::MigrateScan found = scan::parseMigrateKeyword(prec, &scanned);
        if (!scanned)
            return false;
        m_doc.migrateSources = found.sources;
        showScanMessages(found.messages);
        if (found.focusPreCondition)
            setFocus(names::PreCondition);
        fillMigrateList();
        return true;
    } catch (const QorxError& e) {
        m_doc.recordError(e.number(), e.description(), 2002, QStringLiteral("Error Parsing the Migrate Keyword"));
        return false;
    }
}

// Works out from the stored pre-condition which sources there are, whether the rules tab may be
// used and which query the pane shows. One empty string in the list stands for no source; the pane
// then shows the query without a table, and rulesTabEnabled keeps its value.
void EditorPresenter::loadMigrateSources()
{
    m_doc.migrateSources = QStringList{QString()};
    parseMigrateKeyword(m_doc.getPrecText());
    const QStringList pieces = vb::Split(m_doc.getSourceTablesText(), QStringLiteral(","));
    const QStringList& sources = m_doc.migrateSources;
    bool rulesAllowed = true;
    if (vb::Trim(sources.value(0)).isEmpty()) {
        loadMainQuery(QString());
        fillMigrateList();
        return;
    }
    // A source missing from the source tables is added to them, and the rules stay closed for this
    // run: with "A" listed and a migrate from B, the text becomes "A,B". The loop stops at the
    // first missing name; the next run finds it listed and goes on.
    for (const QString& entry : sources) {
        if (pieces.contains(entry))
            continue;
        const QString listed = sourceTables();
        setSourceTables(listed.isEmpty() ? entry : listed + QLatin1Char(',') + entry);
        rulesAllowed = false;
        break;
    }
    if (rulesAllowed) {
        // The rules also need an element for each source under SRCTAB, looked up by the name in
        // upper case.
        for (const QString& entry : sources) {
            if (!m_doc.getNode(m_doc.path(QStringLiteral("SRCTAB/")) + entry.toUpper())) {
                rulesAllowed = false;
                break;
            }
        }
    }
    m_view.rulesTabEnabled = rulesAllowed;
    // The pane is loaded again only if its table is no longer a source, so changing another part
    // of the pre-condition keeps the query in view.
    if (!sources.contains(m_view.mainQueryTag))
        loadMainQuery(sources.value(0));
    fillMigrateList();
}

// Each source takes two rows, its text and an empty one, so source i stands in row 2 * i.
void EditorPresenter::fillMigrateList()
{
    m_view.migrateSources.clear();
    if (m_doc.noMigrateSources())
        return;
    for (const QString& code : m_doc.migrateSources)
        m_view.migrateSources << QStringLiteral("migrate ") + code << QString();
}

void EditorPresenter::loadMainQuery(const QString& code)
{
    // Without a code the pane shows the query that text brought back from the external editor left
    // without a source table, if any: what the pane shows is what a save is judged by.
    setText(names::MainQuery, EditorDocument::unescapeText(code.isEmpty() ? EditorDocument::text(tablelessQuery())
                                                                        : m_doc.getQueryText(code)));
    // The tag and the pane's text must change together, since storeMainQuery saves the text under
    // this tag.
    m_view.mainQueryTag = code;
    if (!m_edit) {
        bool documented = false;
        if (!vb::Trim(code).isEmpty()) {
            const pugi::xml_node query = m_doc.getNode(m_doc.path(QStringLiteral("QUERY")), QStringLiteral("ST"), code);
            documented = query && !EditorDocument::getNodeAttribute(query, QStringLiteral("TEXT")).isEmpty();
        }
        control(QStringLiteral("CmdMQDoc")).enabled = documented;
    }
}

// Gives the first QUERY whose ST is blank after trimming, or a null node if there is none.
pugi::xml_node EditorPresenter::tablelessQuery() const
{
    for (pugi::xml_node query = m_doc.root().child("QUERY"); query; query = query.next_sibling("QUERY"))
        if (vb::Trim(EditorDocument::getNodeAttribute(query, QStringLiteral("ST"))).isEmpty())
            return query;
    return {};
}

void EditorPresenter::storeMainQuery()
{
    // A pane without a source table that the user emptied holds nothing to keep.
    if (vb::Trim(m_view.mainQueryTag).isEmpty() && text(names::MainQuery).isEmpty())
        if (pugi::xml_node tableless = tablelessQuery())
            m_doc.root().remove_child(tableless);
    // The query goes into the document first because the scan reads the queries from there and not
    // from the pane.
    m_doc.setQueryText(m_view.mainQueryTag, text(names::MainQuery));
    scanScriptsForDumps();
}

// Collects the dump declarations of the pre-condition, the functions and the query of each migrate
// source into one set of lists, which then replaces the document's. It depends on migrateSources
// being current, so the pre-condition has to be stored before the query.
void EditorPresenter::scanScriptsForDumps()
{
    scan::DumpLists lists;
    QList<scan::Message> messages;
    scan::parseDumpKeyword(m_doc.getPrecText(), lists, messages);
    scan::parseDumpKeyword(m_doc.getFunctionsText(), lists, messages);
    for (const QString& source : m_doc.migrateSources)
        scan::parseDumpKeyword(m_doc.getQueryText(source), lists, messages);
    m_doc.dumpNumbers = lists.numbers;
    m_doc.dumpComments = lists.comments;
    recordDumpUsage();
    // A dump that already has a node keeps it with its rules; only numbers without one get a new
    // node.
    for (const auto& [number, comment] : lists.added)
        if (!m_doc.getDumpNode(number))
            m_doc.createDumpNode(number, comment);
    showScanMessages(messages);
}

void EditorPresenter::showScanMessages(const QList<scan::Message>& messages)
{
    // One user action reads the scripts several times (leaving a pane, then the control; the
    // host's close reads the object and saves it): each fault is told once per action.
    for (const scan::Message& m : messages) {
        m_faultShown = true;
        if (m_actionMessages.contains(m.text))
            continue;
        m_actionMessages.insert(m.text);
        message(m.text, m.icon);
    }
}

void EditorPresenter::closeTextPanes(bool showCondition, bool store)
{
    // Only a visible box is written. Without store the document's own text is set again, which
    // drops what was typed.
    if (control(names::Functions).visible) {
        control(names::Functions).visible = false;
        m_doc.setFunctionsText(store ? text(names::Functions) : m_doc.getFunctionsText());
    }
    if (control(names::Variables).visible) {
        control(names::Variables).visible = false;
        m_doc.setVariablesText(store ? text(names::Variables) : m_doc.getVariablesText());
    }
    showPreConditionPane(showCondition);
    showMainQueryPane(showCondition);
    showOkCancel(!showCondition);
    if (showCondition)
        control(QStringLiteral("lblPreCondition")).caption = QStringLiteral("PreCondition");
}

// CmdFunction and CmdVariables are switched by both pane methods, so the last call decides; each
// toggle hides them while one pane is maximised.
void EditorPresenter::showPreConditionPane(bool visible)
{
    for (const char* name : {"txtPreCondition", "CmdPreDoc", "CmdBuildPre", "CmdPreEditor", "PicPreResize",
                             "CmdFunction", "CmdVariables"})
        control(QString::fromLatin1(name)).visible = visible;
}

void EditorPresenter::showMainQueryPane(bool visible)
{
    for (const char* name : {"txtMainQuery", "CmdMQDoc", "CmdMqEditor", "cmdBuildMQ", "PicMQResize", "CmdFunction",
                             "CmdVariables"})
        control(QString::fromLatin1(name)).visible = visible;
}

void EditorPresenter::showOkCancel(bool visible)
{
    control(QStringLiteral("CmdOk")).visible = visible;
    control(QStringLiteral("CmdCancel")).visible = visible;
    const controls::TwipsRect cancel = control(QStringLiteral("CmdCancel")).geometry;
    control(QStringLiteral("CmdFuncEditor")).geometry.left = cancel.left + cancel.width + 120;
    control(QStringLiteral("CmdFuncEditor")).visible = visible;
}

void EditorPresenter::setResizePictures(bool preCondition, bool mainQuery)
{
    m_view.preConditionMaximisable = preCondition;
    m_view.mainQueryMaximisable = mainQuery;
}

// Appends without clearing, so several tables can share the list; a null table leaves it as it is.
void EditorPresenter::fillSourceFieldList(ListState& list, const pugi::xml_node& table)
{
    if (!table)
        return;
    const QString code = QString::fromUtf8(table.name()).toLower();
    for (pugi::xml_node field = table.first_child(); field; field = field.next_sibling())
        if (field.type() == pugi::node_element)
            list.rows.push_back({fieldColumns(field, code), false});
    sortRows(list);
}

void EditorPresenter::fillTargetFieldList(ListState& list, const pugi::xml_node& table)
{
    if (!table)
        return;
    const QString code = QString::fromUtf8(table.name()).toLower();
    for (pugi::xml_node field = table.first_child(); field; field = field.next_sibling())
        if (field.type() == pugi::node_element)
            list.rows.push_back({QStringList{QString()} + fieldColumns(field, code), false});
    sortRows(list);
}

// The header number counts from 1. Each call turns the order round, also for another column, so
// the first click on a list in ascending order sorts it descending.
void EditorPresenter::sortListByColumn(ListState& list, int header)
{
    list.sortKey = header - 1;
    list.sortOrder = list.sortOrder == 0 ? 1 : 0;
    sortRows(list);
}

void EditorPresenter::sortRows(ListState& list)
{
    if (!list.sorted)
        return;
    const int key = list.sortKey;
    const bool descending = list.sortOrder != 0;
    // The selected entry stays selected where the sort puts it.
    std::vector<size_t> order(list.rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices and not rows, so the old index of each row stays known. Equal texts compare as
    // false both ways, which a stable sort needs, and keep their order in either direction. A row
    // without the key column counts as empty text.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = list.rows[a].columns.value(key).compare(list.rows[b].columns.value(key), Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
    std::vector<ListRow> rows;
    rows.reserve(order.size());
    int selected = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        rows.push_back(std::move(list.rows[order[i]]));
        // Rows c, a, b with c selected give the order 1, 2, 0, so the selection moves from 0 to 2;
        // -1 matches no index and stays.
        if (int(order[i]) == list.selected)
            selected = int(i);
    }
    list.rows = std::move(rows);
    list.selected = selected;
}

} // namespace qorx::mapeditor

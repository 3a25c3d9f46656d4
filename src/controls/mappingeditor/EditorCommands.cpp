// The commands that hand work elsewhere (builders, the external editor, documentation texts) and
// the dump commands and list events.
#include "EditorPresenter.h"

#include "FileSystem.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Vb.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cmath>
#include <optional>

namespace qorx::mapeditor {

using controls::PromptAnswer;
using controls::PromptButtons;
using controls::PromptIcon;

namespace {

// Editors on this platform read and write UTF-8; a BOM an editor adds is dropped.
void writeUtf8File(const QString& path, const QString& text)
{
    // The lower-level error is raised again with the path in its text, so the user can tell which
    // file could not be written.
    try {
        fs::writeFileReplacingNoSync(path, text.toUtf8());
    } catch (const QorxError& e) {
        throw QorxError(err::PathFileAccess, QStringLiteral("WriteToFile"),
                        QStringLiteral("cannot write %1: %2").arg(path, e.description()));
    }
}

// The file's text, or nothing when its bytes are not UTF-8.
std::optional<QString> readUtf8File(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened throws, while bad encoding returns nothing. The caller can
    // therefore report the encoding and keep the old text, whereas the error passes through it.
    if (!f.open(QIODevice::ReadOnly))
        throw QorxError(err::FileNotFound, QStringLiteral("ReadFromFile"),
                        QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    QStringDecoder decode(QStringDecoder::Utf8);
    // The decoder does its work when its result is converted to QString. The text must therefore
    // be a QString before hasError is asked; holding the result in an auto variable would test for
    // errors too early.
    const QString text = decode(f.readAll());
    if (decode.hasError())
        return std::nullopt;
    return text;
}

// The object's line ends: editors on this platform end a line with a bare line feed, which a pane
// would only turn into CR LF when its text is next taken, after a save that stored both kinds.
QString withCrLfLineEnds(QString text)
{
    // Pairs are reduced first, so that "\r\n" is not counted as two line ends. "a\r\nb\rc\nd"
    // becomes three bare line feeds and then three CR LF pairs.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// The line feeds are bare on purpose: documentFieldRule reduces the dialog's text to the same form
// before comparing it with this template.
const QString FieldTemplate = QStringLiteral("Field Mapping:") + QString(7, QLatin1Char('\n')) + QStringLiteral("Technical Notes:");

// A dump number typed by the user: a whole number within 16 bits.
std::optional<qint16> dumpNumberOf(const QString& answer)
{
    // "12" and "12.0" both give 12, while "3.5" and "40000" give nothing. The range is tested on
    // the double, before the cast, because converting a value that does not fit would be
    // undefined.
    if (!vb::IsNumeric(answer))
        return std::nullopt;
    const double value = vb::Trim(answer).toDouble();
    if (!std::isfinite(value) || value != std::floor(value) || value < -32768 || value > 32767)
        return std::nullopt;
    return qint16(value);
}

// A field counts when it has either a rule text or a documentation text, so a dump with
// documentation alone still makes changeDumpTable ask before it is emptied. A null dump has no
// children and gives false.
bool hasContent(const pugi::xml_node& dump)
{
    for (pugi::xml_node field = dump.first_child(); field; field = field.next_sibling())
        if (field.type() == pugi::node_element &&
            (!EditorDocument::text(field).isEmpty() || !EditorDocument::getNodeAttribute(field, QStringLiteral("TEXT")).isEmpty()))
            return true;
    return false;
}

// Counts element nodes and passes over others such as comments or white space, so the number
// matches what copyDump copies.
int elementChildren(const pugi::xml_node& node)
{
    int n = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        n += child.type() == pugi::node_element;
    return n;
}

} // namespace

// --- functions and variables boxes ----------------------------------------------------------------

void EditorPresenter::openTextBox(const QString& box, const QString& value, const QString& caption)
{
    // The value is kept as the baseline that openTextBoxChanged compares with the box later.
    setText(box, value);
    m_textBoxOpenedWith = value;
    closeTextPanes(false, false);
    control(box).visible = true;
    // The caption is more than a label: editExternally reads it to tell the two boxes apart, and
    // anything other than exactly "Functions" is taken as the variables box.
    control(QStringLiteral("lblPreCondition")).caption = caption;
    setFocus(box);
    if (m_edit)
        m_host.saveDoneDisabled();
}

// A hidden box is ignored, since one remembered value serves both boxes and belongs to the one
// opened last.
bool EditorPresenter::openTextBoxChanged() const
{
    for (const QString& box : {names::Functions, names::Variables})
        if (m_view.control(box).visible && text(box) != m_textBoxOpenedWith)
            return true;
    return false;
}

// Goes through the handler of the OK button, so accepting from code follows the same path as a
// click.
void EditorPresenter::acceptOpenTextBox()
{
    if (m_view.control(names::Functions).visible || m_view.control(names::Variables).visible)
        buttonClicked(QStringLiteral("CmdOk"));
}

// --- external editing -----------------------------------------------------------------------------

qint16 EditorPresenter::runExternalEditor(const QString& file)
{
    // The flag is up for as long as the editor runs and is taken down on both ways out, after the
    // message when the editor could not be opened.
    m_editorRunning = true;
    int code = 0;
    try {
        code = m_externalEditor.run(m_editor, file);
    } catch (const QorxError&) {
        message(QStringLiteral("Unable to open editor"));
        m_editorRunning = false;
        // 0 is also the result when the editor could not be opened. The caller then reads back the
        // file it has just written, which gives the old text with CR LF line ends.
        return 0;
    }
    m_editorRunning = false;
    return qint16(code);
}

// Writes the text behind the button to a temporary file, runs the editor on it and takes the
// result back when the exit code is 0. An empty box name means that the text is the rule of the
// current grid row rather than the content of a text box.
void EditorPresenter::editExternally(const QString& button)
{
    QString box;
    QString ending;
    GridState& g = m_view.grid;
    if (button == QLatin1String("CmdEditRule")) {
        // The row must be valid before its rule is read below; without a current row there is
        // nothing to edit.
        if (g.row < 0 || g.row >= int(g.rows.size()))
            return;
        ending = QStringLiteral("Rule.zq");
    } else if (button == QLatin1String("CmdFuncEditor")) {
        const bool functions = m_view.control(QStringLiteral("lblPreCondition")).caption == QLatin1String("Functions");
        box = functions ? names::Functions : names::Variables;
        ending = functions ? QStringLiteral("func.zq") : QStringLiteral("var.zq");
    } else if (button == QLatin1String("CmdMqEditor")) {
        box = names::MainQuery;
        ending = QStringLiteral("MQ.zq");
    } else {
        box = names::PreCondition;
        ending = QStringLiteral("Pre.zq");
    }
    // The file is named by the whole 8-character target table, blanks and all, and handed to the
    // editor as one argument.
    const QString file = paths::join(paths::tempFolder(), m_doc.targetTable() + ending);
    const QString before = box.isEmpty() ? g.rows[size_t(g.row)].rule : text(box);
    control(button).enabled = false;
    // The destructor enables the button again on each way out: the normal end, the early return
    // for a wrong encoding, and an exception from writing or reading the file.
    struct Enable
    {
        ControlView& c;
        ~Enable() { c.enabled = true; }
    } enableAgain{control(button)};
    writeUtf8File(file, before);
    if (runExternalEditor(file) == 0) {
        const std::optional<QString> read = readUtf8File(file);
        if (!read) {
            message(QStringLiteral("The editor wrote %1 in another encoding than UTF-8; the text was not changed.")
                        .arg(QDir::toNativeSeparators(file)),
                    PromptIcon::Exclamation);
            return;
        }
        const QString after = withCrLfLineEnds(*read);
        if (box.isEmpty()) {
            // g refers to the live grid, not to a copy, so the row is checked again after the
            // editor has run before it is used as an index.
            if (g.row >= 0 && g.row < int(g.rows.size()))
                g.rows[size_t(g.row)].rule = after;
        } else {
            setText(box, after);
        }
    }
    if (button == QLatin1String("CmdEditRule")) {
        setFocus(names::Grid);
    } else if (button == QLatin1String("CmdFuncEditor")) {
        setFocus(box);
    } else if (button == QLatin1String("CmdPreEditor")) {
        // This step does not depend on the exit code, but it is not reached after the encoding
        // message, which returns earlier.
        storePreCondition();
        setFocus(names::PreCondition);
    }
}

// --- documentation texts --------------------------------------------------------------------------

void EditorPresenter::documentPreCondition()
{
    pugi::xml_node prec = m_doc.getNode(m_doc.path(QStringLiteral("PREC")));
    if (!prec)
        return;
    m_exchange.BoolTextDocument = true;
    const QString shown = EditorDocument::unescapeText(EditorDocument::getNodeAttribute(prec, QStringLiteral("TEXT")));
    // The exchange starts with the text being shown, so a dialog that leaves the field untouched
    // causes the same text to be written back below.
    m_exchange.StrDocumentText = shown;
    m_dialogs.textDocument(m_exchange, QStringLiteral("Precondition Text"), shown, false);
    EditorDocument::setNodeAttribute(prec, QStringLiteral("TEXT"), m_exchange.StrDocumentText);
    setFocus(names::PreCondition);
}

void EditorPresenter::documentMainQuery()
{
    const QString tag = m_view.mainQueryTag;
    if (vb::Trim(tag).isEmpty())
        return;
    // The main query's tag holds the table name set by migrateSourceClicked, and that name picks
    // the QUERY node through its ST attribute. While the tag is blank there is no query to
    // document.
    pugi::xml_node query = m_doc.getNode(m_doc.path(QStringLiteral("QUERY")), QStringLiteral("ST"), tag);
    if (!query)
        return;
    m_exchange.BoolTextDocument = true;
    const QString shown = EditorDocument::unescapeText(EditorDocument::getNodeAttribute(query, QStringLiteral("TEXT")));
    m_exchange.StrDocumentText = shown;
    m_dialogs.textDocument(m_exchange, QStringLiteral("Text for Migrate:") + m_doc.targetTable(), shown, false);
    EditorDocument::setNodeAttribute(query, QStringLiteral("TEXT"), m_exchange.StrDocumentText);
}

void EditorPresenter::documentFieldRule()
{
    // Nothing to document while no dump is shown (the combo shows no text, or its tag no dump).
    if (m_view.dumps.text().isEmpty() || m_view.dumps.tag.isEmpty())
        return;
    pugi::xml_node dump = m_doc.getDumpNode(qint16(m_view.dumps.tag.toInt()));
    if (!dump)
        return;
    m_exchange.BoolTextDocument = true;
    const GridState& g = m_view.grid;
    if (g.row < 0 || g.row >= int(g.rows.size()))
        return;
    // The first nine characters of the row key are skipped and the element name is taken from the
    // rest. The dump's field nodes are then looked up by that name in upper case.
    const QString element = EditorDocument::getElementName(g.rows[size_t(g.row)].key.mid(9));
    if (element.isEmpty())
        return;
    pugi::xml_node field = dump.child(element.toUpper().toUtf8().constData());
    // The documentation is an attribute of the field's rule node, so a field without a rule has
    // nowhere to keep it.
    if (!field) {
        message(QStringLiteral("You Can Maintain Text, only to fields having a rule "), PromptIcon::Information);
        return;
    }
    QString documentation = EditorDocument::getNodeAttribute(field, QStringLiteral("TEXT"));
    // A field without documentation starts from the template. If the user leaves it as it is, the
    // text is cleared again before it is stored.
    if (documentation.isEmpty()) {
        m_exchange.StrDocumentText = FieldTemplate;
        documentation = FieldTemplate;
    } else {
        m_exchange.StrDocumentText = EditorDocument::unescapeText(documentation);
    }
    const QString caption =
        QStringLiteral("Text For Field : '") + element + QStringLiteral("'   Dump:") + QString::number(selectedDump());
    m_dialogs.textDocument(m_exchange, caption, EditorDocument::unescapeText(documentation), true);
    // The dialog gives its text back with CR LF line ends; the template counts as no
    // documentation in either form.
    if (QString(m_exchange.StrDocumentText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) == FieldTemplate)
        m_exchange.StrDocumentText.clear();
    EditorDocument::setNodeAttribute(field, QStringLiteral("TEXT"), m_exchange.StrDocumentText);
}

// --- dump commands --------------------------------------------------------------------------------

void EditorPresenter::dumpComboClicked()
{
    ComboState& c = m_view.dumps;
    if (!c.tag.isEmpty()) {
        // The tag still names the dump that was current before the click, and the rules are stored
        // under that number. Moving the tag first would file them under the newly chosen dump.
        storeDumpRules(c.tag);
        if (m_view.control(QStringLiteral("lblTargetTable")).visible)
            control(QStringLiteral("LBLTargetTableName")).caption = m_doc.getDumpTargetTable(selectedDump());
    }
    c.tag = QString::number(selectedDump());
    setFocus(names::TargetFields);
}

void EditorPresenter::dumpComboLostFocus()
{
    const QStringList parts = m_view.control(QStringLiteral("Details")).caption.split(QLatin1Char(':'));
    if (parts.size() < 2 || m_view.dumps.selected < 0)
        return;
    // The number after the first colon of the Details caption tells which dump is on display. With
    // " 12" there and dump 12 selected nothing is loaded again; with another selection showDump
    // brings the display up to date.
    if (qint64(vb::Val(vb::Trim(parts[1]))) == selectedDump())
        return;
    m_view.dumps.tag = QString::number(selectedDump());
    showDump(selectedDump());
}

// Does the same storing and tagging as dumpComboClicked, but tolerates an empty selection and
// leaves the focus where it is.
void EditorPresenter::showChosenDump()
{
    ComboState& c = m_view.dumps;
    if (c.selected < 0)
        return;
    if (!c.tag.isEmpty()) {
        storeDumpRules(c.tag);
        if (m_view.control(QStringLiteral("lblTargetTable")).visible)
            control(QStringLiteral("LBLTargetTableName")).caption = m_doc.getDumpTargetTable(selectedDump());
    }
    c.tag = QString::number(selectedDump());
}

// Replaces the rules of the selected dump with those of a dump the user names. The checks run from
// the cheapest to the final question: a usable number, an existing source, the same target table,
// at least one rule, and then the user's OK. The rules of the target are not removed before that.
void EditorPresenter::copyDump()
{
    if (m_view.dumps.selected < 0)
        return;
    const QString current = QString::number(selectedDump());
    const std::optional<QString> answer = m_prompter.input(
        {QStringLiteral("Please enter the dump number to be copied from: "), QStringLiteral("Copying rules to dump : ") + current,
         QString(), false});
    if (!answer || answer->isEmpty())
        return;
    const std::optional<qint16> number = dumpNumberOf(*answer);
    if (!number) {
        message(QStringLiteral("Invalid Dump Number!"), PromptIcon::Critical, QStringLiteral("Copying Dumps"));
        return;
    }
    pugi::xml_node source = m_doc.getDumpNode(*number);
    if (!source) {
        message(QStringLiteral("The entered dump number does not exists. "), PromptIcon::Exclamation,
                QStringLiteral("Copy Dumps"));
        return;
    }
    const QString sourceTable = EditorDocument::getNodeAttribute(source, QStringLiteral("TT"));
    pugi::xml_node target = m_doc.getDumpNode(selectedDump());
    // A dump that does not exist yet, or has no table, takes over the table of the source, so the
    // comparison of tables below then succeeds. A dump that already has a table keeps it, and must
    // match the source apart from upper and lower case.
    if (!target) {
        target = m_doc.createDumpNode(selectedDump());
        EditorDocument::setNodeAttribute(target, QStringLiteral("TT"), sourceTable);
    }
    QString targetTable = EditorDocument::getNodeAttribute(target, QStringLiteral("TT"));
    if (targetTable.isEmpty()) {
        EditorDocument::setNodeAttribute(target, QStringLiteral("TT"), sourceTable);
        targetTable = sourceTable;
    }
    if (targetTable.compare(sourceTable, Qt::CaseInsensitive) != 0) {
        message(QStringLiteral("Dump ") + *answer + QStringLiteral("  is associated with table: ") + sourceTable +
                    QStringLiteral(". So it is not possible to copy rules."),
                PromptIcon::Exclamation, QStringLiteral("Copying Dumps "));
        return;
    }
    if (elementChildren(source) == 0) {
        message(QStringLiteral("No rules found for dump ") + *answer, PromptIcon::Exclamation, QStringLiteral("Copying Dumps .."));
        return;
    }
    if (m_prompter.message({QStringLiteral("Press 'OK' To Copy Dump ") + QString::number(*number) +
                                QStringLiteral(" To Dump : ") + current,
                            QStringLiteral("Copy Dumps"), PromptIcon::Information, PromptButtons::OkCancel}) !=
        PromptAnswer::Ok)
        return;
    // A dump copied onto itself keeps its rules: emptying the target would empty the source.
    int copied = elementChildren(source);
    if (source != target) {
        // The first child is fetched anew on each pass, because a removed node can no longer be
        // asked for its next sibling.
        while (pugi::xml_node child = target.first_child())
            target.remove_child(child);
        copied = 0;
        for (pugi::xml_node child = source.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element) {
                target.append_copy(child);
                ++copied;
            }
    }
    // The copy was made in the document, so the dump is shown again to bring the new rules into
    // view.
    showDump(selectedDump());
    if (copied > 0)
        message(QStringLiteral("Copying Of Dump: '") + *answer + QStringLiteral("' To Dump '") + current +
                    QStringLiteral("'  Was  Successful!!"),
                PromptIcon::Information, QStringLiteral("Copy Dumps"));
    else
        message(QStringLiteral("Source Dump Not Maintained "), PromptIcon::Critical, QStringLiteral("Copy Dumps"));
}

// Moves the selected dump to another target table. Rules belong to the fields of one table, so a
// real change empties the dump; the user is asked first when hasContent finds something to lose.
// Names that differ only in case count as the same table.
void EditorPresenter::changeDumpTable()
{
    if (m_view.dumps.selected < 0)
        return;
    m_exchange.BoolTextDocument = false;
    QString list;
    // Each name is followed by a semicolon, the last one too: tables A and B give "A;B;".
    for (const ComboEntry& e : m_view.targetTables.entries)
        list += e.text + QLatin1Char(';');
    m_exchange.StrTargetTableList = list;
    m_exchange.StrChosenTargetTable = m_view.targetTables.text();
    m_exchange.IntDumpNumber = selectedDump();
    m_dialogs.chooseTargetTable(m_exchange);
    const QString oldTable = m_view.control(QStringLiteral("LBLTargetTableName")).caption;
    const QString newTable = m_exchange.StrChosenTargetTable;
    if (oldTable.compare(newTable, Qt::CaseInsensitive) != 0) {
        pugi::xml_node dump = m_doc.getDumpNode(m_exchange.IntDumpNumber);
        if (hasContent(dump)) {
            const QString n = QString::number(m_exchange.IntDumpNumber);
            const QString text = QStringLiteral("You are changing the association of dump") + n +
                                 QStringLiteral(" from table : ") + oldTable + QStringLiteral(" to ") + newTable +
                                 QStringLiteral("\r\nYou lose the maintained rules of dump") + n +
                                 QStringLiteral(" for target table ") + oldTable +
                                 QStringLiteral("\r\n Press 'Yes' to Proceed; 'No' to Cancel the Action");
            if (m_prompter.message({text, QString(), PromptIcon::Critical, PromptButtons::YesNo}) != PromptAnswer::Yes)
                return;
        }
        EditorDocument::setNodeAttribute(dump, QStringLiteral("TT"), newTable);
        while (pugi::xml_node child = dump.first_child())
            dump.remove_child(child);
        // The emptied dump gets one starting rule, "default()", on the first field listed for the
        // new table. If the table is not found, pugixml returns null nodes, the test below fails
        // and the dump stays empty.
        const pugi::xml_node table = m_doc.getNode(m_doc.path(QStringLiteral("TARTAB/")) + newTable.toUpper());
        const pugi::xml_node first = table.first_child();
        if (dump && first && first.type() == pugi::node_element) {
            pugi::xml_node field = EditorDocument::addChildElement(dump, QString::fromUtf8(first.name()));
            EditorDocument::setNodeAttribute(field, QStringLiteral("TEXT"), QString());
            EditorDocument::setText(field, QStringLiteral("default()"));
            EditorDocument::setNodeAttribute(field, QStringLiteral("TYPE"), QStringLiteral("0"));
        }
        control(QStringLiteral("LBLTargetTableName")).caption = newTable;
        showDump(selectedDump());
    }
    reloadTargetTable();
}

// --- list events ----------------------------------------------------------------------------------

void EditorPresenter::migrateSourceClicked(int row)
{
    const QString entry = m_view.migrateSources.value(row);
    if (entry.isEmpty())
        return;
    // The text on screen is saved under the old tag before the box and the tag are overwritten; in
    // any other order the edits would be lost or land under the wrong table.
    if (!m_view.mainQueryTag.isEmpty())
        m_doc.setQueryText(m_view.mainQueryTag, text(names::MainQuery));
    const qsizetype p = vb::InStr(entry, QStringLiteral("migrate "), vb::Compare::Text);
    // InStr counts from 1 and "migrate " has eight characters, so p + 8 is where the table name
    // starts. In "MQ migrate T1" p is 4, and Mid from 12 gives "T1".
    const QString table = vb::Trim(vb::Mid(entry, p + 8));
    setText(names::MainQuery, EditorDocument::unescapeText(m_doc.getQueryText(table)));
    m_view.mainQueryTag = table;
}

void EditorPresenter::deleteSourceTable()
{
    QStringList& list = m_view.sourceTables;
    list.removeAt(m_view.sourceTableSelected);
    m_view.sourceTableSelected = -1;
    QString joined;
    // Each entry is put in front of the earlier ones, so the text is in reverse order: A, B, C
    // becomes "C,B,A," and loses its last comma below. An empty list stays an empty text.
    for (const QString& entry : list)
        joined = entry + QLatin1Char(',') + joined;
    if (joined.contains(QLatin1Char(',')))
        joined.chop(1);
    setSourceTables(joined);
    syncSourceTables();
}

void EditorPresenter::targetFieldClicked(int row)
{
    const QStringList parts = m_view.control(QStringLiteral("Details")).caption.split(QLatin1Char(':'));
    // Before any dump is shown the caption holds no number, and without a chosen dump there is
    // nothing to show.
    if (parts.size() < 2 || m_view.dumps.selected < 0)
        return;
    // With the chosen dump already on display only the clicked field is shown; otherwise the dump
    // itself has to be loaded first.
    if (qint64(vb::Val(vb::Trim(parts[1]))) == selectedDump()) {
        // A negative row turns into a huge unsigned number and fails the size test, so it gives an
        // empty key like a row past the end. The key is the text in column 3, and an empty one
        // shows nothing.
        const QString key = m_view.targetFields.rows.size() > size_t(row) ? m_view.targetFields.rows[size_t(row)].columns.value(3)
                                                                           : QString();
        if (!key.isEmpty())
            showFieldRow(key);
    } else {
        showDump(selectedDump());
    }
}

} // namespace qorx::mapeditor

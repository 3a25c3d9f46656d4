/*
 * Turns the index descriptions of the target tables into key expressions for the generated
 * scripts. ProcessInfoNode walks the tables and their indexes, and for an active index
 * BuildComposedKey has addKeyParts follow combined fields down to plain ones. A plain field gets
 * one mk_str variable in the shared state, which all indexes using that field have in common. The
 * step has to run before the dumps are generated, because DumpCodeGenerator looks up its hash
 * fields and index records there.
 */
#include "InfoStep.h"

#include "QorxError.h"
#include "RecordCounting.h"
#include "ScriptText.h"
#include "Vb.h"

namespace qorx::scriptgen {

// Both variants store and log the error, but only Legacy puts the procedure and the error number
// into the stored message; the other one keeps the bare description there.
void InfoStep::reportError(const QString& procedure, const QorxError& e)
{
    if (m_variant == Variant::Legacy) {
        m_state.ErrorMessage = QStringLiteral("ERROR in ") + procedure + QString::number(e.number()) +
                               QStringLiteral(" - ") + e.description();
        m_state.logLine(m_state.ErrorMessage);
        return;
    }
    m_state.ErrorMessage = e.description();
    m_state.logLine(QStringLiteral(" ERROR: ") + e.description() +
                    QStringLiteral(" OCCURED while processing the Info Tag:") + CRLF);
}

// The number decides which index is the primary one. Text such as "2a" is read as 2 for Legacy and
// is an error for TargetErp.
qint32 InfoStep::indexNumber(const QString& number, const QString& table) const
{
    if (m_variant == Variant::Legacy)
        return vb::CLng(vb::Val(number));
    if (!vb::IsNumeric(number))
        throw QorxError(err::TypeMismatch, LibrarySource,
                        QStringLiteral("The index number \"") + number + QStringLiteral("\" of table ") +
                            table + QStringLiteral(" is not a number"));
    return vb::CLng(vb::Trim(number).toDouble());
}

// Stops at the first error; records filled up to that point stay in the shared state.
bool InfoStep::ProcessInfoNode(const QString& targetTables)
{
    try {
        // Counts on across the tables, so the index records form one flat list and a record is
        // tied to its table by StrTableName alone.
        qint32 k = 0;
        for (const QString& t : vb::Split(targetTables, QStringLiteral(","))) {
            if (m_variant == Variant::TargetErp && m_state.settings.RecCounting) {
                m_state.StrCounterDeclarations += counting::targetCounterDeclaration(t);
                m_state.StrTargetCounterFlush += counting::targetCounterFlush(t);
            }
            // Starts empty for each table, so that a key is never extended with the primary key of
            // another table.
            QString primaryKey;
            const QString upper = t.toUpper();
            const pugi::xml_node tableNode = childElement(m_state.ObjInfoNode, upper);
            if (!tableNode)
                throw QorxError(err::ObjectNotSet, LibrarySource,
                                QStringLiteral("The INFO node has no element for the target table ") + upper);
            const pugi::xml_node ind = childElement(tableNode, QStringLiteral("IND"));
            if (!ind)
                throw QorxError(err::ObjectNotSet, LibrarySource,
                                QStringLiteral("The INFO node of the target table ") + upper +
                                    QStringLiteral(" has no IND element"));
            // An IND element without children is valid and adds no record, while a missing one is
            // an error.
            for (pugi::xml_node index = ind.first_child(); index; index = index.next_sibling()) {
                if (index.type() != pugi::node_element)
                    continue;
                if (size_t(k) >= m_state.ArrIndexInfo.size())
                    m_state.ArrIndexInfo.resize(size_t(k) + 1);
                IndexInfo& record = m_state.ArrIndexInfo[size_t(k)];
                // The name is kept as the list gives it, although the lookups use upper case;
                // keyList therefore compares it without regard to case.
                record.StrTableName = t;
                record.LngNumber = indexNumber(GetAttribute(index, QStringLiteral("NUMB")), upper);
                record.StrParts = GetAttribute(index, QStringLiteral("PART"));
                record.BoolDuplicates =
                    GetAttribute(index, QStringLiteral("DUPL")).toUpper() == QStringLiteral("Y");
                record.BoolActive =
                    GetAttribute(index, QStringLiteral("ACTI")).toUpper() == QStringLiteral("Y");
                // An inactive index still takes up a record, but no key variables are made for its
                // fields.
                if (record.BoolActive) {
                    bool ok = true;
                    BuildComposedKey(tableNode, record.StrParts, k, ok);
                    // The error was already logged in BuildComposedKey, so it is not reported a
                    // second time.
                    if (!ok)
                        return false;
                    IndexInfo& built = m_state.ArrIndexInfo[size_t(k)];
                    // Index 1 is the primary key and should precede the others under IND. With
                    // mk_str1 as its key, an index on mk_str2 that allows duplicates becomes
                    // mk_str2 & mk_str1.
                    if (built.LngNumber == 1)
                        primaryKey = built.StrKeyExpression;
                    // A legacy key is a script expression: an index met before the primary one
                    // cannot be made unique by it, and a dangling " & " would not run.
                    if (built.BoolDuplicates && (m_variant == Variant::TargetErp || !primaryKey.isEmpty()))
                        built.StrKeyExpression += QStringLiteral(" & ") + primaryKey;
                }
                ++k;
            }
        }
        return true;
    } catch (const QorxError& e) {
        reportError(QStringLiteral("ProcessInfoNode :"), e);
        return false;
    }
}

// Only ever sets ok to false, so the caller has to start with true. The expression is appended to
// record k, which must exist and have an empty key expression; parts added before an error remain
// in it.
void InfoStep::BuildComposedKey(const pugi::xml_node& tableNode, const QString& parts, qint32 k, bool& ok)
{
    try {
        QStringList chain;
        addKeyParts(tableNode, parts, k, chain);
    } catch (const QorxError& e) {
        ok = false;
        reportError(QStringLiteral("ProcessIndexFields:"), e);
    }
}

// chain holds the combined fields being followed down, so that a combined field that lists
// itself, directly or through others, ends with an error instead of recursing without end.
void InfoStep::addKeyParts(const pugi::xml_node& tableNode, const QString& parts, qint32 k,
                           QStringList& chain)
{
    const QString tableName = elementName(tableNode);
    const GeneratorState::TableFields& fields = m_state.tableFields(tableName);
    // The order of the parts is the order in the key. With no variables made yet, "A|C" where C
    // combines "B|D" gives mk_str1 & mk_str2 & mk_str3 for A, B and D.
    for (const QString& part : vb::Split(parts, QStringLiteral("|"))) {
        const QString field = vb::Trim(part).toUpper();
        if (!fields.tfld)
            throw QorxError(err::ObjectNotSet, LibrarySource,
                            QStringLiteral("The INFO node of the target table ") + tableName +
                                QStringLiteral(" has no TFLD element"));
        const pugi::xml_node fieldNode = fields.fields.value(field);
        if (!fieldNode && m_variant == Variant::Legacy)
            throw QorxError(err::ObjectNotSet, LibrarySource,
                            runtimeErrorText(err::ObjectNotSet) + QStringLiteral(": the target table ") +
                                tableName + QStringLiteral(" has no field ") + field +
                                QStringLiteral(" in TFLD"));
        // A value other than Y or N adds nothing to the key, which is how TargetErp passes over a
        // field that TFLD does not have.
        const QString comb = GetAttribute(fieldNode, QStringLiteral("COMB"));
        if (comb == QStringLiteral("Y")) {
            if (chain.contains(field))
                throw QorxError(err::InvalidCall, LibrarySource,
                                QStringLiteral("The combined field ") + field + QStringLiteral(" of table ") +
                                    tableName + QStringLiteral(" contains itself through ") +
                                    chain.join(QStringLiteral(" > ")));
            chain.append(field);
            addKeyParts(tableNode, GetAttribute(fieldNode, QStringLiteral("CHLD")), k, chain);
            // Taken off again after the descent, so the same combined field may occur twice side
            // by side; only nesting within itself is an error.
            chain.removeLast();
        } else if (comb == QStringLiteral("N")) {
            const QString key = tableName + field;
            if (!m_state.DictHashFields.contains(key)) {
                ClsHashField hashField;
                hashField.StrFieldName = field;
                // Numbered over all tables by the size before the insert, so the first field gets
                // mk_str1 and no name is given twice.
                hashField.StrMkStr =
                    QStringLiteral("mk_str") + QString::number(m_state.DictHashFields.size() + 1);
                hashField.StrTableName = tableName;
                // Declared only when the field is first met, so that a field shared by several
                // indexes does not get two declarations.
                if (m_variant == Variant::TargetErp)
                    m_state.StrMkStrDeclarations += TAB + QStringLiteral("        string") + TAB +
                                                    hashField.StrMkStr + QStringLiteral("(1024)") + CRLF;
                m_state.DictHashFields.insert(key, hashField);
            }
            QString& expression = m_state.ArrIndexInfo[size_t(k)].StrKeyExpression;
            const QString& name = m_state.DictHashFields[key].StrMkStr;
            expression = expression.isEmpty() ? name : expression + QStringLiteral(" & ") + name;
        }
    }
}

} // namespace qorx::scriptgen

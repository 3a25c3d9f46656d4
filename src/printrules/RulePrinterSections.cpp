// The main-query, functions and dumps steps of the rule printer.

#include "PrinterQueries.h"
#include "QorxError.h"
#include "RulePrinter.h"
#include "Vb.h"

namespace qorx::printrules {

namespace {

const QString kMissingRule = QStringLiteral("Missing rule");
const QString kNoRule = QStringLiteral("No Rule is maintained");

// The six parts of a main query in print order, by their icod letter.
constexpr int kPartCount = 6;
const QString kPartLetters = QStringLiteral("SDEOFX");
const char* const kPartKeywords[kPartCount] = {nullptr,       "selectdo",  "selectempty",
                                               "selecterror", "selecteos", "endselect"};

struct Slot
{
    QString text;
    QString txtn;
};

// A dump item is a number that the collectors took; it is bound as one, so "03" finds dump 3.
QVariant dumpNumber(const QString& item)
{
    if (!ListingMarkup::isNumericWord(item))
        throw QorxError::runtime(err::TypeMismatch, QStringLiteral("RetrieveAndFormatDumps"));
    const double value = item.toDouble();
    if (value == static_cast<double>(static_cast<qint64>(value)))
        return static_cast<qint64>(value);
    return value;
}

} // namespace

bool RulePrinter::retrieveAndFormatMainQry()
{
    ConnectionScope scope(*this);
    try {
        m_migrateTokenList = vb::Trim(m_migrateTokenList);
        if (m_migrateTokenList.isEmpty())
            return true;
        for (const QString& token : vb::Split(m_migrateTokenList, QStringLiteral(" "))) {
            const qsizetype headingAt = m_mainQryText.size();
            m_mainQryText += CrLf + tag::Heading + QStringLiteral("Migrate ") + token + tag::Close + CrLf;
            const std::vector<QueryPart> parts = queries().mainQueryParts(token);
            if (parts.empty()) {
                // The message stands in place of this source table only; what was listed before
                // it stays. It is a line of its own, so that two of them do not run together.
                m_mainQryText.truncate(headingAt);
                m_mainQryText +=
                    QStringLiteral(" No Proper  Main Query maintained for the Target - Source table") +
                    QStringLiteral(" combination ") + targetCode() + QStringLiteral(" -- ") + token + CrLf;
                continue;
            }
            Slot filled[kPartCount];
            bool endPart = false;
            for (const QueryPart& part : parts) {
                const QString letter = vb::UCase(part.icod);
                const qsizetype slot = letter.size() == 1 ? kPartLetters.indexOf(letter) : -1;
                if (slot < 0)
                    continue;
                // A NULL part, the select included, lists as an empty one.
                if (slot == 0) {
                    filled[0].text = part.qury.toString();
                } else {
                    filled[slot].text = QString::fromLatin1(kPartKeywords[slot]) + CrLf +
                                        QStringLiteral("\t ") + part.qury.toString();
                }
                filled[slot].txtn = part.txtn;
                if (slot == kPartCount - 1)
                    endPart = true;
            }
            for (const Slot& slot : filled) {
                getDumpTokens(slot.text);
                m_mainQryText += formatSectionText(slot.text);
                if (docsWanted() && !slot.txtn.isEmpty())
                    m_mainQryText += u'\t' + tag::DocOpen + getFormatDocs(slot.txtn) + tag::Close;
                m_mainQryText += CrLf;
            }
            if (!endPart)
                m_mainQryText += formatSectionText(QStringLiteral("endselect"));
        }
        m_mainQryText += CrLf;
        return true;
    } catch (const QorxError& e) {
        fail(e);
        return false;
    }
}

bool RulePrinter::retrieveAndFormatFunctions()
{
    ConnectionScope scope(*this);
    try {
        if (const std::optional<QString> func = queries().functions()) {
            m_funcsText = *func;
            getDumpTokens(m_funcsText);
            QVariant value = m_funcsText;
            m_funcsText = formatFunctions(value);
        }
        return true;
    } catch (const QorxError& e) {
        fail(e);
        return false;
    }
}

bool RulePrinter::retrieveAndFormatDumps()
{
    ConnectionScope scope(*this);
    try {
        m_dumpTokenList = vb::Trim(m_dumpTokenList);
        if (m_dumpTokenList.isEmpty())
            return true;
        for (const QString& item : vb::Split(m_dumpTokenList, QStringLiteral(" ")))
            listDump(item);
        return true;
    } catch (const QorxError& e) {
        fail(e);
        return false;
    }
}

void RulePrinter::listDump(const QString& item)
{
    const QVariant number = dumpNumber(item);
    PrinterQueries reads = queries();
    // An M-script without child tables has nowhere to look: as for a dump without rules.
    std::optional<DumpRow> dump;
    if (!m_request.mscript || !m_childTables.empty())
        dump = reads.dump(number, m_request.mscript ? &m_childTables : nullptr);
    if (!dump) {
        // In place of this dump only; the dumps listed before it stay. A line of its own that
        // names the dump, as its heading would.
        m_dumpsText += kNoRule + QStringLiteral(" for Dump-") + number.toString() + u'.' + CrLf;
        return;
    }
    const QString dnum = dump->dnum.toString();
    const QString table = dump->table.joined();
    m_dumpsText += tag::Heading + QStringLiteral("Dump-") + dnum + tag::Close + CrLf;
    // One read for the rules of the whole dump: the same rows as one query per element.
    const QHash<QString, RuleRow> rules = reads.rules(dump->table, dump->dnum);
    for (const FieldRow& field : reads.fields(m_targetApplication, dump->table)) {
        QStringList elements;
        if (field.depth == 0)
            elements << field.name;
        for (qint64 i = 1; i <= field.depth; ++i)
            elements << field.name + u'(' + QString::number(i) + u')';
        for (const QString& element : elements) {
            const auto rule = rules.constFind(element);
            if (rule == rules.constEnd()) {
                m_dumpsText += table + u'.' + element + u'\t' + kMissingRule + CrLf;
                continue;
            }
            m_dumpsText += formatSectionText(rule->table.joined() + u'.' + element + u'\t' + rule->mrul);
            if (docsWanted() && !rule->txtn.isEmpty())
                m_dumpsText += CrLf + QStringLiteral("\t\t") + tag::DocOpen + getFormatDumpText(rule->txtn) +
                               tag::Close + CrLf;
            else
                m_dumpsText += CrLf;
        }
    }
}

} // namespace qorx::printrules

/*
 * Writes range conditions and boundary-reading code into a pre-condition, so that each run-time
 * process migrates its own slice of a source table. The path starts in addSplitQueries, which cuts
 * the text at each "migrate" and takes the source table from what follows. splitFields then turns
 * the stored split definition into plain field names, and buildRangeCode makes declarations, a
 * block and a condition from them. The block goes into the text ahead of its "migrate", while the
 * declarations and conditions are left in the shared generator context. Failures travel as
 * exceptions to the guard around addSplitQueries.
 */
#include "SplitCode.h"

#include "GeneratorContext.h"
#include "RuleLexer.h"
#include "RuleText.h"
#include "Vb.h"
#include "XmlRepository.h"

namespace qorx::xmlgen {

namespace {

// An empty list takes the item without a leading comma; an empty item added to a filled list still
// adds its comma.
QString appendListed(const QString& list, const QString& item)
{
    return list.isEmpty() ? item : list + QLatin1Char(',') + item;
}

// The line break comes first, so pieces can be joined directly and the last one leaves no break
// behind it.
QString line(int tabs, const QString& text)
{
    return CrLf + QString(tabs, Tab) + text;
}

// The boundary values are handled as text in the generated code, so the domain type picks the
// conversion: S and M take the text as it is, D and F go through val, E through lval and ltoe, and
// other types through lval.
QString assignmentFor(const QString& type)
{
    if (type == QLatin1String("S") || type == QLatin1String("M"))
        return QStringLiteral(" = zqgct872.vals(1,var.zqgct872.cnt)");
    if (type == QLatin1String("D") || type == QLatin1String("F"))
        return QStringLiteral(" = val(zqgct872.vals(1,var.zqgct872.cnt))");
    if (type == QLatin1String("E"))
        return QStringLiteral(" = ltoe(lval(zqgct872.vals(1,var.zqgct872.cnt)))");
    return QStringLiteral(" = lval(zqgct872.vals(1,var.zqgct872.cnt))");
}

} // namespace

bool SplitCode::isIndexReference(const QString& text)
{
    return text.toUpper().contains(QStringLiteral("INDEX"));
}

// Text without INDEX gives 0, while INDEX without a valid number after it throws: "index2" gives
// 2, "index" or "index2a" raises the type mismatch.
qint16 SplitCode::indexNumber(const QString& text)
{
    const qsizetype p = text.toUpper().indexOf(QStringLiteral("INDEX"));
    if (p < 0)
        return 0;
    // 5 is the length of "INDEX", so everything behind the word has to be the number.
    const QString digits = text.mid(p + 5);
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok)
        throw QorxError::runtime(err::TypeMismatch, QStringLiteral("get_index_number"));
    return toInt16(n);
}

// A field without a dictionary row counts as not combined, so callers keep its name unchanged.
bool SplitCode::isCombinedField(const QString& appl, const QString& tableCode, const QString& field)
{
    const std::optional<Record> row = m_ctx.field(appl, tableCode, field);
    return row && text(*row, "comb") == QLatin1String("Y");
}

QString SplitCode::combinedChildFields(const QString& appl, const QString& tableCode, const QString& field)
{
    QString list;
    for (const Record& r : m_ctx.repo().childFields(appl, tableCode, field))
        if (!isNull(r, "chld"))
            list = appendListed(list, text(r, "chld"));
    return list;
}

// Uses the first row with this index number and returns an empty text when there is none. Combined
// parts are replaced by their children, so parts a and b, where b combines c and d, give "a,c,d".
QString SplitCode::indexKeyFields(const QString& appl, const QString& tableCode, qint16 index)
{
    for (const Record& row : m_ctx.indexes(appl, tableCode)) {
        if (row.value(QStringLiteral("indn")).toLongLong() != index)
            continue;
        QString list;
        for (int k = 1; k <= 24; ++k) {
            // The number is padded to two digits, giving pt01 to pt24.
            const QByteArray column = QStringLiteral("pt%1").arg(k, 2, 10, QLatin1Char('0')).toLatin1();
            // Parts are filled from the front, so the first null one ends the key.
            if (isNull(row, column.constData()))
                break;
            const QString part = text(row, column.constData());
            const QString taken =
                isCombinedField(appl, tableCode, part) ? combinedChildFields(appl, tableCode, part) : part;
            list = vb::Trim(list).isEmpty() ? taken : list + QLatin1Char(',') + taken;
        }
        return list;
    }
    return {};
}

QString SplitCode::splitFields(const QString& sourceAppl, const QString& targetCode,
                               const QString& sourceCode, QString& storedList)
{
    const std::optional<Record> row = m_ctx.repo().splitDefinition(targetCode, sourceCode);
    if (!row)
        return {};
    // Handed back unexpanded because buildRangeCode needs the stored name for the left side of its
    // comparison.
    storedList = text(*row, "flst");
    QString first;
    for (const QString& entry : storedList.split(QLatin1Char(',')))
        first = appendListed(first, isIndexReference(entry)
                                        ? indexKeyFields(sourceAppl, sourceCode, indexNumber(entry))
                                        : entry);
    // A second pass is needed because the first one expands only index references: a combined
    // field named directly in the definition, or a combined child that came out of an index, is
    // replaced here.
    QString second;
    for (const QString& entry : first.split(QLatin1Char(',')))
        second = appendListed(second, isCombinedField(sourceAppl, sourceCode, entry)
                                          ? combinedChildFields(sourceAppl, sourceCode, entry)
                                          : entry);
    return second;
}

// The range is open at the bottom and closed at the top (> from, <= to), so a row equal to a
// boundary falls in one of two neighbouring slices, never both.
SplitCode::RangeCode SplitCode::buildRangeCode(const QString& appl, const QString& targetCode,
                                               const QString& sourceCode, const QString& expandedList,
                                               const QString& storedList)
{
    const QString& s = sourceCode;
    const QStringList fields = expandedList.split(QLatin1Char(','));
    RangeCode rc;
    // With several fields, the one stored name is compared with a braced list of values. Stored
    // "index1" expanded to "a,b" gives s._index1 > {:from.s.a , :from.s.b}, with s the source
    // table.
    if (fields.size() > 1) {
        QString from = QStringLiteral("{"), to = QStringLiteral("{");
        for (qsizetype k = 0; k < fields.size(); ++k) {
            const QString sep = k == 0 ? QString() : QStringLiteral(" , ");
            from += sep + QStringLiteral(":from.") + s + QLatin1Char('.') + fields[k];
            to += sep + QStringLiteral(":to.") + s + QLatin1Char('.') + fields[k];
        }
        from += QLatin1Char('}');
        to += QLatin1Char('}');
        // An index is addressed with an underscore before its name, a combined field by its plain
        // name.
        if (isIndexReference(storedList))
            rc.condition = QStringLiteral("(") + s + QStringLiteral("._") + storedList +
                           QStringLiteral(" > ") + from + CrLf + QStringLiteral(" and  ") + s +
                           QStringLiteral("._") + storedList + QStringLiteral(" <= ") + to +
                           QStringLiteral(")");
        else
            rc.condition = QStringLiteral("(") + s + QLatin1Char('.') + storedList + QStringLiteral(" > ") +
                           from + CrLf + QStringLiteral(" and ") + s + QLatin1Char('.') + storedList +
                           QStringLiteral(" <= ") + to + QStringLiteral(")");
    } else {
        // The expanded field is compared, not the stored name, so an index with a single part is
        // addressed through that part. Splitting an empty text still gives one entry, so first()
        // has an element to return.
        const QString& f = fields.first();
        rc.condition = QStringLiteral("(") + s + QLatin1Char('.') + f + QStringLiteral(" > :from.") + s +
                       QLatin1Char('.') + f + QStringLiteral(" and ") + s + QLatin1Char('.') + f +
                       QStringLiteral(" <= :to.") + s + QLatin1Char('.') + f + QStringLiteral(")");
    }

    // The dictionary rows of the split fields, in the dictionary's field order.
    QStringList wanted;
    for (const QString& f : fields)
        wanted << vb::Trim(f);
    std::vector<Record> rows;
    for (const Record& r : m_ctx.fields(appl, sourceCode))
        if (wanted.contains(text(r, "fdnm")))
            rows.push_back(r);
    // Without dictionary rows the condition is returned alone, with no declarations and no block.
    if (rows.empty())
        return rc;

    // Both blocks share this opening and differ only in the variable that selects the boundary
    // row. The generated loop goes through the 24 name and value pairs of that row and picks the
    // case by field name.
    auto header = [&](const QString& bound) -> QString {
        return line(0, QStringLiteral("select zqgct872.*")) + line(0, QStringLiteral("from zqgct872")) +
               line(0, QStringLiteral("where zqgct872.trtb=\"") + targetCode +
                           QStringLiteral("\" and zqgct872.srtb=\"") + s +
                           QStringLiteral("\" and zqgct872.insn=") + bound) +
               line(0, QStringLiteral("selectdo")) + line(1, QStringLiteral("for var.zqgct872.cnt=1 to 24")) +
               line(2, QStringLiteral("on case strip$(zqgct872.flds(1,var.zqgct872.cnt))"));
    };
    // The upper boundary of one process is the lower boundary of the next: process 3 reads row 3
    // for "from" and row 4 for "to".
    QString fromBlock = header(QStringLiteral(":var.lng.pvmn"));
    QString toBlock = header(QStringLiteral(":var.to.lng.pvmn"));
    for (const Record& r : rows) {
        const QString n = text(r, "fdnm");
        const QString d = text(r, "cdom");
        rc.declarations +=
            line(1,
                 QStringLiteral("extern domain ") + d + QStringLiteral(" from.") + s + QLatin1Char('.') + n) +
            line(1, QStringLiteral("extern domain ") + d + QStringLiteral(" to.") + s + QLatin1Char('.') + n);
        const std::optional<Record> domain = m_ctx.repo().domain(appl, d);
        if (!domain)
            continue;
        const QString assignment = assignmentFor(text(*domain, "type"));
        const QString caseLine = line(3, QStringLiteral("case \"") + n + QStringLiteral("\":"));
        fromBlock += caseLine + line(4, QStringLiteral("from.") + s + QLatin1Char('.') + n + assignment) +
                     line(4, QStringLiteral("break"));
        toBlock += caseLine + line(4, QStringLiteral("to.") + s + QLatin1Char('.') + n + assignment) +
                   line(4, QStringLiteral("break"));
    }
    const QString close = line(2, QStringLiteral("endcase")) + line(1, QStringLiteral("endfor")) +
                          line(0, QStringLiteral("endselect"));
    // The second query binds var.to.lng.pvmn, so the generated assignment has to stand before it.
    rc.block = fromBlock + close + CrLf + QStringLiteral("var.to.lng.pvmn = var.lng.pvmn + 1") + CrLf +
               toBlock + close;
    return rc;
}

bool SplitCode::addSplitQueries(const QString& sourceAppl, const QString& precondition,
                                const QString& targetCode, QString& result)
{
    return runGuarded(
        m_ctx,
        [&] {
            // Set before the definition is looked up, so a target without a split also gets these
            // two variables and the table declaration added at the end.
            m_ctx.splitDeclarations =
                QStringLiteral("long var.zqgct872.cnt") + CrLf + QStringLiteral("long var.to.lng.pvmn");
            QString out = precondition;
            if (m_ctx.repo().hasSplitDefinition(targetCode)) {
                const QStringList pieces =
                    lex::splitAtWord(precondition, lex::TargetRuleSyntax, QLatin1StringView("migrate"));
                if (pieces.size() > 1) {
                    out = pieces.first();
                    for (qsizetype k = 1; k < pieces.size(); ++k) {
                        const QString& piece = pieces[k];
                        // Works on a copy, so the piece keeps its tabs when it is written back. A
                        // table code is the first 8 characters after leading blanks.
                        const QString source = vb::LTrim(QString(piece).remove(Tab)).left(8);
                        QString stored;
                        const QString fields = splitFields(sourceAppl, targetCode, source, stored);
                        // Stops the whole operation when the source table has no definition or its
                        // definition expands to nothing.
                        if (vb::Trim(fields).isEmpty())
                            throw QorxError(
                                1009, QStringLiteral("XML Generation"),
                                QStringLiteral(" Split Information not given for the Target Table ") +
                                    targetCode + QStringLiteral(" - Source table ") + source);
                        const RangeCode rc = buildRangeCode(sourceAppl, targetCode, source, fields, stored);
                        // Upper case makes two spellings of one table count as the same source.
                        const QString key = source.toUpper();
                        // One condition is held per source table, so a second "migrate" on it is
                        // refused. Nothing here empties the map, so entries already in the context
                        // count as well.
                        if (m_ctx.splitConditions.contains(key))
                            throw QorxError(457, QStringLiteral("XML Generation"),
                                            QStringLiteral("Source table ") + source +
                                                QStringLiteral(" follows migrate more than once"));
                        m_ctx.splitConditions.insert(key, rc.condition);
                        m_ctx.splitDeclarations += rc.declarations;
                        // Splitting took the word "migrate" out, so it is put back behind the
                        // block, which must run first to fill the from and to values.
                        out += CrLf + rc.block + CrLf + QStringLiteral("migrate ") + piece;
                    }
                }
            }
            m_ctx.splitDeclarations += CrLf + Tab + QStringLiteral("table tzqgct872");
            result = out;
            return true;
        },
        [](const QorxError& e) -> QString {
            return QStringLiteral("\t\tERROR:in AddSplitQueries_to_Precondition  ErrNo.") +
                   errorNumberText(e.number()) + QLatin1Char(':') + e.description();
        });
}

} // namespace qorx::xmlgen

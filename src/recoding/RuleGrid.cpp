/*
 * Turns a session's choices into rows of stored and proposed rules, held in m_rows behind a
 * one-based grid view. A fill runs one query per chosen domain, drops repeats of the same rule,
 * and asks RecodingRule for a proposal for each row it keeps. The finished list replaces m_rows in
 * one step at the end. The cell reads and edits then work on grid row numbers, and a trailing
 * empty row, recognisable by its missing apply value, refuses edits.
 */
#include "RuleGrid.h"

#include "QorxError.h"
#include "RecodingRule.h"
#include "TableParts.h"
#include "db/ApplicationKinds.h"
#include "db/Database.h"

#include <algorithm>

namespace qorx::recoding {

namespace {

QString text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

const QString kSource = QStringLiteral("FillFieldsGrid");

} // namespace

const QStringList& RuleGrid::headings()
{
    // Position is the column number, so the order here must follow the column constants and the
    // length ColumnCount; column 0 has a blank heading.
    static const QStringList h = {QString(),
                                  QStringLiteral("Field Name"),
                                  QStringLiteral("Dump No"),
                                  QStringLiteral("Actual Rule"),
                                  QStringLiteral("Proposed Rule"),
                                  QStringLiteral("Apply Changes")};
    return h;
}

const QList<int>& RuleGrid::columnWidths()
{
    static const QList<int> w = {100, 1000, 500, 2500, 2500, 1700};
    return w;
}

void RuleGrid::FillFieldsGrid(const RecodingSession& session, const std::function<void()>& progress)
{
    auto connection = db::Connection::open(session.RepositoryConnString);
    db::Connection& db = *connection;
    // The parts are joined so that the range is tested on the whole table code. From tcibd500 to
    // tdsls100, tcmcs001 lies inside although its number 001 is below 500; testing part by part
    // would lose it.
    const QString code = db::Dialect::concat(
        db.engine(), {QStringLiteral("m.tcpac"), QStringLiteral("m.tcmod"), QStringLiteral("m.tflno")});
    // The result columns are read by position below, so the select list and those indexes must
    // change together. The sort must keep rows of one field and dump number adjacent, because
    // repeats are recognised only within such a run.
    const QString sql =
        QStringLiteral(
            "select m.tcpac, m.tcmod, m.tflno, m.fdnm, m.mrul, m.type, m.dnum from zqmap140 m, zqddi150 f "
            "where m.mprf = ? and m.fdnm = f.fdnm and m.tcpac = f.cpac and m.tcmod = f.cmod and "
            "m.tflno = f.flno and f.appl = (select tapp from zqmap100 where zqmap100.mprf = ?) and "
            "f.cdom = ? and ") +
        code +
        QStringLiteral(" between ? and ? and m.mrul is not null and m.mrul <> '' "
                       "order by m.tcpac, m.tcmod, m.tflno, m.fdnm, m.dnum, m.vers, m.rele, m.cust");
    // A legacy profile's rules are read by the legacy generators, which know the lookup by its
    // legacy spelling only.
    const bool legacy = db::hasLegacySource(db, session.SelProfile);
    std::vector<GridRow> rows;
    QString domainType;
    // The texts and types listed so far for the field key and dump number in hand; the query
    // gives a key's rows one after another.
    QString listedKey;
    std::vector<StoredRule> listed;
    for (const DomainEntry& domain : session.SelDomainList) {
        const qint32 length = RecodingRule::GetDomainLength(db, session.SelProfile, domain);
        // A domain without a type row keeps the type of the one before it.
        if (const std::optional<QString> type = RecodingRule::domainType(db, session.SelTargetAppl, domain))
            domainType = *type;
        // Values bind in the order of the question marks: the profile twice, the domain, then both
        // ends of the range, which "between" includes.
        db::Rows result = db.query(sql, {session.SelProfile, session.SelProfile, domain.text(),
                                         session.rangeFrom(), session.rangeTo()});
        while (result.next()) {
            GridRow row;
            row.fieldKey = text(result.value(0)) + text(result.value(1)) + text(result.value(2)) +
                           QLatin1Char('.') + text(result.value(3));
            row.dumpNo = text(result.value(6));
            row.actualRule = text(result.value(4));
            // A rule without a type stops the whole fill, not just its row; m_rows is still
            // untouched here.
            if (result.isNull(5))
                throw QorxError::runtime(err::InvalidUseOfNull, kSource);
            const qint16 type = toInt16(result.value(5).toLongLong(), kSource);
            // The separator keeps name and number apart: without it, field "x1" with dump "2" and
            // field "x" with dump "12" would give the same key.
            const QString key = row.fieldKey + QChar(1) + row.dumpNo;
            if (key != listedKey) {
                listedKey = key;
                listed.clear();
            }
            // Text and type must both match to count as a repeat. Rows A/1, A/1, B/1 and A/2 under
            // one key become three grid rows: A/1, B/1 and A/2.
            if (std::any_of(listed.begin(), listed.end(),
                            [&](const StoredRule& r) { return r.rule == row.actualRule && r.type == type; }))
                continue;
            listed.push_back({row.actualRule, type});
            row.stored = listed.back();
            // The legacy generator gets neither the domain type nor the length; both matter only
            // on the other branch.
            row.proposedRule =
                legacy ? RecodingRule::legacyGetcode(row.fieldKey, row.actualRule, type, session.SelCode)
                       : RecodingRule::applygetcode(row.fieldKey, row.actualRule, type, domainType,
                                                    session.SelCode, length);
            // Rows start as "yes". Having a value at all is also what marks a row as data for
            // isCheckable and the setters.
            row.apply = true;
            rows.push_back(std::move(row));
            if (progress)
                progress();
        }
        if (progress)
            progress();
    }
    // This row's apply stays without a value, and dataRowCount() counts on it being there when it
    // subtracts one.
    rows.push_back(GridRow{});
    m_rows = std::move(rows);
}

void RuleGrid::clear()
{
    // The empty row stays, so dataRowCount() gives 0 rather than -1.
    m_rows = {GridRow{}};
}

// Grid row 1 is index 0 of m_rows; the heading row and numbers past the end give null. The pointer
// holds only until the next fill or clear.
GridRow* RuleGrid::row(int gridRow)
{
    if (gridRow < 1 || gridRow > int(m_rows.size()))
        return nullptr;
    return &m_rows[size_t(gridRow - 1)];
}

QString RuleGrid::cell(int gridRow, int column) const
{
    // QList::value gives an empty string for a column outside the list, so no range check is
    // needed.
    if (gridRow == 0)
        return headings().value(column);
    if (gridRow < 1 || gridRow > int(m_rows.size()))
        return {};
    const GridRow& r = m_rows[size_t(gridRow - 1)];
    switch (column) {
    case FieldColumn:
        return r.fieldKey;
    case DumpColumn:
        return r.dumpNo;
    case ActualColumn:
        return r.actualRule;
    case ProposedColumn:
        return r.proposedRule;
    case ApplyColumn:
        return r.applyText();
    default:
        return {};
    }
}

bool RuleGrid::isCheckable(int gridRow) const
{
    return gridRow >= 1 && gridRow <= int(m_rows.size()) && m_rows[size_t(gridRow - 1)].apply.has_value();
}

void RuleGrid::setApply(int gridRow, bool apply)
{
    // The second test asks whether apply has a value, not whether it is "yes", so a row set to
    // "no" can be switched back.
    if (GridRow* r = row(gridRow); r && r->apply)
        r->apply = apply;
}

// Changes just the shown text: the stored rule stays as read, and editing the actual rule does not
// make a new proposal. Columns other than these two are ignored.
void RuleGrid::setRuleText(int gridRow, int column, const QString& text)
{
    GridRow* r = row(gridRow);
    if (!r || !r->apply)
        return;
    if (column == ActualColumn)
        r->actualRule = text;
    else if (column == ProposedColumn)
        r->proposedRule = text;
}

} // namespace qorx::recoding

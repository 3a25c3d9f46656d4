#pragma once

// The field mapping window's grid without the grid control: one row per field rule of the chosen
// profile whose field has one of the chosen domains and whose table lies in the range, with the
// rule as stored, the proposed rule and whether to apply it; then one empty row.

#include "RecodingSession.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qorx::recoding {

// A rule as the grid read it: the text and type its proposal was made from.
struct StoredRule
{
    QString rule;
    qint16 type = 0;
};

struct GridRow
{
    QString fieldKey;     // column 1
    QString dumpNo;       // column 2
    QString actualRule;   // column 3
    QString proposedRule; // column 4
    // Column 5: "yes" or "no"; the empty last row has no value there and cannot take one.
    std::optional<bool> apply;
    // The rule behind columns 3 and 4 as read: an edit of column 3 changes what the row shows,
    // not which rows the apply rewrites.
    std::optional<StoredRule> stored;

    QString applyText() const
    {
        return apply ? (*apply ? QStringLiteral("yes") : QStringLiteral("no")) : QString();
    }
};

class RuleGrid
{
public:
    inline static constexpr int ColumnCount = 6;
    inline static constexpr int FieldColumn = 1;
    inline static constexpr int DumpColumn = 2;
    inline static constexpr int ActualColumn = 3;
    inline static constexpr int ProposedColumn = 4;
    inline static constexpr int ApplyColumn = 5;

    // Headings of columns 0-5 and their widths in twips.
    static const QStringList& headings();
    static const QList<int>& columnWidths();

    // Reads the rules afresh on a connection of its own (RepositoryConnString): domain after
    // domain in the session's order, within a domain by table code, field name, dump number and
    // VRC; rules that are empty or NULL are left out. A rule stored alike under several VRCs of the
    // profile (a checked-out object's copy beside its own rows) is one row; a copy whose text or
    // type differs is a row of its own, with the proposal made from its own text. `progress` runs after each
    // row and after each domain. Throws QorxError (the rows are then those of before).
    void FillFieldsGrid(const RecodingSession& session, const std::function<void()>& progress = {});

    // The data rows and the empty last row.
    const std::vector<GridRow>& rows() const { return m_rows; }
    int dataRowCount() const { return int(m_rows.size()) - 1; }
    void clear();

    // Grid coordinates: row 0 holds the headings, data rows are 1 to dataRowCount(), the empty
    // row follows.
    int gridRowCount() const { return int(m_rows.size()) + 1; }
    QString cell(int gridRow, int column) const;
    // Whether the row has an "Apply Changes" value that a click can change.
    bool isCheckable(int gridRow) const;
    void setApply(int gridRow, bool apply);
    // Rule texts of columns 3 and 4 (the rule dialog's OK).
    void setRuleText(int gridRow, int column, const QString& text);

private:
    GridRow* row(int gridRow);
    std::vector<GridRow> m_rows = {GridRow{}};
};

} // namespace qorx::recoding

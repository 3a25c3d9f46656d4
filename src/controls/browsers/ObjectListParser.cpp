/*
 * Turns the host's record string into list rows. The text is first cut at "^" by records, blank
 * pieces are recognised with isBlank, and row cuts one record at "|", checks its field count and
 * builds the row in the layout of the parser's ListKind. Status letters become captions and icons
 * through one table per kind, which letterOf reads the other way round. Bad input leaves as a
 * QorxError built by fault, so no half-built row is returned.
 */
#include "ObjectListParser.h"

#include "QorxError.h"
#include "Vb.h"

#include <QRegularExpression>

namespace qorx::browsers {

namespace {

const QString Source = QStringLiteral("Populate_Mapping_Object");

// The detail goes in brackets after the standard text for the number, so a message names both the
// error and the offending value.
QorxError fault(long number, const QString& detail)
{
    return QorxError(number, Source, runtimeErrorText(number) + QStringLiteral(" (") + detail + QLatin1Char(')'));
}

} // namespace

// A letter alone is not unique among the mapping objects: "E" is "Error" with icon 1 for an
// ordinary row and "M-Error" with icon 12 for an M-script one. Captions must stay unique within a
// table, because letterOf returns the first match.
const std::vector<StatusCaption>& statusCaptions(ListKind kind)
{
    static const std::vector<StatusCaption> objects = {
        {QStringLiteral("E"), QStringLiteral("Error"), 1, false},
        {QStringLiteral("M"), QStringLiteral("Maintained"), 2, false},
        {QStringLiteral("D"), QStringLiteral("Comment-Only"), 2, false},
        {QStringLiteral("V"), QStringLiteral("Verified"), 3, false},
        {QStringLiteral("G"), QStringLiteral("Generated"), 4, false},
        {QStringLiteral("N"), QStringLiteral("No-Rules"), 6, false},
        {QStringLiteral("C"), QStringLiteral("Checked-Out"), 7, false},
        {QStringLiteral("X"), QStringLiteral("Expired"), 8, false},
        {QStringLiteral("E"), QStringLiteral("M-Error"), 12, true},
        {QStringLiteral("M"), QStringLiteral("M-Maintained"), 5, true},
        {QStringLiteral("V"), QStringLiteral("M-Verified"), 11, true},
        {QStringLiteral("C"), QStringLiteral("M-Checked-Out"), 13, true},
        {QStringLiteral("X"), QStringLiteral("M-Expired"), 10, true},
    };
    static const std::vector<StatusCaption> functions = {
        {QStringLiteral("N"), QStringLiteral("Empty"), 6, false},
        {QStringLiteral("C"), QStringLiteral("Checked -Out"), 7, false},
        {QStringLiteral("X"), QStringLiteral("Expired"), 8, false},
        {QStringLiteral("M"), QStringLiteral("Maintained"), 2, false},
    };
    return kind == ListKind::MappingObjects ? objects : functions;
}

// Only the argument is upper-cased, so the letters in the tables must be capitals. "x" with
// mscript true gives "M-Expired" and icon 10; "G" with mscript true has no entry and gives icon 0.
StatusCaption captionOf(ListKind kind, const QString& letter, bool mscript)
{
    const QString upper = vb::UCase(letter);
    for (const StatusCaption& c : statusCaptions(kind))
        if (c.letter == upper && c.mscript == mscript)
            return c;
    return {};
}

// The whole entry comes back, so "M-Verified" yields the letter "V" together with mscript true.
StatusCaption letterOf(ListKind kind, const QString& caption)
{
    for (const StatusCaption& c : statusCaptions(kind))
        if (c.caption == caption)
            return c;
    return {};
}

// Empty pieces survive the split: "a^^b^" gives "a", "", "b" and "".
QStringList ObjectListParser::records(const QString& recordSet)
{
    return recordSet.split(QLatin1Char('^'));
}

// A blank record has to be skipped before row is called, which would reject it for too few fields.
bool ObjectListParser::isBlank(const QString& text)
{
    return vb::Trim(text).isEmpty();
}

// " 12 " gives 12, "40000" overflows, and "1.5" or an empty field is a type mismatch.
qint16 profileNumber(const QString& field)
{
    const QString t = vb::Trim(field);
    bool whole = false;
    const qlonglong value = t.toLongLong(&whole);
    if (!whole) {
        // Digits beyond 64 bits are still a whole number, only too large.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (digits.match(t).hasMatch())
            throw fault(err::Overflow, QStringLiteral("profile %1 is outside -32768 to 32767").arg(t));
        throw fault(err::TypeMismatch, QStringLiteral("profile '%1' is no whole number").arg(field));
    }
    if (value < -32768 || value > 32767)
        throw fault(err::Overflow, QStringLiteral("profile %1 is outside -32768 to 32767").arg(t));
    return qint16(value);
}

// Fields beyond the needed count are accepted, and the row builders cut them off.
BrowserRow ObjectListParser::row(const QString& record, qint16 profileType) const
{
    const QStringList f = record.split(QLatin1Char('|'));
    const int needed = fieldCount(m_kind);
    if (f.size() < needed)
        throw fault(err::SubscriptOutOfRange,
                    QStringLiteral("a record has %1 fields, %2 are needed").arg(f.size()).arg(needed));
    return m_kind == ListKind::MappingObjects ? objectRow(f, profileType) : functionRow(f);
}

BrowserRow ObjectListParser::objectRow(const QStringList& f, qint16 profileType) const
{
    if (!vb::IsNumeric(f[12]))
        throw fault(err::TypeMismatch, QStringLiteral("the M-script flag '%1' is no number").arg(f[12]));
    const double flag = vb::Trim(f[12]).toDouble();
    BrowserRow r;
    r.profile = profileNumber(f[1]);
    // A flag other than 0 and 1 has no caption table: the row gets none.
    StatusCaption status;
    // With a flag such as 2 the status stays default, so the icon is 0 as well.
    if (flag == 0 || flag == 1)
        status = captionOf(m_kind, f[0], flag == 1);
    // The key joins the fields as sent, without separators, so a profile "007" keeps its zeros
    // here although r.profile is 7.
    r.key = f[1] + f[2] + f[3] + f[4] + f[5] + f[6] + f[7];
    r.icon = status.icon;
    QString name;
    // Any profile type other than 0, 1 and 2 leaves the name empty.
    if (profileType == 0 || profileType == 1)
        name = f[5] + f[6] + f[7];
    else if (profileType == 2)
        name = f[7];
    const bool comment = f[10] == QLatin1String("Y");
    r.columns = {status.caption,
                 name,
                 f[1] + QLatin1Char('[') + f[2] + QLatin1Char('-') + f[3] + QLatin1Char('-') + f[4] + QLatin1Char(']'),
                 f[8],
                 f[9],
                 comment ? QStringLiteral("Yes") : QString(),
                 f[11],
                 f[13]};
    r.toolTips = {QString(), QString(), QString(), QString(), QString(), QString(), f[11], f[13]};
    // 5 is the position of the "Yes" text in the columns above; the two must move together.
    r.commentColumn = comment ? 5 : -1;
    r.fields = f.mid(0, fieldCount(m_kind));
    return r;
}

// Here the profile is field 0 and the status letter field 9. A row without a comment shows "No",
// where a mapping object's cell stays empty.
BrowserRow ObjectListParser::functionRow(const QStringList& f) const
{
    BrowserRow r;
    r.profile = profileNumber(f[0]);
    const StatusCaption status = captionOf(m_kind, f[9], false);
    r.key = f[0] + f[1] + f[2] + f[3] + f[4];
    r.icon = status.icon;
    const bool comment = f[10] == QLatin1String("Y");
    r.columns = {status.caption,
                 f[4],
                 f[5],
                 f[0] + QLatin1Char('[') + f[1] + QLatin1Char('-') + f[2] + QLatin1Char('-') + f[3] + QLatin1Char(']'),
                 f[6],
                 f[7],
                 f[8],
                 comment ? QStringLiteral("Yes") : QStringLiteral("No")};
    r.toolTips = QStringList(ColumnCount, QString());
    r.commentColumn = comment ? 7 : -1;
    r.fields = f.mid(0, fieldCount(m_kind));
    return r;
}

} // namespace qorx::browsers

// The legacy comparison's field comparison and its comparison of flat-file definitions.

#include "LegacyComparison.h"

#include "Merge.h"
#include "QorxError.h"
#include "ResultLine.h"
#include "RunNumber.h"
#include "TextStream.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::ddc {

namespace {

const QString kCompareTablesFailure = QStringLiteral("\tErrors: In Compare Tables . No/Description");
const QString kCompareFieldsFailure = QStringLiteral("\tErrors: In Compare Fields. No/Description");
const QStringList kTableKey{QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")};

// A target value converted the way the comparison reads it: a whole number held in 64 bits (16 bits
// would refuse valid wide files). A null cannot be converted.
qint64 wholeNumber(const QVariant& v, const char* column)
{
    if (v.isNull())
        throw QorxError(94, QLatin1String(column), QStringLiteral("Invalid use of Null"));
    bool ok = false;
    // A text such as 12 converts, while 1a raises the type mismatch. A fraction is rounded, not
    // cut off: 2.6 becomes 3.
    const double d = v.toDouble(&ok);
    if (!ok)
        throw QorxError(err::TypeMismatch, QLatin1String(column), QStringLiteral("Type mismatch"));
    return static_cast<qint64>(vb::Round(d));
}

// For columns where a null counts as 0. The target's seqn goes straight to wholeNumber instead,
// where a null raises.
qint64 numberOr0(const QVariant& v, const char* column)
{
    return v.isNull() ? 0 : wholeNumber(v, column);
}

QString textOf(const QVariant& v, const char* column)
{
    if (v.isNull())
        throw QorxError(94, QLatin1String(column), QStringLiteral("Invalid use of Null"));
    return v.toString();
}

// An end position counts for these two types; compareFields takes it as 0 for others.
bool isTextType(const QString& dtyp)
{
    return dtyp == QLatin1String("S") || dtyp == QLatin1String("M");
}

// The text flag decides whether a column is compared as text or as a number, and which filler
// stands for a null or a missing side. The name finds the column in the rows and stands in
// conversion errors.
struct Column
{
    const char* name;
    bool text;
};

// The compared columns of a file definition, in line order.
const Column kDefinitionColumns[] = {{"dsca", true},  {"ftyp", true},  {"sepr", true},
                                     {"fixd", false}, {"tqul", true},  {"tcol", false},
                                     {"cnul", false}, {"nskp", false}, {"rsep", true}};

QString filler(const Column& c)
{
    return c.text ? QStringLiteral(" ") : QStringLiteral("0");
}

} // namespace

// Merges both sides' fields by name and writes a line for each, unchanged ones included; one
// removed, new or changed field makes the result false. The two spans can be held together,
// because each side keeps its rows in its own Fields. Calls must come in ascending table order, as
// Fields::of requires. An error in converting or writing is logged and recorded and gives false as
// well.
bool LegacyComparison::compareFields(const QString& cpac, const QString& cmod, const QString& flno)
{
    const QString code = cpac + cmod + flno;
    bool same = true;
    // A failed read ends the run, not only this table's field comparison.
    const std::span<const QVariantList> sourceRows = m_sourceFields.of(cpac, cmod, flno);
    const std::span<const QVariantList> targetRows = m_targetFields.of(cpac, cmod, flno);
    try {
        const QString started = QLatin1String("Field Comparisoin for table :") + code;
        log(started + QStringLiteral("  started ! ") + stamp());

        const LineFormat format{runNumberText(m_settings.runNumber), m_settings.separator,
                                m_settings.terminator};
        // Positions in the columns list of Fields, counted on from flna at 3, so Seqn is 4 and
        // Epos is 9; 0 to 2 are the table code.
        enum { Flna = 3, Seqn, Dsca, Dtyp, Nrdl, Spos, Epos };
        const std::vector<int>& sc = m_sourceFields.columns;
        const std::vector<int>& tc = m_targetFields.columns;
        // Within one table the name alone is the key, and readFields has sorted by it. A renamed
        // field therefore appears as one removed and one new line, not as a change.
        const std::vector<int> sName{sc[Flna]};
        const std::vector<int> tName{tc[Flna]};
        const auto oneSided = [&](const Fields& side, const QVariantList& row, bool fromSource) {
            writeResult(m_settings, *m_fieldOut,
                        format.line(fromSource ? ChangeType::Removed : ChangeType::New,
                                    oneSidedField(side, row, fromSource)));
            same = false;
        };
        const auto matched = [&](const QVariantList& s, const QVariantList& t) {
            const auto sv = [&](int c) -> const QVariant& { return s.at(sc[size_t(c)]); };
            const auto tv = [&](int c) -> const QVariant& { return t.at(tc[size_t(c)]); };
            // The target's values are converted before they are compared and written; the
            // source's stand as read.
            const qint64 tSeqn = wholeNumber(tv(Seqn), "seqn");
            const QString tDsca = valueText(tv(Dsca));
            const QString tDtyp = textOf(tv(Dtyp), "dtyp");
            const qint64 tNrdl = numberOr0(tv(Nrdl), "nrdl");
            // In module tbl the start position does not count and is taken as 0 on both sides: 5
            // in the source and 9 in the target are both written as 0 and make no difference.
            const bool table = cmod == QLatin1String("tbl");
            const qint64 tSpos = table ? 0 : numberOr0(tv(Spos), "spos");
            // Each side's end position is judged by that side's own type. If the source is S with
            // epos 20 and the target is neither S nor M, the pair is 20 and 0, and the differing
            // types mark the field as changed anyway.
            const qint64 tEpos = isTextType(tDtyp) ? numberOr0(tv(Epos), "epos") : 0;
            const QString sDtyp = valueText(sv(Dtyp));
            // The source's numbers as read, null as 0, and 0 where the column does not count.
            const auto sourceNumber = [&](int c, bool counts) {
                return !counts || sv(c).isNull() ? QStringLiteral("0") : valueText(sv(c));
            };
            const QString sNrdl = sourceNumber(Nrdl, true);
            const QString sSpos = sourceNumber(Spos, !table);
            const QString sEpos = sourceNumber(Epos, isTextType(sDtyp));

            bool changed = false;
            // A source value that is null finds no difference (field number and type).
            if (!m_settings.ignoreFldNum && !sv(Seqn).isNull() && sv(Seqn).toDouble() != double(tSeqn))
                changed = true;
            // Both descriptions went through valueText, so two nulls agree. Unlike field number
            // and type, a null in the source is not exempt here.
            if (valueText(sv(Dsca)) != tDsca)
                changed = true;
            if (!sv(Dtyp).isNull() && sDtyp != tDtyp)
                changed = true;
            // Compared as numbers, so that two spellings of one value, such as 10 and 10.0, are no
            // change.
            if (sNrdl.toDouble() != double(tNrdl) || sSpos.toDouble() != double(tSpos) ||
                sEpos.toDouble() != double(tEpos))
                changed = true;
            const QStringList values{cpac,
                                     cmod,
                                     flno,
                                     valueText(sv(Flna)),
                                     valueText(sv(Seqn)),
                                     QString::number(tSeqn),
                                     valueText(sv(Dsca)),
                                     tDsca,
                                     sDtyp,
                                     tDtyp,
                                     sNrdl,
                                     QString::number(tNrdl),
                                     sSpos,
                                     QString::number(tSpos),
                                     sEpos,
                                     QString::number(tEpos)};
            writeResult(m_settings, *m_fieldOut,
                        format.line(changed ? ChangeType::Changed : ChangeType::Unchanged, values));
            if (changed)
                same = false;
        };
        mergeRows(
            sourceRows, sName, targetRows, tName,
            [&](const QVariantList& s) { oneSided(m_sourceFields, s, true); },
            [&](const QVariantList& t) { oneSided(m_targetFields, t, false); }, matched);
        log(started + QStringLiteral(" ended ! ") + stamp());
        return same;
    } catch (const QorxError& e) {
        log(failureLine(kCompareFieldsFailure, e.number(), e.description()));
        m_error.record(e);
        return false;
    }
}

// Compares the definition columns and builds their part of the result line in pairs, source value
// before target value. It goes on after the first difference, because the line needs the values of
// the later columns too.
bool LegacyComparison::compareFileDefinitionValues(const QVariantList& source,
                                                   const std::vector<int>& sourceColumns,
                                                   const QVariantList& target,
                                                   const std::vector<int>& targetColumns, QString& pairs)
{
    // Column by column: the nine values joined would let a boundary between two of them move
    // unseen.
    bool equal = true;
    QStringList values;
    for (size_t i = 0; i < std::size(kDefinitionColumns); ++i) {
        const Column& c = kDefinitionColumns[i];
        const QVariant& s = source.at(sourceColumns[i]);
        const QVariant& t = target.at(targetColumns[i]);
        QString sText;
        QString tText;
        // A null text counts as one blank: null against a blank is equal, null against an empty
        // text is a difference.
        if (c.text) {
            sText = s.isNull() ? filler(c) : s.toString();
            tText = t.isNull() ? filler(c) : t.toString();
            equal = equal && sText == tText;
        } else {
            // A target value that is no number raises here. The source is kept as read for the
            // line and compared by its numeric value.
            const qint64 tNumber = numberOr0(t, c.name);
            sText = s.isNull() ? filler(c) : valueText(s);
            tText = QString::number(tNumber);
            equal = equal && sText.toDouble() == double(tNumber);
        }
        values << sText << tText;
    }
    // Joined with the separator that LineFormat is also given, so the caller can add these 18
    // values to its line as a single item.
    pairs = values.join(m_settings.separator);
    return equal;
}

// Follows the steps of compareDatabaseTables over the definitions in zqlgy141. A file both sides
// have is unchanged when its definition and its fields agree. A file on one side gets a definition
// line with fillers; its fields are not asked for, so Fields::of passes them over.
bool LegacyComparison::compareFileDefinitions()
{
    if (!openRun(QStringLiteral("ZQLDC141.dat"), QStringLiteral("DDCFilLOG.txt")))
        return false;
    try {
        RowStream source(connection(), QStringLiteral("zqlgy141"), QStringLiteral("appl = ?"),
                         {m_settings.sourceApplication}, kTableKey);
        RowStream target(connection(), QStringLiteral("zqlgy141"), QStringLiteral("appl = ?"),
                         {m_settings.targetApplication}, kTableKey);
        source.setMeter(m_settings.meter);
        target.setMeter(m_settings.meter);
        // Both first batches are read before prepareRun, so definitions that cannot be read leave
        // the earlier results of a repeated run in place.
        source.current();
        target.current();
        readFields();
        // A run whose header could not be made or refreshed has nothing to report as a success.
        if (!prepareRun()) {
            log(failureLine(kCompareTablesFailure, m_error.number, m_error.description));
            release();
            return false;
        }
        logRunStarted();

        const LineFormat format{runNumberText(m_settings.runNumber), m_settings.separator,
                                m_settings.terminator};
        const std::vector<int> sKey = source.columnsOf(kTableKey);
        const std::vector<int> tKey = target.columnsOf(kTableKey);
        // The names follow the order of kDefinitionColumns, so that index i means the same column
        // there, in sDefinition and in tDefinition.
        QStringList definitionNames;
        for (const Column& c : kDefinitionColumns)
            definitionNames << QLatin1String(c.name);
        const std::vector<int> sDefinition = source.columnsOf(definitionNames);
        const std::vector<int> tDefinition = target.columnsOf(definitionNames);
        const auto keyOf = [](const QVariantList& row, const std::vector<int>& key) {
            return QStringList{valueText(row.at(key[0])), valueText(row.at(key[1])),
                               valueText(row.at(key[2]))};
        };
        const auto ended = [&](const QStringList& key) {
            log(QStringLiteral("End of Comparison for table : ") + key.join(QString()) + QLatin1Char('\t') +
                stamp());
        };
        // The missing side's half of each pair is the filler. For a file in the source alone, fixd
        // 1 gives 1 and 0, and a null dsca gives a blank in both halves.
        const auto oneSided = [&](const std::vector<int>& columns, const QVariantList& row,
                                  const std::vector<int>& key, bool fromSource) {
            QStringList values = keyOf(row, key);
            for (size_t i = 0; i < std::size(kDefinitionColumns); ++i) {
                const Column& c = kDefinitionColumns[i];
                const QVariant& v = row.at(columns[i]);
                const QString value = v.isNull() ? filler(c) : valueText(v);
                if (fromSource)
                    values << value << filler(c);
                else
                    values << filler(c) << value;
            }
            writeResult(m_settings, *m_tableOut,
                        format.line(fromSource ? ChangeType::Removed : ChangeType::New, values));
            ended(keyOf(row, key));
        };
        // The merge relies on both streams being sorted by kTableKey, and that order also makes
        // compareFields ask for its fields in ascending order.
        mergeStreams(
            source, sKey, target, tKey, [&](const QVariantList& s) { oneSided(sDefinition, s, sKey, true); },
            [&](const QVariantList& t) { oneSided(tDefinition, t, tKey, false); },
            [&](const QVariantList& s, const QVariantList& t) {
                QString pairs;
                // Both comparisons run before their results are joined. In a single condition, a
                // differing definition would skip compareFields and with it the file's field
                // lines.
                const bool sameValues = compareFileDefinitionValues(s, sDefinition, t, tDefinition, pairs);
                const QStringList key = keyOf(s, sKey);
                const bool sameFields = compareFields(key[0], key[1], key[2]);
                writeResult(
                    m_settings, *m_tableOut,
                    format.line(sameValues && sameFields ? ChangeType::Unchanged : ChangeType::Changed,
                                key + QStringList{pairs}));
                ended(key);
            });
        markRunDone();
        if (!uploadTable(QStringLiteral("ZQLDC141")) || !uploadTable(QStringLiteral("ZQLDC150"))) {
            // A rejected load has no error of its own: the line and the error show "0/".
            log(failureLine(kCompareTablesFailure, m_error.number, m_error.description));
            // Comes after the failure line, because release closes the log.
            release();
            return false;
        }
        release();
        return true;
    } catch (const QorxError& e) {
        log(failureLine(kCompareTablesFailure, e.number(), e.description()));
        m_error.record(e);
        release();
        return false;
    }
}

} // namespace qorx::ddc

/*
 * Compares the dictionary rows of a source and a target application, one kind of object at a time.
 * For each kind, prepare opens a result file, compare merges both sides of the input table by key
 * and writes a line with a verdict for what it meets, and upload closes the file and loads it into
 * the result table; they have to be called in that order. Some verdicts depend on the result
 * tables of earlier phases, so those must be loaded before the dependent phase is compared. Errors
 * raised as QorxError are logged and turned into a false return.
 */
#include "DictionaryPhases.h"

#include "FileSystem.h"
#include "Merge.h"
#include "QorxError.h"
#include "ResultLine.h"
#include "ResultUpload.h"
#include "RunNumber.h"
#include "TextStream.h"
#include "db/Database.h"

#include <QSet>

namespace qorx::ddc {

namespace {

// Describes a phase as data, so that one merge serves all kinds. A line carries the key, then the
// blanks, then two fields per pair: for zqddc150 that is 4 + 4 + 2 * 8 = 24 fields.
struct PhaseSpec
{
    QString resultTable;
    QString inputTable;
    QStringList key;
    int blanks;        // always-empty fields between the key and the value pairs
    QStringList pairs; // a source and a target value each
    QString failureText;
};

// Gives 26 names: acti, dupl and pt01 to pt24. The number is padded with zeros to two digits, so 1
// becomes "pt01".
QStringList indexParts()
{
    QStringList parts{QStringLiteral("acti"), QStringLiteral("dupl")};
    for (int i = 1; i <= 24; ++i)
        parts << QStringLiteral("pt%1").arg(i, 2, 10, QLatin1Char('0'));
    return parts;
}

const PhaseSpec& specOf(PhaseKind kind)
{
    // The entry is picked by the numeric value of the kind, so the entries must stand in the order
    // of PhaseKind. The order of the pairs matters too: it sets the field order of the result
    // line, FieldPair indexes the zqddc150 pairs, and the enum and domain verdicts read the first
    // pair by position.
    static const std::array<PhaseSpec, PhaseKindCount> specs = {{
        {"zqddc230",
         "zqddi230",
         {"cpac", "cdom", "ctnm"},
         0,
         {"cnst", "edes"},
         "\tErrors: In UpdateModifiedEnumSet. No/Description"},
        {"zqddc220",
         "zqddi220",
         {"cpac", "cdom"},
         0,
         {"type", "leng", "lega", "ille", "conv", "adju", "rang", "divf", "rndm", "digb", "diga"},
         "\tErrors: In Domains UpdateModifiedDomains.No/Description"},
        {"zqddc160",
         "zqddi160",
         {"cpac", "cmod", "flno", "fdnm", "sern"},
         0,
         {"chld"},
         "\tErrors: In Tables checkModifiedChildFields. No/Description"},
        {"zqddc150",
         "zqddi150",
         {"cpac", "cmod", "flno", "fdnm"},
         4,
         {"fdno", "comb", "cdom", "dept", "mand", "iniv", "rffd", "refm"},
         "\tErrors: In Tables UpdateModifiedFields. No/Description"},
        {"zqddc200",
         "zqddi200",
         {"cpac", "cmod", "flno", "indn"},
         0,
         indexParts(),
         "\tErrors: In Tables UpdateModifiedIndices. No/Description"},
        {"zqddc140",
         "zqddi140",
         {"cpac", "cmod", "flno"},
         0,
         {},
         "\tErrors: In Tables UpdateModifiedTables. No/Description"},
    }};
    return specs[static_cast<size_t>(kind)];
}

// A count that failed has logged its own line and recorded its error; the phase then ends
// through its own failure path.
struct CountFailed
{
};

// The objects of one earlier phase of this run that are not unchanged, read once, at the first
// question, in place of one count per object. A key column that is null in a result row never
// equals a given text, so such rows are left out.
class ChangedKeys
{
public:
    // The condition is appended to the where clause as it stands, so it must be empty or begin
    // with " and ".
    ChangedKeys(QString table, QStringList columns, QString condition, QString failureText)
        : m_table(std::move(table)), m_columns(std::move(columns)), m_condition(std::move(condition)),
          m_failureText(std::move(failureText))
    {
    }

    // The key must list its values in the order of m_columns, since whole lists are compared. A
    // failed load is logged and recorded here and then leaves as CountFailed, which tells compare
    // not to record a second error over it.
    bool contains(const WorkerSettings& settings, ErrorState& error, const QStringList& key)
    {
        if (!m_loaded) {
            try {
                load(settings);
            } catch (const QorxError& e) {
                writeLog(settings.log, failureLine(m_failureText, e.number(), e.description()));
                error.record(e);
                throw CountFailed{};
            }
        }
        return m_keys.contains(key);
    }

private:
    void load(const WorkerSettings& settings)
    {
        // New and removed objects count as well as changed ones, because only 'U' is excluded. A
        // row whose ctyp is null fails the comparison in SQL and is not returned either.
        const QString sql = QStringLiteral("select distinct ") + m_columns.join(QStringLiteral(", ")) +
                            QStringLiteral(" from ") + m_table +
                            QStringLiteral(" where runn = ? and ctyp <> 'U'") + m_condition;
        db::Rows rows = settings.connection->query(sql, {runNumberValue(settings.runNumber)});
        while (rows.next()) {
            QStringList key;
            bool complete = true;
            // Stops at the first null column; the partly built key is then dropped below.
            for (int i = 0; i < m_columns.size() && complete; ++i) {
                complete = !rows.isNull(i);
                key << rows.value(i).toString();
            }
            if (complete)
                m_keys.insert(key);
        }
        // Set only after the last row, so a query that breaks off halfway is not mistaken for a
        // complete answer.
        m_loaded = true;
    }

    QString m_table;
    QStringList m_columns;
    QString m_condition;
    QString m_failureText;
    bool m_loaded = false;
    QSet<QStringList> m_keys;
};

// Keeps the order of `columns`, which lets a key built here be looked up in a ChangedKeys with the
// same column order.
QStringList textsOf(const QVariantList& row, const std::vector<int>& columns)
{
    QStringList out;
    for (int c : columns)
        out << valueText(row.at(c));
    return out;
}

} // namespace

QString resultTable(PhaseKind kind)
{
    return specOf(kind).resultTable;
}

// One phase's merge: the rows of both sides, their column positions, and the verdicts.
struct DictionaryPhases::Merge
{
    const WorkerSettings& settings;
    ErrorState& error;
    PhaseKind kind;
    const PhaseSpec& spec;
    RowStream source;
    RowStream target;
    std::vector<int> sourceKey, targetKey, sourcePairs, targetPairs;

    // Every phase carries all the lookups, but those its verdict does not ask cost no query.
    ChangedKeys enums{"zqddc230", {"cpac", "cdom"}, {}, "\tErrors: In checkModifiedEnumSet. No/Description"};
    ChangedKeys domains{
        "zqddc220", {"cpac", "cdom"}, {}, "\tErrors: In Tables checkModifiedDomain. No/Description"};
    ChangedKeys children{"zqddc160",
                         {"cpac", "cmod", "flno", "fdnm"},
                         {},
                         "\tErrors: In Tables checkModifiedChildFields. No/Description"};
    ChangedKeys fields;
    ChangedKeys indexes{
        "zqddc200", {"cpac", "cmod", "flno"}, {}, "\tErrors: In Tables checkModifiedIndices. No/Description"};

    // The connection is dereferenced here, so compare checks it beforehand. `spec` must stay
    // declared before the two streams, which take their table and key from it. With ignoreCombFld
    // set, a changed field counts towards its table only when both scom and tcom are null or 'N'.
    Merge(const WorkerSettings& s, ErrorState& e, PhaseKind k)
        : settings(s), error(e), kind(k), spec(specOf(k)),
          source(*s.connection, spec.inputTable, QStringLiteral("appl = ?"), {s.sourceApplication}, spec.key),
          target(*s.connection, spec.inputTable, QStringLiteral("appl = ?"), {s.targetApplication}, spec.key),
          fields("zqddc150", {"cpac", "cmod", "flno"},
                 s.ignoreCombFld
                     ? QStringLiteral(" and (scom is null or scom = 'N') and (tcom is null or tcom = 'N')")
                     : QString(),
                 "\tErrors: In Tables checkModifiedFields. No/Description")
    {
        source.setMeter(s.meter);
        target.setMeter(s.meter);
    }

    // The first batch of each side, which names the columns.
    void read()
    {
        source.current();
        target.current();
        sourceKey = source.columnsOf(spec.key);
        targetKey = target.columnsOf(spec.key);
        // Both position lists follow the order of spec.pairs, so one index means the same column
        // on either side, wherever it stands in the rows.
        sourcePairs = source.columnsOf(spec.pairs);
        targetPairs = target.columnsOf(spec.pairs);
    }

    // The missing side of each pair is written as an empty field, which keeps every value in its
    // place: a value 7 becomes "7", "" for a source row and "", "7" for a target row. The layout
    // must stay the same as in matched.
    QStringList oneSided(const QVariantList& row, bool fromSource) const
    {
        const std::vector<int>& key = fromSource ? sourceKey : targetKey;
        const std::vector<int>& pairs = fromSource ? sourcePairs : targetPairs;
        QStringList out = textsOf(row, key);
        for (int i = 0; i < spec.blanks; ++i)
            out << QString();
        for (int c : pairs) {
            if (fromSource)
                out << valueText(row.at(c)) << QString();
            else
                out << QString() << valueText(row.at(c));
        }
        return out;
    }

    QStringList matched(const QVariantList& s, const QVariantList& t) const
    {
        // The domain line carries the target's key, every other line the source's.
        QStringList out = kind == PhaseKind::Domain ? textsOf(t, targetKey) : textsOf(s, sourceKey);
        for (int i = 0; i < spec.blanks; ++i)
            out << QString();
        for (size_t i = 0; i < sourcePairs.size(); ++i)
            out << valueText(s.at(sourcePairs[i])) << valueText(t.at(targetPairs[i]));
        return out;
    }

    // A compared column by its place among the phase's pairs.
    bool pairDiffers(const QVariantList& s, const QVariantList& t, int pair) const
    {
        return differs(s.at(sourcePairs[pair]), t.at(targetPairs[pair]));
    }

    bool anyPairDiffers(const QVariantList& s, const QVariantList& t) const
    {
        bool changed = false;
        // differs stands before the "or", so every pair is compared even after a difference was
        // found; with the operands swapped, the later pairs would be skipped.
        for (size_t i = 0; i < sourcePairs.size(); ++i)
            changed = differs(s.at(sourcePairs[i]), t.at(targetPairs[i])) || changed;
        return changed;
    }

    // The field's pairs, in line order.
    enum FieldPair { Fdno, Comb, Cdom, Dept, Mand, Iniv, Rffd, Refm };

    // Collects the verdict from the field's own columns and from the results of its domain and
    // child fields. The ignore settings take fdno, comb and refm out of the verdict; ignoreCombFld
    // also drops the child fields.
    bool fieldChanged(const QVariantList& s, const QVariantList& t)
    {
        bool changed = false;
        if (!settings.ignoreFldNum && pairDiffers(s, t, Fdno))
            changed = true;
        if (pairDiffers(s, t, Cdom))
            changed = true;
        // The domain's results count whatever the verdict so far.
        const QVariant& domain = s.at(sourcePairs[Cdom]);
        // A field without a domain in the source has nothing to look up. Otherwise the code is
        // split after two characters to match cpac and cdom: "abcdef" is looked up as "ab" and
        // "cdef".
        if (!domain.isNull()) {
            const QString code = valueText(domain);
            if (domains.contains(settings, error, {code.left(2), code.mid(2)}))
                changed = true;
        }
        if (!settings.ignoreCombFld && pairDiffers(s, t, Comb))
            changed = true;
        // Child fields are asked only while the field still counts as unchanged, since their
        // answer could not alter the verdict otherwise. The source key has the same four columns
        // as the `children` lookup.
        if (!settings.ignoreCombFld && !changed && valueText(s.at(sourcePairs[Comb])) == QLatin1String("Y") &&
            children.contains(settings, error, textsOf(s, sourceKey)))
            changed = true;
        for (int pair : {Dept, Mand, Iniv, Rffd})
            if (pairDiffers(s, t, pair))
                changed = true;
        if (!settings.ignoreRefMode && pairDiffers(s, t, Refm))
            changed = true;
        return changed;
    }

    // Decides only about objects present on both sides; removed and new ones get their type in
    // compare.
    ChangeType verdict(const QVariantList& s, const QVariantList& t)
    {
        bool changed = false;
        switch (kind) {
        case PhaseKind::Enum:
            // The value, not the description.
            changed = pairDiffers(s, t, 0);
            break;
        case PhaseKind::ChildField:
        case PhaseKind::Index:
            changed = anyPairDiffers(s, t);
            break;
        case PhaseKind::Domain:
            // The domain's own pairs come first, and the enum results are consulted only when
            // these are equal. The first pair is `type`, and the two key columns match the cpac
            // and cdom of the `enums` lookup.
            changed = anyPairDiffers(s, t);
            // An enumerated domain is changed when any of its constants is.
            if (!changed && valueText(t.at(targetPairs[0])) == QLatin1String("E"))
                changed = enums.contains(settings, error,
                                         {valueText(t.at(targetKey[0])), valueText(t.at(targetKey[1]))});
            break;
        case PhaseKind::Field:
            changed = fieldChanged(s, t);
            break;
        case PhaseKind::Table: {
            // This kind has no pairs of its own, so a table is changed only through its fields or
            // indices. The indices are not asked when the fields have already settled it.
            const QStringList code = textsOf(s, sourceKey);
            changed = fields.contains(settings, error, code) || indexes.contains(settings, error, code);
            break;
        }
        }
        return changed ? ChangeType::Changed : ChangeType::Unchanged;
    }
};

DictionaryPhases::DictionaryPhases(const WorkerSettings& settings, ErrorState& error, Worker worker)
    : m_settings(settings), m_error(error), m_worker(worker)
{
}

DictionaryPhases::~DictionaryPhases() = default;

// Opens, for instance, zqddc230.dat in the run folder and keeps the stream under its kind, where
// compare and upload pick it up.
bool DictionaryPhases::prepare(PhaseKind kind)
{
    try {
        const QString path = paths::join(m_settings.filesPath, resultTable(kind) + QStringLiteral(".dat"));
        m_streams[static_cast<size_t>(kind)] = TextStream::open(path, TextStream::Mode::Write);
        return true;
    } catch (const QorxError& e) {
        const QString text =
            m_worker == Worker::Domains
                ? QStringLiteral("\tErrors: In Domains CreateRecordSetsANDFiles .No/Description")
                : QStringLiteral("\tErrors: In Tables CreateRecordSetsANDFiles . No/Description");
        return failPhase(text, e.number(), e.description(), true);
    }
}

// Writes the result lines while merging, so a failure midway leaves the lines written so far in
// the file; the false return has to keep the caller from uploading it.
bool DictionaryPhases::compare(PhaseKind kind)
{
    const PhaseSpec& spec = specOf(kind);
    try {
        // Checked before Merge is built, because its constructor dereferences the connection.
        // Raising here sends a missing connection through the same logging as a database error.
        if (!m_settings.connection)
            throw QorxError(
                err::ObjectNotSet, QStringLiteral("ActiveConnection"),
                QStringLiteral("Object variable not set: no repository connection (ActiveConnection)"));
        TextStream* out = m_streams[static_cast<size_t>(kind)].get();
        if (!out)
            throw QorxError(err::ObjectNotSet, resultTable(kind),
                            QStringLiteral("Object variable not set: the result file is not open"));
        Merge merge(m_settings, m_error, kind);
        merge.read();
        const LineFormat format{runNumberText(m_settings.runNumber), m_settings.separator,
                                m_settings.terminator};
        mergeStreams(
            merge.source, merge.sourceKey, merge.target, merge.targetKey,
            [&](const QVariantList& s) {
                // An object found only in the source is Removed, and one found only in the target
                // is New: the target is treated as the later state.
                writeResult(m_settings, *out, format.line(ChangeType::Removed, merge.oneSided(s, true)));
            },
            [&](const QVariantList& t) {
                writeResult(m_settings, *out, format.line(ChangeType::New, merge.oneSided(t, false)));
            },
            [&](const QVariantList& s, const QVariantList& t) {
                // The verdict first: a failed count writes no line for the object.
                const ChangeType type = merge.verdict(s, t);
                writeResult(m_settings, *out, format.line(type, merge.matched(s, t)));
            });
        return true;
    } catch (const CountFailed&) {
        // The lookup has already logged and recorded the error, so the domain phase adds just this
        // line and leaves the error state alone.
        if (kind == PhaseKind::Domain) {
            writeLog(m_settings.log, QStringLiteral("\tErrors: In checkModifiedEnumSet"));
            return false;
        }
        // No error is pending here: the line shows "0/", while the count's own error stays in the
        // error properties, where it tells what went wrong.
        return failPhase(spec.failureText, 0, QString(), false);
    } catch (const QorxError& e) {
        return failPhase(spec.failureText, e.number(), e.description(), true);
    }
}

bool DictionaryPhases::upload(PhaseKind kind)
{
    const QString text = QStringLiteral("\tErrors: In Tables CloseANDUploadFiles . No/Description");
    try {
        std::unique_ptr<TextStream>& stream = m_streams[static_cast<size_t>(kind)];
        if (!stream)
            throw QorxError(err::ObjectNotSet, resultTable(kind),
                            QStringLiteral("Object variable not set: the result file is not open"));
        // Closed before the load, so that the file is complete on disk when it is read.
        stream->close();
        // The separator and terminator have to be the ones compare wrote the lines with, so these
        // settings must not change between the two steps.
        const UploadOutcome outcome =
            uploadResultFile(m_settings.bulkCopy, m_settings.separator, m_settings.terminator,
                             m_settings.filesPath, resultTable(kind));
        // A rejected load brings no exception with it, so number 0 and an empty description are
        // logged and recorded; the false return is what marks the failure.
        if (outcome == UploadOutcome::Rejected)
            return failPhase(text, 0, QString(), true);
        return true;
    } catch (const QorxError& e) {
        return failPhase(text, e.number(), e.description(), true);
    }
}

// Returns false in every case, so callers can return its result directly. `record` is false where
// the error state already holds the real error, which number 0 would otherwise replace.
bool DictionaryPhases::failPhase(const QString& text, long number, const QString& description, bool record)
{
    // If the log cannot be written, this raises before anything is recorded, and the exception
    // leaves the phase method for its caller.
    writeLog(m_settings.log, failureLine(text, number, description));
    if (record)
        m_error.record(number, description);
    return false;
}

} // namespace qorx::ddc

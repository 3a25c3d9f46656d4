/*
 * Writes the dictionary tables of the listed applications, one file per table and application, and
 * the global functions and conversion codes into one file each. The work runs in steps on the
 * shared ExportState, which supplies the connection, creates the files and takes notes and errors.
 * A per-application export splits the list of codes, asks kindOf whether the table concerns a
 * code, and streams the code's rows through writeDictionaryFile. Where such a code has no rows,
 * the table decides whether the walk ends with an error or goes on.
 */
#include "DictionaryWriters.h"

#include "ExportFile.h"
#include "ExportFormat.h"
#include "ExportState.h"
#include "QorxError.h"
#include "RecordWriters.h"
#include "RepositorySchema.h"
#include "db/Database.h"

namespace qorx::impexp {

namespace {

// Unknown and Other applications are passed over by the target and the legacy tables alike; only
// zqddi100 is exported without asking for the kind.
enum class Kind { Unknown, Target, Legacy, Other };

// Without the early return an empty list would split into one empty piece and be exported as the
// empty code; as it is, no application is visited and the export succeeds. Empty pieces elsewhere
// count: "A||B" gives "A", "" and "B", and "A|" gives "A" and "".
QStringList codesOf(const QString& applications)
{
    if (applications.isEmpty())
        return {};
    return applications.split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

QString shown(const QString& applications)
{
    return QString(applications).replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString head(const char* section)
{
    return QStringLiteral("UnSpecified Error: ") + QLatin1String(section);
}

// Whether the application has a target-ERP dictionary (extn 1), is a legacy application (0),
// or neither; Unknown without a zqddi100 row.
Kind kindOf(db::Connection& c, const QString& code)
{
    const TableSql sql(QStringLiteral("zqddi100"));
    db::Rows rows =
        c.query(QStringLiteral("select extn from zqddi100 t where appl = ?") + sql.orderBy(), {code});
    // Only the first row in the table's order is read, so it alone decides the kind should an
    // application have several.
    if (!rows.next())
        return Kind::Unknown;
    const QVariant extn = rows.value(0);
    // NULL is caught before the conversion, so that it makes the application Other and does not
    // raise the type mismatch below. An extn of 2 ends as Other too.
    if (extn.isNull())
        return Kind::Other;
    bool ok = false;
    const qint64 n = extn.toLongLong(&ok);
    if (!ok)
        throw QorxError(
            err::TypeMismatch, QStringLiteral("zqddi100"),
            QStringLiteral("Type mismatch: zqddi100.extn of the application \"%1\" is not a number")
                .arg(code));
    return n == 1 ? Kind::Target : n == 0 ? Kind::Legacy : Kind::Other;
}

// The rows of one application's table, ordered by the table's key.
db::Rows applicationRows(db::Connection& c, const TableSql& sql, const QString& code)
{
    return c.queryInBatches(sql.select() + QStringLiteral(" where appl = ?") + sql.orderBy(), {code});
}

// Writes the file "<table><code>.dat" from rows positioned on their first row, after listing the
// application when asked.
void writeDictionaryFile(ExportState& state, const TableSql& sql, const QString& code, db::Rows& rows,
                         bool listApplication)
{
    // The code becomes part of a file name, so it is checked before the application is listed or a
    // file is created.
    checkNamePart(code);
    if (listApplication)
        state.addApplication(code);
    auto file = state.createDictionaryFile(format::dictionaryFileName(sql.name(), code));
    const schema::Table* table = schema::findTable(sql.name());
    FlatLineWriter writer(*file, sql.name(), table->columnNames());
    TextRow row;
    // The caller has already called next() to learn whether there are rows. The loop therefore
    // reads before it advances; a plain while loop would drop the first row.
    do {
        row.read(rows);
        writer.write(row, sql);
    } while (rows.next());
    // Closed explicitly because close() throws when the last buffered bytes cannot be written,
    // while the destructor reports nothing.
    file->close();
}

// One line of the table below: how a zqddi table is named in errors and what follows when an
// application has no rows. Exactly one of noRows and noRowsNote is set in each line, and number
// counts only together with noRows.
struct TargetTable
{
    const char* table;
    const char* section;
    qint16 number;
    const char* noRows; // the error; null: the log notes noRowsNote and the walk goes on
    const char* noRowsNote = nullptr;
};

// What each target-table writer does when an application has no rows. A dictionary without child
// fields, or without enumerated domains and so without constants, is a whole dictionary: its
// file is left out, which the import reads as no rows.
constexpr TargetTable TargetTables[] = {
    {"zqddi100", "--Zqddi100--", 100, "Error : Zqddi100 - No Data Present with Applications's "},
    {"zqddi140", "--Zqddi140--", 140, "Error : Zqddi140 - No Data Present for Applications  "},
    {"zqddi150", "--Zqddi150--", 150, "Error : Zqddi150 - No Data Present for Applications "},
    {"zqddi160", "--Zqddi160--", 0, nullptr, "Zqddi160 - No Data Present for Applications "},
    {"zqddi200", "--Zqddi200--", 200, "Error : Zqddi200 - No Data Present for Applications "},
    {"zqddi220", "--Zqddi220--", 220, "Error : Zqddi220 - No Data Present for Applications "},
    {"zqddi230", "--Zqddi230--", 0, nullptr, "Zqddi230 - No Data Present for Applications "},
};

} // namespace

// Exports one table of TargetTables for the whole list. The name is matched exactly, case
// included, and an unlisted one throws before the step begins. A new target table needs a line in
// TargetTables to be accepted here.
bool DictionaryWriters::exportTargetTable(const QString& table, const QString& applications)
{
    const TargetTable* t = nullptr;
    for (const TargetTable& candidate : TargetTables)
        if (table == QLatin1String(candidate.table))
            t = &candidate;
    if (!t)
        throw QorxError(err::InvalidCall, QStringLiteral("clsExport"),
                        QStringLiteral("No dictionary writer for ") + table);
    // zqddi100 is treated apart in two ways: it is written for applications of every kind, and its
    // pass alone lists the application in the export state. The other target tables add nothing to
    // that list.
    const bool header = table == QLatin1String("zqddi100");
    return m_state.step(head(t->section), [&] {
        db::Connection& c = m_state.connection();
        const TableSql sql(table);
        for (const QString& code : codesOf(applications)) {
            // A code without a zqddi100 row is skipped here without a note. In the zqddi100 export
            // the same code reaches the query, finds no rows and ends the walk with error 100.
            if (!header && kindOf(c, code) != Kind::Target)
                continue;
            db::Rows rows = applicationRows(c, sql, code);
            // The first row is fetched before any file is created, so an application without rows
            // leaves no empty file behind.
            if (!rows.next()) {
                if (!t->noRows) {
                    // One application without these rows says nothing about the others: the
                    // warning names it and the walk goes on.
                    m_state.note(QLatin1String(t->noRowsNote) + code);
                    continue;
                }
                // The message shows the whole list, not the code that lacked rows: when B has none
                // in "A 1|B", it ends in "A-1|B".
                m_state.setError(t->number, QLatin1String(t->noRows) + shown(applications));
                return false;
            }
            writeDictionaryFile(m_state, sql, code, rows, header);
        }
        return true;
    });
}

// The common walk of zqddi101 and zqlgy150. Codes that are not legacy are skipped, but a legacy
// code without rows ends the walk with error 101, whichever of the two tables it is. Each code
// written is also listed in the export state.
bool DictionaryWriters::exportLegacyTable(const QString& table, const QString& applications,
                                          const QString& noRows)
{
    const QString section = table == QLatin1String("zqddi101")
                                ? QStringLiteral("--Zqddi101--")
                                : QStringLiteral("--") + table + QStringLiteral("--");
    return m_state.step(QStringLiteral("UnSpecified Error: ") + section, [&] {
        db::Connection& c = m_state.connection();
        const TableSql sql(table);
        for (const QString& code : codesOf(applications)) {
            if (kindOf(c, code) != Kind::Legacy)
                continue;
            db::Rows rows = applicationRows(c, sql, code);
            if (!rows.next()) {
                m_state.setError(101, noRows + shown(applications));
                return false;
            }
            writeDictionaryFile(m_state, sql, code, rows, true);
        }
        return true;
    });
}

bool DictionaryWriters::exportZqddi101(const QString& applications)
{
    return exportLegacyTable(QStringLiteral("zqddi101"), applications,
                             QStringLiteral("Error : Zqddi101 - No Data Present with Applications's "));
}

bool DictionaryWriters::exportZqlgy150(const QString& applications)
{
    return exportLegacyTable(QStringLiteral("zqlgy150"), applications,
                             QStringLiteral("Error : zqlgy150 - No Data Present with Applications's "));
}

// Handles zqlgy140 and zqlgy141 code by code, not table by table. With zqlgy140 rows, the lack of
// zqlgy141 rows is accepted; without them, the result of exportZqlgy141 decides between the next
// code and error 101.
bool DictionaryWriters::exportZqlgy140(const QString& applications)
{
    return m_state.step(head("--zqlgy140--"), [&] {
        db::Connection& c = m_state.connection();
        const TableSql sql(QStringLiteral("zqlgy140"));
        for (const QString& code : codesOf(applications)) {
            if (kindOf(c, code) != Kind::Legacy)
                continue;
            db::Rows rows = applicationRows(c, sql, code);
            if (rows.next()) {
                writeDictionaryFile(m_state, sql, code, rows, true);
                // File definitions are optional beside tables; only a failure counts.
                if (exportZqlgy141(code) == Outcome::Failed)
                    return false;
                continue;
            }
            // An application of flat files alone has file definitions but no tables; the codes
            // after it are still exported.
            switch (exportZqlgy141(code)) {
            // Inside the switch, continue still belongs to the for loop and moves on to the next
            // code.
            case Outcome::Written:
                continue;
            // No error is set here, unlike under NoRows: whatever the inner step recorded stands.
            case Outcome::Failed:
                return false;
            case Outcome::NoRows:
                m_state.setError(101, QStringLiteral("Error : zqlgy140 and zqlgy141 - No Data Present with "
                                                     "Applications's ") +
                                          shown(applications));
                return false;
            }
        }
        return true;
    });
}

// Writes one application's file definitions in a step of its own, nested in that of
// exportZqlgy140, so that a failure is reported under the zqlgy141 section.
DictionaryWriters::Outcome DictionaryWriters::exportZqlgy141(const QString& code)
{
    // Starts as Failed and changes only where the step reaches a known end, so a step broken off
    // earlier is reported as Failed. The step's own result is not used; finding no rows returns
    // true there, because whether that is an error is the caller's decision.
    Outcome outcome = Outcome::Failed;
    m_state.step(head("--zqlgy141--"), [&] {
        db::Connection& c = m_state.connection();
        const TableSql sql(QStringLiteral("zqlgy141"));
        if (kindOf(c, code) != Kind::Legacy) {
            outcome = Outcome::NoRows;
            return true;
        }
        db::Rows rows = applicationRows(c, sql, code);
        if (!rows.next()) {
            outcome = Outcome::NoRows;
            return true;
        }
        writeDictionaryFile(m_state, sql, code, rows, true);
        outcome = Outcome::Written;
        return true;
    });
    return outcome;
}

bool DictionaryWriters::exportFunctions()
{
    return m_state.step(head("--Export Functions--"), [&] {
        // The file is created before the query, so an export without functions still leaves
        // Zqmap150.dat, empty, beside the note. exportCodes does the same with its file.
        auto file = m_state.createProfileFile(format::Zqmap150File);
        const TableSql sql(QStringLiteral("zqmap150"));
        db::Rows rows = m_state.connection().queryInBatches(sql.select() + sql.orderBy());
        if (!rows.next()) {
            m_state.note(QStringLiteral("No Functions Present"));
        } else {
            TaggedRecordWriter writer(*file, format::GlobalFunction);
            const int func = sql.index(QStringLiteral("func"));
            const int defn = sql.index(QStringLiteral("defn"));
            TextRow row;
            do {
                row.read(rows);
                // Both columns are tested before the record is written, so a refused function
                // leaves no partial record of its own; the records before it are already in the
                // file.
                for (int column : {func, defn})
                    if (row.isNull(size_t(column)))
                        throw QorxError(
                            err::InvalidUseOfNull, sql.name(),
                            QStringLiteral("Invalid use of Null: %1 of the global function (%2) is NULL")
                                .arg(column == func ? QStringLiteral("func") : QStringLiteral("defn"),
                                     sql.keyText(row)));
                writer.write(row);
            } while (rows.next());
        }
        file->close();
        return true;
    });
}

// Each "Completed" line is logged only after success, and a failure among the functions keeps the
// codes from being started.
bool DictionaryWriters::exportFunctionsAndCodes()
{
    m_state.log(QStringLiteral("Exporting Functions Started : "));
    if (!exportFunctions())
        return false;
    m_state.log(QStringLiteral("Exporting Functions Completed : "));
    m_state.log(QStringLiteral("Exporting codes Started : "));
    if (!exportCodes())
        return false;
    m_state.log(QStringLiteral("Exporting codes Completed : "));
    return true;
}

// Writes the conversion codes of the whole repository, tied to no application.
bool DictionaryWriters::exportCodes()
{
    return m_state.step(head("--Export Code--"), [&] {
        auto file = m_state.createProfileFile(format::Zqlgy115File);
        const TableSql sql(QStringLiteral("zqlgy115"));
        db::Rows rows = m_state.connection().queryInBatches(sql.select() + sql.orderBy());
        if (!rows.next()) {
            m_state.note(QStringLiteral("No Codes in the Conversion Table Present"));
        } else {
            // The file has no heading, and loadConversionCodes takes the values by position: code
            // first, ival third. FlatCodeColumns also gives the number of values it demands per
            // line, so a change of that list must be matched in the import's insert.
            QStringList columns;
            for (const char* c : format::FlatCodeColumns)
                columns << QString::fromLatin1(c);
            FlatLineWriter writer(*file, sql.name(), columns);
            TextRow row;
            do {
                row.read(rows);
                writer.write(row, sql);
            } while (rows.next());
        }
        file->close();
        return true;
    });
}

} // namespace qorx::impexp

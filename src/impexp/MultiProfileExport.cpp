/*
 * Writes the files of a profile-set export in a fixed order, all within one outer step.
 * writeProfiles has to run first: it climbs the parent chain and fills m_applications and
 * m_profiles, which the later writers use as filters. The dictionary steps get the applications
 * joined by a vertical bar, while the hierarchy, mapping, library and revision writers get the
 * profile numbers. A step that returns false ends the run, except for the two library writers,
 * whose first error is held until the end. Revision files are written only when the state asks for
 * revisions.
 */
#include "MultiProfileExport.h"

#include "DictionaryWriters.h"
#include "ExportFile.h"
#include "ExportFormat.h"
#include "ExportState.h"
#include "LibraryWriters.h"
#include "ProfileChain.h"
#include "ProfileSetRows.h"
#include "QorxError.h"
#include "RecordWriters.h"
#include "db/Database.h"

#include <functional>

namespace qorx::impexp {

namespace {

// Ties a table name to the layout and file name that exportRecords hands to writeProfileSetRows,
// so that one routine serves all eleven tables.
struct RecordTable
{
    // The search key, in lower case; callers of exportRecords must spell the name exactly as it
    // stands in RecordTables.
    const char* table;
    // Not owned: the address of a layout in the format namespace.
    const format::RecordLayout* layout;
    QLatin1String file;
};

// The tagged files of a profile set, mapping records first, then revisions.
const RecordTable RecordTables[] = {
    {"zqmap120", &format::Mo, format::Zqmap120File},
    {"zqmap130", &format::Qry, format::Zqmap130File},
    {"zqmap140", &format::Dmp, format::Zqmap140File},
    {"zqmap160", &format::Func160, format::Zqmap160File},
    {"zqmap170", &format::Mscripts170, format::MultiZqmap170File},
    {"zqmap110", &format::Scm110, format::Zqmap110File},
    {"zqmap125", &format::Scm125, format::Zqmap125File},
    {"zqmap135", &format::Scm135, format::Zqmap135File},
    {"zqmap145", &format::Scm145, format::Zqmap145File},
    {"zqmap165", &format::Scm165, format::Zqmap165File},
    {"zqmap175", &format::Mscripts175, format::MultiZqmap175File},
};

// "Zqmap120" of the log lines and the error heads; the M-script files are spelt in lower case.
QString shownName(const char* table)
{
    QString name = QString::fromLatin1(table);
    // Only the last three digits decide: zqmap120 becomes Zqmap120, while zqmap170 keeps its small
    // z.
    if (!name.endsWith(QLatin1String("170")) && !name.endsWith(QLatin1String("175")))
        name[0] = name[0].toUpper();
    return name;
}

} // namespace

bool MultiProfileExport::run()
{
    return m_state.step(QStringLiteral("UnSpecified Error: --ExportMultipleProfiles-- "), [&] {
        if (!writeProfiles())
            return false;

        // Joined only after the climb, so that it covers the whole chain: an exported profile with
        // A and B and a parent that adds C give A|B|C.
        const QString applications = m_applications.join(QLatin1Char('|'));
        DictionaryWriters dictionary(m_state);
        // Builds a deferred call. The table pointer is captured by value because the parameter is
        // gone by the time the step runs; the references hold because the steps run before this
        // block ends.
        auto target = [&](const char* table) {
            return
                [&, table] { return dictionary.exportTargetTable(QString::fromLatin1(table), applications); };
        };
        // A log name paired with its work. The work is a function, so that nothing is exported
        // while the arrays are being built and the Started line comes before it.
        struct Step
        {
            QString name;
            std::function<bool()> run;
        };
        // A step that returns false leaves a Started line without its Ended line, which shows in
        // the log where the run stopped.
        const auto logged = [&](const Step& s) {
            m_state.log(QStringLiteral("Exporting %1 Started : ").arg(s.name));
            if (!s.run())
                return false;
            m_state.log(QStringLiteral("Exporting %1 Ended   : ").arg(s.name));
            return true;
        };
        // The order of the array is the order of the export. The mapping steps pass false for
        // revision, which leaves the checked-out copies behind.
        const Step dictionarySteps[] = {
            {QStringLiteral("Zqddi100"), target("zqddi100")},
            {QStringLiteral("Zqddi101"), [&] { return dictionary.exportZqddi101(applications); }},
            {QStringLiteral("Zqddi140"), target("zqddi140")},
            {QStringLiteral("Zqddi150"), target("zqddi150")},
            {QStringLiteral("Zqddi160"), target("zqddi160")},
            {QStringLiteral("Zqddi200"), target("zqddi200")},
            {QStringLiteral("Zqddi220"), target("zqddi220")},
            {QStringLiteral("Zqlgy140 and Zqlgy141"),
             [&] { return dictionary.exportZqlgy140(applications); }},
            {QStringLiteral("Zqlgy150"), [&] { return dictionary.exportZqlgy150(applications); }},
            {QStringLiteral("Zqddi230"), target("zqddi230")},
            {QStringLiteral("Zqmap101"), [&] { return exportZqmap101(); }},
            {QStringLiteral("Zqmap120"), [&] { return exportRecords("zqmap120", false); }},
            {QStringLiteral("Zqmap130"), [&] { return exportRecords("zqmap130", false); }},
            {QStringLiteral("Zqmap140"), [&] { return exportRecords("zqmap140", false); }},
            {QStringLiteral("Zqmap160"), [&] { return exportRecords("zqmap160", false); }},
            {QStringLiteral("Zqmap170"), [&] { return exportRecords("zqmap170", false); }},
        };
        for (const Step& s : dictionarySteps)
            if (!logged(s))
                return false;

        // Called outside `logged`, so no Started and Ended pair is written for it here.
        if (!dictionary.exportFunctionsAndCodes())
            return false;

        // A library writer that fails does not stop the export, but fails it at the end: the
        // folder would otherwise carry a partial library under "SUCCESS".
        std::optional<std::pair<qint16, QString>> libraryError;
        // Only the first failure is kept, with its number and text copied out of the state: if
        // both libraries fail, the error of Zqlib100 is the one reported.
        auto library = [&](bool written) {
            if (written)
                m_state.note(QStringLiteral("Exporting includes completed"));
            else if (!libraryError)
                libraryError.emplace(m_state.errorNumber(), m_state.errorDescription());
        };
        LibraryWriters libraries(m_state);
        library(libraries.exportZqlib100(m_profiles));
        // Reached even when exportZqlib100 has failed, so the second library and the revision
        // files are still attempted.
        if (m_state.withRevisions()) {
            library(libraries.exportZqlib105(m_profiles));
            const Step revisionSteps[] = {
                {QStringLiteral("Zqmap105"), [&] { return exportZqmap105(); }},
                {QStringLiteral("Zqmap110"), [&] { return exportRecords("zqmap110", true); }},
                {QStringLiteral("Zqmap125"), [&] { return exportRecords("zqmap125", true); }},
                {QStringLiteral("Zqmap135"), [&] { return exportRecords("zqmap135", true); }},
                {QStringLiteral("Zqmap145"), [&] { return exportRecords("zqmap145", true); }},
                {QStringLiteral("Zqmap165"), [&] { return exportRecords("zqmap165", true); }},
                {QStringLiteral("Zqmap175"), [&] { return exportRecords("zqmap175", true); }},
            };
            // A failure here returns at once, before a held library error is put back, so the
            // error of the failing step is the one that stands.
            for (const Step& s : revisionSteps)
                if (!logged(s))
                    return false;
        }
        // Puts the held error back into the state, as later steps may have left another one there,
        // and makes the run fail although the steps after the library went through.
        if (libraryError) {
            m_state.setError(libraryError->first, libraryError->second);
            return false;
        }
        return true;
    });
}

// Writes one line per profile while climbing and collects the applications and numbers on the way.
// Both lists are assigned afresh, so nothing of an earlier run remains in them. A missing parent
// or a cycle sets error 4 and returns false; an exported profile without a row throws QorxError 2.
bool MultiProfileExport::writeProfiles()
{
    auto file = m_state.createProfileFile(format::Zqmap100File);
    m_state.log(QStringLiteral("Exporting Zqmap100 started: "));
    FlatLineWriter lines(*file, QStringLiteral("zqmap100"), columnsOf(format::FlatProfileColumns));
    std::optional<Profile> exported = readProfile(m_state.connection(), m_state.options().profile);
    if (!exported)
        throw QorxError(
            2, QStringLiteral("zqmap100"),
            QStringLiteral("Migration Profile Not found PROFILE NUMBER = %1").arg(m_state.options().profile));
    // The chain gets its own copy of the profile, since `exported` is still read below.
    ParentChain chain(m_state.connection(), *exported);
    m_applications = {exported->sapp(), exported->tapp()};
    m_profiles = {exported->number()};
    // With false the line keeps the parent VRC and the stored depth, which a flattened line would
    // lose.
    lines.write(exported->line(false), exported->keyText());
    // Level 0 is the exported profile itself. The loop needs no bound: a profile met again comes
    // back as Cycle, and each kind other than Parent leaves the loop.
    for (size_t level = 0;; ++level) {
        const ParentChain::Step up = chain.above(level);
        if (up.kind == ParentChain::Kind::Top)
            break;
        if (up.kind == ParentChain::Kind::Missing) {
            m_state.setError(4,
                             QStringLiteral("Error : --ExportMultipleProfiles-- Parent Profile is missing"));
            return false;
        }
        if (up.kind == ParentChain::Kind::Cycle) {
            m_state.setError(
                4, QStringLiteral("Error : --ExportMultipleProfiles-- Parent Profile chain has a cycle "
                                  "at profile ") +
                       up.profile->text(0));
            return false;
        }
        // Only Kind::Parent gets this far, so the pointer is set; it refers to a level held by the
        // chain.
        const Profile& parent = *up.profile;
        m_profiles << parent.number();
        // Both tests look at the list as it stood before this parent, so an application already
        // named by the chain is not repeated: A and B followed by a parent with A and C give A, B,
        // C.
        const bool newSource = !m_applications.contains(parent.sapp());
        const bool newTarget = !m_applications.contains(parent.tapp());
        if (newSource)
            m_applications << parent.sapp();
        if (newTarget)
            m_applications << parent.tapp();
        lines.write(parent.line(false), parent.keyText());
    }
    // The early returns above skip this close and the Completed line, so a broken chain is logged
    // as started only.
    file->close();
    m_state.log(QStringLiteral("Exporting Zqmap100 Completed: "));
    return true;
}

// Writes the hierarchy rows of all listed profiles to one file, in the order set by TableSql. The
// test for data covers the set as a whole: one row of any profile is enough, and none at all fails
// with error 101.
bool MultiProfileExport::exportZqmap101()
{
    return m_state.step(QStringLiteral("UnSpecified Error: --Zqmap101--"), [&] {
        const TableSql sql(QStringLiteral("zqmap101"));
        // Not empty here, as writeProfiles always enters the exported profile. The marks are
        // counted from this same list, so placeholders and bound values agree in number.
        const QVariantList list = boundProfiles(m_profiles);
        db::Rows rows = m_state.connection().query(
            sql.select() + QStringLiteral(" where mprf in ") + marks(list.size()) + sql.orderBy(), list);
        // The first row is fetched before the file is created, so an empty result does not get as
        // far as creating one.
        if (!rows.next()) {
            m_state.setError(101, QStringLiteral("Error : Zqmap101 - No Data Present in Zqmap101 Table"));
            return false;
        }
        auto file = m_state.createProfileFile(format::Zqmap101File);
        FlatLineWriter lines(*file, sql.name(), columnsOf(format::FlatHierarchyColumns));
        TextRow row;
        // The first row is already fetched, so the test comes at the end; a loop that began with
        // rows.next() would drop that row.
        do {
            row.read(rows);
            lines.write(row, sql);
        } while (rows.next());
        file->close();
        return true;
    });
}

// Takes the same course as exportZqmap101 for the zqmap105 rows, with error 105 when there are
// none. It is run only with revisions, so an export without them does not need such rows.
bool MultiProfileExport::exportZqmap105()
{
    return m_state.step(QStringLiteral("UnSpecified Error: --Zqmap105--"), [&] {
        const TableSql sql(QStringLiteral("zqmap105"));
        const QVariantList list = boundProfiles(m_profiles);
        db::Rows rows = m_state.connection().query(
            sql.select() + QStringLiteral(" where mprf in ") + marks(list.size()) + sql.orderBy(), list);
        if (!rows.next()) {
            m_state.setError(105, QStringLiteral("Error : Zqmap105 - No Data Present in Zqmap105 Table"));
            return false;
        }
        auto file = m_state.createProfileFile(format::Zqmap105File);
        FlatLineWriter lines(*file, sql.name(), columnsOf(format::FlatDevelopmentColumns));
        TextRow row;
        // As in exportZqmap101, the row fetched by the test above must be written before the next
        // one is asked for.
        do {
            row.read(rows);
            lines.write(row, sql);
        } while (rows.next());
        file->close();
        return true;
    });
}

// Looks up the table's layout and file and has writeProfileSetRows write the rows of all listed
// profiles. Unlike the two hierarchy writers it accepts an empty table: the step returns true
// whatever the row count.
bool MultiProfileExport::exportRecords(const char* table, bool revision)
{
    // The name must be one of RecordTables: for another one this stays null, and it is
    // dereferenced below. The names passed by run are all listed.
    const RecordTable* t = nullptr;
    for (const RecordTable& candidate : RecordTables)
        if (qstrcmp(candidate.table, table) == 0)
            t = &candidate;
    return m_state.step(QStringLiteral("UnSpecified Error: --%1--").arg(shownName(table)), [&] {
        const bool headers = qstrcmp(table, "zqmap120") == 0;
        // Stays an empty function for the tables other than zqmap120, whose rows cause no notes
        // here.
        std::function<void(const TextRow&)> onRow;
        if (headers) {
            const TableSql sql(QStringLiteral("zqmap120"));
            // The position is looked up once and captured by value, because this block has ended
            // by the time the rows are written.
            const int logn = sql.index(QStringLiteral("logn"));
            onRow = [&, logn](const TextRow& row) {
                const QString& holder = row.text(size_t(logn));
                // An empty logn means no note. The object is shown as column 0, a hyphen and
                // columns 4 to 6 run together: 10, B40, c and x give 10-B40cx.
                if (!holder.isEmpty())
                    m_state.note(QStringLiteral("Object Exported ") + row.text(0) + QLatin1Char('-') +
                                 row.text(4) + row.text(5) + row.text(6) +
                                 QStringLiteral(" but was Checked out by user ") + holder);
            };
        }
        // Revisions travel whole, under whatever VRC; mapping rows leave the checked-out copies.
        const qint64 rows =
            writeProfileSetRows(m_state, *t->layout, t->file, m_profiles,
                                revision ? CheckedOutCopies::Take : CheckedOutCopies::Leave, onRow);
        // Having no rows is worth a remark for zqmap120 but is no error.
        if (headers && rows == 0)
            m_state.append(format::Tab3 + QStringLiteral("No Conversion Rules Present"));
        return true;
    });
}

} // namespace qorx::impexp

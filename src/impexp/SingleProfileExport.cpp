/*
 * Exports one profile with its dictionary data, mapping objects, functions and codes, and library
 * includes. run() drives the steps in a fixed order: the profile step sets m_head and m_chain,
 * which the object steps depend on, and the record files must be open before the first object is
 * written. An object is looked for in the profile itself and then, if the options allow, level by
 * level in its parents. Wherever it is found, its records carry the head of the exported profile.
 * A step that returns false ends the export.
 */
#include "SingleProfileExport.h"

#include "DictionaryWriters.h"
#include "ExportFile.h"
#include "ExportFormat.h"
#include "ExportState.h"
#include "LibraryWriters.h"
#include "QorxError.h"
#include "RecordWriters.h"
#include "RepositorySchema.h"
#include "Vb.h"
#include "db/Database.h"

#include <QSet>

namespace qorx::impexp {

// The key of one mapping object; the parts are bound trimmed of trailing blanks, as they are
// stored.
struct SingleProfileExport::ObjectKey
{
    qint16 mprf;
    QString vers, rele, cust, pac, mod, tbl;

    QVariantList params() const
    {
        // The order is that of the question marks in objectQuery(): number, version, release,
        // customer, then the three parts of the object. The same list serves each table of the
        // object, whatever its columns are called.
        return {mprf,           vb::RTrim(vers), vb::RTrim(rele), vb::RTrim(cust),
                vb::RTrim(pac), vb::RTrim(mod),  vb::RTrim(tbl)};
    }
};

SingleProfileExport::SingleProfileExport(ExportState& state) : m_state(state) {}

SingleProfileExport::~SingleProfileExport() = default;

bool SingleProfileExport::run()
{
    return m_state.step(QStringLiteral("UnSpecified Error: --ExportSingleProfile-- "), [&] {
        db::Connection& c = m_state.connection();
        const qint16 number = m_state.options().profile;
        m_state.log(QStringLiteral("Exporting Zqmap100 Started : "));
        {
            db::Rows rows = c.query(QStringLiteral("select ") + profileColumns() +
                                        QStringLiteral(" from zqmap100 where mprf = ?"),
                                    {number});
            // Both files are created before the first row is fetched, so they exist even when no
            // profile is found.
            auto profiles = m_state.createProfileFile(format::Zqmap100File);
            auto hierarchy = m_state.createProfileFile(format::Zqmap101File);
            FlatLineWriter profileLines(*profiles, QStringLiteral("zqmap100"),
                                        columnsOf(format::FlatProfileColumns));
            FlatLineWriter hierarchyLines(*hierarchy, QStringLiteral("zqmap101"),
                                          columnsOf(format::FlatHierarchyColumns));
            int count = 0;
            while (rows.next()) {
                Profile profile(readRow(rows));
                // Kept for the whole export: writeRows() and writeObject() pass it with each
                // record, also when the row belongs to a parent.
                m_head = RecordHead{profile.number(), profile.vers(), profile.rele(), profile.cust()};
                profileLines.write(profile.line(true), profile.keyText());
                // The flattened profile is its own and only level.
                hierarchyLines.write({profile.text(0), QStringLiteral("1"), profile.vers(), profile.rele(),
                                      profile.cust(), profile.text(0)},
                                     profile.keyText());
                // The profile is moved away here, so the head and both lines have to be made
                // first. It becomes level 0 of the chain.
                m_chain.emplace(c, std::move(profile));
                ++count;
            }
            profiles->close();
            hierarchy->close();
            // No row is refused here as well as several; without a profile m_chain would be empty
            // and the access to level 0 below would fail.
            if (count != 1) {
                m_state.setError(104,
                                 QStringLiteral("Error : Zqmap100 - More than One profile Existing for the "
                                                "Same Profile No"));
                return false;
            }
        }
        m_state.log(QStringLiteral("Exporting Zqmap100 Ended   : "));

        const Profile& profile = m_chain->at(0);
        // Both applications travel as one text: "S1" and "T1" give "S1|T1". The steps below
        // receive it whole.
        const QString applications = profile.sapp() + QLatin1Char('|') + profile.tapp();
        DictionaryWriters dictionary(m_state);
        struct Step
        {
            const char* name;
            std::function<bool()> run;
        };
        // The order of the entries is the order of the export, and the names serve only the log.
        // The functions capture `dictionary` and `applications` by reference, so they must not
        // outlive this block.
        const Step steps[] = {
            {"Zqddi100",
             [&] { return dictionary.exportTargetTable(QStringLiteral("zqddi100"), applications); }},
            {"Zqddi101", [&] { return dictionary.exportZqddi101(applications); }},
            {"Zqddi140",
             [&] { return dictionary.exportTargetTable(QStringLiteral("zqddi140"), applications); }},
            {"Zqddi150",
             [&] { return dictionary.exportTargetTable(QStringLiteral("zqddi150"), applications); }},
            {"Zqddi160",
             [&] { return dictionary.exportTargetTable(QStringLiteral("zqddi160"), applications); }},
            {"Zqddi200",
             [&] { return dictionary.exportTargetTable(QStringLiteral("zqddi200"), applications); }},
            {"Zqddi220",
             [&] { return dictionary.exportTargetTable(QStringLiteral("zqddi220"), applications); }},
            {"Zqddi230",
             [&] { return dictionary.exportTargetTable(QStringLiteral("zqddi230"), applications); }},
            {"Zqlgy140 and Zqlgy141", [&] { return dictionary.exportZqlgy140(applications); }},
            {"Zqlgy150", [&] { return dictionary.exportZqlgy150(applications); }},
        };
        for (const Step& s : steps) {
            m_state.log(QStringLiteral("Exporting %1 Started : ").arg(QLatin1String(s.name)));
            // A failed step leaves its "Started" line in the log without an "Ended" one, and the
            // steps after it do not run.
            if (!s.run())
                return false;
            m_state.log(QStringLiteral("Exporting %1 Ended   : ").arg(QLatin1String(s.name)));
        }

        m_state.log(QStringLiteral("Exporting Mapping Objects Started : "));
        // The files are opened once for all objects, since each object adds its records to the
        // same set.
        openRecordFiles();
        if (m_state.withRevisions()) {
            m_state.log(QStringLiteral("Exporting Development VRC Information Started: "));
            const TableSql sql(QStringLiteral("zqmap105"));
            // These are flat lines of the whole row without a record head, so they keep the values
            // stored in zqmap105.
            FlatLineWriter lines(*m_development, sql.name(), columnsOf(format::FlatDevelopmentColumns));
            db::Rows rows =
                c.query(sql.select() + QStringLiteral(" where mprf = ?") + sql.orderBy(), {number});
            TextRow row;
            while (rows.next()) {
                row.read(rows);
                lines.write(row, sql);
            }
            // Closed here because closeRecordFiles() does not include this file.
            m_development->close();
            m_state.log(QStringLiteral("Exporting Development VRC Information Completed: "));
        }
        // The objects are listed by the target application alone, not by the joined pair used for
        // the dictionary.
        if (!exportMappingObjects(profile.tapp()))
            return false;
        closeRecordFiles();
        m_state.log(QStringLiteral("Exporting Mapping Objects Ended : "));

        if (!dictionary.exportFunctionsAndCodes())
            return false;

        // The library is the last step: a failure of it still fails the export, with its error.
        if (!LibraryWriters(m_state).exportIncludes(number))
            return false;
        m_state.note(QStringLiteral("Exporting includes completed"));
        return true;
    });
}

void SingleProfileExport::openRecordFiles()
{
    auto open = [&](const QString& name, const format::RecordLayout& layout) {
        return std::make_unique<RecordFile>(m_state.createProfileFile(name), layout);
    };
    m_mo = open(format::Zqmap120File, format::Mo);
    m_qry = open(format::Zqmap130File, format::Qry);
    m_dmp = open(format::Zqmap140File, format::Dmp);
    m_func160 = open(format::Zqmap160File, format::Func160);
    m_mscripts170 = open(format::SingleZqmap170File, format::Mscripts170);
    // Without revisions the members below are not set here. closeRecordFiles() therefore tests
    // each pointer, and run() and writeObject() ask withRevisions() before using them.
    if (!m_state.withRevisions())
        return;
    m_scm125 = open(format::Zqmap125File, format::Scm125);
    m_scm135 = open(format::Zqmap135File, format::Scm135);
    m_scm145 = open(format::Zqmap145File, format::Scm145);
    m_scm165 = open(format::Zqmap165File, format::Scm165);
    m_scm110 = open(format::Zqmap110File, format::Scm110);
    // A plain ExportFile, not a RecordFile: its lines are flat and run() writes them through a
    // FlatLineWriter.
    m_development = m_state.createProfileFile(format::Zqmap105File);
    m_mscripts175 = open(format::SingleZqmap175File, format::Mscripts175);
}

void SingleProfileExport::closeRecordFiles()
{
    for (auto* f : {&m_mo, &m_qry, &m_dmp, &m_func160, &m_mscripts170, &m_scm110, &m_scm125, &m_scm135,
                    &m_scm145, &m_scm165, &m_mscripts175})
        if (*f)
            (*f)->close();
}

bool SingleProfileExport::exportMappingObjects(const QString& application)
{
    return m_state.step(QStringLiteral("Unspecified Error : --ExportMappingObjects-- "), [&] {
        db::Connection& c = m_state.connection();
        // Only the first row in the table's order is looked at; its extn decides which table lists
        // the objects.
        db::Rows kind = c.query(QStringLiteral("select extn from zqddi100 t where appl = ?") +
                                    TableSql(QStringLiteral("zqddi100")).orderBy(),
                                {application});
        if (!kind.next()) {
            m_state.setError(100, QStringLiteral("Error : Zqddi100 - No Data Present for Applications  ") +
                                      application);
            return false;
        }
        // NULL has to be caught before the conversion, which would turn it into 0 and quietly
        // choose zqlgy140.
        if (kind.isNull(0))
            throw QorxError(
                err::InvalidUseOfNull, QStringLiteral("zqddi100"),
                QStringLiteral("Invalid use of Null: zqddi100.extn of the application \"%1\" is NULL")
                    .arg(application));
        // An extn of 1 leads to zqddi140, any other value, such as 0 or 2, to zqlgy140.
        const bool target = toInt16(kind.value(0).toLongLong(), QStringLiteral("zqddi100")) == 1;
        const TableSql tables(target ? QStringLiteral("zqddi140") : QStringLiteral("zqlgy140"));
        // The codes are read first: the objects' own statements run while the list is walked.
        QList<std::array<QString, 3>> codes;
        {
            db::Rows rows = c.query(QStringLiteral("select cpac, cmod, flno from ") + tables.name() +
                                        QStringLiteral(" t where appl = ?") + tables.orderBy(),
                                    {application});
            // The rows come in the table's key order, and the objects are exported in that order.
            while (rows.next())
                codes.append({valueText(rows.value(0)), valueText(rows.value(1)), valueText(rows.value(2))});
        }
        // An application without any table is an error, not an export with empty object files.
        if (codes.isEmpty()) {
            m_state.setError(
                140, (target ? QStringLiteral("Error : Zqddi140 - No Data Present for Applications  ")
                             : QStringLiteral("Error : Zqlgy140 - No Data Present for Applications  ")) +
                         application);
            return false;
        }
        // A table the list holds twice is one table, as the generators take it: its object is
        // written once (twice, its own import would refuse the folder as a repeated key).
        QSet<QString> done;
        for (const auto& [pac, mod, tbl] : codes) {
            // The separator keeps "AB" + "C" apart from "A" + "BC". The parts are trimmed just as
            // ObjectKey::params() trims them, so codes that differ only in trailing blanks, and
            // would find the same rows, count as one.
            const QString key =
                vb::RTrim(pac) + QLatin1Char('\x01') + vb::RTrim(mod) + QLatin1Char('\x01') + vb::RTrim(tbl);
            if (done.contains(key))
                continue;
            done.insert(key);
            // The parts go on untrimmed; trimming for the query happens in params(), so log lines
            // and notes show the code as it was read.
            if (!exportObject(pac, mod, tbl))
                return false;
        }
        return true;
    });
}

bool SingleProfileExport::exportObject(const QString& pac, const QString& mod, const QString& tbl)
{
    const QString code = pac + mod + tbl;
    return m_state.step(QStringLiteral("UnSpecified Error : --ExportObject-- "), [&] {
        // The loop has no bound of its own and ends only through a return. For an object held by
        // the grandparent, levels 0 and 1 write nothing and level 2 writes it, so the nearest
        // level wins and levels are never mixed.
        for (size_t level = 0;; ++level) {
            const Profile& profile = m_chain->at(level);
            const ObjectKey key{
                profile.number(), profile.vers(), profile.rele(), profile.cust(), pac, mod, tbl};
            // With traverseParent off, an object missing from the profile also returns true: it is
            // skipped without a note and the export goes on.
            if (writeObject(key, code) || !m_state.options().traverseParent)
                return true;
            if (!profile.hasParent()) {
                m_state.note(QStringLiteral("No Mapping Rules Present for the Object : ") + code);
                return true;
            }
            const ParentChain::Step up = m_chain->above(level);
            switch (up.kind) {
            // The next pass reads level + 1, so this result has to mean that the chain now holds
            // that level.
            case ParentChain::Kind::Parent:
                break;
            case ParentChain::Kind::Top:
                m_state.note(QStringLiteral("No Mapping Rules Present for the Object : ") + code);
                return true;
            case ParentChain::Kind::Missing:
                // The object would otherwise vanish from the export while it reported success.
                m_state.setError(4, QStringLiteral("Error : --ExportObject-- Parent Profile is missing"));
                return false;
            // Without this case a chain that leads back to itself would keep the loop running for
            // an object that none of its profiles holds.
            case ParentChain::Kind::Cycle:
                m_state.setError(
                    4, QStringLiteral("Error : --ExportObject-- Parent Profile chain has a cycle at "
                                      "profile ") +
                           up.profile->text(0));
                return false;
            }
        }
    });
}

const QString& SingleProfileExport::objectQuery(const QString& table, ObjectColumns columns)
{
    // The statement is kept under the table's name alone, so `columns` counts only on the first
    // call for a table. Each table must always be asked for with the same choice, as the calls
    // here do: Child for zqmap170, Base for zqmap175.
    auto it = m_queries.find(table);
    if (it == m_queries.end()) {
        const TableSql sql(table);
        const QString head = QStringLiteral(" where mprf = ? and vers = ? and rele = ? and cust = ? and ");
        const QString object =
            columns == ObjectColumns::Child  ? QStringLiteral("cpac = ? and cmod = ? and cflno = ?")
            : columns == ObjectColumns::Base ? QStringLiteral("bpac = ? and bmod = ? and bflno = ?")
                                             : QStringLiteral("tcpac = ? and tcmod = ? and tflno = ?");
        it = m_queries.insert(table, sql.select() + head + object + sql.orderBy());
    }
    // The reference points into m_queries; callers hand it straight to query() and do not keep it.
    return *it;
}

qint64 SingleProfileExport::writeRows(const QString& table, const QVariantList& key, RecordFile& file,
                                      bool firstOnly, ObjectColumns columns)
{
    db::Rows rows = m_state.connection().query(objectQuery(table, columns), key);
    qint64 n = 0;
    for (; rows.next(); ++n) {
        // m_row is shared with writeObject(), so each read replaces what the last one left there.
        m_row.read(rows);
        file.write(m_row, &m_head);
        // Further rows are ignored and the result is 1. Otherwise it is the number of rows
        // written: 3 for three rows, 0 for none, which writeRevisions() tests.
        if (firstOnly)
            return 1;
    }
    return n;
}

bool SingleProfileExport::writeObject(const ObjectKey& key, const QString& code)
{
    const QVariantList params = key.params();
    {
        db::Rows rows = m_state.connection().query(objectQuery(QStringLiteral("zqmap120")), params);
        // The zqmap120 row decides whether the object exists at this level. False is returned
        // before anything is written, so exportObject() can try the parent; rows in the other
        // tables without this header are not exported.
        if (!rows.next())
            return false;
        m_state.log(QStringLiteral("Exporting Mapping Object ") + code + QStringLiteral(" Started "));
        m_row.read(rows);
        m_mo->write(m_row, &m_head);
        // Looked up once for the whole program run, as the column's position is the same for each
        // object.
        static const int logn = TableSql(QStringLiteral("zqmap120")).index(QStringLiteral("logn"));
        // A reference into m_row, good only until the next read; the note has to be made before
        // writeRows() is called below.
        const QString& holder = m_row.text(size_t(logn));
        if (!holder.isEmpty())
            m_state.note(QStringLiteral("Object Exported ") + m_row.text(4) + m_row.text(5) + m_row.text(6) +
                         QStringLiteral(" but was Checked out by user ") + holder);
    }
    // zqmap130 and zqmap140 may hold many rows for an object and all are written; from zqmap160
    // and zqmap170 only the first is taken.
    writeRows(QStringLiteral("zqmap130"), params, *m_qry, false);
    writeRows(QStringLiteral("zqmap140"), params, *m_dmp, false);
    writeRows(QStringLiteral("zqmap160"), params, *m_func160, true);
    writeRows(QStringLiteral("zqmap170"), params, *m_mscripts170, true, ObjectColumns::Child);
    m_state.log(QStringLiteral("Exporting Mapping Object ") + code + QStringLiteral(" Completed "));
    // The revisions are read with the same key, so they come from the level where the object was
    // found.
    if (m_state.withRevisions())
        writeRevisions(params, code);
    return true;
}

void SingleProfileExport::writeRevisions(const QVariantList& key, const QString& code)
{
    m_state.log(QStringLiteral("Exporting Revisions for Mapping Object ") + code +
                QStringLiteral(" Started "));
    // Without a revision header the copies are not exported, whatever they hold.
    if (writeRows(QStringLiteral("zqmap110"), key, *m_scm110) == 0) {
        m_state.note(QStringLiteral("No Revisions Present"));
    } else {
        writeRows(QStringLiteral("zqmap125"), key, *m_scm125);
        writeRows(QStringLiteral("zqmap135"), key, *m_scm135);
        writeRows(QStringLiteral("zqmap145"), key, *m_scm145);
        writeRows(QStringLiteral("zqmap165"), key, *m_scm165);
        writeRows(QStringLiteral("zqmap175"), key, *m_mscripts175, false, ObjectColumns::Base);
    }
    m_state.log(QStringLiteral("Exporting Revisions for Mapping Object ") + code +
                QStringLiteral(" Completed "));
}

} // namespace qorx::impexp

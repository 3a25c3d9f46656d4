/*
 * Runs one XML generation for a migration profile: reads the profile, picks the target tables by a
 * list of codes or by a range, and handles them one after another in batches. For each table a
 * mapping header is searched from the profile up through its parents, and the header's status then
 * decides whether a document is written or the object is skipped. The caches and pointers the
 * tables share are kept in the generator context, set up when the run starts and dropped when it
 * ends. A table without a header, or an object that fails with a logged error, only adds to a
 * count, while an exception that reaches the run ends it without a summary.
 */
#include "GenerationRun.h"

#include "Clock.h"
#include "DictionarySections.h"
#include "DocumentWriter.h"
#include "GeneratorContext.h"
#include "RepositoryKeys.h"
#include "RuleText.h"
#include "Vb.h"

#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>

namespace qorx::xmlgen {

namespace {

// Cut or padded on the right to exactly `width` characters: at width 4, "12" gives "12" and two
// blanks, and "12345" gives "1234". Codes joined from such parts keep each part at a fixed place.
QString fixedWidth(const QString& s, int width)
{
    return s.left(width).leftJustified(width, QLatin1Char(' '));
}

// A profile column the run converts without a NULL test.
QString required(const Record& r, const char* column, const char* table = "zqmap100")
{
    // Tested before the text is taken, so that a NULL ends the run with error 94 naming the column
    // instead of passing for a blank value.
    if (isNull(r, column))
        throw QorxError(94, QStringLiteral("XML Generation"),
                        QStringLiteral("Invalid use of Null: column %1 of %2").arg(QLatin1String(column), QLatin1String(table)));
    return text(r, column);
}

// The locale is fixed, so that 1234567 reads as 1,234,567 in the log whatever the machine's own
// settings are.
QString grouped(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

} // namespace

// Takes what stands between each pair of quotes and passes over the rest: "'A','M'" gives A and M.
// A letter without quotes is not found, and a list without quotes gives no letters.
QStringList GenerationRun::statusLetters(const QString& statusList)
{
    QStringList letters;
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    auto it = quoted.globalMatch(statusList);
    while (it.hasNext())
        letters << it.next().captured(1);
    return letters;
}

// A table handled to its end has added to exactly one of written, M-script parts, without mappings
// and errors, so these four sum to the TOTAL line. A new way out of handleTable or decide must add
// to one of them to keep that so.
QStringList GenerationRun::summaryLines(const RunCounts& c)
{
    const QString tabs = QStringLiteral("\t\t");
    return {
        QString(132, QLatin1Char('-')),
        tabs + QStringLiteral("Total No. Of Mapping Objects for which XML Generation was successful  =  ") + grouped(c.written),
        tabs + QStringLiteral("Total No. Of Mapping Objects that are Part of M-SCRIPT                =  ") +
            grouped(c.mscriptParts),
        tabs + QStringLiteral("Total No. Of Mapping Objects that Doesn't Have Mappings               =  ") +
            grouped(c.withoutMappings),
        tabs + QStringLiteral("Total No. Of Mapping Objects that had ERRORS while XML GENERATAION    =  ") + grouped(c.errors),
        QString(133, QLatin1Char('-')),
        tabs + QString(55, QLatin1Char(' ')) + QStringLiteral("TOTAL") + QString(10, QLatin1Char(' ')) + QStringLiteral("=  ") +
            grouped(c.tables),
        QString(133, QLatin1Char('-')),
    };
}

QString GenerationRun::now() const
{
    return vb::GeneralDateNow();
}

// The development V-R-C is left blank here, which searchHeader takes as there being none;
// readDevelopmentVrc fills it afterwards where it is wanted. The columns read through `required`
// throw on NULL.
GenerationRun::Profile GenerationRun::readProfile(const Record& row)
{
    Profile p;
    p.mprf = row.value(QStringLiteral("mprf")).toLongLong();
    p.sapp = required(row, "sapp");
    p.tapp = required(row, "tapp");
    p.vers = fixedWidth(required(row, "vers"), 4);
    p.rele = fixedWidth(required(row, "rele"), 2);
    p.cust = fixedWidth(required(row, "cust"), 4);
    // A profile without a parent may hold NULL there: it reads as blanks, as in legacy runs.
    p.verf = fixedWidth(text(row, "verf"), 4);
    p.relf = fixedWidth(text(row, "relf"), 2);
    p.cusf = fixedWidth(text(row, "cusf"), 4);
    p.deph = toInt16(required(row, "deph").toLongLong(), QStringLiteral("XML Generation"));
    p.scme = schema::underRevisionControl(text(row, "scme"));
    p.dver = QString(4, QLatin1Char(' '));
    p.drel = QString(2, QLatin1Char(' '));
    p.dcus = QString(4, QLatin1Char(' '));
    return p;
}

// Without a row the three parts stay blank, and the search goes by the profile's own V-R-C alone.
// With one, a NULL in any part throws error 94.
void GenerationRun::readDevelopmentVrc(Profile& p)
{
    if (const std::optional<Record> dev = m_ctx.repo().developmentVrc(p.mprf)) {
        p.dver = fixedWidth(required(*dev, "dver", "zqmap105"), 4);
        p.drel = fixedWidth(required(*dev, "drel", "zqmap105"), 2);
        p.dcus = fixedWidth(required(*dev, "dcus", "zqmap105"), 4);
    }
}

// At each profile the development V-R-C is tried before the profile's own, so a header under
// development wins over the one it was taken from. The key returned is the one that matched: when
// the header comes from a parent, it carries the parent's profile number and V-R-C, and decide
// passes that key on to the writer.
std::optional<GenerationRun::Found> GenerationRun::searchHeader(const Profile& start, const QString& pac,
                                                                const QString& mod, const QString& tbl)
{
    Profile current = start;
    // Holds the starting profile from the outset, so that a parent chain leading back to it is
    // caught as well as a loop further up. Without it such a chain would be followed for ever.
    QSet<qint64> searched{current.mprf};
    for (;;) {
        // Tested before any header is read: a profile with a depth below 1 gives nothing itself
        // and ends the search, even when it is the first one.
        if (current.deph < 1)
            return std::nullopt;
        ObjectKey key{current.mprf, current.vers, current.rele, current.cust, pac, mod, tbl};
        if (!vb::Trim(current.dver).isEmpty()) {
            ObjectKey dev{current.mprf, current.dver, current.drel, current.dcus, pac, mod, tbl};
            if (std::optional<Record> h = m_ctx.header(dev, m_statuses))
                return Found{*h, dev};
        }
        if (std::optional<Record> h = m_ctx.header(key, m_statuses))
            return Found{*h, key};
        // Without traversal only the starting profile is searched, under its one or two V-R-Cs.
        if (!m_settings.traverse)
            return std::nullopt;
        const std::optional<Record> parent =
            m_ctx.repo().profileByVrc(vb::Trim(current.verf), vb::Trim(current.relf), vb::Trim(current.cusf));
        // The top of the chain is an ordinary end: the table counts as one without mappings, not
        // as an error.
        if (!parent)
            return std::nullopt;
        Profile next = readProfile(*parent);
        if (searched.contains(next.mprf))
            throw QorxError(125, QStringLiteral("XML Generation"),
                            QStringLiteral("The parent V-R-C ") + vb::Trim(current.verf) + QLatin1Char('-') +
                                vb::Trim(current.relf) + QLatin1Char('-') + vb::Trim(current.cusf) +
                                QStringLiteral(" of Migration Profile No. ") + QString::number(current.mprf) +
                                QStringLiteral(" leads back to Migration Profile No. ") + QString::number(next.mprf) +
                                QStringLiteral(": the chain of parent profiles has a cycle."));
        searched.insert(next.mprf);
        // Each parent needs its own development V-R-C, as the one of the profile below belongs to
        // another profile number.
        if (m_settings.considerCheckedOut && next.scme)
            readDevelopmentVrc(next);
        current = next;
    }
}

// True means that the run went through all its tables, not that each object was written: the
// counts tell that. False comes only from an exception, whose text is then in the context's
// errorDescription and in the log.
bool GenerationRun::run()
{
    m_counts = RunCounts{};
    // The context's count is not set back here, so the run's own errors are the difference taken
    // at the end: 5 before and 8 after give 3.
    const qint64 errorsAtStart = m_ctx.errorsLogged;
    DomainDetailsByKey domains;
    m_ctx.runDomains = &domains;
    m_ctx.runRecentDomains.reset();
    m_ctx.folders.clear();
    m_ctx.forgetRunAnswers();
    m_ctx.runKeepsSourceDomains = true;
    // The context points at the local `domains`, so the pointer must be cleared on every way out.
    // Declared after `domains`, the guard runs before that is destroyed. It also clears `batch`,
    // which stays set when handling a table throws.
    const auto forget = qScopeGuard([&] {
        m_ctx.runDomains = nullptr;
        m_ctx.runRecentDomains.reset();
        m_ctx.batch = nullptr;
        m_ctx.folders.clear();
        m_ctx.runKeepsSourceDomains = false;
        m_ctx.forgetRunAnswers();
    });
    try {
        m_ctx.repo().runStarts();
        const qint64 mprf = m_settings.migrationProfile;
        const std::optional<Record> row = m_ctx.repo().profile(mprf);
        if (!row)
            throw QorxError(111, QStringLiteral("XML Generation"),
                            QStringLiteral("Migration Profile No. ") + QString::number(mprf) +
                                QStringLiteral(" not available."));
        Profile profile = readProfile(*row);
        if (m_settings.considerCheckedOut) {
            if (profile.scme)
                readDevelopmentVrc(profile);
            // Added whenever checked-out objects are considered, whether or not this profile is
            // under revision control, since a parent reached later may be. It must come before the
            // letters are read: "'A'" becomes "'A','C'" and gives A and C.
            m_settings.statusList += QStringLiteral(",'C'");
        }
        m_statuses = statusLetters(m_settings.statusList);

        TableCodeList tables;
        const TableRange& r = m_settings.range;
        if (!vb::Trim(m_settings.selectedObjects).isEmpty()) {
            // Split before the quotes are put in, so that targetTables gets bare codes: "A,B"
            // gives A and B here, while the setting itself becomes 'A','B'.
            const QStringList codes = m_settings.selectedObjects.split(QLatin1Char(','));
            m_settings.selectedObjects =
                QLatin1Char('\'') + QString(m_settings.selectedObjects).replace(QStringLiteral(","), QStringLiteral("','")) +
                QLatin1Char('\'');
            tables = m_ctx.repo().targetTables(vb::Trim(profile.tapp), codes);
        } else {
            tables = m_ctx.repo().targetTables(vb::Trim(profile.tapp), r);
        }
        if (tables.empty())
            throw QorxError(123, QStringLiteral("XMLGeneration"),
                            QStringLiteral("No Mapping Objects exists to generate XML Files for the selected Range  ") +
                                r.fromPac + r.fromMod + r.fromTbl + QStringLiteral(" TO ") + r.toPac + r.toMod + r.toTbl +
                                QStringLiteral(" Please select a valid range."));
        // Built only now because it copies the status letters and the profile's V-R-C, both of
        // which must be final.
        ReadAhead ahead{profile.mprf, profile.vers, profile.rele, profile.cust, m_statuses, profile.tapp, {}, false};
        // Read on the run's thread: a second thread reads for more processor time, and faster
        // only where a core is free. A server is sent each batch's statements ahead.
        ahead.readsAside = false;
        forEachInBatches(m_ctx.repo(), std::move(ahead), tables, [&](const TableCode& table, const Batch& batch) {
            m_ctx.batch = &batch;
            handleTable(profile, table);
            m_ctx.batch = nullptr;
        });
        m_counts.errorsLogged = m_ctx.errorsLogged - errorsAtStart;
        for (const QString& line : summaryLines(m_counts))
            m_ctx.logLine(line);
        return true;
    } catch (...) {
        // Errors of the set-up and those thrown out of a table's handling all end here, turned
        // into one form, so the caller needs to look only at the result.
        const QorxError e = asQorxError(std::current_exception());
        const QString message = QString::number(e.number()) + QLatin1Char('-') + e.description();
        m_ctx.errorDescription = message;
        m_ctx.logLine(message);
        return false;
    }
}

// Counted before the search, so the progress callback and the log number the tables from 1,
// including those without mappings.
void GenerationRun::handleTable(const Profile& profile, const TableCode& row)
{
    const QString pac = fixedWidth(row.pac, 2);
    const QString mod = fixedWidth(row.mod, 3);
    const QString tbl = fixedWidth(row.tbl, 3);
    // Always 2 + 3 + 3 = 8 characters: "ab", "c" and "001" give "abc", two blanks and "001".
    const QString code = pac + mod + tbl;
    ++m_counts.tables;
    if (m_settings.progress)
        m_settings.progress(m_counts.tables, code);
    m_ctx.logLine(QLatin1Char('(') + QString::number(m_counts.tables) + QStringLiteral(".)") + Tab + now() + Tab +
                  QStringLiteral("Started exporting the Conversion Object: ") + code + QStringLiteral(" as XML File."));
    const std::optional<Found> found = searchHeader(profile, pac, mod, tbl);
    if (!found) {
        m_ctx.logLine(QStringLiteral("\t\tWARNING:- No Mappings maintained for the table :") + code + CrLf);
        m_ctx.logLine();
        ++m_counts.withoutMappings;
        return;
    }
    // Counts the headers found, whatever decide then does with them.
    ++m_counts.objects;
    decide(profile, *found);
}

// The status tests come before anything is written, and the first that applies ends the object
// with one count and a log line. What passes them all goes to one of the two writers.
void GenerationRun::decide(const Profile& profile, const Found& found)
{
    const Record& h = found.header;
    const ObjectKey& key = found.key;
    const QString code = key.code();
    const QString stat = vb::Trim(text(h, "stat"));
    const QString where = QStringLiteral("Conversion Object ") + code + QStringLiteral(" in Profile No. ") +
                          QString::number(key.mprf) + QStringLiteral(" V-R-C  - ") + key.vers + QLatin1Char('-') +
                          key.rele + QLatin1Char('-') + key.cust;
    // An expired object counts among the errors although nothing is logged as one.
    if (stat == QLatin1String("X")) {
        m_ctx.logLine(Tab + where + QStringLiteral(" Skipped as STATUS is ** EXPIRE**"));
        ++m_counts.errors;
        return;
    }
    // With any other generation option an object in this status goes on to be written.
    if (stat == QLatin1String("E") && m_settings.generationOption == 4) {
        m_ctx.logLine(Tab + where + QStringLiteral(" Skipped as STATUS is ** ERROR **"));
        ++m_counts.errors;
        return;
    }
    const QString precondition = vb::Trim(text(h, "prtx"));
    const QString comment = text(h, "comt");
    if (stat == QLatin1String("D")) {
        m_ctx.logLine(QStringLiteral("\t\t") + where + QStringLiteral(" Skipped as STATUS is *Comment-Only*"));
        ++m_counts.withoutMappings;
        return;
    }
    // Status M alone does not skip: a precondition or a comment is enough for a document. The
    // precondition is trimmed before this test, the comment is not.
    if (stat == QLatin1String("M") && precondition.isEmpty() && comment.isEmpty()) {
        m_ctx.logLine(QStringLiteral("\t\t") + where + QStringLiteral(" Skipped as *No Rules Maintained*"));
        ++m_counts.withoutMappings;
        return;
    }
    const QString sourceTables = text(h, "stbl");
    // Emptied for each object, so that nothing split for the one before reaches this document.
    m_ctx.splitDeclarations.clear();
    m_ctx.splitConditions.clear();
    // A NULL in the column reads as not being an M-script.
    const bool mscript = !isNull(h, "isms") && h.value(QStringLiteral("isms")).toLongLong() != 0;
    bool ok = false;
    // An object whose writing logged an error is not written successfully, whatever the writer
    // returned (a field stored twice in the dictionary logs 457 and the document is still made).
    const qint64 errorsBefore = m_ctx.errorsLogged;
    DocumentWriter writer(m_ctx);
    if (mscript) {
        // Only M-scripts are looked up: one whose code is already in the list is not written a
        // second time. The list is one text of codes, each ended by a comma.
        if (m_ctx.listOfXMLGenerated.contains(code)) {
            m_ctx.logLine(Tab + now() + Tab + QStringLiteral("Skipped Mapping object: ") + code +
                          QStringLiteral(" as it is a part of an M-script. "));
            m_ctx.logLine();
            ++m_counts.mscriptParts;
            return;
        }
        ok = writer.createMScriptXml(key, profile.sapp, profile.tapp, precondition, sourceTables);
    } else {
        ok = writer.createXml(key, profile.sapp, profile.tapp, precondition, sourceTables);
    }
    if (!ok || m_ctx.errorsLogged != errorsBefore) {
        ++m_counts.errors;
        return;
    }
    // Appended piece by piece: a joined piece reserves the list's exact size, which copies the whole
    // list again for every object.
    m_ctx.listOfXMLGenerated.append(code).append(QLatin1Char(','));
    // This list belongs to the run's counts and starts empty with them, whereas the context's list
    // is the one the M-script test above reads.
    m_counts.writtenList.append(code).append(QLatin1Char(','));
    m_ctx.logLine(Tab + now() + Tab + QStringLiteral("Completed exporting Mapping object: ") + code +
                  QStringLiteral(" as XML SUCCESSFULLY."));
    m_ctx.logLine();
    ++m_counts.written;
}

} // namespace qorx::xmlgen

/*
 * Exports a range or list of mapping objects as XML documents and then writes the files that go
 * with them. run reads the profile, settles the kind of target and the wanted statuses, selects
 * the tables and passes them in batches to handleTable, which finds the object's header with
 * lookUp and gives it to handleObject to skip or write. The steps share the context: its batch,
 * error counter, split conditions and component list carry state from one step or object to the
 * next. The side files come last, after the summary is logged.
 */
#include "LegacyRun.h"

#include "FileCipher.h"
#include "FileSystem.h"
#include "GenerationRun.h"
#include "LegacyContext.h"
#include "LegacyDocument.h"
#include "LegacySplit.h"
#include "MScriptDocument.h"
#include "RepositoryKeys.h"
#include "RuleText.h"
#include "SideFiles.h"
#include "Vb.h"

#include <QLocale>
#include <QSet>

namespace qorx::xmlgen::legacy {

namespace {

// Groups by thousands in the US manner whatever the system locale is: 1234567 gives 1,234,567.
QString grouped(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

// Only NULL is refused, with error 94; an empty value passes and is returned as it is.
QString required(const Record& r, const char* column)
{
    if (isNull(r, column))
        throw QorxError(94, QStringLiteral("GenerateXMLFile"),
                        runtimeErrorText(94) + QStringLiteral(": column ") + QLatin1String(column) +
                            QStringLiteral(" of zqmap100"));
    return text(r, column);
}

// The parts are brought to widths 4, 2 and 4, so that VRCs from different rows and columns compare
// equal part by part.
LegacyRun::Vrc vrcOf(const Record& r, const char* vers, const char* rele, const char* cust)
{
    return {fixedWidth(text(r, vers), 4), fixedWidth(text(r, rele), 2), fixedWidth(text(r, cust), 4)};
}

// The codes of a selection list; a list that an earlier run already quoted reads the same.
QStringList listedCodes(const QString& list)
{
    QStringList codes;
    for (QString code : list.split(QLatin1Char(','))) {
        // All leading and trailing quotes go, not just one: selectTables quotes the list anew in
        // each run, so A,B becomes 'A','B' and a second run would find two quotes around each
        // code.
        while (code.startsWith(QLatin1Char('\'')))
            code.remove(0, 1);
        while (code.endsWith(QLatin1Char('\'')))
            code.chop(1);
        codes << code;
    }
    return codes;
}

} // namespace

// The version alone decides; a blank version makes the VRC blank whatever release and customer
// hold.
bool LegacyRun::Vrc::isBlank() const
{
    return vb::Trim(vers).isEmpty();
}

// The total counts each table taken, including expired objects and M-script components that raise
// no other counter, so it can exceed the sum of the three lines above it.
QStringList LegacyRun::summaryLines(const LegacyRunCounts& c)
{
    const QString tabs = QStringLiteral("\t\t");
    return {
        QString(132, QLatin1Char('-')),
        tabs + QStringLiteral("Total No. Of Mapping Objects for which XML Generation was successful  =  ") +
            grouped(c.generated),
        tabs + QStringLiteral("Total No. Of Mapping Objects that Doesn't Have Mappings               =  ") +
            grouped(c.withoutMappings),
        tabs + QStringLiteral("Total No. Of Mapping Objects that had ERRORS while XML GENERATAION    =  ") +
            grouped(c.errors),
        QString(133, QLatin1Char('-')),
        tabs + QString(55, QLatin1Char(' ')) + QStringLiteral("TOTAL") + QString(10, QLatin1Char(' ')) +
            QStringLiteral("=  ") + grouped(c.tables),
        QString(133, QLatin1Char('-')),
    };
}

// Throws error 94 when a mandatory column is NULL, which ends the run before any table is
// selected.
LegacyRun::Profile LegacyRun::readProfile(const Record& row)
{
    Profile p;
    p.mprf = row.value(QStringLiteral("mprf")).toLongLong();
    p.sapp = fixedWidth(required(row, "sapp"), 15);
    p.tapp = fixedWidth(required(row, "tapp"), 15);
    p.vrc = {fixedWidth(required(row, "vers"), 4), fixedWidth(required(row, "rele"), 2),
             fixedWidth(required(row, "cust"), 4)};
    // A profile without a parent has no parent VRC: it reads as blanks.
    p.parent = vrcOf(row, "verf", "relf", "cusf");
    // Limits the levels lookUp searches; text that is not a number reads as 0, and then no object
    // is found.
    p.depth = required(row, "deph").toLongLong();
    p.lookupAppl = text(row, "apln");
    p.revisionControl = schema::underRevisionControl(text(row, "scme"));
    // Blank stands for no development VRC; run replaces it when checked-out objects count and the
    // profile is under revision control.
    p.dev = Vrc{fixedWidth({}, 4), fixedWidth({}, 2), fixedWidth({}, 4)};
    return p;
}

// A profile without a development row gives the blank VRC, which lookUp takes as a sign to search
// under the profile's own VRC.
LegacyRun::Vrc LegacyRun::developmentVrc(qint64 mprf)
{
    if (const std::optional<Record> dev = m_ctx.repo().developmentVrc(mprf))
        return vrcOf(*dev, "dver", "drel", "dcus");
    return Vrc{fixedWidth({}, 4), fixedWidth({}, 2), fixedWidth({}, 4)};
}

// A list of selected objects wins over the range, which is then not looked at. The kind of target
// must be settled before, since it decides which tables are read.
TableCodeList LegacyRun::selectTables(const Profile& p)
{
    XmlRepository& repo = m_ctx.repo();
    const QString appl = vb::Trim(p.tapp);
    if (!vb::Trim(m_settings.selectedObjects).isEmpty()) {
        // The codes are taken out before the setting is rewritten, so the repository gets them
        // without quotes.
        const QStringList codes = listedCodes(m_settings.selectedObjects);
        m_settings.selectedObjects =
            QLatin1Char('\'') +
            QString(m_settings.selectedObjects).replace(QStringLiteral(","), QStringLiteral("','")) +
            QLatin1Char('\'');
        return m_ctx.targetIsLegacy ? repo.legacyTables(appl, codes) : repo.targetTables(appl, codes);
    }
    const TableRange range{m_settings.packageFrom, m_settings.packageTo, m_settings.moduleFrom,
                           m_settings.moduleTo,    m_settings.tableFrom, m_settings.tableTo};
    return m_ctx.targetIsLegacy ? repo.legacyTables(appl, range) : repo.targetTables(appl, range);
}

// Errors thrown inside, such as 111 for a missing profile or 123 for an empty selection, are
// handed to the context and end in a false result. Documents written before a failure stay.
bool LegacyRun::run()
{
    m_counts = LegacyRunCounts{};
    // The context's counter goes on over several runs, so this run's share is the difference from
    // here.
    const qint64 errorsAtStart = m_ctx.errorsLogged;
    // Stays true when no split information is asked for, so that only a failed write reads as
    // false.
    m_splitInfoWritten = true;
    // Translations are kept for this run alone.
    struct KeptForTheRun
    {
        // Bound to the scope of run, outside the try block: the clean-up also happens on a
        // failure, but only after the handler has logged it.
        LegacyContext& ctx;
        explicit KeptForTheRun(LegacyContext& c) : ctx(c)
        {
            ctx.forgetTranslations();
            ctx.keepTranslations = true;
            ctx.folders.clear();
        }
        ~KeptForTheRun()
        {
            // An exception in handleTable skips the reset in the callback, and the pointer would
            // outlive its batch.
            ctx.batch = nullptr;
            ctx.keepTranslations = false;
            ctx.forgetTranslations();
            ctx.folders.clear();
        }
    } kept(m_ctx);
    try {
        m_ctx.repo().runStarts();
        XmlRepository& repo = m_ctx.repo();
        const qint64 mprf = m_settings.migrationProfile;
        const QList<qint64> parents = repo.parentProfiles(mprf);
        if (parents.isEmpty()) {
            // Without parents the list is the profile's own number behind a space: 12 gives " 12".
            // Parents 12 and 7 are joined as 12,7.
            m_ctx.parentProfileList = QStringLiteral(" ") + QString::number(mprf);
        } else {
            for (const qint64 parent : parents)
                m_ctx.parentProfileList +=
                    (m_ctx.parentProfileList.isEmpty() ? QString() : QStringLiteral(",")) +
                    QString::number(parent);
        }
        const std::optional<Record> row = repo.profile(mprf);
        if (!row)
            throw QorxError(111, QStringLiteral("XML Generation"),
                            QStringLiteral("Migration Profile No. ") + QString::number(mprf) +
                                QStringLiteral(" not available."));
        Profile profile = readProfile(*row);

        // Settled before the table bounds are padded and the tables selected, as both depend on
        // it.
        m_ctx.targetIsLegacy = !repo.isTargetErpApplication(profile.tapp);
        if (!m_ctx.targetIsLegacy) {
            // Three zeros in front and the last three characters kept: 7 becomes 007, an empty
            // bound 000, and 12345 is cut to 345.
            m_settings.tableFrom = vb::Right(QStringLiteral("000") + m_settings.tableFrom, 3).toLower();
            m_settings.tableTo = vb::Right(QStringLiteral("000") + m_settings.tableTo, 3).toLower();
        }
        if (m_ctx.considerCheckedOut && profile.revisionControl)
            profile.dev = developmentVrc(profile.mprf);
        // Status C is looked for only when checked-out objects are considered; lookUp passes over
        // headers of statuses not listed here.
        m_statuses =
            GenerationRun::statusLetters(QStringLiteral("'V','G','M','E','X','D'") +
                                         (m_ctx.considerCheckedOut ? QStringLiteral(",'C'") : QString()));

        const TableCodeList tables = selectTables(profile);
        if (tables.empty())
            throw QorxError(
                123, QStringLiteral("XML Generation"),
                QStringLiteral("No Mapping Objects exists to generate XML Files for the selected Range  ") +
                    m_settings.packageFrom + m_settings.moduleFrom + m_settings.tableFrom +
                    QStringLiteral(" TO ") + m_settings.packageTo + m_settings.moduleTo + m_settings.tableTo +
                    QStringLiteral(" Please select a valid range."));
        // Read ahead under the VRC the search tries first.
        const Vrc first = profile.dev.isBlank() ? profile.vrc : profile.dev;
        forEachInBatches(m_ctx.repo(),
                         {profile.mprf, first.vers, first.rele, first.cust, m_statuses, profile.tapp, {}, true},
                         tables, [&](const TableCode& table, const Batch& batch) {
                             // The batch is in the context only while its table is handled, so the
                             // side files written later do not see it.
                             m_ctx.batch = &batch;
                             handleTable(profile, table);
                             m_ctx.batch = nullptr;
                         });
        m_counts.errorsLogged = m_ctx.errorsLogged - errorsAtStart;
        for (const QString& line : summaryLines(m_counts))
            m_ctx.logLine(line);
        // A side file that fails makes the whole run false, although the documents are already
        // written and counted.
        return writeSideFiles(profile);
    } catch (...) {
        // Without a log stream this write fails too, and that failure is the caller's.
        m_ctx.failWith(Handler::Standard, asQorxError(std::current_exception()));
        return false;
    }
}

// The files are made in a fixed order and the first failure stops the rest, so a failing
// Schema.ini leaves the conversion codes written and the lookup file unmade. The errors thrown
// here are caught in run.
bool LegacyRun::writeSideFiles(const Profile& profile)
{
    SideFiles files(m_ctx);
    QString codes;
    if (!files.conversionCodeXml(codes))
        return false;
    codes = vb::Trim(codes);
    QByteArray enciphered;
    // Enciphered before either file is written, so a failure here leaves both files of an earlier
    // run as they were.
    if (!LegacyDocument::encipher(m_ctx, codes, enciphered))
        return false;
    // Like the documents, the run's side files are replaced whole but not flushed to disk one by one:
    // a rerun makes them again.
    fs::writeFileReplacingNoSync(paths::join(m_ctx.xmlPath, QStringLiteral("xConversionCodes")), enciphered);
    // The same text a second time, unenciphered and under the XML extension.
    fs::writeFileReplacingNoSync(paths::join(m_ctx.xmlPath, QStringLiteral("xConversionCodes.XML")),
                           FileCipher::latin1Bytes(codes));
    m_ctx.logLine(QStringLiteral("\t\tConversion Code XML Createad Successfully."));

    if (!files.buildSchemaIni(profile.sapp))
        throw QorxError(124, QStringLiteral("XML Generation"),
                        QStringLiteral("Error encountered while building schema.ini file"));
    m_ctx.logLine(QStringLiteral("\t\tSchema.ini File Built Successfully."));

    if (!profile.lookupAppl.isEmpty()) {
        if (!files.buildLookupApplicationFile(profile.lookupAppl))
            throw QorxError(124, QStringLiteral("XML Generation"),
                            QStringLiteral("Error encountered while Creating LookupApplication file"));
        m_ctx.logLine(QStringLiteral("\t\tLookupApplication  File Built Successfully."));
    }
    // The result goes to its own flag and not into the return value.
    if (m_ctx.splitProcvms)
        m_splitInfoWritten = LegacySplit(m_ctx).writeSplitInfo(
            m_settings.migrationProfile, paths::join(m_ctx.xmlPath, QStringLiteral("splitinfo.xml")));
    return true;
}

// Searches level by level, at most depth levels, each first under the development VRC if there is
// one and then under the profile's own. Say profile 10 has a development VRC and its parent 7 has
// none: the tries are 10 under development, 10 under its own, then 7 under its own. The result
// carries the key that matched, so the object may belong to a parent profile.
std::optional<LegacyRun::Found> LegacyRun::lookUp(const Profile& p, const QString& pac, const QString& mod,
                                                  const QString& tbl)
{
    // Copies that move up with the levels; the given profile stays unchanged, as the first state
    // is rebuilt from it later.
    qint64 mprf = p.mprf;
    Vrc profileVrc = p.vrc, parentVrc = p.parent, dev = p.dev;
    Vrc search = dev.isBlank() ? profileVrc : dev;
    // A level whose profile and VRCs were searched at an earlier level finds nothing new, so the
    // remaining levels are not searched again (a profile without a parent row, or a cycle). The
    // first level's state is noted only once it found nothing: most objects are found there.
    QSet<QString> searched;
    // The separators keep the profile number, which has no fixed width, apart from the VRCs. The
    // parent VRC is part of the state because it decides where the search goes next.
    auto stateOf = [](qint64 profile, const Vrc& searched, const Vrc& own, const Vrc& parent) -> QString {
        return QString::number(profile) + QChar(0x1f) + searched.vers + searched.rele + searched.cust +
               QChar(0x1f) + own.vers + own.rele + own.cust + QChar(0x1f) + parent.vers + parent.rele +
               parent.cust;
    };
    auto state = [&]() -> QString { return stateOf(mprf, search, profileVrc, parentVrc); };
    const Vrc firstSearch = search;
    bool fellBack = false;
    qint64 level = 1;
    while (level <= p.depth) {
        const ObjectKey key{mprf, search.vers, search.rele, search.cust, pac, mod, tbl};
        if (const std::optional<Record> header = m_ctx.header(key, m_statuses))
            return Found{*header, key};
        // Under the development VRC nothing: the profile's own VRC of the same level, once.
        if (search == dev && !fellBack) {
            // This second try does not use up a level. The flag keeps it to one per level; without
            // it, a development VRC equal to the profile's own would repeat the same search
            // endlessly.
            search = profileVrc;
            fellBack = true;
            continue;
        }
        ++level;
        fellBack = false;
        // Without traversal the profile never changes, so the state check below ends the loop once
        // a state repeats.
        if (m_settings.traverse) {
            if (const std::optional<Record> parent = m_ctx.repo().profileByVrc(
                    vb::Trim(parentVrc.vers), vb::Trim(parentVrc.rele), vb::Trim(parentVrc.cust))) {
                // The parent's VRCs and number replace the current ones together; the number must
                // be set before the development VRC is read, which belongs to the new level.
                profileVrc = vrcOf(*parent, "vers", "rele", "cust");
                parentVrc = vrcOf(*parent, "verf", "relf", "cusf");
                mprf = parent->value(QStringLiteral("mprf")).toLongLong();
            }
            // Whether development VRCs count is decided by the starting profile's revision
            // control, for the parents too.
            dev = m_ctx.considerCheckedOut && p.revisionControl
                      ? developmentVrc(mprf)
                      : Vrc{fixedWidth({}, 4), fixedWidth({}, 2), fixedWidth({}, 4)};
            search = dev.isBlank() ? profileVrc : dev;
        }
        if (searched.isEmpty())
            searched.insert(stateOf(p.mprf, firstSearch, p.vrc, p.parent));
        // When no parent row was found the state is the same as before, and the search ends here
        // even if the depth would allow more levels.
        if (searched.contains(state()))
            break;
        searched.insert(state());
    }
    return std::nullopt;
}

// Each table is counted before anything can skip it, so the host's progress starts at 1 and the
// number in the log is the same one.
void LegacyRun::handleTable(const Profile& profile, const TableCode& row)
{
    const QString pac = fixedWidth(row.pac, 2);
    const QString mod = fixedWidth(row.mod, 3);
    const QString tbl = row.tbl;
    // Package and module have fixed widths, so tc, com and 001 give tccom001 and the parts can be
    // told apart by position.
    const QString code = pac + mod + tbl;
    ++m_counts.tables;
    if (m_settings.progress)
        m_settings.progress(m_counts.tables, code);
    m_ctx.logText(QLatin1Char('(') + QString::number(m_counts.tables) + QStringLiteral(".)"));
    m_ctx.logText(nowText() + Tab);
    m_ctx.logText(Tab + QStringLiteral("Started exporting the Mapping Object: ") + code +
                  QStringLiteral(" as XML File.") + CrLf);
    const std::optional<Found> found = lookUp(profile, pac, mod, tbl);
    if (!found) {
        m_ctx.logText(QStringLiteral("\t\tWARNING:- No Mappings maintained for the table :") + code + CrLf);
        m_ctx.logLine();
        ++m_counts.withoutMappings;
        return;
    }
    handleObject(profile, code, *found);
}

bool LegacyRun::listedAsComponent(const QString& code) const
{
    // Whole entries: a code is no part of a longer one.
    return m_ctx.mscriptComponentList.split(QLatin1Char(',')).contains(code);
}

// The checks run in order and the first that applies decides: status first, then missing rules,
// then missing source tables. So an expired object with NULL source tables is merely skipped and
// logs no error.
void LegacyRun::handleObject(const Profile& profile, const QString& code, const Found& found)
{
    const Record& h = found.header;
    const ObjectKey& key = found.key;
    const QString stat = text(h, "stat");
    const QString where = QStringLiteral("Conversion Object ") + code + QStringLiteral(" in Profile No. ") +
                          QString::number(key.mprf) + QStringLiteral(" V-R-C  - ") + key.vers +
                          QLatin1Char('-') + key.rele + QLatin1Char('-') + key.cust;
    // An expired object raises no counter besides the total.
    if (stat == QLatin1String("X")) {
        m_ctx.logLine(Tab + where + QStringLiteral(" Skipped as STATUS is ** EXPIRE**"));
        return;
    }
    if (stat == QLatin1String("E")) {
        m_ctx.logLine(Tab + where + QStringLiteral(" Skipped as STATUS is ** ERROR **"));
        ++m_counts.errors;
        return;
    }
    if (stat == QLatin1String("D")) {
        m_ctx.logLine(QStringLiteral("\t\t") + where +
                      QStringLiteral(" Skipped as STATUS is *Comment-Only*"));
        ++m_counts.withoutMappings;
        return;
    }
    // Status M is skipped only when both texts are empty; one of them is enough for a document.
    if (stat == QLatin1String("M") && text(h, "prtx").isEmpty() && text(h, "comt").isEmpty()) {
        m_ctx.logLine(QStringLiteral("\t\t") + where + QStringLiteral(" Skipped as *No Rules Maintained*"));
        ++m_counts.withoutMappings;
        return;
    }
    if (isNull(h, "stbl")) {
        m_ctx.logError(QStringLiteral("\t\tERROR: Source tables is Null for the table ") + code +
                           QStringLiteral(" in the profile no. ") + QString::number(key.mprf) + CrLf + CrLf,
                       LogWrite::Raw);
        ++m_counts.errors;
        return;
    }
    // The print text is escaped here, before the writers get it, and the source tables are spaced
    // out: a,b becomes a , b.
    LegacyObject object{key, profile.sapp, profile.tapp, escapeXml(text(h, "prtx")),
                        QString(text(h, "stbl")).replace(QStringLiteral(","), QStringLiteral(" , "))};
    // Conditions belong to one object. Left over, they would be merged into the next object's
    // queries, and a source table used again would raise the duplicate error 457 in LegacySplit.
    m_ctx.splitConditions.clear();
    const bool mscript = !isNull(h, "isms") && h.value(QStringLiteral("isms")).toLongLong() != 0;
    if (mscript) {
        if (listedAsComponent(code)) {
            m_ctx.logLine(nowText() + QStringLiteral("\t\tSkipped Mapping object: ") + code +
                          QStringLiteral(" as it is a part of an M-script. "));
            m_ctx.logLine();
            return;
        }
        // An object whose writing logged an error is not written successfully, whatever the
        // writer returned.
        const qint64 errorsBefore = m_ctx.errorsLogged;
        const bool made = MScriptDocument(m_ctx).create(object);
        // Listed as soon as the writer returns true, even if errors were logged meanwhile; the
        // same code met again later is then skipped.
        if (made)
            m_ctx.mscriptComponentList += code + QLatin1Char(',');
        if (made && m_ctx.errorsLogged == errorsBefore) {
            m_ctx.logLine(nowText() + QStringLiteral("\t\tCompleted exporting Mapping object: ") + code +
                          QStringLiteral(" as XML SUCCESSFULLY."));
            ++m_counts.generated;
        } else {
            m_ctx.logLine(nowText() + QStringLiteral("\t\tError in XML Generation for Mapping Object") +
                          code);
            ++m_counts.errors;
        }
        m_ctx.logLine();
        return;
    }
    const qint64 errorsBefore = m_ctx.errorsLogged;
    // The writer must run before the counters are compared, so the order of the two operands
    // matters.
    const bool written = LegacyDocument(m_ctx).create(object) && m_ctx.errorsLogged == errorsBefore;
    m_ctx.logText(nowText() + Tab);
    if (written) {
        m_ctx.logText(Tab + QStringLiteral("Completed exporting Mapping object: ") + code +
                      QStringLiteral(" as XML SUCCESSFULLY.") + CrLf);
        ++m_counts.generated;
    } else {
        m_ctx.logText(Tab + QStringLiteral("Error in XML Generation for Mapping object ") + code + CrLf);
        ++m_counts.errors;
    }
    m_ctx.logLine();
}

} // namespace qorx::xmlgen::legacy

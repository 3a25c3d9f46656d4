/*
 * Runs the recoding search from the command line, prints one tab-separated line per rule and, with
 * --apply, writes the proposed rules. One RecodingSession carries the state through the steps: the
 * search takes the criteria, choose checks them against the repository and adds the profile's
 * data, the localiser copies inherited mapping objects, and only then is the grid filled from the
 * session. Keep that order, as each step works on what the earlier ones left behind. Refusals
 * leave as QorxError, which runRecode turns into a message and an exit status.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "RepoOption.h"

#include "LoginDefaults.h"
#include "MappingObjectLocaliser.h"
#include "QorxError.h"
#include "RuleApplier.h"
#include "RuleGrid.h"
#include "SearchCriteria.h"
#include "db/Database.h"

#include <QSet>

namespace qorx::host {

namespace {

const char* const kUsage =
    "Usage: qorx recode --profile N --code CODE --domains \"D1;D2\" [--range PF MF TF PT MT TT]\n"
    "                   [--skip KEY:DUMP ...] [--user NAME] [--apply] [--repo CONNECTION]\n\n"
    "The recoding utility's search without its windows: lists the field rules of a profile whose\n"
    "fields have one of the domains and whose tables lie in the range, each beside the rule that\n"
    "passes its value through GetCode with the conversion code; with --apply, writes the proposed\n"
    "rules (a new revision of each changed object first, when the profile keeps revisions).\n\n"
    "Before the rules are listed, the mapping objects of those tables that the profile only inherits\n"
    "from a parent profile are copied into it (they stay there, applied or not).\n\n"
    "  --profile N        the migration profile\n"
    "  --code CODE        the conversion code (zqlgy115)\n"
    "  --domains \"D1;D2\"  domains of the profile's target application, each its package and domain\n"
    "                     code run together (\"tcdsca\"), separated by \";\"\n"
    "  --range ...        the table range: package, module and table number From, then To\n"
    "                     (default: aa aaa 000 zz zzz 999)\n"
    "  --skip KEY:DUMP    leaves the rule of that field key and dump number as it is\n"
    "                     (\"tcibd001.dsca:1\"; may be given several times)\n"
    "  --user NAME        the user recorded in revisions (default: the account running qorx)\n"
    "  --apply            writes the proposed rules of every listed row not skipped, all or nothing\n"
    "  --repo CONNECTION  a file path (SQLite) or a connection string (default: $QORX_REPO,\n"
    "                     else ./qorx.db)\n\n"
    "One line per rule: field key, dump number, yes or no (applied or skipped), the rule and the\n"
    "proposed rule, separated by tabs; in the rules \\, tab, CR and LF are written \\\\, \\t, \\r, \\n.\n\n"
    "Exit status: 0 done, 1 refused or failed (the reason is printed), 2 bad usage.\n";

// Also the source of the errors thrown here: runRecode compares it to tell a misused command line
// from an InvalidCall raised elsewhere.
const QString kCommand = QStringLiteral("qorx recode");

[[noreturn]] void usage(const QString& message)
{
    throw QorxError(err::InvalidCall, kCommand, message);
}

// Number 1 marks a plain refusal: runRecode prints its message without an error number and exits
// with 1.
[[noreturn]] void refuse(const QString& message)
{
    throw QorxError(1, kCommand, message);
}

// Keeps a rule within its line and column of the listing. The backslash is escaped too, so that
// the text can be turned back without doubt: a real tab becomes \t, while a backslash followed by
// the letter t becomes \\t.
QString escaped(const QString& rule)
{
    QString out;
    for (const QChar c : rule) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

struct Options
{
    QString profile;
    QString code;
    QString domains;
    // Three From parts, then the three To parts, in the order the option takes them; recode picks
    // them by index 0 to 5.
    QStringList range = {"aa", "aaa", "000", "zz", "zzz", "999"};
    QSet<QString> skips; // "key:dump"
    QString user;
    bool apply = false;
};

// Checks only the form of the options; whether the profile, code and domains exist is for choose,
// which has the database.
Options readOptions(const CommandLine& line)
{
    Options o;
    o.profile = line.value("--profile");
    if (o.profile.isEmpty())
        usage(QStringLiteral("--profile is required"));
    o.code = line.value("--code");
    o.domains = line.value("--domains");
    if (line.has("--range"))
        o.range = line.values("--range");
    for (const QString& skip : line.values("--skip")) {
        // The colon needs text on both sides. In "tcibd001.dsca:1" it is at index 13 of 15
        // characters and passes; ":1" has it at 0, "abc:" at the last place, and text without one
        // gives -1, so all three are refused.
        const qsizetype colon = skip.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0 || colon == skip.size() - 1)
            usage(QStringLiteral("--skip needs KEY:DUMP, not '%1'").arg(skip));
        o.skips.insert(skip);
    }
    o.user = line.value("--user");
    o.apply = line.has("--apply");
    if (!line.operands().isEmpty())
        usage(QStringLiteral("unexpected argument '%1'").arg(line.operands().first()));
    return o;
}

// The profile's row and the checks of what the command names, before anything is written.
void choose(db::Connection& db, recoding::RecodingSession& s, const Options& o)
{
    bool ok = false;
    const qlonglong number = o.profile.toLongLong(&ok);
    if (!ok)
        usage(QStringLiteral("--profile needs a number"));
    // The text is read as 64 bits first, so that a number too large for 16 bits reaches toInt16
    // with its true value.
    s.SelProfile = toInt16(number, kCommand);
    {
        // The block ends the life of the result set before the next queries run on the same
        // connection.
        db::Rows rows =
            db.query(QStringLiteral("select tapp, scme, vers, rele, cust from zqmap100 where mprf = ?"),
                     {s.SelProfile});
        if (!rows.next())
            refuse(QStringLiteral("Migration profile %1 does not exist").arg(s.SelProfile));
        // A null column becomes an empty string in the session.
        auto text = [&](int i) { return rows.isNull(i) ? QString() : rows.value(i).toString(); };
        s.SelTargetAppl = text(0);
        s.SelScme = text(1);
        s.SelVers = text(2);
        s.SelRele = text(3);
        s.SelCust = text(4);
    }
    if (!db.query(QStringLiteral("select 1 from zqlgy115 where code = ?"), {s.SelCode}).next())
        refuse(QStringLiteral("Conversion code %1 does not exist").arg(s.SelCode));
    const QList<recoding::DomainEntry> known = recoding::SearchCriteria::domainsOf(db, s.SelTargetAppl);
    // The parts are compared whole and untrimmed: "tcdsca; tcmcs" looks for a second domain that
    // begins with a space. One unknown part refuses the entire command.
    for (const QString& text : s.SelDomains.split(QLatin1Char(';'))) {
        const auto found = std::find_if(known.begin(), known.end(),
                                        [&](const recoding::DomainEntry& d) { return d.text() == text; });
        if (found == known.end())
            refuse(QStringLiteral("Domain %1 does not exist in application %2").arg(text, s.SelTargetAppl));
        s.SelDomainList.append(*found);
    }
}

int recode(const QStringList& args, Io& io)
{
    const std::optional<CommandLine> line = readCommandLine(args,
                                                            {kRepoOptionSpec,
                                                             {"--profile"},
                                                             {"--code"},
                                                             {"--domains"},
                                                             {"--range", 6},
                                                             {"--skip", 1, true},
                                                             {"--user"},
                                                             {"--apply", 0}},
                                                            kCommand, io.err);
    if (!line)
        return 2;
    if (line->helpWanted()) {
        io.out << kUsage;
        return 0;
    }
    const QString repo = repoConnection(*line);
    const Options o = readOptions(*line);
    recoding::RecodingSession s;
    s.RepositoryConnString = repo;
    s.WindowsUser = o.user.isEmpty() ? recoding::LoginDefaults::WindowsUser() : o.user;
    // The range goes over in From and To pairs, not in the order of the option: the default is
    // passed as aa, zz, aaa, zzz, 000, 999. A returned message is the reason the search was
    // refused.
    if (const auto message = recoding::SearchCriteria::search(
            s, {o.code, o.domains, o.range[0], o.range[3], o.range[1], o.range[4], o.range[2], o.range[5]}))
        refuse(*message);

    auto connection = db::Connection::open(repo);
    // Needs SelCode and SelDomains, which nothing but the search above can have set in the session
    // by now.
    choose(*connection, s, o);
    recoding::MappingObjectLocaliser(s, connection).LocaliseMappingObjects();
    // Given up before the grid is filled, as the grid gets only the session, with the connection
    // string in it.
    connection.reset();

    recoding::RuleGrid grid;
    grid.FillFieldsGrid(s);
    // Starts with every --skip and loses each one that a row matches; what is left names no listed
    // rule.
    QSet<QString> unmatched = o.skips;
    // Grid rows count from 1, so the last one is dataRowCount itself.
    for (int r = 1; r <= grid.dataRowCount(); ++r) {
        const QString key = grid.cell(r, recoding::RuleGrid::FieldColumn) + QLatin1Char(':') +
                            grid.cell(r, recoding::RuleGrid::DumpColumn);
        if (o.skips.contains(key)) {
            // Cleared before the row is printed, so that its apply column shows the skip, and
            // before rowsOf takes the rows to write.
            grid.setApply(r, false);
            unmatched.remove(key);
        }
        io.out << grid.cell(r, recoding::RuleGrid::FieldColumn) << '\t'
               << grid.cell(r, recoding::RuleGrid::DumpColumn) << '\t'
               << grid.cell(r, recoding::RuleGrid::ApplyColumn) << '\t'
               << escaped(grid.cell(r, recoding::RuleGrid::ActualColumn)) << '\t'
               << escaped(grid.cell(r, recoding::RuleGrid::ProposedColumn)) << '\n';
    }
    // Stands between the listing and the writing: with a mistyped --skip the rule it was meant to
    // spare would be overwritten. The names are sorted because a QSet has no fixed order.
    if (!unmatched.isEmpty()) {
        QStringList names = unmatched.values();
        names.sort();
        refuse(QStringLiteral("--skip %1 matches no listed rule; nothing applied")
                   .arg(names.join(QStringLiteral(", "))));
    }
    if (o.apply) {
        recoding::RuleApplier(s).UpdateRules(recoding::RuleApplier::rowsOf(grid));
        io.out << "Changes Are Updated\n";
    }
    return 0;
}

} // namespace

int runRecode(const QStringList& arguments, Io& io)
{
    try {
        return recode(arguments, io);
    } catch (const QorxError& e) {
        // The rules listed so far go out first, so that the reason comes after them when both
        // streams end in the same place.
        io.out.flush();
        io.err << "qorx recode: " << e.description() << "\n";
        // Errors raised under the plain source "qorx", as takeRepoOption does, are bad usage too.
        // An InvalidCall from another source is a failure of the work and exits with 1.
        if (e.number() == err::InvalidCall && (e.source() == kCommand || e.source() == QLatin1String("qorx")))
            return 2;
        if (e.number() != 1 && e.number() != 0)
            io.err << "qorx recode: error " << e.number() << "\n";
        return 1;
    }
}

} // namespace qorx::host

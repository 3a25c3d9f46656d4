/*
 * Prints the profiles, users, objects or revisions of a repository as aligned text. runList parses
 * the options, run checks them all before it opens the connection, and one list function per kind
 * queries the tables and fills a Table for print. Bad usage travels as a QorxError made by
 * usage(), which runList recognises by its number and source. An empty listing is no failure: the
 * note goes to standard error, so standard output stays empty, and the status is 0.
 */
#include "CommandOptions.h"
#include "Commands.h"
#include "Hints.h"
#include "MappingObjectBuild.h"
#include "RepoOption.h"

#include "QorxError.h"
#include "Vb.h"
#include "db/Database.h"
#include "db/Varbinary.h"

#include <QMap>

#include <algorithm>

namespace qorx::host {

namespace {

const char* const kUsage =
    "Usage: qorx list profiles [--repo CONNECTION]\n"
    "       qorx list users [--repo CONNECTION]\n"
    "       qorx list objects --profile N [--repo CONNECTION]\n"
    "       qorx list revisions --profile N --object CODE [--repo CONNECTION]\n\n"
    "Lists what the repository holds, one row a line, the columns under a heading line and apart\n"
    "by two blanks or more; \"-\" is an empty value. The repository is only read.\n\n"
    "profiles   every migration profile: number, source and target application, its VRC\n"
    "           (version/release/customer), its parent's VRC, depth, \"Y\" when it is under revision\n"
    "           control, description\n"
    "users      every user: name, full name, working profile and the profiles the user may use\n"
    "objects    the mapping objects of profile N: table code, VRC, status, whether it is an\n"
    "           M-script, who holds it checked out, who changed it last and when. A checked-out\n"
    "           object is listed under the profile's VRC and again under its development VRC,\n"
    "           where its working copy is\n"
    "revisions  the revisions of one mapping object of profile N: number, date, user, issue,\n"
    "           whether it was exported, comment (qorx print-rules --revision R prints one)\n\n"
    "  --profile N        the migration profile\n"
    "  --object CODE      the object's table code (8 characters; a legacy profile's as stored)\n"
    "  --repo CONNECTION  a file path (SQLite) or a connection string (default: $QORX_REPO, else\n"
    "                     ./qorx.db)\n\n"
    "Exit status: 0 listed (an empty list too, said on standard error), 1 a profile or object that\n"
    "is not there, or the repository cannot be read, 2 bad usage.\n";

const QString kCommand = QStringLiteral("qorx list");

// The pair of InvalidCall and kCommand is what runList looks for to exit with 2, so throw usage
// errors through this function.
QorxError usage(const QString& message)
{
    return QorxError(err::InvalidCall, kCommand, message);
}

// A listing: a heading and rows of cells. A cell is one line, its blanks single, so that two
// blanks always part columns; an empty one shows as "-".
struct Table
{
    QStringList heading;
    // No row may have more cells than the heading, because print keeps one width for each heading
    // and indexes it by cell.
    QList<QStringList> rows;
};

QString cell(const QString& text)
{
    // simplified() trims the ends and turns each run of blanks, tabs or line breaks into one
    // blank, so a comment of several lines stays on one row.
    const QString s = text.simplified();
    return s.isEmpty() ? QStringLiteral("-") : s;
}

void print(const Table& t, Io& io)
{
    // Widths start from the headings and grow with the rows, so all rows must be collected before
    // the first line is printed.
    QList<qsizetype> widths;
    for (const QString& h : t.heading)
        widths << h.size();
    for (const QStringList& row : t.rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    const auto line = [&](const QStringList& cells) {
        QString text;
        // Each cell but the last is padded to its column's width plus two: under PROFILE, seven
        // characters wide, the cell 5 takes nine. The last one is left bare to avoid trailing
        // blanks.
        for (qsizetype i = 0; i < cells.size(); ++i)
            text += i + 1 < cells.size() ? cells[i].leftJustified(widths[i] + 2) : cells[i];
        io.out << text << "\n";
    };
    line(t.heading);
    for (const QStringList& row : t.rows)
        line(row);
}

// Reads three neighbouring columns starting at first, so the select must name version, release and
// customer side by side in that order. Trailing blanks are cut: 4, 0 and an empty customer give
// 4/0/, and three empty parts give a dash.
QString vrc(const db::Rows& rows, int first)
{
    QStringList parts;
    for (int i = first; i < first + 3; ++i)
        parts << vb::RTrim(rows.text(i));
    if (parts.join(QString()).isEmpty())
        return QStringLiteral("-");
    return parts.join(QLatin1Char('/'));
}

QString yesNo(const db::Rows& rows, int column)
{
    // Null counts as no, and so does text that is not a number, which toLongLong() turns into 0.
    return !rows.isNull(column) && rows.value(column).toLongLong() != 0 ? QStringLiteral("yes")
                                                                        : QStringLiteral("no");
}

int profileNumber(const CommandLine& line)
{
    const QString text = line.value("--profile");
    // An option left out and one with an empty value end up here alike.
    if (text.isEmpty())
        throw usage(QStringLiteral("--profile is required"));
    bool ok = false;
    // The whole text must be a number that fits an int; 12a is refused. Whether such a profile
    // exists is for profileVrc to find out.
    const int n = text.toInt(&ok);
    if (!ok)
        throw usage(QStringLiteral("--profile needs a number"));
    return n;
}

int listProfiles(db::Connection& c, Io& io)
{
    Table t{{"PROFILE", "SOURCE", "TARGET", "VRC", "PARENT", "DEPTH", "SCM", "DESCRIPTION"}, {}};
    // The cells below are picked by position in this select: vrc reads columns 3 to 5 for the
    // profile and 6 to 8 for its parent. Adding a column in the middle shifts them all.
    db::Rows rows = c.query(QStringLiteral("select mprf, sapp, tapp, vers, rele, cust, verf, relf, cusf, deph, "
                                           "scme, dsca from zqmap100 order by mprf"));
    while (rows.next())
        t.rows << QStringList{rows.text(0), cell(rows.text(1)),  cell(rows.text(2)),  vrc(rows, 3),
                              vrc(rows, 6), cell(rows.text(9)), cell(rows.text(10)), cell(rows.text(11))};
    if (t.rows.isEmpty()) {
        io.err << kCommand << ": the repository holds no profile yet (" << kProfilesSection << ")\n";
        return 0;
    }
    print(t, io);
    return 0;
}

QString userText(const QVariant& value)
{
    return db::varbinary::toText(db::varbinary::bytesOf(value));
}

int listUsers(db::Connection& c, Io& io)
{
    // Names and profile numbers are stored as bytes: read whole and ordered here.
    QMap<QString, QList<qint32>> allowed;
    // Access rows are gathered by user name first, so that the second query can look up each
    // user's profiles without a query per user.
    db::Rows access = c.query(QStringLiteral("select usrn, mprf from zqusr110"));
    while (access.next())
        if (!access.isNull(1))
            allowed[userText(access.value(0))] << db::varbinary::toInt(db::varbinary::bytesOf(access.value(1)));
    // A QMap yields its values in key order, which sorts the listing by user name. It also keeps
    // one row per name, and a name found solely in zqusr110 is not listed.
    QMap<QString, QStringList> users;
    db::Rows rows = c.query(QStringLiteral("select usrn, name, defa from zqusr100"));
    while (rows.next()) {
        const QString user = userText(rows.value(0));
        // A null or empty working profile becomes an empty array and shows as a dash instead of
        // being converted to a number.
        const QByteArray defa = rows.isNull(2) ? QByteArray() : db::varbinary::bytesOf(rows.value(2));
        QList<qint32> profiles = allowed.value(user);
        // Sorted as numbers before they become text, so 2 comes before 10.
        std::sort(profiles.begin(), profiles.end());
        QStringList numbers;
        for (const qint32 p : profiles)
            numbers << QString::number(p);
        users.insert(user, {cell(user), cell(rows.text(1)),
                            defa.isEmpty() ? QStringLiteral("-") : QString::number(db::varbinary::toInt(defa)),
                            cell(numbers.join(QStringLiteral(", ")))});
    }
    if (users.isEmpty()) {
        io.err << kCommand << ": the repository holds no user yet (qorx user add adds one)\n";
        return 0;
    }
    print({{"USER", "NAME", "WORKING PROFILE", "PROFILES"}, users.values()}, io);
    return 0;
}

// The profile's VRC; nothing, after saying so, when the profile is not there.
std::optional<QStringList> profileVrc(db::Connection& c, const QString& repo, int profile, Io& io)
{
    // listObjects uses the result just to know that the profile exists, while listRevisions also
    // builds its key from it. Trailing blanks are trimmed so that the parts are uniform in the key
    // and in messages.
    db::Rows rows = c.query(QStringLiteral("select vers, rele, cust from zqmap100 where mprf = ?"), {profile});
    if (rows.next())
        return QStringList{vb::RTrim(rows.text(0)), vb::RTrim(rows.text(1)), vb::RTrim(rows.text(2))};
    // The message is given here, so callers only have to return 1 when they get nothing.
    io.err << kCommand << ": the migration profile " << profile << " does not exist\n";
    explainMissingProfile(QStringLiteral("list"), repo, io);
    return std::nullopt;
}

int listObjects(db::Connection& c, const QString& repo, int profile, Io& io)
{
    if (!profileVrc(c, repo, profile, io))
        return 1;
    Table t{{"OBJECT", "VRC", "STATUS", "M-SCRIPT", "HOLDER", "CHANGED BY", "CHANGED"}, {}};
    // Filtered by profile alone and not by VRC, so that an object's working copy under the
    // development VRC is listed next to the one under the profile's VRC.
    db::Rows rows = c.query(QStringLiteral("select tcpac, tcmod, tflno, vers, rele, cust, stat, isms, logn, lusr, "
                                           "ldat from zqmap120 where mprf = ? "
                                           "order by tcpac, tcmod, tflno, vers, rele, cust"),
                            {profile});
    while (rows.next())
        t.rows << QStringList{cell(rows.text(0) + rows.text(1) + rows.text(2)),
                              vrc(rows, 3),
                              cell(rows.text(6)),
                              yesNo(rows, 7),
                              cell(rows.text(8)),
                              cell(rows.text(9)),
                              cell(rows.text(10))};
    if (t.rows.isEmpty()) {
        io.err << kCommand << ": profile " << profile << " has no mapping object yet\n";
        return 0;
    }
    print(t, io);
    return 0;
}

int listRevisions(db::Connection& c, const QString& repo, int profile, const QString& object, Io& io)
{
    const std::optional<QStringList> own = profileVrc(c, repo, profile, io);
    if (!own)
        return 1;
    // Target-ERP codes are stored in lower case; a legacy profile's as they were given.
    const QString code = mappingObjectBuildOf(c, profile).objectCode(object);
    // The values follow the order of the seven placeholders in where. The code is cut after two
    // and after five characters: abcde123 gives ab, cde and 123. A shorter code leaves the later
    // parts empty and simply finds no row.
    const QVariantList key{profile, own->value(0), own->value(1), own->value(2),
                           code.mid(0, 2),   code.mid(2, 3),   code.mid(5)};
    // Shared by the revision query and the count below, so both ask about exactly the same object;
    // it works because zqmap110 and zqmap120 name these columns alike.
    const QString where = QStringLiteral(" where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and "
                                         "tcmod = ? and tflno = ?");
    Table t{{"REVISION", "DATE", "USER", "ISSUE", "EXPORTED", "COMMENT"}, {}};
    db::Rows rows =
        c.query(QStringLiteral("select revi, sdat, logn, isid, pexp, rinf from zqmap110") + where +
                    QStringLiteral(" order by revi"),
                key);
    while (rows.next())
        t.rows << QStringList{rows.text(0),   cell(rows.text(1)), cell(rows.text(2)),
                              cell(rows.text(3)), yesNo(rows, 4), cell(rows.text(5))};
    if (!t.rows.isEmpty()) {
        print(t, io);
        return 0;
    }
    // Without revisions there are two cases to part. No row in zqmap120 means the object is not
    // there under the profile's VRC, which exits 1; a row means it merely has no revision yet,
    // which exits 0.
    if (c.scalar(QStringLiteral("select count(*) from zqmap120") + where, key).toLongLong() == 0) {
        io.err << kCommand << ": profile " << profile << " has no mapping object " << object << " under "
               << own->join(QLatin1Char('/')) << " (qorx list objects --profile " << profile << " lists them)\n";
        return 1;
    }
    io.err << kCommand << ": " << object << " of profile " << profile
           << " has no revision yet: its first check-in makes them (see qorx scm --help)\n";
    return 0;
}

int run(const CommandLine& line, Io& io)
{
    const QStringList& words = line.operands();
    if (words.isEmpty())
        throw usage(QStringLiteral("say what to list: profiles, users, objects or revisions"));
    if (words.size() > 1)
        throw usage(QStringLiteral("unexpected argument '%1'").arg(words.at(1)));
    const QString what = words.first();
    // Reads --repo before the check for unread options, which would otherwise refuse it for every
    // list.
    const QString repo = repoConnection(line);
    const bool byProfile = what == QLatin1String("objects") || what == QLatin1String("revisions");
    // The options are read just for the lists that use them. With qorx list users --profile 3 the
    // option stays unread and is refused below; reading it here for all lists would let it pass in
    // silence.
    const int profile = byProfile ? profileNumber(line) : 0;
    const QString object = what == QLatin1String("revisions") ? line.value("--object") : QString();
    if (what == QLatin1String("revisions") && object.isEmpty())
        throw usage(QStringLiteral("--object is required"));
    // Stands before the unread check so that an unknown word is reported as such, not as a list
    // that does not take some option.
    if (what != QLatin1String("profiles") && what != QLatin1String("users") && !byProfile)
        throw usage(QStringLiteral("there is no list of '%1': profiles, users, objects or revisions").arg(what));
    const QStringList unread = line.unread();
    if (!unread.isEmpty())
        throw usage(QStringLiteral("list %1 takes no %2").arg(what, unread.first()));
    // Opened after the last usage check, so a mistyped command never touches the database. repo is
    // still passed on for the hint about a missing profile.
    const std::shared_ptr<db::Connection> c = db::Connection::open(repo);
    if (what == QLatin1String("profiles"))
        return listProfiles(*c, io);
    if (what == QLatin1String("users"))
        return listUsers(*c, io);
    if (what == QLatin1String("objects"))
        return listObjects(*c, repo, profile, io);
    return listRevisions(*c, repo, profile, object, io);
}

} // namespace

int runList(const QStringList& args, Io& io)
{
    const std::optional<CommandLine> line =
        readCommandLine(args, {kRepoOptionSpec, {"--profile"}, {"--object"}}, kCommand, io.err);
    if (!line)
        return 2;
    // The same text goes to standard error with status 2 when nothing was asked, and to standard
    // output with status 0 when help was.
    if (args.isEmpty() || line->helpWanted()) {
        (args.isEmpty() ? io.err : io.out) << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    try {
        return run(*line, io);
    } catch (const QorxError& e) {
        io.err << kCommand << ": " << e.description() << "\n";
        // An InvalidCall from another source, such as a lower layer, is a failure of the listing
        // and exits 1 without the pointer to the help.
        const bool bad = e.number() == err::InvalidCall && e.source() == kCommand;
        if (bad)
            io.err << "see qorx list --help\n";
        return bad ? 2 : 1;
    }
}

} // namespace qorx::host

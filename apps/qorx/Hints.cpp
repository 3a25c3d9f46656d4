/*
 * Prints the follow-up lines that tell a user why a command was refused or found nothing, and
 * which command helps. The functions share no state: where one needs facts from the repository it
 * opens its own connection, reads them and writes its text to the error stream. A QorxError during
 * such a lookup is caught here, so a hint gets shorter or disappears but never replaces the
 * command's own error. Several functions first test whether their hint applies and return without
 * a word when it does not.
 */
#include "Hints.h"

#include "ExportFormat.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "RepositoryKeys.h"
#include "UserAccounts.h"
#include "db/Database.h"

#include <QFile>
#include <QXmlStreamReader>

namespace qorx::host {

namespace {

// Caps the numbers named in one hint: with 23 profiles it names the 20 lowest and ends with "and 3
// more".
constexpr int kProfilesNamed = 20;
constexpr int kComponentsNamed = 20;

// Which profiles the repository holds, for one who gave a number it does not know.
QString profilesHeld(const QString& repo)
{
    // Shared by the full answer and by the fallback in the catch block, so both name the same
    // command.
    const QString query = QStringLiteral("list them with: qorx list profiles");
    try {
        QStringList numbers;
        qint64 more = 0;
        const std::shared_ptr<db::Connection> c = db::Connection::open(repo);
        db::Rows rows = c->query(QStringLiteral("select mprf from zqmap100 order by mprf"));
        while (rows.next()) {
            // Rows past the cap are still fetched and counted, which keeps the "more" figure
            // exact.
            if (numbers.size() < kProfilesNamed)
                numbers << rows.text(0);
            else
                ++more;
        }
        // With no profile there is nothing to list, so the list command is left out here.
        if (numbers.isEmpty())
            return QStringLiteral("The repository holds no profile yet");
        QString held = QStringLiteral("The repository holds profile") + (numbers.size() > 1 ? "s " : " ") +
                       numbers.join(QStringLiteral(", "));
        if (more > 0)
            held += QStringLiteral(" and %1 more").arg(more);
        return held + QStringLiteral(" (") + query + QLatin1Char(')');
    } catch (const QorxError&) {
        // The repository could not be read, so the hint claims nothing about its profiles and only
        // names the command that lists them.
        return QStringLiteral("To see the profiles there are, ") + query;
    }
}

// Whether the root element's TARTAB element lists a table: the target fields the reader found in
// the target application's dictionary.
bool holdsTargetFields(const QString& xml)
{
    // Malformed XML ends the loop as well, because atEnd() is also true after a parse error; the
    // answer is then false unless a table was already found.
    QXmlStreamReader reader(xml);
    // The root element has depth 1 and its children depth 2, so a TARTAB nested deeper is not
    // taken for the target list.
    int depth = 0;
    bool inTargets = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Tested before the flag is set again: a start element that arrives while the flag is
            // on is a child of TARTAB. In <R><TARTAB><T/></TARTAB></R> the flag turns on at TARTAB
            // and T returns true.
            if (inTargets)
                return true;
            inTargets = depth == 2 && reader.name() == QLatin1String("TARTAB");
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            // An empty TARTAB ends here with the flag off, so the element after it is not mistaken
            // for its child.
            inTargets = false;
        }
    }
    return false;
}

} // namespace

// Always prints; only the last sentence, from profilesHeld, depends on what the repository can
// tell.
void explainMissingProfile(const QString& command, const QString& repo, Io& io)
{
    io.err << "qorx " << command
           << ": no command creates a migration profile: a profile is a row of zqmap100 with its own row in "
              "zqmap101 ("
           << kProfilesSection << "), or comes from an export folder through qorx import-profile. "
           << profilesHeld(repo) << "\n";
}

void explainSaveRefusal(const QString& error, const QString& repo, const QString& user, int profile, Io& io)
{
    // Both the number and the phrase must match. Another error with number 2001 falls through to
    // the 2002 test below and gets no hint.
    if (error.startsWith(QLatin1String("2001:")) && error.contains(QLatin1String("User does Not Exist"))) {
        io.err << "qorx mo save: the user " << user << " is not in the repository: add it with qorx user add "
               << user << " --profile " << profile << ", which makes profile " << profile
               << " its working profile (" << kProfilesSection << ")\n";
        return;
    }
    if (!error.startsWith(QLatin1String("2002:")))
        return;
    // Stays empty when the lookup fails as well as when it yields no profile. Either way the
    // sentence about the present working profile is dropped and the advice after it is still
    // printed.
    std::optional<qint32> working;
    try {
        // The opened connection is a temporary that lives to the end of this statement, long
        // enough for the reference handed to UserAccounts.
        working = usermgt::UserAccounts(*db::Connection::open(repo)).workingProfileOf(user);
    } catch (const QorxError&) {
    }
    io.err << "qorx mo save: ";
    if (working)
        io.err << "the working profile of " << user << " is " << *working << ", not " << profile << ". ";
    io.err << "Only a user whose working profile is " << profile << " saves the objects of profile "
           << profile << ": make it the working profile of " << user << " with qorx user set " << user
           << " --profile " << profile << ", or save as a user whose working profile it is (qorx user add NAME "
           << "--profile " << profile << " adds one)\n";
}

void warnNothingToRead(const QString& xml, const QString& repo, int profile, const QString& code,
                       const QStringList& vrc, const QString& targetApplication, bool legacyTarget, Io& io)
{
    // Target fields in the XML mean there is something to work with, so the repository is not even
    // opened.
    if (holdsTargetFields(xml))
        return;
    // Starts as true so that a failed query does not lead to the claim that the object is missing.
    bool objectExists = true;
    // The code is cut at fixed positions to match three columns: AB123456 is looked up as tcpac
    // AB, tcmod 123 and tflno 456. A VRC list with fewer than three entries yields empty texts
    // through value() instead of an index out of range.
    try {
        // The reader gives the VRC it read from (a checked-out copy's development VRC) padded to its
        // columns' widths, and its code as given: bound as the reader binds them.
        objectExists =
            db::Connection::open(repo)
                ->scalar(QStringLiteral("select count(*) from zqmap120 where mprf = ? and vers = ? and "
                                        "rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?"),
                         {profile, schema::boundVrc(vrc.value(0)), schema::boundVrc(vrc.value(1)),
                          schema::boundVrc(vrc.value(2)), schema::boundCode(code.mid(0, 2), legacyTarget),
                          schema::boundCode(code.mid(2, 3), legacyTarget),
                          schema::boundCode(code.mid(5), legacyTarget)})
                .toLongLong() > 0;
    } catch (const QorxError&) {
    }
    io.err << "qorx mo read: ";
    if (!objectExists)
        io.err << "profile " << profile << " has no mapping object " << code << ", and ";
    // Two independent choices shape the sentence: whether the object exists decides what the XML
    // is said to hold, and the kind of target decides which command is advised.
    io.err << "the " << (legacyTarget ? "legacy dictionary" : "dictionary") << " of its target application "
           << targetApplication << " has no table " << code
           << (objectExists ? ": the XML holds the object's rules but no target fields"
                            : ": the XML holds nothing to start from")
           << (legacyTarget
                   ? ". Check the code, or describe the application's tables with qorx import-source\n"
                   : ". Check the code, or load the application's dictionary with qorx load-dictionary\n");
}

// The folder name is rebuilt from the profile's row, as the caller passes only the root. Profile 7
// with sapp AA and tapp BB gives 7-AA-BB plus the single or multi suffix, inside the rules folder
// under the root.
void explainExportFolderExists(const QString& repo, const QString& root, int profile, bool single, Io& io)
{
    // Remains empty when the profile has no row or the lookup fails; the log is then not opened
    // and only the --overwrite advice appears.
    QString folder;
    try {
        const std::shared_ptr<db::Connection> c = db::Connection::open(repo);
        db::Rows rows = c->query(QStringLiteral("select sapp, tapp from zqmap100 where mprf = ?"), {profile});
        if (rows.next())
            folder = paths::join(paths::join(root, impexp::format::RulesFolder),
                                 QString::number(profile) + QLatin1Char('-') + rows.text(0) +
                                     QLatin1Char('-') + rows.text(1) +
                                     (single ? impexp::format::SingleSuffix : impexp::format::MultiSuffix));
    } catch (const QorxError&) {
    }
    // Only the first line counts, and trimming removes its line end, so it must equal the error
    // marker as a whole and not merely begin with it.
    QFile log(paths::join(folder, impexp::format::LogName));
    if (!folder.isEmpty() && log.open(QIODevice::ReadOnly) &&
        log.readLine().trimmed() == QByteArray(impexp::format::Errors.data(), impexp::format::Errors.size()))
        io.err << "qorx export-profile: the earlier export into " << folder
               << " failed: its ExportMR.log there begins with ERRORS and ends with that run's error, and an "
                  "import refuses the folder. ";
    else
        io.err << "qorx export-profile: ";
    io.err << "give --overwrite to export into the folder that exists\n";
}

// Prints only when the profile names a lookup application and zqddi101 has no row for it;
// otherwise the failure has another cause and this hint would mislead.
void explainMissingLookup(const QString& repo, int profile, Io& io)
{
    try {
        const std::shared_ptr<db::Connection> c = db::Connection::open(repo);
        const QString lookup =
            c->scalar(QStringLiteral("select apln from zqmap100 where mprf = ?"), {profile})
                .toString()
                .trimmed();
        // The count query runs only for a code that is not blank, since a blank apln means that no
        // lookup application is set.
        if (lookup.isEmpty() ||
            c->scalar(QStringLiteral("select count(*) from zqddi101 where appl = ?"), {lookup}).toLongLong() >
                0)
            return;
        io.err
            << "qorx generate-legacy-xml: the lookup application " << lookup << " of profile " << profile
            << " (zqmap100.apln) has no connection in this repository: add its zqddi101 row, appl '" << lookup
            << "' with the data source (sour), login (logn) and password (pswd) that the scripts' lookups "
               "use (see "
            << kProfilesSection
            << "), or clear apln. An export carries that row only for a legacy application (zqddi100.extn 0) "
               "that is the source or target of an exported profile, so an imported profile can lack it.\n";
    } catch (const QorxError&) {
    }
}

// Works in two ways: with a user name it searches every profile and ignores the profile argument,
// and without one it lists the holders in the development VRC of the given profile.
void listCheckedOut(const QString& repo, int profile, const QString& user, Io& io)
{
    QStringList held;
    try {
        const std::shared_ptr<db::Connection> c = db::Connection::open(repo);
        if (!user.isEmpty()) {
            // Holders are stored in lower case, as the status compares them.
            // The check-out marks the object's own header and its copy alike: each object once.
            db::Rows rows = c->query(QStringLiteral("select distinct tcpac, tcmod, tflno, mprf from zqmap120 "
                                                    "where logn = ? order by mprf, tcpac, tcmod, tflno"),
                                     {user.toLower()});
            while (rows.next())
                held << rows.text(0) + rows.text(1) + rows.text(2) + QStringLiteral(" in profile ") +
                            rows.text(3);
        } else {
            // Only the first row in VRC order is used. Without a row the list stays empty and
            // nothing is printed.
            db::Rows vrc = c->query(QStringLiteral("select dver, drel, dcus from zqmap105 where mprf = ? "
                                                   "order by vers, rele, cust"),
                                    {profile});
            if (vrc.next()) {
                // As the status reads it: a NULL part of the VRC is an empty text.
                const QVariantList development{profile, vrc.text(0), vrc.text(1), vrc.text(2)};
                db::Rows rows =
                    c->query(QStringLiteral("select tcpac, tcmod, tflno, logn from zqmap120 where mprf = ? "
                                            "and vers = ? and rele = ? and cust = ? "
                                            "order by tcpac, tcmod, tflno"),
                             development);
                // A component can be marked without a holder, so a NULL or empty logn is spelled
                // out and the line does not end in a bare "by".
                while (rows.next())
                    held << rows.text(0) + rows.text(1) + rows.text(2) + QStringLiteral(" by ") +
                                (rows.isNull(3) || rows.text(3).isEmpty() ? QStringLiteral("nobody named")
                                                                          : rows.text(3));
            }
        }
    } catch (const QorxError&) {
        // Entries gathered before the failure are dropped, because a partial list would look
        // complete.
        return;
    }
    if (held.isEmpty())
        return;
    // The surplus is computed before the list is cut. With 23 entries, 20 stay and "and 3 more" is
    // added as the last one.
    if (held.size() > kComponentsNamed) {
        const qsizetype more = held.size() - kComponentsNamed;
        held.resize(kComponentsNamed);
        held << QStringLiteral("and %1 more").arg(more);
    }
    io.err << "qorx scm: checked out "
           << (user.isEmpty() ? QStringLiteral("in profile %1").arg(profile)
                              : QStringLiteral("by %1").arg(user))
           << ": " << held.join(QStringLiteral(", "))
           << ". Check each in or undo it with qorx scm checkin or undo, or all of a profile with "
              "checkin-all or undo-all\n";
}

} // namespace qorx::host

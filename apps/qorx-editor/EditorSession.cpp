/*
 * Turns command-line options into a checked session, then uses it to read a mapping object's XML
 * and to foretell whether a save of it would be refused. sessionOptions judges only the text of
 * the options; openSession looks the user and profile up in the repository and fills the
 * EditorSession that readMappingObject and saveRefusal take. The session holds a connection
 * string, not a connection, so later calls open their own. Bad options and failed lookups leave as
 * QorxError, whereas saveRefusal returns its reason as text for the window to show.
 */
#include "EditorSession.h"

#include "ComponentRegistry.h"
#include "QorxError.h"
#include "RepoOption.h"
#include "UserAccounts.h"
#include "Vb.h"
#include "db/Database.h"

#include <QXmlStreamReader>

namespace qorx::editorapp {

namespace {

// The XML of one object, or the reader's error.
QString readObject(const EditorSession& s, const QString& object, bool view)
{
    // The class is chosen by name at run time, so the compiler checks none of the property names
    // below. All inputs have to be set before GetMOXML runs.
    auto reader = ComponentRegistry::instance().create(s.build.readerClass());
    s.build.prepareReader(reader.get());
    late::setProperty(reader.get(), QStringLiteral("ConnectionString"), s.repo);
    late::setProperty(reader.get(), QStringLiteral("MOProfile"), s.profile);
    late::setProperty(reader.get(), QStringLiteral("MOName"), s.build.objectCode(object));
    late::setProperty(reader.get(), QStringLiteral("User"), s.user);
    late::setProperty(reader.get(), QStringLiteral("MOEditMode"), view ? 0 : 1);
    // Failure comes back as false, with the reason left in the same reader's MOError, so it is
    // fetched before the reader goes.
    if (!late::call(reader.get(), QStringLiteral("GetMOXML")).toBool())
        throw QorxError(1, QStringLiteral("qorx-editor"), late::property(reader.get(), QStringLiteral("MOError")).toString());
    return late::property(reader.get(), QStringLiteral("MOXML")).toString();
}

// True when the document names a target table with fields: a code the dictionary does not know
// and no object defines gives a document without any.
bool hasTargetTable(const QString& xml)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    // -1 stands for "outside TARTAB"; it can't equal a real depth, which is at least 1 at every
    // start or end tag.
    int tartab = -1;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // Only a direct child of TARTAB counts as a field. In <R><TARTAB><F/></TARTAB></R>, R
            // is depth 1, TARTAB sets tartab to 2, and F arrives at depth 3, which is 2 + 1.
            if (tartab > 0 && depth == tartab + 1)
                return true;
            if (depth == 2 && reader.name() == QLatin1String("TARTAB"))
                tartab = depth;
            break;
        case QXmlStreamReader::EndElement:
            // Compared before the decrement, because an end tag belongs to the same depth as its
            // start tag.
            if (depth == tartab)
                tartab = -1;
            --depth;
            break;
        default:
            break;
        }
    }
    // Malformed XML also ends here: the stream reader reports atEnd after an error, so a document
    // broken before its first field counts as having none.
    return false;
}

// The codes of an object's rows, as they are stored: in lower case.
QVariantList storedCode(const QString& object)
{
    // Splits by position 2 + 3 + rest: "ABCDE001" gives "ab", "cde", "001". The order must match
    // the tcpac, tcmod, tflno placeholders of the queries that append this list.
    return {object.left(2).toLower(), object.mid(2, 3).toLower(), object.mid(5).toLower()};
}

// Whether the profile holds a header of the object under one of its VRCs: what the reader read is
// the object, whatever the dictionary knows of its table.
bool profileHoldsObject(db::Connection& db, int profile, const QString& object)
{
    return db
        .query(
            QStringLiteral("select 1 from zqmap120 where mprf = ? and tcpac = ? and tcmod = ? and tflno = ?"),
            QVariantList{profile} + storedCode(object))
        .next();
}

// The table code of the root element.
QString rootName(const QString& xml)
{
    // The first '<' must open the root element, since whatever follows it is taken as the name.
    // For "<ABCDE001 a='1'>" start is 1 and end stops at 9, giving the 8 characters between. Empty
    // text gives an empty name.
    const qsizetype start = xml.indexOf(QLatin1Char('<')) + 1;
    qsizetype end = start;
    while (end < xml.size() && !xml.at(end).isSpace() && xml.at(end) != QLatin1Char('>') && xml.at(end) != QLatin1Char('/'))
        ++end;
    return xml.mid(start, end - start);
}

} // namespace

SessionOptions sessionOptions(const host::CommandLine& line)
{
    const QString command = QStringLiteral("qorx-editor");
    SessionOptions o;
    o.repo = host::repoConnection(line);
    o.profile = line.value("--profile");
    o.user = line.value("--user");
    if (o.user.isEmpty())
        throw QorxError(err::InvalidCall, command, QStringLiteral("--user is required"));
    // Starts true so that an empty profile passes; openSession then falls back to the working
    // profile.
    bool ok = true;
    // Only the form is tested and the number is thrown away: "12a" fails here, while "-3" passes
    // and is left to the lookup in openSession.
    if (!o.profile.isEmpty())
        o.profile.toInt(&ok);
    if (!ok)
        throw QorxError(err::InvalidCall, command, QStringLiteral("--profile needs a number"));
    return o;
}

EditorSession openSession(const QStringList& args)
{
    const QString command = QStringLiteral("qorx-editor");
    const host::CommandLine line = host::CommandLine::read(args, {host::kRepoOptionSpec, {"--profile"}, {"--user"}}, command);
    // Operands are refused before the option values are looked at, so a stray argument is reported
    // ahead of a missing --user.
    if (!line.operands().isEmpty())
        throw QorxError(err::InvalidCall, command, QStringLiteral("unexpected argument '%1'").arg(line.operands().first()));
    return openSession(sessionOptions(line));
}

EditorSession openSession(const SessionOptions& options)
{
    const QString command = QStringLiteral("qorx-editor");
    EditorSession s;
    s.repo = options.repo;
    s.user = options.user;
    const QString& profile = options.profile;
    // The conversion result isn't checked again: this relies on options that went through
    // sessionOptions.
    if (!profile.isEmpty())
        s.profile = profile.toInt();
    const std::shared_ptr<db::Connection> connection = db::Connection::open(s.repo);
    usermgt::UserAccounts users(*connection);
    if (!users.exists(s.user))
        throw QorxError(1, command, QStringLiteral("the user %1 does not exist").arg(s.user));
    s.editorCommand = users.editorOf(s.user);
    // The optional keeps "none set" apart from a number until the fallback below has been decided;
    // the session itself records none as 0.
    const std::optional<qint32> working = users.workingProfileOf(s.user);
    s.workingProfile = working.value_or(0);
    if (profile.isEmpty()) {
        if (!working)
            throw QorxError(1, command, QStringLiteral("the user %1 has no working profile; give --profile").arg(s.user));
        s.profile = *working;
    }
    // Run after the fallback, so a working profile whose row is gone is refused just like a
    // mistyped --profile. An invalid variant means no row was found.
    if (!connection->scalar(QStringLiteral("select mprf from zqmap100 where mprf = ?"), {s.profile}).isValid())
        throw QorxError(1, command, QStringLiteral("the profile %1 does not exist").arg(s.profile));
    // Needs the final profile number, because the build is looked up for that profile.
    s.build = host::mappingObjectBuildOf(*connection, s.profile);
    return s;
}

QString readMappingObject(const EditorSession& session, const QString& object, bool view)
{
    const QString command = QStringLiteral("qorx-editor");
    // Legacy objects have longer, mixed-case names that the editor's 8-character paths cannot
    // reach; they are refused before anything is shown.
    if (object.size() != 8)
        throw QorxError(1, command,
                        QStringLiteral("%1 is no standard mapping object: the editor edits objects of 8-character "
                                       "table codes, not legacy ones")
                            .arg(object));
    // The editor's condition page knows only 8-character source codes after "migrate": it would
    // drop every main query of a legacy source table, and a save would clear them.
    if (session.build.legacySource)
        throw QorxError(
            1, command,
            QStringLiteral("%1 of profile %2 reads legacy tables and files, which the editor does not "
                           "edit; use qorx mo read and qorx mo save")
                .arg(object)
                .arg(session.profile));
    const QString xml = readObject(session, object, view);
    const QString root = rootName(xml);
    // The requested code already has 8 characters, but the document may still carry a root of
    // another length, so the name actually read is tested too.
    if (root.size() != 8)
        throw QorxError(1, command,
                        QStringLiteral("%1 is a legacy mapping object (root %2); the editor edits standard objects of "
                                       "8-character table codes")
                            .arg(object, root));
    // The repository is asked only when the XML shows no fields. The temporary connection lives
    // until the whole condition has been evaluated, long enough for the query.
    if (!hasTargetTable(xml) &&
        !profileHoldsObject(*db::Connection::open(session.repo), session.profile, object))
        throw QorxError(1, command,
                        QStringLiteral("profile %1 has no mapping object %2 and the dictionary no such target table")
                            .arg(session.profile)
                            .arg(object));
    return xml;
}

std::optional<QString> saveRefusal(const EditorSession& session, const QString& object)
{
    // The saver's own checks, in its order.
    if (session.workingProfile != 0 && session.workingProfile != session.profile)
        return QStringLiteral("Profile %1 is not your working profile (%2): %3 opens for viewing only.")
            .arg(session.profile)
            .arg(session.workingProfile)
            .arg(object);
    // Held in a local for the rest of the function, since the reference and the row sets below
    // depend on it.
    const std::shared_ptr<db::Connection> connection = db::Connection::open(session.repo);
    db::Connection& db = *connection;
    // Filled inside the block and used after it, so that both row sets are closed before the
    // header query runs.
    QVariantList development;
    {
        db::Rows profile = db.query(
            QStringLiteral("select vers, rele, cust, scme from zqmap100 where mprf = ?"), {session.profile});
        // Without a profile row, or with scme other than "Y", no check-out is required and nothing
        // is refused here.
        if (!profile.next() || profile.text(3) != QLatin1String("Y"))
            return std::nullopt;
        // Fixed-width codes are compared without their padding, as the saver binds them.
        db::Rows vrc = db.query(QStringLiteral("select dver, drel, dcus from zqmap105 where mprf = ? and "
                                               "vers = ? and rele = ? and cust = ?"),
                                {session.profile, vb::RTrim(profile.text(0)), vb::RTrim(profile.text(1)),
                                 vb::RTrim(profile.text(2))});
        // Without a development VRC the save tells what is missing.
        if (!vrc.next())
            return std::nullopt;
        // Kept in the order dver, drel, dcus, which the vers, rele and cust placeholders of the
        // header query expect.
        development = {vb::Trim(vrc.text(0)), vb::Trim(vrc.text(1)), vb::Trim(vrc.text(2))};
    }
    // Looks under the development VRC alone: a header that exists only under another VRC counts as
    // not checked out.
    db::Rows header =
        db.query(QStringLiteral("select logn from zqmap120 where mprf = ? and vers = ? and rele = ? and "
                                "cust = ? and tcpac = ? and tcmod = ? and tflno = ?"),
                 QVariantList{session.profile} + development + storedCode(object));
    if (!header.next())
        return QStringLiteral("%1 is not checked out: it opens for viewing only. Check it out to edit it.")
            .arg(object);
    const QString holder = header.text(0);
    // Only the session's name is lowered, so the comparison expects logn in lower case: user
    // "USER1" matches a stored "user1".
    if (holder != session.user.toLower())
        return QStringLiteral(
                   "%1 is checked out by %2: it opens for viewing only, and only that user can save it.")
            .arg(object, holder);
    return std::nullopt;
}

} // namespace qorx::editorapp

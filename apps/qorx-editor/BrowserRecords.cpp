/*
 * Reads objects and functions from the repository tables and packs them into one text for the
 * browsers, with "^" between records and "|" between fields. levels supplies the profile and VRC
 * combinations in order; objects and functions walk them one by one and, when only the latest is
 * wanted, keep the first row found for each name. The order of the levels therefore decides which
 * version is shown. settings reads the data of the profile itself. All queries share one
 * connection and bind their values as parameters.
 */
#include "BrowserRecords.h"

#include "DateText.h"
#include "PasswordCipher.h"
#include "QorxError.h"
#include "RepositoryKeys.h"
#include "Vb.h"
#include "db/Database.h"
#include "db/Varbinary.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace qorx::editorapp {

namespace {

QString text(const db::Rows& rows, const char* column)
{
    return rows.value(QLatin1String(column)).toString();
}

// Codes and VRC parts are compared and shown without padding blanks.
QString code(const db::Rows& rows, const char* pac, const char* mod, const char* flno)
{
    // Each part is trimmed on its own, so "ab ", "cde" and "01 " give "abcde01". The result serves
    // as the key in seen, children and baseOf, so all of them must build it here.
    return vb::RTrim(text(rows, pac)) + vb::RTrim(text(rows, mod)) + vb::RTrim(text(rows, flno));
}

// Starts with a blank because it is appended to the where clause. The list must not be empty, or a
// bare "order by" would remain.
QString orderBy(db::Engine e, const QStringList& columns)
{
    QStringList parts;
    for (const QString& c : columns)
        parts << db::Dialect::orderByText(e, c);
    return QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

// Writers store ldat as the regional general date; a repository may also hold other forms of a
// date and time (such as "yyyy-mm-dd hh:mm:ss" from other programs), which a column shows in the
// regional one too. A text that is no date is shown as stored.
QString shownDate(const QString& stored)
{
    // Only year-first forms match: a time of 14:07:09.25+01:00 is cut after 14:07:09. Other forms
    // miss the pattern and go to readDateTime whole.
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4}-\\d{1,2}-\\d{1,2}[T ]\\d{1,2}:\\d{2}(?::\\d{2})?)(?:\\.\\d+)?(?:Z|[+-]\\d{2}:?\\d{2})?$"));
    QString t = vb::Trim(stored);
    if (t.isEmpty())
        return stored;
    // Fractions of a second and a zone suffix are dropped: the wall-clock time is what is shown.
    if (const QRegularExpressionMatch m = iso.match(t); m.hasMatch())
        t = m.captured(1);
    try {
        const DateTimeValue v = readDateTime(t);
        return vb::GeneralDate(QDateTime(v.date, v.time));
    } catch (const QorxError&) {
        // A text that cannot be read as a date costs only its own formatting; without this catch
        // one such row would end the whole listing.
        return stored;
    }
}

// The record tells only whether there is a comment, not what it says; blanks alone count as none.
QString yesWhenSet(const QString& comment)
{
    return vb::Trim(comment).isEmpty() ? QStringLiteral("N") : QStringLiteral("Y");
}

} // namespace

// Both separators become a broken bar, so a value such as "a|b^c" cannot split into more fields or
// records. The change is one-way: the original characters cannot be recovered from the record.
QString BrowserRecords::field(const QString& value)
{
    QString v = value;
    return v.replace(QLatin1Char('|'), QChar(0xA6)).replace(QLatin1Char('^'), QChar(0xA6));
}

BrowserSettings BrowserRecords::settings()
{
    db::Rows row = m_connection.query(QStringLiteral("select scme, ownr, sapp from zqmap100 where mprf = ?"), {m_profile});
    if (!row.next())
        throw QorxError(1, QStringLiteral("qorx-editor"), QStringLiteral("the profile %1 does not exist").arg(m_profile));
    BrowserSettings s;
    s.scm = text(row, "scme");
    // The column holds bytes, which become text before the cipher gets them. An empty column skips
    // the cipher and leaves the owner empty.
    const QString owner = db::varbinary::toText(db::varbinary::bytesOf(row.value(QStringLiteral("ownr"))));
    if (!owner.isEmpty()) {
        try {
            s.owner = usermgt::PasswordCipher().CryptPassword(owner, false);
        } catch (const QorxError&) {
            // An owner this cipher cannot read makes nobody the owner.
            s.owner.clear();
        }
    }
    const QVariant extn = m_connection.scalar(QStringLiteral("select extn from zqddi100 where appl = ?"),
                                              {vb::RTrim(text(row, "sapp"))});
    // Type 2 needs a row whose value is present and 0. The null test matters because a null would
    // also convert to 0; a missing application or a null gives type 1.
    s.profileType = extn.isValid() && !extn.isNull() && extn.toInt() == 0 ? 2 : 1;
    return s;
}

std::vector<BrowserRecords::Level> BrowserRecords::levels()
{
    std::vector<Level> result;
    db::Rows rows = m_connection.query(
        QStringLiteral("select pprf, vers, rele, cust from zqmap101 where mprf = ? order by levl"), {m_profile});
    while (rows.next())
        result.push_back({rows.value(0).toLongLong(), vb::RTrim(text(rows, "vers")), vb::RTrim(text(rows, "rele")),
                          vb::RTrim(text(rows, "cust"))});
    // A profile without level rows stands as its own single level. If the profile does not exist
    // either, the list stays empty and the listings come out as empty texts.
    if (result.empty()) {
        db::Rows own =
            m_connection.query(QStringLiteral("select vers, rele, cust from zqmap100 where mprf = ?"), {m_profile});
        if (own.next())
            result.push_back({m_profile, vb::RTrim(text(own, "vers")), vb::RTrim(text(own, "rele")),
                              vb::RTrim(text(own, "cust"))});
    }
    return result;
}

// Asks for the profile passed in, not the one this object was made for, since a level may belong
// to another profile.
bool BrowserRecords::underScm(qint64 profile)
{
    return schema::underRevisionControl(
        m_connection.scalar(QStringLiteral("select scme from zqmap100 where mprf = ?"), {profile})
            .toString());
}

QString BrowserRecords::objects(bool latest)
{
    const db::Engine e = m_connection.engine();
    QStringList records;
    // Lives outside the loop over the levels, so that a name found on an earlier level hides the
    // same name on later ones.
    QSet<QString> seen;
    for (const Level& level : levels()) {
        // Bound to both queries below, so each must name its four conditions in this order.
        const QVariantList vrc{level.profile, level.version, level.release, level.customer};
        // M-scripts: a base lists its components; a component names its base.
        QHash<QString, QStringList> children;
        QHash<QString, QString> baseOf;
        {
            db::Rows rows = m_connection.query(
                QStringLiteral("select bpac, bmod, bflno, cpac, cmod, cflno from zqmap170 where mprf = ? and vers = ? "
                               "and rele = ? and cust = ?") +
                    orderBy(e, {QStringLiteral("bpac"), QStringLiteral("bmod"), QStringLiteral("bflno"),
                                QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("cflno")}),
                vrc);
            while (rows.next()) {
                const QString base = code(rows, "bpac", "bmod", "bflno");
                const QString child = code(rows, "cpac", "cmod", "cflno");
                children[base] << child;
                // A base may be listed as its own component. It then stays among its children but
                // gets no base, or it would appear to belong to itself. For a child of several
                // bases the last one in sort order remains.
                if (child != base)
                    baseOf.insert(child, base);
            }
        }
        // Asked once per level, since all rows of a level share the profile.
        const bool scm = underScm(level.profile);
        db::Rows rows = m_connection.query(
            QStringLiteral("select stat, tcpac, tcmod, tflno, lusr, ldat, comt, isms, logn from zqmap120 where mprf = ? "
                           "and vers = ? and rele = ? and cust = ?") +
                orderBy(e, {QStringLiteral("tcpac"), QStringLiteral("tcmod"), QStringLiteral("tflno")}),
            vrc);
        while (rows.next()) {
            const QString object = code(rows, "tcpac", "tcmod", "tflno");
            // With latest off, the same object appears once for each level that holds it.
            if (latest && seen.contains(object))
                continue;
            seen.insert(object);
            QString status = text(rows, "stat");
            QString user = text(rows, "lusr");
            // A component checked out under revision control is locked by its holder.
            const QString holder = text(rows, "logn");
            // Both conditions count: a holder's name in a profile without revision control changes
            // neither status nor user.
            if (scm && !vb::Trim(holder).isEmpty()) {
                status = QStringLiteral("C");
                user = holder;
            }
            const bool mscript = rows.value(QStringLiteral("isms")).toLongLong() != 0;
            // Readers can tell the fields only by position, so the order of these fourteen is a
            // contract. An object without components or without a base gets an empty field there,
            // which keeps the count the same.
            const QStringList fields = {status,
                                        QString::number(level.profile),
                                        level.version,
                                        level.release,
                                        level.customer,
                                        vb::RTrim(text(rows, "tcpac")),
                                        vb::RTrim(text(rows, "tcmod")),
                                        vb::RTrim(text(rows, "tflno")),
                                        user,
                                        shownDate(text(rows, "ldat")),
                                        yesWhenSet(text(rows, "comt")),
                                        children.value(object).join(QLatin1Char(',')),
                                        mscript ? QStringLiteral("1") : QStringLiteral("0"),
                                        baseOf.value(object)};
            QStringList safe;
            // Each field is cleaned before the join; cleaning the finished record would replace
            // its real separators too.
            for (const QString& f : fields)
                safe << field(f);
            records << safe.join(QLatin1Char('|'));
        }
    }
    // Joining puts separators only between records, so there is none at the end, and no rows give
    // an empty text.
    return records.join(QLatin1Char('^'));
}

QString BrowserRecords::functions(bool latest)
{
    const db::Engine e = m_connection.engine();
    QStringList records;
    QSet<QString> seen;
    for (const Level& level : levels()) {
        const bool scm = underScm(level.profile);
        db::Rows rows = m_connection.query(
            QStringLiteral("select fnam, dsca, lurn, ldat, curn, stat, comt from zqlib100 where mprf = ? and vers = ? "
                           "and rele = ? and cust = ?") +
                orderBy(e, {QStringLiteral("fnam")}),
            {level.profile, level.version, level.release, level.customer});
        while (rows.next()) {
            // The trimmed name is the key in seen, so differences in padding between levels do not
            // make one function look like two.
            const QString name = vb::RTrim(text(rows, "fnam"));
            if (latest && seen.contains(name))
                continue;
            seen.insert(name);
            QString status = text(rows, "stat");
            QString user = text(rows, "lurn");
            // As for objects: a function checked out under revision control (its standard row
            // names the holder; the copy carries "C") is the holder's, who alone may check it in.
            const QString holder = text(rows, "curn");
            if (scm && !vb::Trim(holder).isEmpty()) {
                status = QStringLiteral("C");
                user = holder;
            }
            // Eleven fields in an order of their own: the status stands tenth here but first in an
            // object's record. The holder has a separate field and is passed on even when the
            // profile is not under revision control.
            const QStringList fields = {QString::number(level.profile),
                                        level.version,
                                        level.release,
                                        level.customer,
                                        name,
                                        text(rows, "dsca"),
                                        user,
                                        shownDate(text(rows, "ldat")),
                                        holder,
                                        status,
                                        yesWhenSet(text(rows, "comt"))};
            QStringList safe;
            for (const QString& f : fields)
                safe << field(f);
            records << safe.join(QLatin1Char('|'));
        }
    }
    return records.join(QLatin1Char('^'));
}

} // namespace qorx::editorapp

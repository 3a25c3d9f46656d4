/*
 * Prepares the keys, texts and refusals that the check-out, check-in and revision operations have
 * in common. Key values pass through the schema functions before they are bound, and the where
 * clauses take them in exactly the order the parameter functions return them. The development VRC
 * is read and tested in one place, so an incomplete row ends the operation before its parts are
 * used as a key.
 */
#include "ScmTypes.h"

#include "RepositoryKeys.h"
#include "Vb.h"
#include "db/Database.h"
#include "db/Varbinary.h"

#include <QDateTime>

namespace qorx::scm {

// Seven placeholders, filled by objectParams; kVrcWhere takes the first four, the profile followed
// by vrcParams.
const QString kObjectWhere = QStringLiteral(
    " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");
const QString kVrcWhere = QStringLiteral(" where mprf = ? and vers = ? and rele = ? and cust = ?");

TableCode TableCode::cut(const QString& code)
{
    // "tdsls400" is cut to "td", "sls" and "400". A shorter code gives empty parts, not an error:
    // "tdsls" has an empty flno.
    return {code.mid(0, 2), code.mid(2, 3), code.mid(5)};
}

QStringList splitList(const QString& text)
{
    // Splitting an empty text would give a list with one empty entry, which callers would take for
    // a code. Empty entries between commas are kept: "a,,b" gives three.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

QVariantList vrcParams(const Vrc& vrc)
{
    return {schema::boundVrc(vrc.vers), schema::boundVrc(vrc.rele), schema::boundVrc(vrc.cust)};
}

QVariantList codeParams(const TableCode& code)
{
    return {schema::boundCode(code.pac), schema::boundCode(code.mod), schema::boundCode(code.flno)};
}

QVariantList objectParams(qint16 profile, const Vrc& vrc, const TableCode& code)
{
    return QVariantList{profile} + vrcParams(vrc) + codeParams(code);
}

// The same conversion as vrcParams, for callers that need the parts as a Vrc and not as
// parameters.
Vrc boundVrc(const Vrc& vrc)
{
    return {schema::boundVrc(vrc.vers), schema::boundVrc(vrc.rele), schema::boundVrc(vrc.cust)};
}

TableCode boundCode(const TableCode& code)
{
    return {schema::boundCode(code.pac), schema::boundCode(code.mod), schema::boundCode(code.flno)};
}

QString logText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

QString logText(const db::Rows& rows, const QString& column)
{
    return logText(rows.value(column));
}

bool readDevelopmentVrc(db::Connection& db, qint16 profile, const Vrc& standard, Vrc& development)
{
    db::Rows rows = db.query(QStringLiteral("select dver, drel, dcus from zqmap105") + kVrcWhere,
                             QVariantList{profile} + vrcParams(standard));
    if (!rows.next())
        return false;
    // Assigned only once developmentVrcOf has accepted the row. With no row, or with a refusal,
    // the caller's value stays as it was.
    development = developmentVrcOf(rows, 0, profile, standard);
    return true;
}

// `first` is the position of dver in the caller's own select, so the three columns may follow
// others but must stand together in this order.
Vrc developmentVrcOf(const db::Rows& rows, int first, qint16 profile, const Vrc& standard)
{
    static const char* const columns[] = {"dver", "drel", "dcus"};
    QStringList missing;
    for (int i = 0; i < 3; ++i) {
        // NULL is tested first because its text is empty too and would otherwise be reported as
        // blank. All three parts are examined before refusing: a NULL dver and a dcus of blanks
        // give "dver is NULL and dcus is blank".
        if (rows.isNull(first + i))
            missing << QLatin1String(columns[i]) + QStringLiteral(" is NULL");
        else if (vb::Trim(rows.value(first + i).toString()).isEmpty())
            missing << QLatin1String(columns[i]) + QStringLiteral(" is blank");
    }
    if (!missing.isEmpty())
        throw Refusal{
            // %1 occurs twice and the first arg fills both. The other four are replaced in a
            // single call, so a percent sign inside a VRC value is not taken for a placeholder.
            QStringLiteral("The development VRC of profile %1 is incomplete: in its zqmap105 row (mprf "
                           "%1, vers '%2', rele '%3', cust '%4') %5. Set dver, drel and dcus of that "
                           "row to the version, release and customer under which checked-out copies "
                           "are kept.")
                .arg(profile)
                .arg(standard.vers, standard.rele, standard.cust, missing.join(QStringLiteral(" and ")))};
    // The values go back as stored; trimming served only for the blank test.
    return {rows.value(first).toString(), rows.value(first + 1).toString(), rows.value(first + 2).toString()};
}

// Returns the refusal and leaves the throwing to the caller. The holder is set before the lookup,
// so it is filled even when the user no longer exists.
Refusal holderRefusal(db::Connection& db, const QString& logn, const QString& prefix, QString& holder)
{
    holder = vb::LCase(logn);
    db::Rows rows = db.query(QStringLiteral("select name from zqusr100 where usrn = ?"),
                             {db::varbinary::fromText(holder)});
    if (rows.next())
        return {prefix + logText(rows.value(0)) + QLatin1Char('.')};
    return {QStringLiteral("The user who checked out the component has been deleted.")};
}

QString dateTimeText(const QDateTime& value)
{
    // As the mapping-object saver writes ldat: the regional general date.
    return vb::GeneralDate(value);
}

QString dateText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace qorx::scm

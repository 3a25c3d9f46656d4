/*
 * Copies a mapping object's rows between migration profiles with insert-select statements that
 * leave out rows the target already holds. CopyMappingObject works out the table list, opens a
 * transaction, locks on the target profile, looks up the source profile's own VRC and has
 * copyTable handle the tables one by one. copyTable names the columns of each database table, and
 * copyRows builds the statement for those that share the seven-column object key. Because existing
 * target rows are skipped, repeating a copy adds just what is still absent. Failures end up in the
 * two error properties.
 */
#include "QorxHandleMigProf.h"

#include "ComponentRegistry.h"
#include "QorxError.h"
#include "ScmLocks.h"
#include "ScmTypes.h"
#include "db/ConnectionProperty.h"
#include "db/Database.h"

namespace qorx::handlemigprof {

QORX_REGISTER_COMPONENT("Qorx20HandleMigProf.QorxHandleMigProf", QorxHandleMigProf);

namespace {

const QString kSource = QStringLiteral("QorxHandleMigProf");

// The object key of the target row in a select list: the values are bound, cast so that both
// engines know their types.
const QString kTargetKey =
    QStringLiteral("cast(? as integer), cast(? as text), cast(? as text), cast(? as text), "
                   "cast(? as text), cast(? as text), cast(? as text)");
// This list, kTargetKey and both where clauses name the seven key columns in the same order, so
// one parameter list from scm::objectParams fits each of them. A change to the key has to be made
// in all of them together.
const QString kObjectKey = QStringLiteral("mprf, vers, rele, cust, tcpac, tcmod, tflno");
const QString kSourceWhere = QStringLiteral(" where s.mprf = ? and s.vers = ? and s.rele = ? and s.cust = ? "
                                            "and s.tcpac = ? and s.tcmod = ? and s.tflno = ?");
const QString kTargetWhere = QStringLiteral("d.mprf = ? and d.vers = ? and d.rele = ? and d.cust = ? and "
                                            "d.tcpac = ? and d.tcmod = ? and d.tflno = ?");

// Copies the rows of `table` under the source key that have no row under the target key with the
// same `parts` (the columns that tell the object's rows apart; none for a one-row table).
void copyRows(db::Connection& db, const QString& table, const QString& columns, const QString& values,
              const QStringList& parts, const QVariantList& source, const QVariantList& target)
{
    // For dnum and fdnm this becomes " and d.dnum = s.dnum and d.fdnm = s.fdnm". With no parts it
    // stays empty, and a single row under the target key then keeps out all source rows.
    QString same;
    for (const QString& p : parts)
        same += QStringLiteral(" and d.") + p + QStringLiteral(" = s.") + p;
    // The values are bound in the order of the question marks: target key for the select list,
    // source key for the where clause, target key again for the exists test, 21 in all. Table and
    // column names cannot be bound, so they go into the text and must come from constants in the
    // code.
    db.exec(QStringLiteral("insert into ") + table + QStringLiteral(" (") + kObjectKey +
                QStringLiteral(", ") + columns + QStringLiteral(") select ") + kTargetKey +
                QStringLiteral(", ") + values + QStringLiteral(" from ") + table + QStringLiteral(" s") +
                kSourceWhere + QStringLiteral(" and not exists (select 1 from ") + table +
                QStringLiteral(" d where ") + kTargetWhere + same + QLatin1Char(')'),
            target + source + target);
}

QString prefixed(const QString& columns)
{
    // "dnum, fdnm" becomes "s.dnum, s.fdnm". The split needs a comma and exactly one blank;
    // "dnum,fdnm" would get a single prefix.
    QStringList out;
    for (const QString& c : columns.split(QStringLiteral(", ")))
        out << QStringLiteral("s.") + c;
    return out.join(QStringLiteral(", "));
}

} // namespace

QorxHandleMigProf::QorxHandleMigProf(QObject* parent) : QObject(parent) {}

QorxHandleMigProf::~QorxHandleMigProf() = default;

void QorxHandleMigProf::SetConnection(const QVariant& connection)
{
    // Errors are not caught here, unlike in CopyMappingObject; if one is raised, the earlier
    // connection stays in place.
    m_connection = db::connectionFromProperty(connection, QStringLiteral("SetConnection"));
}

bool QorxHandleMigProf::CopyMappingObject(int sourceProfile, int targetProfile, const QString& vers,
                                          const QString& rele, const QString& cust, const QString& package,
                                          const QString& module, const QString& tableNumber, const QString&,
                                          const QVariant&, const QString& relatedTables, bool mscript)
{
    // Cleared first, so that after a success no earlier failure can be read from the properties.
    m_errDescription.clear();
    m_errorNumber = 0;
    try {
        if (!m_connection)
            throw QorxError::runtime(err::ObjectNotSet, kSource);
        db::Connection& db = *m_connection;
        // Both numbers are narrowed before the transaction begins, so a number refused here has
        // touched nothing in the database.
        const qint16 from = toInt16(sourceProfile, kSource);
        const qint16 to = toInt16(targetProfile, kSource);
        QList<scm::TableCode> tables;
        if (mscript) {
            // "tdsls400" gives "td", "sls" and "400"; positions count from 0 here. The package,
            // module and table arguments are not used for an M-script.
            for (const QString& code : scm::splitList(relatedTables))
                tables << scm::TableCode{code.mid(0, 2), code.mid(2, 3), code.mid(5, 3)};
            if (tables.isEmpty())
                throw QorxError(err::InvalidCall, kSource,
                                QStringLiteral("An M-script needs its related tables"));
        } else {
            tables << scm::TableCode{package, module, tableNumber};
        }
        const scm::Vrc targetVrc{vers, rele, cust};

        db::WriteTransaction transaction(db);
        // Both locks concern the target profile; the source is merely read. They come before the
        // exists tests so that the state of the target is examined under them. Code elsewhere that
        // takes both should keep this order, or two callers could wait for each other.
        scm::lockProfile(db, to, db::LockMode::Shared);
        scm::lockComponents(db, to, tables);
        scm::Vrc sourceVrc;
        {
            // The enclosing block ends the result set before the copies run on the same
            // connection.
            db::Rows rows =
                db.query(QStringLiteral("select vers, rele, cust from zqmap100 where mprf = ?"), {from});
            if (!rows.next())
                throw QorxError(1, kSource, QStringLiteral("Migration profile %1 does not exist").arg(from));
            sourceVrc = {rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString()};
        }
        for (const scm::TableCode& table : tables)
            copyTable(db, scm::objectParams(from, sourceVrc, table), scm::objectParams(to, targetVrc, table),
                      mscript);
        // Reached only when every table has been copied, so an M-script's tables go in together or
        // not at all.
        transaction.commit();
        return true;
    } catch (const QorxError& e) {
        m_errorNumber = double(e.number());
        m_errDescription = e.description();
        return false;
    }
}

void QorxHandleMigProf::copyTable(db::Connection& db, const QVariantList& source, const QVariantList& target,
                                  bool mscript)
{
    // The header's check-out (logn) belongs to the source profile's object, not to the copy.
    const QString header = QStringLiteral("prtx, stat, lusr, ldat, vari, stbl, comt, txtn, isms");
    // The empty text at the end of the values lines up with logn at the end of the columns. It is
    // added after prefixing, since prefixed() would turn it into a column name.
    copyRows(db, QStringLiteral("zqmap120"), header + QStringLiteral(", logn"),
             prefixed(header) + QStringLiteral(", ''"), {}, source, target);
    const QString parts = QStringLiteral("scpac, scmod, sflno, icod, qury, txtn");
    // A target row with the same source table and icod wins, even if its qury or txtn differs.
    copyRows(
        db, QStringLiteral("zqmap130"), parts, prefixed(parts),
        {QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno"), QStringLiteral("icod")},
        source, target);
    const QString rules = QStringLiteral("dnum, fdnm, mrul, type, stat, txtn");
    copyRows(db, QStringLiteral("zqmap140"), rules, prefixed(rules),
             {QStringLiteral("dnum"), QStringLiteral("fdnm")}, source, target);
    const QString functions = QStringLiteral("func, txtn");
    // No parts are given, so a target that has a row here keeps its own function.
    copyRows(db, QStringLiteral("zqmap160"), functions, prefixed(functions), {}, source, target);
    // In zqmap170 the table code is matched against the child columns, and the parent columns are
    // copied unchanged. The target supplies just its first four key values to the select list,
    // which makes 4 + 7 + 7 bound values. One target row for this child keeps out all the source's
    // rows for it.
    if (!mscript)
        return;
    // The table's place in its group: its structure rows as a child.
    db.exec(QStringLiteral(
                "insert into zqmap170 (mprf, vers, rele, cust, bpac, bmod, bflno, cpac, cmod, cflno) "
                "select cast(? as integer), cast(? as text), cast(? as text), cast(? as text), s.bpac, "
                "s.bmod, s.bflno, s.cpac, s.cmod, s.cflno from zqmap170 s where s.mprf = ? and s.vers = ? "
                "and s.rele = ? and s.cust = ? and s.cpac = ? and s.cmod = ? and s.cflno = ? and not exists "
                "(select 1 from zqmap170 d where d.mprf = ? and d.vers = ? and d.rele = ? and d.cust = ? "
                "and d.cpac = ? and d.cmod = ? and d.cflno = ?)"),
            target.mid(0, 4) + source + target);
}

} // namespace qorx::handlemigprof

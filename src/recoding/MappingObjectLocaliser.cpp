/*
 * Walks from each field key of the chosen domains to its table, then up the profile chain to the
 * nearest profile that has a mapping object for that table, and has the handler copy the object
 * when that profile is not the chosen one. fieldKeys supplies the keys, localiseKey decides for
 * each, findObject climbs the chain, relatedTables collects the group of an M-script and copy
 * calls the handler. The lookups and the handler share one connection, and a failed copy leaves
 * the whole run by exception.
 */
#include "MappingObjectLocaliser.h"

#include "ComponentRegistry.h"
#include "QorxError.h"
#include "ScmTypes.h"
#include "TableParts.h"
#include "db/ConnectionProperty.h"
#include "db/Database.h"

namespace qorx::recoding {

namespace {

QString text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

const QString kSource = QStringLiteral("LocaliseMappingObjects");

} // namespace

// A place where a mapping object can be stored: a profile and its VRC, and where to look next.
struct MappingObjectLocaliser::Level
{
    qint64 mprf = 0;
    scm::Vrc vrc;
    // Kept as QVariant so that a null stays null when bound: SQL equality with null matches no
    // row, and the climb then finds no parent.
    QVariant verf, relf, cusf;
};

// The key's table as the dictionary has it, with the chosen profile's level and depth.
struct MappingObjectLocaliser::TableRow
{
    // The starting point of the climb; localiseKey works on a copy, as findObject overwrites the
    // level it is given.
    Level own;
    QString cpac, cmod, flno;
    // How many levels findObject may look at, the chosen profile counting as the first.
    qint64 deph = 0;
};

// The session is held by reference and must outlive this object, while the connection is shared.
MappingObjectLocaliser::MappingObjectLocaliser(const RecodingSession& session,
                                               std::shared_ptr<db::Connection> connection,
                                               HandlerFactory factory)
    : m_session(session), m_connection(std::move(connection)), m_factory(std::move(factory))
{
}

QStringList MappingObjectLocaliser::fieldKeys() const
{
    const db::Engine engine = m_connection->engine();
    // The three columns are joined in SQL so that the range compares whole table codes: tcibd001
    // to tcibd999 could not be expressed as separate ranges on package, module and number.
    const QString code = db::Dialect::concat(
        engine, {QStringLiteral("m.tcpac"), QStringLiteral("m.tcmod"), QStringLiteral("m.tflno")});
    const QString sql =
        QStringLiteral(
            "select distinct m.tcpac, m.tcmod, m.tflno, m.fdnm from zqmap140 m, zqddi150 f "
            "where m.fdnm = f.fdnm and m.tcpac = f.cpac and m.tcmod = f.cmod and m.tflno = f.flno "
            "and f.appl = (select tapp from zqmap100 where zqmap100.mprf = ?) and f.cdom = ? and ") +
        code + QStringLiteral(" between ? and ? order by m.tcpac, m.tcmod, m.tflno, m.fdnm");
    QStringList keys;
    // One query per domain keeps the keys in the order of the selection; `distinct` and the
    // sorting work within a single domain.
    for (const DomainEntry& domain : m_session.SelDomainList) {
        db::Rows rows = m_connection->query(
            sql, {m_session.SelProfile, domain.text(), m_session.rangeFrom(), m_session.rangeTo()});
        while (rows.next())
            keys << text(rows.value(0)) + text(rows.value(1)) + text(rows.value(2)) + QLatin1Char('.') +
                        text(rows.value(3));
    }
    return keys;
}

void MappingObjectLocaliser::LocaliseMappingObjects()
{
    std::unique_ptr<QObject> handler =
        m_factory ? m_factory() : ComponentRegistry::instance().create(kProfileHandlerClass);
    // The key list is complete before the first copy, so rows added by the handler do not affect
    // which keys are visited. Several fields of one table give several keys, and those after the
    // first find the object already in the chosen profile once it has been copied.
    for (const QString& key : fieldKeys())
        localiseKey(*handler, key);
}

void MappingObjectLocaliser::localiseKey(QObject& handler, const QString& key)
{
    const TableParts parts = TableParts::cut(key);
    // The rows are collected first and the inner block closes the result, so it is no longer open
    // when the lookups below and the handler use the same connection.
    std::vector<TableRow> tables;
    {
        // The two tables are joined by the bound values alone. A profile whose tapp differs from
        // the chosen application gives no row, and the key is passed over.
        db::Rows rows = m_connection->query(
            QStringLiteral(
                "select p.mprf, p.vers, p.rele, p.cust, t.cpac, t.cmod, t.flno, p.deph, p.verf, p.relf, "
                "p.cusf from zqddi140 t, zqmap100 p where p.mprf = ? and t.appl = ? and p.tapp = ? and "
                "t.cpac = ? and t.cmod = ? and t.flno = ? order by t.appl, t.cpac, t.cmod, t.flno"),
            {m_session.SelProfile, m_session.SelTargetAppl, m_session.SelTargetAppl, parts.pac, parts.mod,
             parts.flno});
        while (rows.next()) {
            TableRow t;
            t.own = {rows.value(0).toLongLong(),
                     {text(rows.value(1)), text(rows.value(2)), text(rows.value(3))},
                     rows.value(8),
                     rows.value(9),
                     rows.value(10)};
            t.cpac = text(rows.value(4));
            t.cmod = text(rows.value(5));
            t.flno = text(rows.value(6));
            // A null depth becomes 0, which lets findObject look nowhere, so nothing is copied.
            t.deph = rows.isNull(7) ? 0 : rows.value(7).toLongLong();
            tables.push_back(std::move(t));
        }
    }
    for (const TableRow& table : tables) {
        Level level = table.own;
        // findObject has to run first, as it moves `level` to the profile where the object was
        // found. An object found at the chosen profile itself needs no copy.
        if (!findObject(table, level) || level.mprf == m_session.SelProfile)
            continue;
        const qint16 source = toInt16(level.mprf, kSource);
        // A null flag reads as 0, so such an object is copied as a plain one.
        const bool mscript = m_connection
                                 ->scalar(QStringLiteral("select isms from zqmap120") + scm::kObjectWhere,
                                          {level.mprf, level.vrc.vers, level.vrc.rele, level.vrc.cust,
                                           table.cpac, table.cmod, table.flno})
                                 .toLongLong() != 0;
        if (!mscript) {
            copy(handler, source, table, QString(), false);
            continue;
        }
        // The list names the table itself too when its zqmap170 rows have complete source columns.
        // An empty list means there is no group to hand over, and the object is skipped.
        const QString related = relatedTables(source, table);
        if (!related.trimmed().isEmpty())
            copy(handler, source, table, related, true);
    }
}

// Returns true with `level` at the profile that has the object. With depth 2, chosen profile 40
// and parent 30, the first look fails at 40 and moves to 30, and the second look tests 30. With
// depth 1 the answer is already false, although `level` has moved, so its content counts only on
// true. The depth also ends the loop when a chain leads back to itself.
bool MappingObjectLocaliser::findObject(const TableRow& table, Level& level) const
{
    for (qint64 look = 0; look < table.deph; ++look) {
        db::Rows header = m_connection->query(
            QStringLiteral("select 1 from zqmap120 where mprf = ? and vers = ? and rele = ? and cust = ? and "
                           "tcpac = ? and tcmod = ? and tflno = ?"),
            QVariantList{level.mprf, level.vrc.vers, level.vrc.rele, level.vrc.cust, table.cpac, table.cmod,
                         table.flno});
        if (header.next())
            return true;
        // A parent triple that names no profile leaves the level as it is.
        db::Rows parent = m_connection->query(
            QStringLiteral("select mprf, vers, rele, cust, verf, relf, cusf from zqmap100 where vers = ? and "
                           "rele = ? and cust = ? order by mprf"),
            {level.verf, level.relf, level.cusf});
        // When several profiles share the triple, the sorting makes the lowest number the parent.
        if (parent.next())
            level = {parent.value(0).toLongLong(),
                     {text(parent.value(1)), text(parent.value(2)), text(parent.value(3))},
                     parent.value(4),
                     parent.value(5),
                     parent.value(6)};
    }
    return false;
}

// Two tables belong together when both have a row with the same bpac, bmod and bflno. If tcibd001
// and tcibd002 share one, the result for either holds "tcibd001,tcibd002". The search goes one
// step: a table that shares a source with tcibd002 alone is not in the list for tcibd001.
QString MappingObjectLocaliser::relatedTables(qint16 profile, const TableRow& table) const
{
    db::Rows rows = m_connection->query(
        QStringLiteral(
            "select distinct m.cpac, m.cmod, m.cflno from zqmap170 m where m.mprf = ? and exists "
            "(select 1 from zqmap170 c where c.mprf = ? and c.cpac = ? and c.cmod = ? and c.cflno = ? "
            "and c.bpac = m.bpac and c.bmod = m.bmod and c.bflno = m.bflno) "
            "order by m.cpac, m.cmod, m.cflno"),
        {profile, profile, table.cpac, table.cmod, table.flno});
    QStringList codes;
    while (rows.next())
        codes << text(rows.value(0)) + text(rows.value(1)) + text(rows.value(2));
    return codes.join(QLatin1Char(','));
}

void MappingObjectLocaliser::copy(QObject& handler, qint16 source, const TableRow& table,
                                  const QString& related, bool mscript)
{
    late::call(&handler, QStringLiteral("SetConnection"), {QVariant::fromValue(m_connection)});
    const QVariant done = late::call(&handler, QStringLiteral("CopyMappingObject"),
                                     {source, m_session.SelProfile, m_session.SelVers, m_session.SelRele,
                                      m_session.SelCust, table.cpac, table.cmod, table.flno,
                                      m_session.WindowsUser, kHandlerDataFolder, related, mscript});
    // A call that returns no value converts to false and therefore counts as a failure.
    if (done.toBool())
        return;
    // Both properties are optional, since a factory may supply a handler without them; the error
    // then carries DatabaseError and a message without a reason.
    const long number = late::hasProperty(&handler, QStringLiteral("ErrorNumber"))
                            ? long(late::property(&handler, QStringLiteral("ErrorNumber")).toLongLong())
                            : 0;
    const QString reason = late::hasProperty(&handler, QStringLiteral("ErrDescription"))
                               ? late::property(&handler, QStringLiteral("ErrDescription")).toString()
                               : QString();
    throw QorxError(
        number != 0 ? number : db::DatabaseError, QStringLiteral("CopyMappingObject"),
        QStringLiteral("The mapping object %1 could not be copied from profile %2 into profile %3%4")
            .arg(table.cpac + table.cmod + table.flno)
            .arg(source)
            .arg(m_session.SelProfile)
            .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
}

} // namespace qorx::recoding

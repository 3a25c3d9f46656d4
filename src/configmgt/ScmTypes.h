#pragma once

// What the check-out, check-in and revision operations share: VRCs, table codes, how their key
// values are bound, and the refusal that ends an operation without an error.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace qorx::db {
class Connection;
class Rows;
} // namespace qorx::db

namespace qorx::scm {

// Version, release and customer of a profile (its own, the standard VRC) or of its development
// copies.
struct Vrc
{
    QString vers, rele, cust;
    bool isEmpty() const { return vers.isEmpty() && rele.isEmpty() && cust.isEmpty(); }
};

// A table code as the operations cut it: package = characters 1-2, module = 3-5, table number
// = from character 6 to the end.
struct TableCode
{
    QString pac, mod, flno;
    QString joined() const { return pac + mod + flno; }
    static TableCode cut(const QString& code);
};

// An ordinary outcome that ends an operation with False and its message; nothing it began stays.
struct Refusal
{
    QString message;
};

// Comma-separated codes, as a list ("" gives none).
QStringList splitList(const QString& text);

// Bound values: VRC parts and codes as they are stored (without padding blanks, codes in lower
// case), so that rows written here are found by the mapping-object reader and saver.
QVariantList vrcParams(const Vrc& vrc);
QVariantList codeParams(const TableCode& code);
QVariantList objectParams(qint16 profile, const Vrc& vrc, const TableCode& code);
Vrc boundVrc(const Vrc& vrc);
TableCode boundCode(const TableCode& code);

// " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?"
extern const QString kObjectWhere;
// The same without the table code.
extern const QString kVrcWhere;

// A column's text as the SCM logs and messages write it: NULL, of whatever type, gives an empty
// text.
QString logText(const db::Rows& rows, const QString& column);
QString logText(const QVariant& value);

// The development VRC of a profile's own VRC (zqmap105), none when the profile has no row. A row
// with a part NULL or blank is refused (developmentVrcOf).
bool readDevelopmentVrc(db::Connection& db, qint16 profile, const Vrc& standard, Vrc& development);
// The development VRC that columns `first` to `first` + 2 of a zqmap105 row hold (dver, drel,
// dcus) for `profile` and its VRC `standard`. A part that is NULL or blank would keep checked-out
// copies under a key the tables refuse, or that no reader finds: Refusal naming the row.
Vrc developmentVrcOf(const db::Rows& rows, int first, qint16 profile, const Vrc& standard);

// The refusal for a component whose lock another user holds: `prefix` followed by the holder's
// name and "." when zqusr100 knows the holder (compared as varbinary), else "The user who checked
// out the component has been deleted.". `holder` receives the lower-cased lock holder.
Refusal holderRefusal(db::Connection& db, const QString& logn, const QString& prefix, QString& holder);

// The time texts written by the operations: ldat of headers and functions, sdat of revisions.
QString dateTimeText(const QDateTime& value);
QString dateText(const QDateTime& value);

} // namespace qorx::scm

#include "DictionaryRuns.h"

#include "ApplicationCode.h"
#include "DictionaryLines.h"
#include "db/Database.h"
#include "db/RunLock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qorx::dict {

namespace {

// The code under which an application's old rows wait while its new rows load or import. "~"
// never starts an application code (applicationCodeProblem), so parked rows are never mistaken
// for a dictionary.
QString parkCode(const QString& application)
{
    return QString(QChar(ParkingPrefix)) + application;
}

} // namespace

QString dictionaryRunKey(const QString& application)
{
    return QStringLiteral("dictionary:") + application;
}

bool dictionaryLeftUndone(db::Connection& connection, const QString& application, const db::LeftRun& left)
{
    if (left.found && left.phase != db::RunLock::Reading)
        return true;
    // SQL text holds only our own table names; values are bound.
    QVariantList parked;
    QString sum;
    for (int t = 0; t < DdTableCount; ++t) {
        sum += (t ? QStringLiteral(" + ") : QString()) + QStringLiteral("(select count(*) from ") +
               ddTableName(ddTableAt(t)) + QStringLiteral(" where appl = ?)");
        parked << parkCode(application);
    }
    return connection.scalar(QStringLiteral("select ") + sum, parked).toLongLong() > 0;
}

QString importRunKey(const QString& application)
{
    return QStringLiteral("legacy:") + application;
}

QStringList importTablesLeftUndone(db::Connection& connection, const QString& application,
                                   const db::LeftRun& left)
{
    const QString park = parkCode(application);
    QStringList codes;
    if (left.found && left.phase != db::RunLock::Reading) {
        const QJsonObject o = QJsonDocument::fromJson(left.detail.toUtf8()).object();
        for (const QJsonValue& v : o.value(QStringLiteral("codes")).toArray())
            codes << v.toString();
    }
    db::Rows parked = connection.query(QStringLiteral("select flno from zqlgy140 where appl = ? union "
                                                      "select flno from zqlgy150 where appl = ?"),
                                       {park, park});
    while (parked.next())
        if (!parked.isNull(0))
            codes << parked.value(0).toString();
    codes.removeDuplicates();
    return codes;
}

} // namespace qorx::dict

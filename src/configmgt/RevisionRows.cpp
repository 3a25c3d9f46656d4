#include "RevisionRows.h"

#include "db/Database.h"

namespace qorx::scm {

namespace {

const QStringList kObjectColumns = {QStringLiteral("mprf"),  QStringLiteral("vers"),  QStringLiteral("rele"),
                                    QStringLiteral("cust"),  QStringLiteral("tcpac"), QStringLiteral("tcmod"),
                                    QStringLiteral("tflno")};

QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

QString insertStatement(const QString& table, const QStringList& columns)
{
    return QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(") values (") + marks(columns.size()) + QLatin1Char(')');
}

} // namespace

std::optional<qint16> highestRevision(db::Connection& db, qint16 profile, const Vrc& standard, const TableCode& code)
{
    const QVariant max =
        db.scalar(QStringLiteral("select max(revi) from zqmap110") + kObjectWhere, objectParams(profile, standard, code));
    if (!max.isValid() || max.isNull())
        return std::nullopt;
    return static_cast<qint16>(max.toInt());
}

void insertRevisionInfo(db::Connection& db, qint16 profile, const Vrc& standard, const TableCode& code,
                        qint16 revision, const QString& rinf, const QString& isid, const QString& user,
                        const QDateTime& now)
{
    db.exec(insertStatement(QStringLiteral("zqmap110"),
                            kObjectColumns + QStringList{QStringLiteral("revi"), QStringLiteral("rinf"),
                                                         QStringLiteral("isid"), QStringLiteral("sdat"),
                                                         QStringLiteral("pexp"), QStringLiteral("logn")}),
            objectParams(profile, standard, code) +
                QVariantList{revision, rinf, isid, dateText(now), 0, user.toLower()});
}

const PartTable& ruleTable()
{
    static const PartTable t{QStringLiteral("zqmap140"),
                             QStringLiteral("zqmap145"),
                             {QStringLiteral("dnum"), QStringLiteral("fdnm")},
                             {QStringLiteral("mrul"), QStringLiteral("type"), QStringLiteral("stat"),
                              QStringLiteral("txtn")},
                             {QStringLiteral(""), 0, QStringLiteral("")},
                             false};
    return t;
}

const PartTable& queryTable()
{
    static const PartTable t{QStringLiteral("zqmap130"),
                             QStringLiteral("zqmap135"),
                             {QStringLiteral("scpac"), QStringLiteral("scmod"), QStringLiteral("sflno"),
                              QStringLiteral("icod")},
                             {QStringLiteral("qury"), QStringLiteral("txtn")},
                             {QStringLiteral("")},
                             true};
    return t;
}

std::vector<PartRow> readParts(db::Connection& db, const PartTable& table, const QVariantList& objectKey)
{
    const QStringList columns = table.keys + table.contents;
    db::Rows rows = db.query(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                                 table.table + kObjectWhere + QStringLiteral(" order by ") +
                                 table.keys.join(QStringLiteral(", ")),
                             objectKey);
    std::vector<PartRow> parts;
    const int keys = int(table.keys.size());
    while (rows.next()) {
        PartRow row;
        for (int i = 0; i < int(columns.size()); ++i)
            (i < keys ? row.key : row.content) << rows.value(i);
        parts.push_back(std::move(row));
    }
    return parts;
}

QString partKeyText(const PartRow& row)
{
    QStringList parts;
    for (const QVariant& v : row.key)
        parts << (v.isNull() ? QStringLiteral("\x02") : v.toString());
    return parts.join(QChar(1));
}

void insertPart(db::Connection& db, const PartTable& table, const QVariantList& objectKey, const PartRow& row)
{
    db.exec(insertStatement(table.table, kObjectColumns + table.keys + table.contents), objectKey + row.key + row.content);
}

void insertPartRevision(db::Connection& db, const PartTable& table, const QVariantList& standardKey,
                        const PartRow& row, qint16 revision, const QString& logn, const QString& csta)
{
    db.exec(insertStatement(table.revisionTable,
                            kObjectColumns + table.keys + table.contents +
                                QStringList{QStringLiteral("revi"), QStringLiteral("logn"), QStringLiteral("csta")}),
            standardKey + row.key + row.content + QVariantList{revision, logn, csta});
}

} // namespace qorx::scm

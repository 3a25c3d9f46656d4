#pragma once

// A fixture repository (tests/fixtures/RepositoryFixture.h) with a recoding session on profile 2
// (scme "Y", VRC B61A/01/CUS1, parent profile 1 B61A/01/STND), conversion code KITM, the default
// table range and the user "Recoder", under a fixed clock.

#include "QtPrinters.h"
#include "RecodingSession.h"
#include "RepositoryFixture.h"
#include "StatementFaults.h"
#include "TestRepository.h"

#include <QDateTime>
#include <QStringList>

namespace qorx::recoding {
class RuleGrid;
}

namespace qorx::test {

// 2024-12-13 15:04:05: its general date tells the date parts and the 12-hour clock apart.
inline const QDateTime kRecodingNow(QDate(2024, 12, 13), QTime(15, 4, 5));
inline const QString kRevisionInfoNow =
    QStringLiteral("Copied for Adding the GetCode Functionality On 12/13/2024 3:04:05 PM");

// The tables the recoding utility may change.
inline const QStringList kRecodingTables = {
    QStringLiteral("zqmap110"), QStringLiteral("zqmap120"), QStringLiteral("zqmap125"),
    QStringLiteral("zqmap130"), QStringLiteral("zqmap135"), QStringLiteral("zqmap140"),
    QStringLiteral("zqmap145"), QStringLiteral("zqmap160"), QStringLiteral("zqmap165"),
    QStringLiteral("zqmap170"), QStringLiteral("zqmap175")};

class RecodingTest : public RepositoryTest
{
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The selection of a picked profile, read from zqmap100.
    void pick(int profile);
    void chooseDomains(const QList<recoding::DomainEntry>& domains);

    // Rows of a query, each as its values joined by "|" (NULL as <null>).
    QStringList rows(const QString& sql, const QVariantList& params = {});
    void exec(const QString& sql, const QVariantList& params = {});
    QStringList dump() { return tableRows(connection(), kRecodingTables); }

    // A rule row of zqmap140 (stat "A").
    void addRule(int profile, const QString& cust, const QString& table, int dump, const QString& field,
                 const QVariant& rule, int type = 0, const QString& vers = fixture::Version);
    // An ordinary mapping-object header.
    void addHeader(int profile, const QString& cust, const QString& table, int isms = 0);

    // The grid of the session, filled.
    recoding::RuleGrid fill();
    // Applies every row of a fresh fill.
    void applyAll();

    recoding::RecodingSession session;
};

} // namespace qorx::test

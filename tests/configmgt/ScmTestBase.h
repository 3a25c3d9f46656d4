#pragma once

// A fixture repository (tests/fixtures/RepositoryFixture.h) with a source configuration
// management component on its own connection and a fixed clock. Profile 2 keeps revisions:
// VRC B61A/01/CUS1, development VRC DEV1/01/CUS1.

#include "QorxSConfigMgt.h"
#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "StatementFaults.h"
#include "TestRepository.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

namespace qorx::test {

// 2024-12-13 15:04:05, a time whose texts tell the date parts and the 12-hour clock apart.
inline const QDateTime kScmNow(QDate(2024, 12, 13), QTime(15, 4, 5));

// The tables that every operation of the component may change.
inline const QStringList kScmTables = {
    QStringLiteral("zqmap110"), QStringLiteral("zqmap120"), QStringLiteral("zqmap125"),
    QStringLiteral("zqmap130"), QStringLiteral("zqmap135"), QStringLiteral("zqmap140"),
    QStringLiteral("zqmap145"), QStringLiteral("zqmap160"), QStringLiteral("zqmap165"),
    QStringLiteral("zqmap170"), QStringLiteral("zqmap175"), QStringLiteral("zqlib100"),
    QStringLiteral("zqlib105")};

class ScmTest : public RepositoryTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new component created by its class name, connected to the test repository.
    std::unique_ptr<QObject> newComponent(const QString& connectionString = {});

public:
    scm::QorxSConfigMgt& scm() { return *m_scm; }

    // The fixture's ordinary object, M-script and the profile's VRC.
    bool checkOut(const QString& object, const QString& user = QStringLiteral("admin"), int revision = 0,
                  const QString& children = {}, bool mscript = false);
    bool checkIn(const QString& object, const QString& user = QStringLiteral("admin"),
                 const QString& comment = QStringLiteral("rules reviewed"), const QString& children = {},
                 bool mscript = false);
    bool undo(const QString& object, const QString& user = QStringLiteral("admin"),
              const QString& children = {}, bool mscript = false);

    // Rows of a query, each as its values joined by "|" (NULL as <null>).
    QStringList rows(const QString& sql, const QVariantList& params = {});
    void exec(const QString& sql, const QVariantList& params = {});
    QStringList dump() { return tableRows(connection(), kScmTables); }

private:
    std::unique_ptr<QObject> m_object;
    scm::QorxSConfigMgt* m_scm = nullptr;
};

} // namespace qorx::test

#pragma once

#include "HostRun.h"
#include "SampleFiles.h"
#include "TempDir.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace qorx::scriptgen::legacy::test {

using qorx::test::HostRun;
using qorx::test::runQorx;

// The samples folder of the project.
QString samplesFolder();

using qorx::test::copyFolder;
using qorx::test::execSampleFile;

// The lines of a data file, each ended by CR LF.
QStringList dataLines(const QString& path);

// The sample road: the target dictionary and the legacy database imported, the sample legacy
// profile in the repository; the tests write its documents, turn them into scripts and run them.
class SampleRoad : public ::testing::Test
{
protected:
    void SetUp() override;

    void sql(const QString& statement, const QVariantList& values = {})
    {
        qorx::db::Connection::open(repo)->exec(statement, values);
    }
    HostRun documents(const QStringList& more = {},
                      const QString& objects = QStringLiteral("tcibd001,tdsls040,tdsls041"))
    {
        return runQorx(QStringList{"generate-legacy-xml", "--repo", repo, "--profile", "2", "--objects",
                                   objects, "--out", xml} +
                       more);
    }
    // A plain mapping object tcmcs002 over the orders (an M-script takes no split ranges): the
    // order number into dsca, the priority into ccty, split by `fields`.
    void addSplitOrders(const QString& fields)
    {
        const QVariantList key = {2, "B61U", "a7", "lgcy", "tc", "mcs", "002"};
        sql(QStringLiteral(
                "insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, vari, "
                "stbl, comt, isms) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            key + QVariantList{"migrate orders", "V", "demo", "", "orders", "Orders by priority", 0});
        for (const auto& [icod, qury] : {std::pair{"S", "select * from orders"}, std::pair{"D", "dump 1"}})
            sql(QStringLiteral(
                    "insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, "
                    "sflno, icod, qury) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                key + QVariantList{"zq", "tbl", "orders", icod, qury});
        for (const auto& [field, rule] :
             {std::pair{"dsca", "orders.order_no"}, std::pair{"ccty", "orders.priority"}})
            sql(QStringLiteral(
                    "insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, "
                    "type, stat) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                key + QVariantList{1, field, rule, 0, "A"});
        sql(QStringLiteral("insert into zqmap300 (ttbl, stbl, flst) values (?, ?, ?)"),
            {"tcmcs002", "orders", fields});
    }
    HostRun scripts(const QString& out, const QString& driver, const QString& separator = QStringLiteral(";"))
    {
        return runQorx({"generate-legacy-scripts", "--xml", xml, "--out", temp.file(out), "--driver", driver,
                        "--separator", separator});
    }
    HostRun run(const QString& script, const QStringList& more = {})
    {
        return runQorx(
            QStringList{"run-script", script, "--data", xml, "--out", temp.file(QStringLiteral("run"))} +
            more);
    }
    // Runs a script of the driver into `data`: the target loader of DIRECTTARVO (driver 0) writes
    // into a fresh target table, the others write data files.
    HostRun runUnder(int driver, const QString& script, const QString& data)
    {
        if (driver != 0)
            return runQorx({"run-script", script, "--data", xml, "--out", data});
        QFile::remove(target);
        qorx::db::Connection::open(target, qorx::db::OpenMode::CreateIfMissing)
            ->exec(QStringLiteral("create table tcibd001 (item text, dsca text, cuni text, wght real, "
                                  "stat integer, cdat text, cprc real)"));
        return runQorx({"run-script", script, "--data", xml, "--out", data, "--target", target});
    }
    QStringList rows(const QString& table) const
    {
        return dataLines(temp.file(QStringLiteral("run/") + table + QStringLiteral(".dat")));
    }

    qorx::test::TempDir temp;
    const QString repo = temp.file(QStringLiteral("qorx.db"));
    const QString source = temp.file(QStringLiteral("legacy.db"));
    const QString xml = temp.file(QStringLiteral("xml"));
    const QString target = temp.file(QStringLiteral("target.db"));
};

} // namespace qorx::scriptgen::legacy::test

// Rule texts and dictionary values holding what PostgreSQL quotes or escapes when it sends many
// values as one list (a separator, braces, quotes, a backslash, blanks, the word NULL, an empty
// text, NULL itself, characters beyond ASCII) reach the documents of qorx generate-xml as they
// do from an SQLite repository holding the same rows.

#include "HostRun.h"
#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <map>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;
using qorx::test::HostRun;
using qorx::test::runQorx;
using qorx::test::TestRepository;

namespace {

struct Change
{
    const char* sql;
    QVariant value;
};

// Profile 2's tcibd001: its rules and its fields' initial values and domains.
const Change kChanges[] = {
    {"update zqmap140 set mrul = ? where mprf = 2 and tflno = '001' and fdnm = 'item'",
     QStringLiteral("\"{x,y} NULL, \\\"q\\\" \\\\ end \"")},
    {"update zqmap140 set mrul = ? where mprf = 2 and tflno = '001' and fdnm = 'dsca'",
     QString::fromUtf16(u"\"caf\u00e9\tNULL\"")},
    {"update zqmap140 set mrul = ? where mprf = 2 and tflno = '001' and fdnm = 'kitm'", QStringLiteral("")},
    {"update zqddi150 set iniv = ? where flno = '001' and fdnm = 'item'", QStringLiteral("{a,\"b\"}")},
    {"update zqddi150 set iniv = ? where flno = '001' and fdnm = 'dsca'", QStringLiteral("NULL")},
    {"update zqddi150 set iniv = ? where flno = '001' and fdnm = 'kitm'", QStringLiteral("")},
    {"update zqddi150 set iniv = ? where flno = '001' and fdnm = 'cdat'", QVariant()},
    {"update zqddi150 set iniv = ? where flno = '001' and fdnm = 'pric'", QStringLiteral(" x\\y ")},
};

class ServerQuotedTexts : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fx::buildRepositoryFixture(connection());
    }

    static void change(qorx::db::Connection& c)
    {
        for (const Change& ch : kChanges)
            ASSERT_GE(c.exec(QString::fromLatin1(ch.sql), {ch.value}), 1) << ch.sql;
    }

    // Every document generate-xml writes from `repository`, by its path under the folder.
    std::map<QString, QByteArray> documents(const QString& repository, const QString& name)
    {
        const QString folder = temp.file(name);
        QDir().mkpath(folder);
        const HostRun r = runQorx({"generate-xml", "--repo", repository, "--profile", "2", "--objects",
                                   "tcibd001", "--option", "5", "--out", folder});
        EXPECT_EQ(r.rc, 0) << name.toStdString() << ": " << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("XML Generation was successful  =  1")) << r.out.toStdString();
        std::map<QString, QByteArray> all;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            all[QDir(folder).relativeFilePath(path)] = f.readAll();
        }
        return all;
    }

    qorx::test::TempDir temp;
};

TEST_P(ServerQuotedTexts, ReachTheDocumentsAsFromAnSQLiteRepository)
{
    change(connection());
    TestRepository sqlite(qorx::db::Engine::SQLite);
    fx::buildRepositoryFixture(sqlite.connection());
    change(sqlite.connection());
    ASSERT_FALSE(HasFailure());

    const auto expected = documents(sqlite.connectionString(), "sqlite");
    const auto written = documents(repoString(), "tested");
    ASSERT_TRUE(expected.count("tcibd/xtcibd0010.XML"));
    // The changed texts are in the documents, so that they are compared.
    const QByteArray document = expected.at("tcibd/xtcibd0010.XML");
    EXPECT_TRUE(document.contains("{x,y} NULL")) << document.toStdString();
    ASSERT_EQ(written.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(written.count(name)) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(written.at(name)), QString::fromUtf8(bytes)) << name.toStdString();
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(ServerQuotedTexts);

} // namespace

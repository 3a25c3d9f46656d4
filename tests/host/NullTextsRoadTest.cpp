// Texts that older saves and other tools leave NULL in the repository (variables, documentation,
// comments, rules, query parts, functions, a parent VRC) read as empty texts: the generators write
// the same documents and the printer the same listing as for empty texts, instead of failing with
// 94 "Invalid use of Null".

#include "HostRun.h"
#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

// Column updates of the standard (2) and legacy (4) conversion profiles' tcibd001; "?" is either
// an empty text or NULL.
const char* const kTexts[] = {
    "update zqmap120 set vari = ?, txtn = ?, comt = ? where mprf in (2, 4) and tflno = '001'",
    "update zqmap130 set txtn = ? where mprf in (2, 4) and tflno = '001'",
    "update zqmap130 set qury = ? where mprf in (2, 4) and tflno = '001' and icod = 'D'",
    "update zqmap140 set txtn = ? where mprf in (2, 4) and tflno = '001'",
    "update zqmap140 set mrul = ? where mprf in (2, 4) and tflno = '001' and fdnm = 'dsca'",
    "update zqmap160 set func = ?, txtn = ? where mprf in (2, 4) and tflno = '001'",
    "update zqmap100 set verf = ?, relf = ?, cusf = ? where mprf = 2",
};

class NullTextsRoad : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fx::buildRepositoryFixture(connection());
        fx::addLegacyProfile(connection());
    }

    void setTexts(const QVariant& value)
    {
        for (const char* statement : kTexts) {
            const QString sql = QString::fromLatin1(statement);
            connection().exec(sql, QVariantList(sql.count(QLatin1Char('?')), value));
        }
    }

    // Every file the run wrote, by its path under the folder: legacy documents deciphered.
    std::map<QString, QByteArray> files(const QString& folder)
    {
        std::map<QString, QByteArray> all;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QDir(folder).relativeFilePath(path);
            if (!QFileInfo(name).fileName().contains(QLatin1Char('.'))) {
                const HostRun plain = runQorx({"legacy-file", "decipher", path});
                EXPECT_EQ(plain.rc, 0) << plain.err.toStdString();
                all[name] = plain.out.toLatin1();
            } else {
                QFile f(path);
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                all[name] = f.readAll();
            }
        }
        return all;
    }

    struct Outputs
    {
        std::map<QString, QByteArray> xml;
        std::map<QString, QByteArray> legacyXml;
        QString listing;
        QString legacyListing;
    };

    Outputs run(const QString& name)
    {
        Outputs o;
        const QString xml = temp.file(name + "-xml");
        const QString legacy = temp.file(name + "-legacy");
        QDir().mkpath(xml);
        QDir().mkpath(legacy);
        const HostRun standard = runQorx({"generate-xml", "--repo", repoString(), "--profile", "2", "--objects",
                                          "tcibd001", "--option", "5", "--out", xml});
        EXPECT_EQ(standard.rc, 0) << name.toStdString() << ": " << standard.out.toStdString()
                                  << standard.err.toStdString();
        EXPECT_TRUE(standard.out.contains("XML Generation was successful  =  1")) << standard.out.toStdString();
        const HostRun legacyRun = runQorx({"generate-legacy-xml", "--repo", repoString(), "--profile", "4",
                                           "--objects", "tcibd001", "--out", legacy});
        EXPECT_EQ(legacyRun.rc, 0) << name.toStdString() << ": " << legacyRun.out.toStdString()
                                   << legacyRun.err.toStdString();
        const HostRun print = runQorx({"print-rules", "--repo", repoString(), "--profile", "2", "--object",
                                       "tcibd001", "--docs"});
        EXPECT_EQ(print.rc, 0) << name.toStdString() << ": " << print.err.toStdString();
        const HostRun legacyPrint = runQorx({"print-rules", "--repo", repoString(), "--profile", "4", "--legacy",
                                             "--object", "tcibd001", "--docs"});
        EXPECT_EQ(legacyPrint.rc, 0) << name.toStdString() << ": " << legacyPrint.err.toStdString();
        o.xml = files(xml);
        o.legacyXml = files(legacy);
        o.listing = print.out;
        o.legacyListing = legacyPrint.out;
        return o;
    }

    qorx::test::TempDir temp;
};

TEST_P(NullTextsRoad, NullTextsGenerateAndPrintAsEmptyTexts)
{
    setTexts(QString(""));
    const Outputs empty = run("empty");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(empty.xml.count("tcibd/xtcibd0010.XML"));
    ASSERT_TRUE(empty.legacyXml.count("tcibd/xtcibd0010"));

    setTexts(QVariant());
    const Outputs null = run("null");
    for (const auto* written : {&empty.xml, &empty.legacyXml}) {
        const auto& again = written == &empty.xml ? null.xml : null.legacyXml;
        ASSERT_EQ(again.size(), written->size());
        for (const auto& [name, bytes] : *written) {
            ASSERT_TRUE(again.count(name)) << name.toStdString();
            EXPECT_EQ(QString::fromLatin1(again.at(name)), QString::fromLatin1(bytes)) << name.toStdString();
        }
    }
    EXPECT_EQ(null.listing, empty.listing);
    EXPECT_EQ(null.legacyListing, empty.legacyListing);
    EXPECT_TRUE(null.listing.contains("tcibd001.dsca\t\r\n")) << null.listing.toStdString();
}

// The demo's own mapping object leaves its documentation texts, comment and field depths NULL.
// Its sample is SQLite's text (char(13, 10), blob literals): it runs on an SQLite repository of its
// own, whose rows then go through the gateway, value by value, into a fresh repository of the
// engine under test.
TEST_P(NullTextsRoad, TheDemoObjectPrints)
{
    qorx::test::TestRepository demo(engine());
    const QString sample = temp.file("sample.db");
    ASSERT_EQ(runQorx({"init", "--repo", sample}).rc, 0);
    QFile file(QStringLiteral(QORX_SAMPLES_DIR) + "/mappingobjects/demo.sql");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList code;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            code << line;
    // The sample holds no ';' inside its literals.
    const QStringList statements = code.join(QLatin1Char('\n')).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList tables;
    {
        auto source = qorx::db::Connection::open(sample);
        static const QRegularExpression insertInto(QStringLiteral(R"(^\s*insert into (\w+))"),
                                                   QRegularExpression::CaseInsensitiveOption);
        for (const QString& statement : statements) {
            if (statement.trimmed().isEmpty())
                continue;
            source->exec(statement.trimmed());
            const QString table = insertInto.match(statement).captured(1);
            if (!table.isEmpty() && !tables.contains(table))
                tables << table;
        }
        ASSERT_FALSE(tables.isEmpty());
        for (const QString& table : tables) {
            qorx::db::Rows rows = source->query(QStringLiteral("select * from ") + table);
            QStringList columns, marks;
            for (int i = 0; i < rows.columnCount(); ++i) {
                columns << rows.columnName(i);
                marks << QStringLiteral("?");
            }
            const QString insert =
                QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            while (rows.next()) {
                QVariantList values;
                for (int i = 0; i < columns.size(); ++i)
                    values << rows.value(i);
                demo.connection().exec(insert, values);
            }
        }
    }

    const HostRun r = runQorx({"print-rules", "--repo", demo.connectionString(), "--profile", "1", "--object",
                               "tdsls400", "--docs"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("tdsls400.orno\ta.code")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("tdsls400.amnt(2)\ta.tax")) << r.out.toStdString();
}

QORX_INSTANTIATE_REPOSITORY_TEST(NullTextsRoad);

} // namespace

#include "HostRun.h"
#include "RepositoryFixture.h"
#include "TempDir.h"
#include "TestRepository.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <utility>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;
using qorx::test::HostRun;
using qorx::test::runQorx;

namespace {

// The main road through the host's commands on the fixture repository: read a mapping object,
// save it edited, write its conversion-object XML and turn that into a library script.
class MainRoad : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        fx::buildRepositoryFixture(connection());
        QDir().mkpath(xmlDir());
        QDir().mkpath(scriptDir());
    }

    HostRun qorx(QStringList args) { return runQorx(args << QStringLiteral("--repo") << repoString()); }

    QString readObject()
    {
        const HostRun r = qorx({QStringLiteral("mo"), QStringLiteral("read"), QStringLiteral("--profile"),
                                QStringLiteral("2"), QStringLiteral("--object"), QStringLiteral("tcibd001"),
                                QStringLiteral("--user"), QStringLiteral("admin")});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        return r.out;
    }

    HostRun saveObject(const QString& xml)
    {
        const QString file = temp.file(QStringLiteral("tcibd001.xml"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
        f.close();
        return qorx({QStringLiteral("mo"), QStringLiteral("save"), QStringLiteral("--profile"),
                     QStringLiteral("2"), QStringLiteral("--object"), QStringLiteral("tcibd001"),
                     QStringLiteral("--user"), QStringLiteral("admin"), file});
    }

    // The checked-out copy of the profile, with every status.
    HostRun generateXml(const QStringList& extra = {})
    {
        return qorx(QStringList{QStringLiteral("generate-xml"), QStringLiteral("--profile"),
                                QStringLiteral("2"), QStringLiteral("--objects"), QStringLiteral("tcibd001"),
                                QStringLiteral("--out"), xmlDir(), QStringLiteral("--option"),
                                QStringLiteral("5"), QStringLiteral("--checked-out"),
                                QStringLiteral("admin")} +
                    extra);
    }

    HostRun generateScripts()
    {
        return runQorx({QStringLiteral("generate-scripts"), QStringLiteral("--xml"), xmlDir(),
                        QStringLiteral("--out"), scriptDir()});
    }

    QString xmlDir() { return QDir(temp.path()).filePath(QStringLiteral("xml")); }
    QString scriptDir() { return QDir(temp.path()).filePath(QStringLiteral("scripts")); }

    // The one library script written, as single-byte text.
    QString script()
    {
        QDirIterator it(scriptDir(), QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return {};
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll());
    }

    qorx::test::TempDir temp;
};

// Empty texts of an edited object are stored as empty texts, not NULL, so that its XML and its
// script can be generated: an empty variables element, an empty rule and a pre-condition
// without a TEXT attribute.
TEST_P(MainRoad, EmptyTextsSurviveSaveXmlAndScriptGeneration)
{
    // The profile keeps revisions: only the holder of the object's check-out may save it.
    const HostRun checkedOut = qorx({QStringLiteral("scm"), QStringLiteral("checkout"), QStringLiteral("--profile"),
                                     QStringLiteral("2"), QStringLiteral("--object"), QStringLiteral("tcibd001"),
                                     QStringLiteral("--user"), QStringLiteral("admin")});
    ASSERT_EQ(checkedOut.rc, 0) << checkedOut.err.toStdString();
    QString xml = readObject();
    const std::pair<const char*, const char*> edits[] = {
        {"<PREC TEXT=\"\">", "<PREC>"},
        {"<VAR>long i~^~string s(10)</VAR>", "<VAR></VAR>"},
        {"<DSCA TYPE=\"0\" TEXT=\"\">tcibd001.dsca</DSCA>", "<DSCA TYPE=\"0\"/>"},
    };
    for (const auto& [from, to] : edits) {
        ASSERT_TRUE(xml.contains(QString::fromLatin1(from))) << from;
        xml.replace(QString::fromLatin1(from), QString::fromLatin1(to));
    }
    const HostRun saved = saveObject(xml);
    ASSERT_EQ(saved.rc, 0) << saved.out.toStdString() << saved.err.toStdString();

    // The copy was written under the development VRC of the profile.
    const QString where =
        QStringLiteral(" where mprf = 2 and vers = 'DEV1' and tcpac = 'tc' and tflno = '001'");
    auto header = connection().query(QStringLiteral("select vari, txtn from zqmap120") + where);
    ASSERT_TRUE(header.next());
    EXPECT_FALSE(header.isNull(0));
    EXPECT_EQ(header.value(0).toString(), QString());
    // The text numbers that the check-out copied as NULL stay NULL: the document shows NULL and
    // an empty text alike.
    EXPECT_TRUE(header.isNull(1));
    auto rule = connection().query(QStringLiteral("select mrul, txtn from zqmap140") + where +
                                   QStringLiteral(" and fdnm = 'dsca'"));
    ASSERT_TRUE(rule.next());
    EXPECT_FALSE(rule.isNull(0));
    EXPECT_EQ(rule.value(0).toString(), QString());
    EXPECT_TRUE(rule.isNull(1));

    const HostRun generated = generateXml();
    ASSERT_EQ(generated.rc, 0) << generated.out.toStdString() << generated.err.toStdString();
    EXPECT_TRUE(generated.out.contains(QStringLiteral("Generated: tcibd001,")))
        << generated.err.toStdString();
    const HostRun scripts = generateScripts();
    ASSERT_EQ(scripts.rc, 0) << scripts.out.toStdString() << scripts.err.toStdString();
    EXPECT_TRUE(script().contains(QStringLiteral("DLL to dump data for the target table - tcibd001")));
}

// A select split over run-time processes gets the split condition merged into its where clause;
// "<", ">" and "&" in it reach the library script as written, not as torn entity references.
TEST_P(MainRoad, SplitSelectKeepsLessGreaterAndAmpersandThroughToTheScript)
{
    connection().exec(
        QStringLiteral(
            "update zqmap130 set qury = ? where mprf = 2 and tcpac = 'tc' and tflno = '001' and icod = 'S'"),
        {QStringLiteral(
            "select tcibd001.*\r\nfrom tcibd001\r\nwhere tcibd001.pric(1) < 10 & tcibd001.pric(2) > 1")});
    const HostRun generated =
        qorx({QStringLiteral("generate-xml"), QStringLiteral("--profile"), QStringLiteral("2"),
              QStringLiteral("--objects"), QStringLiteral("tcibd001"), QStringLiteral("--out"), xmlDir(),
              QStringLiteral("--option"), QStringLiteral("5"), QStringLiteral("--split")});
    ASSERT_EQ(generated.rc, 0) << generated.err.toStdString();
    ASSERT_TRUE(generated.out.contains(QStringLiteral("Generated: tcibd001,")))
        << generated.err.toStdString();
    const HostRun scripts = generateScripts();
    ASSERT_EQ(scripts.rc, 0) << scripts.out.toStdString() << scripts.err.toStdString();
    const QString text = script();
    // The select as the normaliser spaces it, the condition of the split field item after it.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "\t where (tcibd001.pric ( 1 )   <  10  &  tcibd001.pric ( 2 )   >  1 ) and (tcibd001.item > "
        ":from.tcibd001.item and tcibd001.item <= :to.tcibd001.item)")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("lt;")));
    EXPECT_FALSE(text.contains(QStringLiteral("amp;")));
}

QORX_INSTANTIATE_REPOSITORY_TEST(MainRoad);

} // namespace

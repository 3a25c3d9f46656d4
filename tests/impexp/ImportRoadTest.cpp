// Texts that travel through an export folder into another repository and are used there: an
// empty text arrives as an empty text (never NULL, which the generators refuse), and a Variables
// text of several lines arrives as it was, byte for byte.

#include "ExportFormat.h"
#include "HostRun.h"
#include "ImportTestSupport.h"
#include "QtPrinters.h"
#include "RepositoryFixture.h"

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;
namespace format = qorx::impexp::format;

namespace {

struct Road
{
    const char* name;
    bool single;
    bool revisions;
};

const Road Roads[] = {{"ProfileSetWithRevisions", false, true},
                      {"ProfileSetWithoutRevisions", false, false},
                      {"FlattenedWithRevisions", true, true},
                      {"FlattenedWithoutRevisions", true, false}};

// The tagged record files and their layouts: every column an import reads from a tag, a block or
// a bare line.
const format::RecordLayout* const TaggedLayouts[] = {
    &format::Mo,          &format::Qry,    &format::Dmp,    &format::Func160,       &format::Mscripts170,
    &format::Scm110,      &format::Scm125, &format::Scm135, &format::Scm145,        &format::Scm165,
    &format::Mscripts175, &format::Lib100, &format::Lib105, &format::GlobalFunction};

class ImportRoad : public ImportTest
{
protected:
    // Exports the road's profile and imports the folder into a new repository through qorx.
    std::unique_ptr<TestRepository> travel(const Road& road)
    {
        const int profile = road.single ? exportfixture::BaseProfile : exportfixture::CustomerProfile;
        const QString root = m_temp.file(QString::fromLatin1(road.name));
        QDir().mkpath(root);
        const QString folder = exportProfile(
            m_source, root,
            {.profile = profile, .single = road.single, .traverse = true, .revisions = road.revisions});
        if (folder.isEmpty())
            return nullptr;
        auto target = std::make_unique<TestRepository>(engine());
        const HostRun run = runQorx(
            {"import-profile", "--repo", target->connectionString(), "--folder", folder, "--user", "demo"});
        EXPECT_EQ(run.rc, 0) << run.err.toStdString();
        return run.rc == 0 ? std::move(target) : nullptr;
    }

    // Every NULL text of the tagged tables made an empty text, as a save writes it; the base
    // profile's parent VRC empty, as an imported profile's is.
    void emptyNullTexts()
    {
        for (const format::RecordLayout* layout : TaggedLayouts) {
            const schema::Table* table = schema::findTable(QString::fromLatin1(layout->table));
            for (const format::Line& line : layout->lines) {
                if (!line.column || line.kind == format::LineKind::Date)
                    continue;
                const int i = table->columnIndex(QString::fromLatin1(line.column));
                if (i < 0 || table->columns[size_t(i)].type != schema::ColumnType::Text)
                    continue;
                m_source->exec(QStringLiteral("update %1 set %2 = '' where %2 is null")
                                   .arg(table->name, QString::fromLatin1(line.column)));
            }
        }
        m_source->exec(
            QStringLiteral("update zqmap100 set verf = '', relf = '', cusf = '' where verf is null"));
    }

    // generate-xml of the base profile's objects into `out`; the documents written.
    QMap<QString, QByteArray> generate(const QString& connection, const QString& out)
    {
        QDir().mkpath(out);
        const HostRun run = runQorx({"generate-xml", "--repo", connection, "--profile",
                                     QString::number(exportfixture::BaseProfile), "--range", "ta", "aaa",
                                     "000", "tz", "zzz", "999", "--option", "5", "--out", out});
        EXPECT_EQ(run.rc, 0) << run.err.toStdString() << run.out.toStdString();
        QMap<QString, QByteArray> documents;
        QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            documents.insert(QDir(out).relativeFilePath(path), fileBytes(path));
        }
        return documents;
    }
};

// Every NULL text of the tagged tables made an empty text: each arrives as an empty text, and the
// imported base object, whose Variables text is empty, generates the document the source does.
TEST_P(ImportRoad, EmptyTextsArriveEmptyNotNull)
{
    emptyNullTexts();
    m_source->exec(QStringLiteral("update zqmap120 set vari = '' where mprf = ?"),
                   {exportfixture::BaseProfile});
    const QMap<QString, QByteArray> documents = generate(repoString(), m_temp.file(QStringLiteral("xml")));
    ASSERT_FALSE(documents.isEmpty());

    for (const Road& road : Roads) {
        SCOPED_TRACE(road.name);
        const std::unique_ptr<TestRepository> target = travel(road);
        ASSERT_TRUE(target);
        db::Connection& c = target->connection();
        for (const format::RecordLayout* layout : TaggedLayouts) {
            const schema::Table* table = schema::findTable(QString::fromLatin1(layout->table));
            for (const format::Line& line : layout->lines) {
                if (!line.column)
                    continue;
                const int i = table->columnIndex(QString::fromLatin1(line.column));
                if (i < 0 || table->columns[size_t(i)].type != schema::ColumnType::Text)
                    continue;
                EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from %1 where %2 is null")
                                       .arg(table->name, QString::fromLatin1(line.column)))
                              .toInt(),
                          0)
                    << table->name.toStdString() << "." << line.column;
            }
        }
        EXPECT_EQ(generate(target->connectionString(), m_temp.file(QStringLiteral("xml-") + road.name)),
                  documents);
    }
}

// A Variables text of several lines (a lone line feed inside one of them, blanks before the second)
// in every header and revision arrives as it was, and the imported object generates as the source.
TEST_P(ImportRoad, VariablesOfSeveralLinesTravelByteForByte)
{
    const QString variables = QStringLiteral("long i\r\n  string s(10) | note\ndouble d\r\n\r\nlong k");
    m_source->exec(QStringLiteral("update zqmap120 set vari = ?"), {variables});
    m_source->exec(QStringLiteral("update zqmap125 set vari = ?"), {variables});
    emptyNullTexts();
    const QMap<QString, QByteArray> documents = generate(repoString(), m_temp.file(QStringLiteral("xml")));
    ASSERT_FALSE(documents.isEmpty());

    for (const Road& road : Roads) {
        SCOPED_TRACE(road.name);
        const std::unique_ptr<TestRepository> target = travel(road);
        ASSERT_TRUE(target);
        db::Connection& c = target->connection();
        const QString tables[] = {QStringLiteral("zqmap120"), QStringLiteral("zqmap125")};
        for (const QString& table : tables) {
            const bool revision = table == QLatin1String("zqmap125");
            const int rows = c.scalar(QStringLiteral("select count(*) from ") + table).toInt();
            // The flattened base profile is not under revision control: it carries no revisions.
            if (!revision || (road.revisions && !road.single)) {
                EXPECT_GT(rows, 0) << table.toStdString();
            }
            EXPECT_EQ(
                c.scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where vari = ?"),
                         {variables})
                    .toInt(),
                rows)
                << table.toStdString();
        }
        EXPECT_EQ(generate(target->connectionString(), m_temp.file(QStringLiteral("xml-") + road.name)),
                  documents);
    }
}

// A target table listed twice in the dictionary's table list is one table: a flattened export
// writes its object once, and the folder imports.
TEST_P(ImportRoad, ATableListedTwiceInTheDictionaryIsExportedOnceAndImports)
{
    fixture::insertRow(*m_source, QStringLiteral("zqddi140"), {"ERPA", "td", "sls", "400"});
    const HostRun exported =
        runQorx({"export-profile", "--repo", repoString(), "--root", m_root, "--profile",
                 QString::number(exportfixture::CustomerProfile), "--single", "--traverse"});
    ASSERT_EQ(exported.rc, 0) << exported.err.toStdString();
    const QString folder = exported.out.trimmed();
    const QString headers = QString::fromLatin1(fileBytes(QDir(folder).filePath("Zqmap120.dat")));
    EXPECT_EQ(headers.count(QStringLiteral("MO\r\n:MPRF:12\r\n:VERS:B70A\r\n:RELE:01\r\n:CUST:CUST\r\n"
                                           ":TCPAC:td\r\n:TCMOD:sls\r\n:TFLNO:400\r\n")),
              1)
        << headers.toStdString();
    TestRepository target(engine());
    const HostRun imported = runQorx(
        {"import-profile", "--repo", target.connectionString(), "--folder", folder, "--user", "demo"});
    EXPECT_EQ(imported.rc, 0) << imported.err.toStdString();
    EXPECT_EQ(target.connection()
                  .scalar(QStringLiteral("select count(*) from zqmap120 where tflno = '400'"))
                  .toInt(),
              1);
}

// A legacy profile whose lookup application is neither its source nor its target: the export
// carries no connection of that application, and generate-legacy-xml of the imported profile says
// so, with the row to add, after the component's own error.
TEST_P(ImportRoad, AnImportedProfileWithoutItsLookupConnectionSaysWhatToAdd)
{
    fixture::insertRow(*m_source, QStringLiteral("zqddi101"), {"LOOKUP", "LOOKUPDSN", "reader", "secret"});
    const std::unique_ptr<TestRepository> target = travel(Roads[0]);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->connection()
                  .scalar(QStringLiteral("select count(*) from zqddi101 where appl = 'LOOKUP'"))
                  .toInt(),
              0);
    const QString out = m_temp.file(QStringLiteral("legacy-xml"));
    QDir().mkpath(out);
    const HostRun run =
        runQorx({"generate-legacy-xml", "--repo", target->connectionString(), "--profile",
                 QString::number(exportfixture::CustomerProfile), "--objects", "tdsls400", "--out", out});
    EXPECT_EQ(run.rc, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Error encountered while Creating LookupApplication file\n")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(
        "qorx generate-legacy-xml: the lookup application LOOKUP of profile 12 (zqmap100.apln) has no "
        "connection in this repository: add its zqddi101 row, appl 'LOOKUP' with the data source (sour), "
        "login (logn) and password (pswd)")))
        << run.err.toStdString();
}

QORX_INSTANTIATE_REPOSITORY_TEST(ImportRoad);

} // namespace

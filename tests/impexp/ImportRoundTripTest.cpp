// Export, import into an empty repository, export again: the second folder must equal the first
// byte for byte, for a profile set with revisions and for one flattened profile.

#include "ImportTestSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;

namespace {

// ExportMR.log up to and with its "ExportToNewProfile=" line; the progress lines after it carry
// times.
QByteArray logHead(const QString& folder)
{
    const QByteArray log = fileBytes(QDir(folder).filePath(QStringLiteral("ExportMR.log")));
    const qsizetype at = log.indexOf("ExportToNewProfile=");
    return at < 0 ? log : log.left(log.indexOf("\r\n", at));
}

struct RoundTrip
{
    const char* name;
    ExportOptions options;
};

class ImportRoundTrip : public ImportTest
{
protected:
    void expectSameFolder(const ExportOptions& options)
    {
        const QString first = exportFolder(options);
        ASSERT_FALSE(first.isEmpty());
        const auto before = folderBytes(first);

        const ImportRun run = validateAndImport(first);
        ASSERT_TRUE(run.ok) << run.errorNumber << " " << run.errorDescription.toStdString();
        EXPECT_EQ(folderBytes(first), before);

        const QString root2 = m_temp.file(QStringLiteral("again"));
        QDir().mkpath(root2);
        ExportOptions again = options;
        const QString second = exportProfile(m_receiving, root2, again);
        ASSERT_FALSE(second.isEmpty());
        EXPECT_EQ(QDir(second).dirName(), QDir(first).dirName());

        QStringList names = QDir(first).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(QDir(second).entryList(QDir::Files, QDir::Name), names);
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            if (name == QLatin1String("ExportMR.log"))
                EXPECT_EQ(logHead(second), logHead(first));
            else
                EXPECT_EQ(fileBytes(QDir(second).filePath(name)), fileBytes(QDir(first).filePath(name)));
        }
    }
};

TEST_P(ImportRoundTrip, ProfileSetWithRevisionsComesBackByteForByte)
{
    expectSameFolder({.profile = exportfixture::CustomerProfile, .single = false, .revisions = true});
}

TEST_P(ImportRoundTrip, FlattenedProfileComesBackByteForByte)
{
    expectSameFolder(
        {.profile = exportfixture::CustomerProfile, .single = true, .traverse = false, .revisions = true});
}

QORX_INSTANTIATE_REPOSITORY_TEST(ImportRoundTrip);

} // namespace

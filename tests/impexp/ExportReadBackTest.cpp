// Every file an export lists, read back by position the way an import reads it, holds the rows it
// was written from.

#include "ExportFolderReader.h"
#include "ExportTestSupport.h"
#include "QtPrinters.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;
namespace format = qorx::impexp::format;

namespace {

class ExportReadBack : public ExportTest
{
};

// The export log drives the loop, and each name picks its own comparison: a table kept per
// application, one of the flat files, or a tagged file read through its layout.
TEST_P(ExportReadBack, EveryListedFileOfAProfileSetHoldsItsRows)
{
    const ExportRun run = runExport({.single = false, .revisions = true});
    ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
    const ExportLog log = readExportLog(run.folder);
    ASSERT_EQ(log.error, QString());
    const QString set = QStringLiteral("where mprf in (10, 11, 12)");
    // Tables other than revision tables and their copies are expected without the rows of version
    // DEV1.
    const QString setWithoutCopies = set + QStringLiteral(" and vers <> 'DEV1'");
    // For zqddi140ERPA.dat the first group is the table zqddi140 and the second the application
    // ERPA. The match runs on the name as listed, not on the lowered one, so the application keeps
    // its case for the query.
    const QRegularExpression dictionary(QStringLiteral("^(zqddi\\d{3}|zqlgy1[45]\\d)(.+)\\.dat$"));

    for (const QString& name : log.files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir(run.folder).filePath(name);
        ASSERT_TRUE(QFileInfo::exists(path));
        const QString lower = name.toLower();
        if (const QRegularExpressionMatch m = dictionary.match(name); m.hasMatch()) {
            EXPECT_EQ(readFlatFile(path), repositoryRows(shared(), m.captured(1),
                                                         QStringLiteral("where appl = ?"), {m.captured(2)}));
        } else if (lower == QLatin1String("zqmap100.dat")) {
            QList<QStringList> rows = readFlatFile(path);
            // Stops the test before rows[0] is read from an empty list.
            ASSERT_EQ(rows.size(), 3);
            EXPECT_EQ(rows[0][12], QStringLiteral("jsmith"));
            // Column 12 was checked on its own above; it is dropped from both sides so that the
            // rest can be compared.
            for (QStringList& r : rows)
                r.removeAt(12);
            QList<QStringList> expected = repositoryRows(shared(), QStringLiteral("zqmap100"), set);
            for (QStringList& r : expected)
                r.removeAt(12);
            // Only the file's rows are sorted, so repositoryRows has to return its rows in the
            // same string order.
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(rows, expected);
        } else if (lower == QLatin1String("zqmap101.dat") || lower == QLatin1String("zqmap105.dat")) {
            EXPECT_EQ(readFlatFile(path), repositoryRows(shared(), lower.left(8), set));
        } else if (lower == QLatin1String("zqlgy115.dat")) {
            EXPECT_EQ(readFlatFile(path), repositoryRows(shared(), QStringLiteral("zqlgy115"), QString()));
        } else {
            // Without this check a name that has no layout would make at() below throw.
            ASSERT_TRUE(layouts().count(lower)) << "no layout";
            const format::RecordLayout& layout = *layouts().at(lower);
            QString error;
            const QList<Record> records = readTaggedFile(path, layout, &error);
            EXPECT_EQ(error, QString());
            // Compared as text: zqmap110 to zqmap119 are in the range, zqmap120 is not.
            const bool revisions = QString::fromLatin1(layout.table) >= QLatin1String("zqmap110") &&
                                   QString::fromLatin1(layout.table) < QLatin1String("zqmap120");
            // Matches zqmap125, 135, 145, 155, 165 and 175.
            const bool revisionCopy = QRegularExpression(QStringLiteral("^zqmap1[2-7]5$"))
                                          .match(QString::fromLatin1(layout.table))
                                          .hasMatch();
            // For example, zqmap145 is expected with its DEV1 rows, zqmap140 without them, and
            // zqmap150 whole, whatever the profile.
            const QString where = layout.table == QLatin1String("zqmap150") ? QString()
                                  : (revisions || revisionCopy)             ? set
                                                                            : setWithoutCopies;
            EXPECT_EQ(
                withoutColumns(recordRows(records, layout), layout),
                withoutColumns(repositoryRows(shared(), QString::fromLatin1(layout.table), where), layout));
        }
    }
}

TEST_P(ExportReadBack, EveryRecordOfAFlattenedProfileCarriesItsHead)
{
    const ExportRun run = runExport({.single = true, .revisions = true});
    ASSERT_TRUE(run.ok) << run.errorDescription.toStdString();
    const ExportLog log = readExportLog(run.folder);
    ASSERT_EQ(log.error, QString());
    int records = 0;
    for (const QString& name : log.files) {
        const QString lower = name.toLower();
        // The layout test comes first and also keeps at() below from being asked for an unknown
        // name.
        if (!layouts().count(lower) || lower.startsWith(QLatin1String("zqlib")) ||
            lower == QLatin1String("zqmap150.dat"))
            continue;
        SCOPED_TRACE(name.toStdString());
        QString error;
        for (const Record& r :
             readTaggedFile(QDir(run.folder).filePath(name), *layouts().at(lower), &error)) {
            // The extra parentheses keep the commas inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ((QStringList{r.value("mprf"), r.value("vers"), r.value("rele"), r.value("cust")}),
                      (QStringList{"12", "B70A", "01", "CUST"}));
            ++records;
        }
        EXPECT_EQ(error, QString());
    }
    // A fixed total, so the test can't pass by having read no records.
    EXPECT_EQ(records, 16);
}

// TEST_P bodies run only for a suite that is instantiated.
QORX_INSTANTIATE_REPOSITORY_TEST(ExportReadBack);

} // namespace

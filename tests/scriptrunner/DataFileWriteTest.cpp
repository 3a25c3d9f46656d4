// qorx run-script writing a data file: every record the script writes reaches the file, and a file
// that does not take them fails the run, whether it refuses them on the way or at the close.

#include "HostRun.h"
#include "QtPrinters.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace qorx;

struct WriteCase
{
    const char* name;
    int records;
    bool full;           // the data file is /dev/full, which takes no byte
    const char* outcome; // a line of the run's output
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class DataFileWriteTest : public ::testing::TestWithParam<WriteCase>
{
protected:
    test::TempDir m_dir;
};

TEST_P(DataFileWriteTest, TheRunEndsAsTheFileTookTheRecords)
{
    const WriteCase& c = GetParam();
    if (c.full && !QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    const QString script = m_dir.file(QStringLiteral("t001.vbs"));
    const QString data = m_dir.file(QStringLiteral("t001.dat"));
    writeLatin1File(script, QStringLiteral("'TargetTables:t001\nSub t001()\n For i = 1 To %1\n"
                                           "  Objt001DatFile.WriteLine \"record \" & i & \"|\" & Chr(233)\n"
                                           " Next\nEnd Sub\n")
                                .arg(c.records));
    if (c.full) {
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), data));
    }

    const auto r = test::runQorx({QStringLiteral("run-script"), script});
    EXPECT_TRUE(r.out.contains(QString::fromLatin1(c.outcome))) << r.out.toStdString();
    EXPECT_EQ(r.rc, c.full ? 1 : 0) << r.out.toStdString();
    if (c.full)
        return;
    QString expected;
    for (int i = 1; i <= c.records; ++i)
        expected += QStringLiteral("record %1|\u00e9\r\n").arg(i);
    EXPECT_EQ(readLatin1File(data), expected);
}

const WriteCase kWriteCases[] = {
    {"ManyRecordsAllReachTheFile", 5000, false, "Completed without error\n"},
    {"AFileThatTakesNoneOfAFewFailsTheRunAtItsClose", 3, true, "Error: Device I/O error: "},
    {"AFileThatTakesNoneOfManyFailsTheRunOnTheWay", 5000, true, "Error: Device I/O error (line 4, column "},
};

INSTANTIATE_TEST_SUITE_P(DataFiles, DataFileWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include "FileSystem.h"
#include "QorxError.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace qorx;

TEST(Paths, FixedWindowsFoldersMapToSettings)
{
    test::TempDir dir;
    EXPECT_EQ(paths::mapWindowsPath(QStringLiteral("C:\\temp\\rejected\\x.err")),
              dir.file(QStringLiteral("temp/rejected/x.err")));
    EXPECT_EQ(paths::mapWindowsPath(QStringLiteral("c:\\IMPEXPMR\\P12")), dir.file(QStringLiteral("ImpExpMR/P12")));
    EXPECT_EQ(paths::mapWindowsPath(QStringLiteral("C:\\temporary\\x")), QStringLiteral("C:/temporary/x"));
    EXPECT_EQ(paths::mapWindowsPath(QStringLiteral("C:\\temp")), dir.file(QStringLiteral("temp")));
    EXPECT_EQ(paths::join(QStringLiteral("/a/b\\"), QStringLiteral("c.xml")), QStringLiteral("/a/b/c.xml"));
    EXPECT_TRUE(QFileInfo(paths::tempFolder()).isDir());
}

TEST(Paths, DefaultsWithoutSettings)
{
    const QByteArray temp = qgetenv("QORX_TEMP");
    const QByteArray root = qgetenv("QORX_EXPORT_ROOT");
    qunsetenv("QORX_TEMP");
    qunsetenv("QORX_EXPORT_ROOT");
    EXPECT_EQ(paths::tempFolder(), QDir::tempPath() + QStringLiteral("/qorx"));
    EXPECT_EQ(paths::exportRoot(), QDir::homePath() + QStringLiteral("/ImpExpMR"));
    if (!temp.isEmpty())
        qputenv("QORX_TEMP", temp);
    if (!root.isEmpty())
        qputenv("QORX_EXPORT_ROOT", root);
}

TEST(FileSystem, DeleteTreeRefusesDangerousTargets)
{
    test::TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("work/inner"));
    QDir(dir.path()).mkpath(QStringLiteral("other"));
    struct Case
    {
        const char* what;
        QString path;
        QString within;
    };
    const Case cases[] = {
        {"empty path", QString(), QString()},
        {"blank path", QStringLiteral("  "), QString()},
        {"root", QStringLiteral("/"), QString()},
        {"root spelled oddly", QStringLiteral("/tmp/.."), QString()},
        {"home", QDir::homePath(), QString()},
        {"outside the folder to clear", dir.file(QStringLiteral("other")), dir.file(QStringLiteral("work"))},
        {"escape with ..", dir.file(QStringLiteral("work/../other")), dir.file(QStringLiteral("work"))},
        {"the folder itself", dir.file(QStringLiteral("work")), dir.file(QStringLiteral("work"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(fs::deleteTree(c.path, c.within), QorxError);
    }
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("other"))).isDir());
    EXPECT_TRUE(fs::deleteTree(dir.file(QStringLiteral("work/inner")), dir.file(QStringLiteral("work"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("work/inner"))));
    EXPECT_FALSE(fs::deleteTree(dir.file(QStringLiteral("work/inner")), dir.file(QStringLiteral("work"))));
}

TEST(FileSystem, DeleteTreeDoesNotFollowLinksOut)
{
    test::TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("keep"));
    writeLatin1File(dir.file(QStringLiteral("keep/precious.txt")), QStringLiteral("x"));
    QDir(dir.path()).mkpath(QStringLiteral("work/sub"));
    QFile::link(dir.file(QStringLiteral("keep")), dir.file(QStringLiteral("work/sub/link")));
    fs::clearFolder(dir.file(QStringLiteral("work")));
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("work"))).isDir());
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("work"))).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("keep/precious.txt"))));
}

TEST(FileSystem, CopyExistsAndLookupWithoutCase)
{
    test::TempDir dir;
    writeLatin1File(dir.file(QStringLiteral("Tables.TXT")), QStringLiteral("data"));
    EXPECT_TRUE(fs::fileExists(dir.file(QStringLiteral("Tables.TXT"))));
    EXPECT_FALSE(fs::folderExists(dir.file(QStringLiteral("Tables.TXT"))));
    EXPECT_EQ(fs::findNoCase(dir.path(), QStringLiteral("tables.txt")), dir.file(QStringLiteral("Tables.TXT")));
    EXPECT_EQ(fs::findNoCase(dir.path(), QStringLiteral("other.txt")), QString());
    fs::copyFile(dir.file(QStringLiteral("Tables.TXT")), dir.file(QStringLiteral("copy.txt")));
    EXPECT_EQ(readLatin1File(dir.file(QStringLiteral("copy.txt"))), QStringLiteral("data"));
    EXPECT_THROW(fs::copyFile(dir.file(QStringLiteral("Tables.TXT")), dir.file(QStringLiteral("copy.txt")), false),
                 QorxError);
    EXPECT_THROW(fs::copyFile(dir.file(QStringLiteral("none")), dir.file(QStringLiteral("x"))), QorxError);
    fs::createFolder(dir.file(QStringLiteral("a/b/c")));
    EXPECT_TRUE(fs::folderExists(dir.file(QStringLiteral("a/b/c"))));
}

TEST(FileSystem, PrivateTempFileIsReadableByItsOwnerOnly)
{
    test::TempDir dir;
    const QString a = fs::createPrivateTempFile(QStringLiteral("badxml"));
    const QString b = fs::createPrivateTempFile(QStringLiteral("badxml"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(dir.file(QStringLiteral("temp"))));
    const auto perms = QFileInfo(a).permissions();
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
}

TEST(FileSystem, OnlyPlainNamePartsAreSafe)
{
    struct Case
    {
        const char* part;
        bool safe;
    };
    for (const Case& c : {Case{"ERP62", true}, Case{"ERP 62 ", true}, Case{"a.b", true}, Case{"...", true},
                          Case{"", false}, Case{".", false}, Case{"..", false}, Case{"a/b", false},
                          Case{"/", false}, Case{"a\\b", false}, Case{"../x", false}}) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(fs::isSafeNamePart(QString::fromLatin1(c.part)), c.safe);
    }
    EXPECT_FALSE(fs::isSafeNamePart(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

TEST(FileSystem, AReplacedFileIsWholeOrAsItWas)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("doc"));
    fs::writeFileReplacing(path, QByteArray("first"));
    fs::writeFileReplacing(path, QByteArray("second\0x", 8));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second\0x", 8));
    f.close();
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc")});

    // A read-only file is refused and kept; a missing folder is an error of its own.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    try {
        fs::writeFileReplacing(path, QByteArray("third"));
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::PermissionDenied);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().left(6), QByteArray("second"));
    try {
        fs::writeFileReplacing(dir.file(QStringLiteral("none/doc")), QByteArray("x"));
        ADD_FAILURE() << "a file was written into a missing folder";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::PathNotFound);
    }
}

TEST(FileSystem, AFileWithAPasswordIsReadableByItsOwnerOnly)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("LookupApplication.txt"));
    fs::writeFileReplacing(path, QByteArray("dsn\r\nuser\r\npass\r\n"), true);
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString plain = dir.file(QStringLiteral("Schema.ini"));
    fs::writeFileReplacing(plain, QByteArray("[a.txt]\r\n"));
    EXPECT_TRUE(QFileInfo(plain).permissions() & QFileDevice::ReadOther);
}

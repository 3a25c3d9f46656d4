/*
 * Checks the mapping of Windows paths, the temporary folder, deletion, copying, and the writers
 * that replace a file as a whole. Tests that touch the disk work on real files, links and modes in
 * a temporary folder of their own. The flushed writer, the unflushed one and RunFolders are held
 * to one contract: the old file is replaced as a whole, and a refusal is a QorxError whose number
 * tells a read-only file from a missing folder. The environment, creation mask and file size limit
 * changed here are process-wide, so they are restored afterwards and these tests must not share a
 * process with parallel ones.
 */
#include "FileSystem.h"
#include "QorxError.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qorx;

TEST(Paths, FixedWindowsFoldersMapToSettings)
{
    test::TempDir dir;
    // The expected paths lie under dir, which therefore has to exist before the first mapping.
    EXPECT_EQ(paths::mapWindowsPath(QStringLiteral("C:\\temp\\rejected\\x.err")),
              dir.file(QStringLiteral("temp/rejected/x.err")));
    EXPECT_EQ(paths::mapWindowsPath(QStringLiteral("c:\\IMPEXPMR\\P12")), dir.file(QStringLiteral("ImpExpMR/P12")));
    // A name that merely begins with temp does not map: temporary keeps its drive, and only its
    // slashes turn.
    EXPECT_EQ(paths::mapWindowsPath(QStringLiteral("C:\\temporary\\x")), QStringLiteral("C:/temporary/x"));
    EXPECT_EQ(paths::mapWindowsPath(QStringLiteral("C:\\temp")), dir.file(QStringLiteral("temp")));
    EXPECT_EQ(paths::join(QStringLiteral("/a/b\\"), QStringLiteral("c.xml")), QStringLiteral("/a/b/c.xml"));
    EXPECT_TRUE(QFileInfo(paths::tempFolder()).isDir());
}

// Without settings; the system temporary folder is a test folder of its own (TMPDIR).
class DefaultPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_temp = qgetenv("QORX_TEMP");
        m_root = qgetenv("QORX_EXPORT_ROOT");
        m_tmpdir = qgetenv("TMPDIR");
        qunsetenv("QORX_TEMP");
        qunsetenv("QORX_EXPORT_ROOT");
        // On Unix the system's temporary folder is taken from TMPDIR, so the default place falls
        // inside m_system, which is made before SetUp() runs.
        qputenv("TMPDIR", QFile::encodeName(m_system.path()));
    }
    void TearDown() override
    {
        // An empty saved value can mean unset or set to nothing, because qgetenv gives the same
        // answer for both; either one is restored as unset.
        const auto restore = [](const char* name, const QByteArray& old) {
            if (old.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, old);
        };
        restore("QORX_TEMP", m_temp);
        restore("QORX_EXPORT_ROOT", m_root);
        restore("TMPDIR", m_tmpdir);
    }
    QString ownFolder() const { return m_system.path() + QStringLiteral("/qorx-") + QString::number(getuid()); }

    QTemporaryDir m_system;
    QByteArray m_temp, m_root, m_tmpdir;
};

TEST_F(DefaultPaths, TheTemporaryFolderIsTheUsersOwn)
{
    EXPECT_EQ(paths::tempFolder(), ownFolder());
    // In Qt's permission flags 0x0070 is the group and 0x0007 everybody else, so neither may have
    // a bit set.
    EXPECT_EQ(QFileInfo(ownFolder()).permissions() & 0x0077, QFileDevice::Permissions());
    // The second call finds the folder the first one made and has to accept it.
    EXPECT_EQ(paths::tempFolder(), ownFolder());
    EXPECT_EQ(paths::exportRoot(), QDir::homePath() + QStringLiteral("/ImpExpMR"));
}

// Someone else put something at the default folder's place first: nothing is written through it.
TEST_F(DefaultPaths, ATemporaryFolderOthersCouldReachIsRefused)
{
    const struct
    {
        const char* name;
        // Puts something at the place where the folder is expected. False means the case could not
        // be prepared, which is tolerated only when the test does not run as root.
        std::function<bool(const QString& place, const QString& elsewhere)> plant;
        const char* why;
    } cases[] = {
        {"a link to another folder", [](const QString& place, const QString& elsewhere) {
             return QFile::link(elsewhere, place);
         }, "is a link"},
        {"open to others", [](const QString& place, const QString&) {
             // The mode mkdir gives is cut by the creation mask, so it is set afterwards to be
             // 0777 for certain.
             return QDir().mkdir(place) && ::chmod(QFile::encodeName(place).constData(), 0777) == 0;
         }, "can be used by other users"},
        {"another user's", [](const QString& place, const QString&) {
             // Mode 0700 leaves the owner as the one thing wrong, so the refusal has to name the
             // owner and not the permissions.
             return QDir().mkdir(place) && ::chmod(QFile::encodeName(place).constData(), 0700) == 0 &&
                    ::chown(QFile::encodeName(place).constData(), 65534, 65534) == 0;
         }, "belongs to another user"},
        {"a file", [](const QString& place, const QString&) {
             writeLatin1File(place, QStringLiteral("x"));
             return true;
         }, "is not a folder"},
    };
    QDir().mkpath(m_system.path() + QStringLiteral("/elsewhere"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link or file goes first, because clearing a link as if it were a folder would empty
        // what it points to. The second call removes a real folder left by the previous case.
        QFile::remove(ownFolder());
        QDir(ownFolder()).removeRecursively();
        if (!c.plant(ownFolder(), m_system.path() + QStringLiteral("/elsewhere"))) {
            // Only root can give a folder away.
            if (::getuid() != 0)
                continue;
            ADD_FAILURE() << "could not prepare the case";
            continue;
        }
        try {
            paths::tempFolder();
            ADD_FAILURE() << "accepted";
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), 70);
            EXPECT_TRUE(e.description().contains(QLatin1String(c.why))) << e.description().toStdString();
        }
        // Private files are made in that same folder, so the refusal has to reach their creation
        // as well.
        EXPECT_THROW(fs::createPrivateTempFile(QStringLiteral("x")), QorxError);
    }
    EXPECT_TRUE(QDir(m_system.path() + QStringLiteral("/elsewhere")).isEmpty());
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
    // The first five are refused with no bound given; the last three break the bound in their
    // third value. "/tmp/.." and "work/../other" show that a path is resolved before it is judged,
    // since as plain text the latter starts with work. These are real places, so take care when
    // changing deleteTree(): a lost refusal would let it loose on them.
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
    // A folder that is already gone gives false, not an error, as long as its path lies within the
    // bound.
    EXPECT_FALSE(fs::deleteTree(dir.file(QStringLiteral("work/inner")), dir.file(QStringLiteral("work"))));
}

// A folder planted as a link where a folder to be cleared is expected: what it points to stays.
TEST(FileSystem, DeleteTreeRefusesAFolderReachedThroughALink)
{
    test::TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("victim/APP/data"));
    QDir(dir.path()).mkpath(QStringLiteral("files/real/APP"));
    QFile::link(dir.file(QStringLiteral("victim")), dir.file(QStringLiteral("files/Applications")));
    QFile::link(dir.file(QStringLiteral("victim")), dir.file(QStringLiteral("files/real/deeper")));
    // Here the bound itself is the link: APP lies within it by name, yet deletion would reach
    // victim/APP. In the next call the link, deeper, stands between a real bound and the target.
    EXPECT_THROW(fs::deleteTree(dir.file(QStringLiteral("files/Applications/APP")), dir.file(QStringLiteral("files/Applications"))),
                 QorxError);
    EXPECT_THROW(fs::deleteTree(dir.file(QStringLiteral("files/real/deeper/APP")), dir.file(QStringLiteral("files"))),
                 QorxError);
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("victim/APP/data"))).isDir());
    // A real folder two levels below the bound is deleted, although a link stands beside it.
    EXPECT_TRUE(fs::deleteTree(dir.file(QStringLiteral("files/real/APP")), dir.file(QStringLiteral("files"))));
}

TEST(FileSystem, DeleteTreeDoesNotFollowLinksOut)
{
    test::TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("keep"));
    writeLatin1File(dir.file(QStringLiteral("keep/precious.txt")), QStringLiteral("x"));
    QDir(dir.path()).mkpath(QStringLiteral("work/sub"));
    QFile::link(dir.file(QStringLiteral("keep")), dir.file(QStringLiteral("work/sub/link")));
    // Empties the folder but keeps the folder itself. The link in sub is removed as an entry of
    // its own, and its target keeps its file.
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
    // The answer carries the spelling on disk, not the one asked for; no match gives an empty
    // text.
    EXPECT_EQ(fs::findNoCase(dir.path(), QStringLiteral("tables.txt")), dir.file(QStringLiteral("Tables.TXT")));
    EXPECT_EQ(fs::findNoCase(dir.path(), QStringLiteral("other.txt")), QString());
    fs::copyFile(dir.file(QStringLiteral("Tables.TXT")), dir.file(QStringLiteral("copy.txt")));
    EXPECT_EQ(readLatin1File(dir.file(QStringLiteral("copy.txt"))), QStringLiteral("data"));
    // copy.txt exists from the copy above, and false as the last argument forbids writing over it.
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
    // The same prefix must give a second name, or two callers would write into one file.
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
    // Only "." and ".." mean a folder of their own, so "..." passes as an ordinary name. A
    // backslash is refused like a slash, and spaces, even at the end, are allowed.
    for (const Case& c : {Case{"ERP62", true}, Case{"ERP 62 ", true}, Case{"a.b", true}, Case{"...", true},
                          Case{"", false}, Case{".", false}, Case{"..", false}, Case{"a/b", false},
                          Case{"/", false}, Case{"a\\b", false}, Case{"../x", false}}) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(fs::isSafeNamePart(QString::fromLatin1(c.part)), c.safe);
    }
    // Kept out of the table because a text behind a char pointer ends at its zero. A name with a
    // zero inside would be cut there when handed to the system.
    EXPECT_FALSE(fs::isSafeNamePart(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

TEST(FileSystem, AReplacedFileIsWholeOrAsItWas)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("doc"));
    fs::writeFileReplacing(path, QByteArray("first"));
    // The length is given because the literal would otherwise end at its zero byte: six letters,
    // the zero and the x make 8.
    fs::writeFileReplacing(path, QByteArray("second\0x", 8));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second\0x", 8));
    f.close();
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc")});

    // A read-only file is refused and kept; a missing folder is an error of its own.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    // Renaming a new file over an old one needs rights on the folder, not on the file, so this
    // refusal depends on the file's own mode being looked at first.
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

// The unflushed replacement of generated scripts keeps every promise of the flushed one.
TEST(FileSystem, AnUnflushedReplacementIsWholeKeepsPermissionsAndRefusesWhatTheFlushedOneRefuses)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("doc.vbs"));
    fs::writeFileReplacingNoSync(path, QByteArray("first"));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    // Sets 0640, which a new file would not get, so the check after the second write can tell kept
    // permissions from fresh ones.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    fs::writeFileReplacingNoSync(path, QByteArray("second\0x", 8));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second\0x", 8));
    f.close();
    // Qt also reports what the current user may do in the User flags; they are masked out to leave
    // the owner, group and other bits.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.vbs")});

    const QString secret = dir.file(QStringLiteral("secret.vbs"));
    fs::writeFileReplacingNoSync(secret, QByteArray("pass"), true);
    EXPECT_EQ(QFileInfo(secret).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QFile::setPermissions(path, QFileDevice::ReadOwner);
    try {
        fs::writeFileReplacingNoSync(path, QByteArray("third"));
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::PermissionDenied);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().left(6), QByteArray("second"));
    try {
        fs::writeFileReplacingNoSync(dir.file(QStringLiteral("none/doc")), QByteArray("x"));
        ADD_FAILURE() << "a file was written into a missing folder";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::PathNotFound);
    }
    // The two refused writes added nothing to the folder. The extra parentheses around the
    // expected list keep its comma from splitting the macro's arguments.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("doc.vbs"), QStringLiteral("secret.vbs")}));
}

TEST(FileSystem, AFileWithAPasswordIsReadableByItsOwnerOnly)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("LookupApplication.txt"));
    // The last argument asks for owner-only access; the second file leaves it out and stays
    // readable by others.
    fs::writeFileReplacing(path, QByteArray("dsn\r\nuser\r\npass\r\n"), true);
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString plain = dir.file(QStringLiteral("Schema.ini"));
    fs::writeFileReplacing(plain, QByteArray("[a.txt]\r\n"));
    EXPECT_TRUE(QFileInfo(plain).permissions() & QFileDevice::ReadOther);
}

namespace {

// The marker text keeps a missing file apart from an empty one. The failing-write test expects it
// where there was no old file.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// lstat looks at a link itself, not at what it points to. A name that is not there gives 0, which
// matches none of the modes expected here.
mode_t permissionsOf(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the process's file-creation mask for the length of a test.
class CreationMask
{
public:
    // umask() returns the mask it replaces, so one call both sets and saves. The destructor puts
    // the old mask back even when a fatal assertion leaves the test early.
    explicit CreationMask(mode_t mask) : m_old(::umask(mask)) {}
    ~CreationMask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

// A file written into a folder the run made takes the permissions a replaced-whole file takes,
// whatever the creation mask, and nothing but the file is left in the folder.
TEST(RunFolders, AFileInAFolderTheRunMadeIsWholeWithTheUsualPermissions)
{
    struct Case
    {
        mode_t mask;
        bool ownerOnly;
        mode_t expected;
    };
    // The modes cannot come from creation alone: 0644 under mask 077 would leave 0600, and 0600
    // under 0277 would leave 0400. They have to be set regardless of the mask, while mask 0 must
    // not open the file any further than 0644.
    for (const Case& c : {Case{022, false, 0644}, Case{022, true, 0600}, Case{077, false, 0644},
                          Case{0277, true, 0600}, Case{0, false, 0644}}) {
        SCOPED_TRACE(testing::Message() << "mask " << std::oct << c.mask << " owner only " << c.ownerOnly);
        test::TempDir dir;
        // Declared after dir, so dir is created before the mask changes and removed after it is
        // restored.
        const CreationMask mask(c.mask);
        fs::RunFolders folders;
        const QString folder = dir.file(QStringLiteral("tdsls"));
        ASSERT_TRUE(folders.make(folder));
        const QString path = folder + QStringLiteral("/xtdsls4000.XML");
        folders.write(folder, path, QByteArray("<A>\r\n</A>"), c.ownerOnly);
        EXPECT_EQ(contentOf(path), QByteArray("<A>\r\n</A>"));
        EXPECT_EQ(permissionsOf(path), c.expected);
        // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
        // would show.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("xtdsls4000.XML")});
    }
}

// What the run did not write itself in its own folder is treated as writeFileReplacingNoSync
// treats it: a name written twice holds the second text, a link put there meanwhile stays a link
// and the file it names is replaced, a read-only file put there is refused and kept.
TEST(RunFolders, WhatStandsAtANameInTheRunsOwnFolderIsReplacedAsEverywhere)
{
    test::TempDir dir;
    fs::RunFolders folders;
    const QString folder = dir.file(QStringLiteral("tdsls"));
    ASSERT_TRUE(folders.make(folder));

    const QString twice = folder + QStringLiteral("/xtdsls4000.XML");
    folders.write(folder, twice, QByteArray("first"));
    folders.write(folder, twice, QByteArray("second"));
    EXPECT_EQ(contentOf(twice), QByteArray("second"));

    const QString elsewhere = dir.file(QStringLiteral("kept.XML"));
    fs::writeFileReplacingNoSync(elsewhere, QByteArray("old"));
    const QString linked = folder + QStringLiteral("/xtdsls4010.XML");
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    folders.write(folder, linked, QByteArray("through the link"));
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(contentOf(elsewhere), QByteArray("through the link"));

    const QString readOnly = folder + QStringLiteral("/xtdsls4020.XML");
    // Written by the plain writer, not by folders, so the run has no record of this name and has
    // to notice on its own what stands there.
    fs::writeFileReplacingNoSync(readOnly, QByteArray("read-only"));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    try {
        folders.write(folder, readOnly, QByteArray("new"));
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::PermissionDenied);
    }
    EXPECT_EQ(contentOf(readOnly), QByteArray("read-only"));
    // The three are the file written twice, the link and the read-only file; kept.XML lies outside
    // the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 3);
}

// A folder that was there before the run keeps its files' permissions and refuses a read-only
// file; a folder that went away after the run made it is made again; one that cannot be made is
// an error naming it.
TEST(RunFolders, FoldersThatWereThereWentAwayOrCannotBeMade)
{
    test::TempDir dir;
    const QString earlier = dir.file(QStringLiteral("tccom"));
    ASSERT_TRUE(QDir().mkdir(earlier));
    const QString kept = earlier + QStringLiteral("/xtccom0100.XML");
    fs::writeFileReplacingNoSync(kept, QByteArray("old"));
    QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    fs::RunFolders folders;
    // A folder that is already there counts as success, but its files are then treated as somebody
    // else's: kept stays 0640 instead of taking the 0644 of a new file.
    ASSERT_TRUE(folders.make(earlier));
    folders.write(earlier, kept, QByteArray("new"));
    EXPECT_EQ(contentOf(kept), QByteArray("new"));
    EXPECT_EQ(permissionsOf(kept), mode_t(0640));

    const QString gone = dir.file(QStringLiteral("tdsls"));
    ASSERT_TRUE(folders.make(gone));
    // The folder disappears without folders being told, so write() has to cope with a folder it
    // believes is there. The same is then shown for earlier, which the run did not make.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    folders.write(gone, gone + QStringLiteral("/xtdsls4000.XML"), QByteArray("again"));
    EXPECT_EQ(contentOf(gone + QStringLiteral("/xtdsls4000.XML")), QByteArray("again"));
    ASSERT_TRUE(QDir(earlier).removeRecursively());
    folders.write(earlier, kept, QByteArray("made again"));
    EXPECT_EQ(contentOf(kept), QByteArray("made again"));

    const QString missing = dir.file(QStringLiteral("none/tdsls"));
    // The parent, none, does not exist and make() does not create it, unlike createFolder(), which
    // builds the whole chain. The write that follows has to report the folder and not just the
    // file.
    EXPECT_FALSE(folders.make(missing));
    try {
        folders.write(missing, missing + QStringLiteral("/xtdsls4000.XML"), QByteArray("x"));
        ADD_FAILURE() << "a file was written into a folder that could not be made";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::PathNotFound);
        EXPECT_TRUE(e.description().contains(missing)) << e.description().toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// The replace-whole helper writes a new file under a temporary name beside the file it replaces
// and gives it the file's name when whole: whoever holds the old file (open, or by another name)
// keeps it whole, a link stays a link, and a write that fails leaves the old file and nothing
// else behind.

namespace {

// How the path given to the helper reaches the file it replaces.
enum class Reach { Directly, ThroughALink, ThroughTwoLinks };

// One way of calling the helper. The name becomes the last part of the test's name, so it has to
// be unique and made of letters, digits or underscores.
struct ReplaceCase
{
    const char* name;
    bool flushed; // writeFileReplacing, or writeFileReplacingNoSync
    Reach reach;
    bool existing; // whether a file is there to replace
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReplaceCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Six of the twelve combinations, chosen so that the flushed and the unflushed writer each meet an
// existing file, a new file and a path through a link.
const ReplaceCase kReplaceCases[] = {
    {"Flushed", true, Reach::Directly, true},
    {"Unflushed", false, Reach::Directly, true},
    {"FlushedThroughALink", true, Reach::ThroughALink, true},
    {"UnflushedThroughTwoLinks", false, Reach::ThroughTwoLinks, true},
    {"FlushedNewFile", true, Reach::Directly, false},
    {"UnflushedNewFileThroughALink", false, Reach::ThroughALink, false},
};

// Lowers the largest file this process may write for the length of a test, so that a write
// beyond it fails (EFBIG) as a full disk would fail it.
class FileSizeLimit
{
public:
    // By default SIGXFSZ ends the process. Ignoring it makes the write return EFBIG instead, which
    // the helper can report as an error.
    explicit FileSizeLimit(rlim_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Starts from the old limits and lowers only the soft one. A lowered hard limit could not
        // be raised again without privileges, and the destructor would fail to restore it.
        struct rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    struct rlimit m_old
    {
    };
    void (*m_signal)(int);
};

// Prepares the file and the path of one case, and remembers what both folders held so that the
// tests can compare afterwards. write() goes through m_path, while the checks also look at m_file
// directly. A fatal failure in SetUp() keeps the test body from running.
class ReplaceWhole : public ::testing::TestWithParam<ReplaceCase>
{
protected:
    // The file to replace in folder "files" (holding "old" when the case has one), and the path
    // that reaches it: itself, or links in folder "links" (a relative one, then an absolute one).
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkdir(m_dir.file(QStringLiteral("files"))));
        ASSERT_TRUE(QDir().mkdir(m_dir.file(QStringLiteral("links"))));
        m_file = m_dir.file(QStringLiteral("files/doc.xml"));
        if (GetParam().existing)
            fs::writeFileReplacing(m_file, QByteArray("old"));
        m_path = m_file;
        if (GetParam().reach != Reach::Directly) {
            m_path = m_dir.file(QStringLiteral("links/doc.xml"));
            // The relative target counts from the folder of the link, not from the working
            // directory, so a helper that follows it has to resolve it against links.
            ASSERT_EQ(::symlink("../files/doc.xml", QFile::encodeName(m_path).constData()), 0);
        }
        if (GetParam().reach == Reach::ThroughTwoLinks) {
            // The chain is now links/first.xml, then links/doc.xml, then files/doc.xml, and the
            // helper has to follow it to the end; stopping after one step would replace the second
            // link with a file.
            const QString first = m_dir.file(QStringLiteral("links/first.xml"));
            ASSERT_TRUE(QFile::link(m_path, first));
            m_path = first;
        }
        // Taken last, so the links are included. Where no file exists yet, only the dangling link
        // is listed.
        m_before = entries();
    }

    void write(const QByteArray& bytes)
    {
        if (GetParam().flushed)
            fs::writeFileReplacing(m_path, bytes);
        else
            fs::writeFileReplacingNoSync(m_path, bytes);
    }

    // What the two folders hold, links as links.
    QStringList entries() const
    {
        // Without the System filter Qt leaves out links whose target is missing, and the link of
        // the new-file case would vanish from the list.
        QStringList all;
        for (const char* folder : {"files", "links"})
            for (const QString& name : QDir(m_dir.file(QLatin1String(folder)))
                                           .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                      QDir::System))
                all << QLatin1String(folder) + QLatin1Char('/') + name;
        return all;
    }

    test::TempDir m_dir;
    QString m_file;
    QString m_path;
    QStringList m_before;
};

TEST_P(ReplaceWhole, ANewFileTakesTheNameWhenWholeAndWhoHeldTheOldOneKeepsIt)
{
    // A reader that opened the old file, and a second name of it.
    QFile reader(m_file);
    const QString otherName = m_dir.file(QStringLiteral("files/other-name"));
    if (GetParam().existing) {
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        // A hard link names the same file as m_file. Writing in place would change what it and the
        // open reader see, while a rename over the name leaves both with the old content.
        ASSERT_EQ(::link(QFile::encodeName(m_file).constData(), QFile::encodeName(otherName).constData()), 0);
    }
    write(QByteArray("new\0whole", 9));
    EXPECT_EQ(contentOf(m_file), QByteArray("new\0whole", 9));
    EXPECT_EQ(contentOf(m_path), QByteArray("new\0whole", 9));
    if (GetParam().existing) {
        EXPECT_EQ(reader.readAll(), QByteArray("old")) << "the old file was written over in place";
        EXPECT_EQ(contentOf(otherName), QByteArray("old")) << "the old file was written over in place";
        // Removed because m_before was taken without it and the lists are compared below.
        ASSERT_TRUE(QFile::remove(otherName));
    }
    // A rename aimed at the link's own name would have turned the link into a plain file.
    EXPECT_EQ(QFileInfo(m_path).isSymLink(), GetParam().reach != Reach::Directly);
    QStringList after = m_before;
    if (!GetParam().existing)
        after << QStringLiteral("files/doc.xml");
    // files/doc.xml was appended behind the links, whereas entries() lists the files folder first.
    after.sort();
    EXPECT_EQ(entries(), after) << "a temporary file was left behind, or put beside the link";
}

TEST_P(ReplaceWhole, AWriteThatFailsLeavesTheOldFileAndNothingElse)
{
    try {
        // The limit ends when the exception leaves the block, before the handler runs, so the
        // checks and the test's own output are not held to it.
        const FileSizeLimit limit(4096);
        // 65536 bytes against a limit of 4096: the write gets started and breaks off part of the
        // way, which is when a half-written temporary file would be left.
        write(QByteArray(64 * 1024, 'x'));
        ADD_FAILURE() << "a write beyond the size limit succeeded";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::PathFileAccess) << e.description().toStdString();
    }
    // A new file that failed must not appear at all, so the marker for an unreadable file is
    // expected there instead of an empty content.
    EXPECT_EQ(contentOf(m_file), GetParam().existing ? QByteArray("old") : QByteArray("(unreadable)"));
    EXPECT_EQ(entries(), m_before);
}

// Names each run after its case instead of its index, so a failure reads as Ways/ReplaceWhole
// with, for example, FlushedNewFile at the end.
INSTANTIATE_TEST_SUITE_P(Ways, ReplaceWhole, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

} // namespace

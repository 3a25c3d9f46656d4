/*
 * Checks TextStream on files and in memory down to the exact bytes: CR LF line ends, single-byte
 * characters, line splitting and error numbers. File tests write through a stream, let it be
 * destroyed, then compare the raw bytes; reading tests drain a stream built from a string until
 * its end and then read once more.
 */
#include "QorxError.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qorx;

static QByteArray bytesOf(const QString& path)
{
    // Opened without QIODevice::Text, so CR LF pairs reach the comparison untranslated.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(TextStream, WriteLineEndsWithCrLfAndCharactersAreSingleBytes)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.txt"));
    {
        // The inner block destroys the stream before the file is read back.
        auto s = TextStream::open(path, TextStream::Mode::Write);
        s->writeLine(QString(QChar(0xE9)) + QStringLiteral("t\u00E9"));
        s->write(QStringLiteral("x"));
        // The first of the two line ends closes the unfinished "x" line, so one empty line follows
        // it.
        s->writeBlankLines(2);
        s->writeLine(QString(QChar(0xFF)));
    }
    EXPECT_EQ(bytesOf(path), QByteArray("\xE9t\xE9\r\nx\r\n\r\n\xFF\r\n"));
}

TEST(TextStream, AppendKeepsWhatWasThere)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("log.txt"));
    // The temporary stream dies with the statement, before the append opens the same path.
    TextStream::open(path, TextStream::Mode::Write)->writeLine(QStringLiteral("one"));
    TextStream::open(path, TextStream::Mode::Append)->writeLine(QStringLiteral("two"));
    EXPECT_EQ(bytesOf(path), QByteArray("one\r\ntwo\r\n"));
}

TEST(TextStream, ReadLineAcceptsCrLfAndLfAndKeepsEveryByte)
{
    auto s = TextStream::fromText(QStringLiteral("a\r\nb\n\r\n") + QChar(0x80) + QStringLiteral("end"));
    QStringList lines;
    while (!s->atEndOfStream())
        lines << s->readLine();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(), QString(QChar(0x80)) + QStringLiteral("end")}));
    EXPECT_THROW(s->readLine(), QorxError);
}

TEST(TextStream, ReadLineCrLfKeepsALoneCrOrLfInTheLine)
{
    // Splitting happens at the pair alone: a lone LF stays in "a\nb" and "last\n", a lone CR in
    // "\rc".
    auto s = TextStream::fromText(QStringLiteral("a\nb\r\n\rc\r\n\r\nlast\n"));
    QStringList lines;
    while (!s->atEndOfStream())
        lines << s->readLineCrLf();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a\nb"), QStringLiteral("\rc"), QString(), QStringLiteral("last\n")}));
    EXPECT_THROW(s->readLineCrLf(), QorxError);
}

TEST(TextStream, OpenErrorsCarryTheirRunTimeErrorNumbers)
{
    test::TempDir dir;
    struct Case
    {
        QString path;
        TextStream::Mode mode;
        long number;
    };
    const Case cases[] = {
        {dir.file(QStringLiteral("missing.txt")), TextStream::Mode::Read, 53},
        {dir.file(QStringLiteral("no/such/folder/x.txt")), TextStream::Mode::Write, 76},
    };
    for (const Case& c : cases) {
        try {
            TextStream::open(c.path, c.mode);
            // Reached when open does not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.path.toStdString();
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), c.number);
        }
    }
}

TEST(TextStream, MemoryStreamCollectsText)
{
    auto s = TextStream::memory();
    s->writeLine(QStringLiteral("start"));
    s->write(QStringLiteral("tail"));
    EXPECT_EQ(s->text(), QStringLiteral("start\r\ntail"));
}

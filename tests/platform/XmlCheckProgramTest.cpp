// `xmlcheck FILE` judges a file as an XML parser reads it: in the encoding its byte-order mark or
// declaration names, else UTF-8, so that a file it calls well-formed is one every parser takes;
// `--encoding` names the encoding of files written without a declaration (the generators').

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One input file as raw bytes, with the exit code and the beginning of the output expected for it.
struct CheckedFile
{
    const char* name;
    QByteArray bytes;
    const char* encoding; // --encoding, or none
    int exitCode;
    const char* said; // after "FILE: "
};

void PrintTo(const CheckedFile& c, std::ostream* os)
{
    *os << c.name;
}

const QByteArray kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Columns count from 1 up to the offending character: in "<R>caf" plus the byte E9, that byte is
// the seventh. The UTF-16 text is given its length, 10, because its zero bytes would otherwise end
// it early. For the bare ampersand only the verdict is compared, not the parser's wording.
const CheckedFile kFiles[] = {
    {"UndeclaredUtf8", "<R>caf\xC3\xA9 \xC4\x80</R>", nullptr, 0, "well-formed, root <R>"},
    {"UndeclaredLatin1IsNoUtf8", "<R>\ncaf\xE9</R>", nullptr, 1,
     "NOT WELL-FORMED: the text is not valid UTF-8 (without an encoding in an XML declaration, it is read as "
     "UTF-8) at line 2, column 4"},
    {"DeclaredUtf8WithALatin1Byte", kUtf8Declaration + "<R>caf\xE9</R>", nullptr, 1,
     "NOT WELL-FORMED: the text is not valid UTF-8 at line 2, column 7"},
    {"DeclaredUtf8", kUtf8Declaration + "<R>caf\xC3\xA9</R>", nullptr, 0, "well-formed, root <R>"},
    {"DeclaredLatin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>caf\xE9</R>", nullptr, 0,
     "well-formed, root <R>"},
    {"DeclaredAsciiWithAByteAbove127", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><R>caf\xE9</R>", nullptr,
     1, "NOT WELL-FORMED: the text is not valid US-ASCII at line 1, column 48"},
    {"DeclaredEncodingNotKnown", "<?xml version=\"1.0\" encoding=\"X-NO-SUCH\"?><R/>", nullptr, 1,
     "NOT WELL-FORMED: the encoding \"X-NO-SUCH\" that the XML declaration names is not known"},
    {"ByteOrderMarkUtf8", "\xEF\xBB\xBF<R>caf\xC3\xA9</R>", nullptr, 0, "well-formed, root <R>"},
    {"ByteOrderMarkUtf16", QByteArray("\xFF\xFE<\0R\0/\0>\0", 10), nullptr, 0, "well-formed, root <R>"},
    {"UndeclaredLatin1GivenItsEncoding", "<R>caf\xE9</R>", "ISO-8859-1", 0, "well-formed, root <R>"},
    {"DeclarationBeforeTheGivenEncoding", kUtf8Declaration + "<R>caf\xE9</R>", "ISO-8859-1", 1,
     "NOT WELL-FORMED: the text is not valid UTF-8 at line 2, column 7"},
    {"BareAmpersandStillRefused", "<R>a & b</R>", nullptr, 1, "NOT WELL-FORMED: "},
};

class XmlCheckProgram : public ::testing::TestWithParam<CheckedFile>
{
};

TEST_P(XmlCheckProgram, JudgesTheBytesInTheEncodingTheFileDeclares)
{
    const CheckedFile& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    // Closing flushes the bytes to disk before the other process reads them.
    file.close();

    QStringList args;
    if (c.encoding)
        args << QStringLiteral("--encoding") << QString::fromLatin1(c.encoding);
    args << path;
    QProcess p;
    // The program is expected in the same directory as the test executable.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/xmlcheck"), args);
    // Also fails when the program could not be started, so the exit code below belongs to a real
    // run.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), c.exitCode) << out.toStdString();
    // A prefix comparison: the output must begin with the path as it was passed, and more may
    // follow.
    EXPECT_TRUE(out.startsWith(path + QStringLiteral(": ") + QString::fromUtf8(c.said))) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, XmlCheckProgram, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCommandLine
{
    const char* name;
    QStringList args;
};

void PrintTo(const BadCommandLine& c, std::ostream* os)
{
    *os << c.name;
}

// The file named in the last case is not created here; the unknown encoding alone has to cause the
// refusal.
const BadCommandLine kBadCommandLines[] = {
    {"NoFile", {}},
    {"EncodingWithoutName", {QStringLiteral("--encoding")}},
    {"EncodingNotKnown",
     {QStringLiteral("--encoding"), QStringLiteral("X-NO-SUCH"), QStringLiteral("f.xml")}},
};

class XmlCheckCommandLine : public ::testing::TestWithParam<BadCommandLine>
{
};

TEST_P(XmlCheckCommandLine, IsRefusedWithExitCode2)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/xmlcheck"), GetParam().args);
    ASSERT_TRUE(p.waitForFinished(30000));
    // Exit code 2 keeps a wrong command line apart from 1, the code for a file that is not
    // well-formed.
    EXPECT_EQ(p.exitCode(), 2);
    // The complaint goes to standard error, whereas verdicts on files are read from standard
    // output.
    EXPECT_FALSE(p.readAllStandardError().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lines, XmlCheckCommandLine, ::testing::ValuesIn(kBadCommandLines),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

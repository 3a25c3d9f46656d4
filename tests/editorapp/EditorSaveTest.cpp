// What the editor window's Save tells before and after it writes: it waits for another program's
// lock as long as every program does and names the holder as the commands do; and the copy of the
// object it leaves in the temporary folder is XML that any parser reads. Questions come in real
// message boxes, answered by a timer.

#include "EditorWindowTest.h"
#include "ModalBoxes.h"
#include "RepositoryLock.h"
#include "TempDir.h"

#include <QProcess>
#include <QStatusBar>

using namespace qorx;

namespace {

class EditorSaveTest : public test::EditorWindowTest
{
protected:
};

struct LockWaitCase
{
    const char* name;
    const char* seconds;
    const char* told;
};

const LockWaitCase kLockWaits[] = {{"OneSecond", "1", "1 second"}, {"HalfASecond", "0.5", "0.5 seconds"}};

// Another program holds the repository locked: Save waits as long as $QORX_LOCK_TIMEOUT says and
// then tells, as `qorx mo save` does, who holds the lock and how long it waited.
TEST_P(EditorSaveTest, SaveOnALockedRepositoryWaitsQorxLockTimeoutAndNamesTheHolder)
{
    for (const LockWaitCase& c : kLockWaits) {
        SCOPED_TRACE(c.name);
        qputenv("QORX_LOCK_TIMEOUT", c.seconds);
        auto w = window("tcibd001");
        typeRule(*w, QStringLiteral("tcibd001.cdat"), QStringLiteral("date.num()"));
        test::RepositoryLock lock(repoString());
        test::ModalBoxes boxes;
        boxes.press(QMessageBox::No);
        clickSave(*w);
        ASSERT_EQ(boxes.seen().size(), 1U);
        expectBusyBox(boxes.seen()[0].text, QStringLiteral("Nothing was saved; your edits are kept."),
                      lock.process(), c.told);
        EXPECT_EQ(ruleOf("cdat"), QString());
        EXPECT_TRUE(w->hasUnsavedEdits());
    }
}

// The copy of the object that each read of the edited XML writes names its encoding, so that an
// XML parser of another make reads it, characters beyond Latin-1 included, and xmlcheck agrees.
TEST_P(EditorSaveTest, CopyOfTheObjectNamesItsEncodingAndAnXmlParserReadsIt)
{
    test::TempDir temp;
    auto w = window("tcibd001");
    typeRule(*w, QStringLiteral("tcibd001.cdat"), QStringLiteral("\"caf"));
    auto* editor = find<QPlainTextEdit>(*w, "txtgrdline");
    for (const QString& typed : {QStringLiteral("\u00e9"), QStringLiteral(" "), QStringLiteral("\u0100"),
                                 QStringLiteral("\"")})
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, typed, Qt::NoModifier);
    const QString rule = QStringLiteral("\"caf\u00e9 \u0100\"");
    clickSave(*w);
    ASSERT_EQ(ruleOf("cdat"), rule) << errorText.toStdString();

    const QString copy = qEnvironmentVariable("QORX_TEMP") + QStringLiteral("/tcibd001.xml");
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    QProcess parser;
    parser.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, xml.dom.minidom as m\n"
                                 "d = m.parse(sys.argv[1])\n"
                                 "sys.stdout.buffer.write(d.getElementsByTagName('CDAT')[0].firstChild.data"
                                 ".encode('utf-8'))\n"),
                  copy});
    ASSERT_TRUE(parser.waitForFinished(30000));
    EXPECT_EQ(parser.exitCode(), 0) << parser.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(parser.readAllStandardOutput()), rule);

    QProcess check;
    check.start(QCoreApplication::applicationDirPath() + QStringLiteral("/xmlcheck"), {copy});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

QORX_INSTANTIATE_REPOSITORY_TEST(EditorSaveTest);

} // namespace

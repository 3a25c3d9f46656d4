// What the editor window's Save tells before and after it writes: it asks before it drops the
// rules of a dump whose declaration went (No keeps the window as it was, and the declaration put
// back by Ctrl+Z brings the rules back, also after a Yes); it waits for another program's lock as
// long as every program does and names the holder as the commands do; and the copy of the object
// it leaves in the temporary folder is XML that any parser reads. Questions come in real message
// boxes, answered by a timer.

#include "EditorWindowTest.h"
#include "ModalBoxes.h"
#include "Qorx21SyntTextBox.h"
#include "RepositoryLock.h"
#include "TempDir.h"

#include <QProcess>
#include <QStatusBar>

using namespace qorx;

namespace {

class EditorSaveTest : public test::EditorWindowTest
{
protected:
    int rulesOf(const char* table, int dump)
    {
        const QString code = QString::fromLatin1(table);
        return connection()
            .scalar(
                QStringLiteral("select count(*) from zqmap140 where mprf = 2 and tcpac = ? and tcmod = ? and "
                               "tflno = ? and dnum = ?"),
                {code.mid(0, 2), code.mid(2, 3), code.mid(5, 3), dump})
            .toInt();
    }
};

// Removes the pre-condition's line `line` (from 0) by keys: its text selected and deleted, one
// change that Ctrl+Z takes back.
void deleteLineText(textbox::Qorx21SyntTextBox* pane, int line)
{
    pane->rtb()->setFocus();
    QTest::keyClick(pane->rtb(), Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < line; ++i)
        QTest::keyClick(pane->rtb(), Qt::Key_Down);
    QTest::keyClick(pane->rtb(), Qt::Key_Home);
    QTest::keyClick(pane->rtb(), Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(pane->rtb(), Qt::Key_Backspace);
}

struct DroppedDeclaration
{
    const char* name;
    const char* object;
    int line;          // of the pre-condition, the declaration removed
    const char* table; // the dump's rules
    int dump;
    int rules;
    const char* question;
    const char* keptStatus;
};

const DroppedDeclaration kDeclarations[] = {
    {"OrdinaryObject", "tcibd001", 1, "tcibd001", 1, 5,
     "Saving drops the 5 rules of dump 1, which no script declares. Save anyway?",
     "Not saved: the 5 rules of dump 1 are kept"},
    {"MScript", "tdsls400", 1, "tdsls400", 1, 2,
     "Saving drops the 2 rules of dump 1 of tdsls400, which no script declares. Save anyway?",
     "Not saved: the 2 rules of dump 1 of tdsls400 are kept"},
};

// A dump's declaration removed from the scripts and the object saved: the editor asks first,
// naming the dump and its rules, with No as the default. No keeps the window and the repository as
// they were; Yes drops the rules. Either way, Ctrl+Z puts the declaration back, and the next Save
// writes the dump's rules as they were.
TEST_P(EditorSaveTest, RemovingADumpsDeclarationAsksBeforeItsRulesGoAndUndoBringsThemBack)
{
    for (const DroppedDeclaration& c : kDeclarations) {
        for (const bool saveAnyway : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (saveAnyway ? " Yes" : " No"));
            ASSERT_EQ(rulesOf(c.table, c.dump), c.rules);
            auto w = window(c.object);
            auto* pre = find<textbox::Qorx21SyntTextBox>(*w, "txtPreCondition");
            const QString declared = pre->text();
            deleteLineText(pre, c.line);
            ASSERT_NE(pre->text(), declared);

            test::ModalBoxes boxes;
            boxes.press(saveAnyway ? QMessageBox::Yes : QMessageBox::No);
            clickSave(*w);
            ASSERT_EQ(boxes.seen().size(), 1U) << errorText.toStdString();
            EXPECT_EQ(boxes.seen()[0].text.toStdString(), c.question);
            EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Save"));
            EXPECT_EQ(boxes.seen()[0].defaultButton, QMessageBox::No);
            if (saveAnyway) {
                EXPECT_EQ(rulesOf(c.table, c.dump), 0) << errorText.toStdString();
            } else {
                EXPECT_EQ(rulesOf(c.table, c.dump), c.rules);
                EXPECT_EQ(w->statusBar()->currentMessage().toStdString(), c.keptStatus);
                EXPECT_TRUE(w->hasUnsavedEdits());
            }

            QTest::keyClick(pre->rtb(), Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(pre->text(), declared);
            test::ModalBoxes none;
            clickSave(*w);
            EXPECT_TRUE(none.seen().empty()) << none.seen()[0].text.toStdString();
            EXPECT_EQ(rulesOf(c.table, c.dump), c.rules) << errorText.toStdString();
            EXPECT_FALSE(w->hasUnsavedEdits());
        }
    }
}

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
    for (const QString& typed :
         {QStringLiteral("\u00e9"), QStringLiteral(" "), QStringLiteral("\u0100"), QStringLiteral("\"")})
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

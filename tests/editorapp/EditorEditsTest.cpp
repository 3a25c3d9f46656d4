// The editor window keeps what the user typed: a rule still in its cell editor and text typed into
// a pane reach the repository on Save, and Close asks about them, with text in an open functions or
// variables box too; a Save on a repository another program holds locked keeps them. Questions come
// in real message boxes, answered by a timer.

#include "BrowserWindow.h"
#include "EditorWindowTest.h"
#include "EditorSession.h"
#include "MappingEditorWindow.h"
#include "ModalBoxes.h"
#include "Prompter.h"
#include "Qorx21SyntTextBox.h"
#include "ctlMappingControl.h"

#include "ComponentRegistry.h"
#include "RepositoryFixture.h"
#include "RepositoryLock.h"
#include "ShowMapObjectCtl.h"
#include "StatementFaults.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "db/Database.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

using namespace qorx;

namespace {

// An external editor of the tests: a shell script that does BODY to the file it is given.
QString editorScript(const test::TempDir& temp, const char* body)
{
    const QString path = temp.file(QStringLiteral("editor.sh"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(body);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class EditorEditsTest : public test::EditorWindowTest
{
};

TEST_P(EditorEditsTest, RuleStillInItsCellIsSavedByCtrlSAndBySaveClicked)
{
    for (const bool shortcut : {true, false}) {
        SCOPED_TRACE(shortcut ? "Ctrl+S" : "Save clicked");
        const QString rule = shortcut ? QStringLiteral("date.num()") : QStringLiteral("date.num() + 1");
        auto w = window("tcibd001");
        typeRule(*w, QStringLiteral("tcibd001.cdat"), rule);
        if (shortcut)
            QTest::keyClick(find<QPlainTextEdit>(*w, "txtgrdline"), Qt::Key_S, Qt::ControlModifier);
        else
            clickSave(*w);
        EXPECT_EQ(ruleOf("cdat"), rule) << errorText.toStdString();
        // Saved: closing asks nothing.
        EXPECT_TRUE(w->close());
    }
}

TEST_P(EditorEditsTest, TextTypedIntoThePreConditionIsSavedByCtrlS)
{
    auto w = window("tcibd001");
    auto* pane = find<textbox::Qorx21SyntTextBox>(*w, "txtPreCondition");
    pane->rtb()->setFocus();
    QTest::keyClick(pane->rtb(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(pane->rtb(), QStringLiteral(" |x"));
    QTest::keyClick(pane->rtb(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(preCondition().endsWith(QStringLiteral(" |x"))) << preCondition().toStdString();
    EXPECT_TRUE(w->close());
}

TEST_P(EditorEditsTest, CloseWithARuleStillInItsCellAsksAndSavesOnYes)
{
    const QString before = ruleOf("cdat");
    struct Case
    {
        const char* name;
        QMessageBox::StandardButton press;
        bool closes;
        bool stored;
    };
    for (const Case& c :
         {Case{"Cancel", QMessageBox::Cancel, false, false}, Case{"No", QMessageBox::No, true, false},
          Case{"Yes", QMessageBox::Yes, true, true}}) {
        SCOPED_TRACE(c.name);
        auto w = window("tcibd001");
        typeRule(*w, QStringLiteral("tcibd001.cdat"), QStringLiteral("date.num()"));
        test::ModalBoxes boxes;
        boxes.press(c.press);
        EXPECT_EQ(w->close(), c.closes);
        EXPECT_TRUE(boxes.allUsed());
        ASSERT_EQ(boxes.seen().size(), 1U);
        EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Save the changes to tcibd001 before closing?"));
        EXPECT_EQ(ruleOf("cdat"), c.stored ? QStringLiteral("date.num()") : before);
        if (!c.closes) {
            boxes.press(QMessageBox::No);
            EXPECT_TRUE(w->close());
        }
    }
}

TEST_P(EditorEditsTest, CloseWithTextInAnOpenFunctionsOrVariablesBoxAsks)
{
    struct Case
    {
        const char* name;
        const char* button;
        bool type;
        std::optional<QMessageBox::StandardButton> press; // none: no question
        bool closes;
    };
    const Case cases[] = {
        {"functions untouched", "CmdFunction", false, std::nullopt, true},
        {"functions typed, cancelled", "CmdFunction", true, QMessageBox::Cancel, false},
        {"functions typed, not saved", "CmdFunction", true, QMessageBox::No, true},
        {"functions typed, saved", "CmdFunction", true, QMessageBox::Yes, true},
        {"variables typed, saved", "CmdVariables", true, QMessageBox::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = window("tcibd001");
        QTest::mouseClick(find(*w, c.button), Qt::LeftButton);
        const char* boxName = QByteArray(c.button) == "CmdFunction" ? "txtFunctions" : "txtVariables";
        auto* box = find<textbox::Qorx21SyntTextBox>(*w, boxName);
        ASSERT_TRUE(box->isVisible());
        const QString typed = QByteArray(c.button) == "CmdFunction"
                                  ? QStringLiteral("function long typed() { return(1) }")
                                  : QStringLiteral("long typedvar");
        if (c.type) {
            box->rtb()->setFocus();
            QTest::keyClick(box->rtb(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(box->rtb(), Qt::Key_Return);
            QTest::keyClicks(box->rtb(), typed);
        }
        test::ModalBoxes boxes;
        if (c.press)
            boxes.press(*c.press);
        EXPECT_EQ(w->close(), c.closes);
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_EQ(boxes.seen().size(), c.press ? 1U : 0U);
        if (c.press && *c.press == QMessageBox::Yes) {
            auto reader =
                ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
            late::setProperty(reader.get(), QStringLiteral("ConnectionString"), repoString());
            late::setProperty(reader.get(), QStringLiteral("MOProfile"), 2);
            late::setProperty(reader.get(), QStringLiteral("MOName"), QStringLiteral("tcibd001"));
            late::setProperty(reader.get(), QStringLiteral("User"), QStringLiteral("admin"));
            ASSERT_TRUE(late::call(reader.get(), QStringLiteral("GetMOXML")).toBool());
            EXPECT_TRUE(late::property(reader.get(), QStringLiteral("MOXML")).toString().contains(typed));
        }
        if (!c.closes) {
            boxes.press(QMessageBox::No);
            EXPECT_TRUE(w->close());
        }
    }
}

TEST_P(EditorEditsTest, UnchangedFieldDocumentationTemplateIsStoredAsNoText)
{
    const QString sql =
        QStringLiteral("select txtn from zqmap140 where mprf = ? and tcpac = ? and tcmod = ? and "
                       "tflno = ? and dnum = ? and fdnm = ?");
    const QVariantList item{2, QStringLiteral("tc"),  QStringLiteral("ibd"), QStringLiteral("001"),
                            1, QStringLiteral("item")};
    struct Case
    {
        const char* name;
        const char* typed; // added at the end of the template before OK
        const char* stored;
    };
    const Case cases[] = {
        {"template unchanged", "", ""},
        {"template filled in", "done", "Field Mapping:\r\n\r\n\r\n\r\n\r\n\r\n\r\nTechnical Notes:done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection().exec(
            QStringLiteral("update zqmap140 set txtn = ? where mprf = ? and tcpac = ? and tcmod = ? and "
                           "tflno = ? and dnum = ? and fdnm = ?"),
            QVariantList{QString()} + item);
        auto w = window("tcibd001");
        find<QTabWidget>(*w, "MainTab")->setCurrentIndex(1);
        auto* grid = find<QTableWidget>(*w, "RulesGrid");
        grid->setFocus();
        grid->setCurrentCell(w->control()->GetRowNumber(QStringLiteral("tcibd001.item")), 1);
        test::ModalBoxes boxes;
        QString shown;
        boxes.then([&shown, typed = QString::fromUtf8(c.typed)](QWidget* dialog) {
            auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("TxtDoc"));
            shown = text->toPlainText();
            text->setFocus();
            QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(text, typed);
            QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("CmdOk")), Qt::LeftButton);
        });
        QTest::mouseClick(find(*w, "CmdDumpText"), Qt::LeftButton);
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_EQ(shown, QStringLiteral("Field Mapping:\n\n\n\n\n\n\nTechnical Notes:"));
        ASSERT_TRUE(w->save()) << errorText.toStdString();
        EXPECT_EQ(connection().scalar(sql, item).toString(), QString::fromUtf8(c.stored));
    }
}

// A bad table name after "migrate": one message when the pane is left, one on Close before the
// save question, which then defaults to No, so that Enter does not save the bad line.
TEST_P(EditorEditsTest, BadMigrateTableIsShownOncePerActionAndTheSaveQuestionDefaultsToNo)
{
    const QString before = preCondition();
    auto w = window("tcibd001");
    auto* pane = find<textbox::Qorx21SyntTextBox>(*w, "txtPreCondition");
    pane->rtb()->setFocus();
    QTest::keyClick(pane->rtb(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(pane->rtb(), Qt::Key_Return);
    QTest::keyClicks(pane->rtb(), QStringLiteral("migrate tcibd0"));
    auto countOf = [](const test::ModalBoxes& boxes, const QString& text) {
        int n = 0;
        for (const auto& seen : boxes.seen())
            n += seen.text == text;
        return n;
    };
    const QString fault = QStringLiteral("Table Name not Valid");
    {
        test::ModalBoxes boxes;
        QTest::mouseClick(find(*w, "lstSourceTables"), Qt::LeftButton);
        // The box comes as the focus leaves the pane; what the move posted runs before the count.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !boxes.seen().empty() && !QApplication::activeModalWidget(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(countOf(boxes, fault), 1) << "leaving the pane";
        EXPECT_EQ(boxes.seen().size(), 1U);
    }
    {
        test::ModalBoxes boxes;
        boxes.press(QMessageBox::Ok);
        boxes.key(Qt::Key_Return);
        EXPECT_TRUE(w->close());
        EXPECT_EQ(countOf(boxes, fault), 1) << "closing";
        ASSERT_EQ(boxes.seen().size(), 2U);
        EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("Save the changes to tcibd001 before closing?"));
        EXPECT_EQ(boxes.seen()[1].defaultButton, QMessageBox::No);
    }
    EXPECT_EQ(preCondition(), before);
}

// Replaces the pre-condition by keys, as a user selecting all of it and typing.
void retypePreCondition(textbox::Qorx21SyntTextBox* pane, const QString& text)
{
    pane->rtb()->setFocus();
    QTest::keyClick(pane->rtb(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pane->rtb(), Qt::Key_Delete);
    QTest::keyClicks(pane->rtb(), text);
}

// What a box of the program may show the user: no statement, no table of the repository, no error
// chain and not the repository's place.
void expectPlainBox(const test::ModalBoxes::Seen& box, const QString& repo)
{
    for (const char* internal : {"zqmap", "constraint", "insert ", "2007", "InsertRecord", ";\r\n", "Provider="})
        EXPECT_FALSE(box.text.contains(QLatin1String(internal), Qt::CaseInsensitive)) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains(db::ConnectionInfo::parse(repo).dataSource)) << box.text.toStdString();
}

// A query in the main-query pane while the pre-condition names no source table has no place in the
// object: Save names that mistake in plain words, keeps the window's text and writes nothing. The
// pane takes no keys then; the external editor brings the query back into it.
TEST_P(EditorEditsTest, AMainQueryWithoutAMigrateLineIsNamedAndTheEditsAreKept)
{
    test::TempDir temp;
    const QString editor = editorScript(temp, "#!/bin/sh\nprintf 'select tcibd001.*\\r\\nfrom tcibd001' > \"$1\"\n");
    ASSERT_FALSE(editor.isEmpty());
    const struct
    {
        const char* name;
        bool functionsCancelled;
    } cases[] = {
        {"from the external editor", false},
        {"from the external editor, then the functions box cancelled", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = test::tableRows(connection(), {"zqmap120", "zqmap130", "zqmap140"});
        auto w = window("tcibd001");
        w->control()->setEditor(editor);
        auto* pre = find<textbox::Qorx21SyntTextBox>(*w, "txtPreCondition");
        auto* main = find<textbox::Qorx21SyntTextBox>(*w, "txtMainQuery");
        retypePreCondition(pre, QStringLiteral("| sources to come"));
        main->rtb()->setFocus();
        ASSERT_EQ(main->text(), QString()) << "no migrate line: no query shown";
        QTest::mouseClick(find(*w, "CmdMqEditor"), Qt::LeftButton);
        if (c.functionsCancelled) {
            QTest::mouseClick(find(*w, "CmdFunction"), Qt::LeftButton);
            QTest::mouseClick(find(*w, "CmdCancel"), Qt::LeftButton);
            ASSERT_FALSE(find(*w, "txtFunctions")->isVisible());
        }
        const QString shown = main->text();
        ASSERT_TRUE(shown.contains(QStringLiteral("from tcibd001"))) << shown.toStdString();
        {
            test::ModalBoxes boxes;
            boxes.press(QMessageBox::Ok);
            QTest::keyClick(main->rtb(), Qt::Key_S, Qt::ControlModifier);
            ASSERT_EQ(boxes.seen().size(), 1U) << errorText.toStdString();
            EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Save"));
            EXPECT_TRUE(boxes.seen()[0].text.startsWith(
                QStringLiteral("tcibd001 was not saved: the main-query pane holds a query, but no migrate line of "
                               "the pre-condition names its source table.")))
                << boxes.seen()[0].text.toStdString();
            expectPlainBox(boxes.seen()[0], repoString());
        }
        EXPECT_TRUE(w->statusBar()->currentMessage().startsWith(QStringLiteral("Not saved: the main-query pane")))
            << w->statusBar()->currentMessage().toStdString();
        EXPECT_EQ(main->text(), shown);
        EXPECT_EQ(pre->text(), QStringLiteral("| sources to come"));
        EXPECT_TRUE(w->hasUnsavedEdits());
        EXPECT_EQ(test::tableRows(connection(), {"zqmap120", "zqmap130", "zqmap140"}), before);
        // Mended by a migrate line (the pane then shows that table's query) and the query pasted
        // back, it is saved as the query of that table.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        retypePreCondition(pre, QStringLiteral("migrate tcibd001"));
        // The dump declared again too: without it the save would drop its rules (and ask first).
        QTest::keyClick(pre->rtb(), Qt::Key_Return);
        QTest::keyClicks(pre->rtb(), QStringLiteral("dump 1"));
        main->rtb()->setFocus();
        main->setText(shown);
        {
            test::ModalBoxes boxes;
            QTest::keyClick(main->rtb(), Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(boxes.seen().size(), 0U);
        }
        EXPECT_TRUE(w->statusBar()->currentMessage().startsWith(QStringLiteral("Saved tcibd001")))
            << w->statusBar()->currentMessage().toStdString() << errorText.toStdString();
        EXPECT_TRUE(connection()
                        .scalar(QStringLiteral("select qury from zqmap130 where mprf = 2 and tflno = '001' and icod = 'S'"))
                        .toString()
                        .contains(QStringLiteral("from tcibd001")));
    }
}

// The generators place only the target table's own fields: a rule the repository holds for a field
// the dictionary does not list for the table would be stored again and then dropped without a word.
// Save refuses it, naming the field and its dump in plain words, keeps the window's edits and
// writes nothing. A rule for a field of the table, an array element's among them, is saved; so is
// any rule where the dictionary does not list the table.
TEST_P(EditorEditsTest, ARuleForAFieldTheTargetTableLacksIsNamedAndTheEditsAreKept)
{
    struct Case
    {
        const char* name;
        const char* strayField; // a rule row the repository holds besides the fixture's, if any
        bool tableListed;
        const char* typedInto; // the rule cell the user types into
        const char* refusal;   // what the box and the status bar name, if refused
    };
    const Case cases[] = {
        {"a field the table lacks", "oldf", true, "tcibd001.cdat",
         "Rule for field OLDF in dump 1: the target table tcibd001 has no field OLDF"},
        {"a field of the table", nullptr, true, "tcibd001.cdat", nullptr},
        {"an array element of a field of the table", nullptr, true, "tcibd001.pric(3)", nullptr},
        {"a table the dictionary does not list", "oldf", false, nullptr, nullptr},
    };
    const QString typed = QStringLiteral("date.num()");
    // Each case starts without the stray rule; the case without the table's dictionary comes last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection().exec(QStringLiteral("delete from zqmap140 where mprf = 2 and fdnm = 'oldf'"));
        if (c.strayField)
            connection().exec(QStringLiteral("insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, "
                                             "dnum, fdnm, mrul, type, stat, txtn) select mprf, vers, rele, cust, "
                                             "tcpac, tcmod, tflno, dnum, ?, mrul, type, stat, txtn from zqmap140 "
                                             "where mprf = 2 and tflno = '001' and fdnm = 'item'"),
                              {QString::fromLatin1(c.strayField)});
        if (!c.tableListed)
            connection().exec(QStringLiteral("delete from zqddi150 where cpac = 'tc' and cmod = 'ibd' and flno = '001'"));
        const QStringList before = test::tableRows(connection(), {"zqmap120", "zqmap130", "zqmap140", "zqmap160"});
        auto w = window("tcibd001");
        auto* pre = find<textbox::Qorx21SyntTextBox>(*w, "txtPreCondition");
        QWidget* typedIn = nullptr;
        if (c.typedInto) {
            typeRule(*w, QString::fromLatin1(c.typedInto), typed);
            typedIn = find<QPlainTextEdit>(*w, "txtgrdline");
        } else {
            // No field to type a rule for: the pre-condition is the edit.
            pre->rtb()->setFocus();
            QTest::keyClick(pre->rtb(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(pre->rtb(), QStringLiteral(" |x"));
            typedIn = pre->rtb();
        }
        test::ModalBoxes boxes;
        if (c.refusal)
            boxes.press(QMessageBox::Ok);
        QTest::keyClick(typedIn, Qt::Key_S, Qt::ControlModifier);
        if (!c.refusal) {
            EXPECT_EQ(boxes.seen().size(), 0U) << boxes.seen().front().text.toStdString();
            EXPECT_TRUE(w->statusBar()->currentMessage().startsWith(QStringLiteral("Saved tcibd001")))
                << w->statusBar()->currentMessage().toStdString() << errorText.toStdString();
            EXPECT_FALSE(w->hasUnsavedEdits());
            if (c.typedInto) {
                const QString field = QString::fromLatin1(c.typedInto).section(QLatin1Char('.'), 1);
                EXPECT_EQ(ruleOf(field.toLatin1().constData()), typed);
            } else {
                EXPECT_TRUE(preCondition().endsWith(QStringLiteral(" |x"))) << preCondition().toStdString();
                EXPECT_EQ(ruleOf(c.strayField), QStringLiteral("tcibd001.item"));
            }
            continue;
        }
        const QString why = QString::fromLatin1(c.refusal);
        // The window has no row for the rule: the box says how else to remove it.
        EXPECT_LT(w->control()->GetRowNumber(QStringLiteral("tcibd001.") + QLatin1String(c.strayField)), 0);
        ASSERT_EQ(boxes.seen().size(), 1U) << errorText.toStdString();
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Save"));
        EXPECT_TRUE(boxes.seen()[0].text.startsWith(QStringLiteral("tcibd001 was not saved: ") + why))
            << boxes.seen()[0].text.toStdString();
        EXPECT_TRUE(boxes.seen()[0].text.endsWith(
            QStringLiteral("\n\nThis window shows only the table's own fields; the rule can be removed with qorx mo "
                           "read and qorx mo save.\n\nYour edits are kept.")))
            << boxes.seen()[0].text.toStdString();
        expectPlainBox(boxes.seen()[0], repoString());
        EXPECT_TRUE(boxes.seen()[0].details.contains(why)) << "the saver's chain, in the details";
        EXPECT_TRUE(w->statusBar()->currentMessage().startsWith(QStringLiteral("Not saved: ") + why))
            << w->statusBar()->currentMessage().toStdString();
        EXPECT_EQ(test::tableRows(connection(), {"zqmap120", "zqmap130", "zqmap140", "zqmap160"}), before);
        EXPECT_EQ(find<QPlainTextEdit>(*w, "txtgrdline")->toPlainText(), typed);
        EXPECT_TRUE(w->hasUnsavedEdits());
        boxes.press(QMessageBox::No);
        EXPECT_TRUE(w->close());
    }
}

// A migrate line mistyped drops the main query of its table at the save: the user is asked first,
// and No keeps the window and the repository as they were, so that the line can be mended.
TEST_P(EditorEditsTest, SavingWithoutTheMigrateLineOfAStoredQueryAsksFirst)
{
    const QString question =
        QStringLiteral("Saving drops the main query of tcibd001, which no migrate line names. Save anyway?");
    for (const bool saveAnyway : {false, true}) {
        SCOPED_TRACE(saveAnyway ? "Yes" : "No");
        const QStringList queries = test::tableRows(connection(), {"zqmap130"});
        ASSERT_FALSE(queries.isEmpty());
        auto w = window("tcibd001");
        auto* pre = find<textbox::Qorx21SyntTextBox>(*w, "txtPreCondition");
        auto* main = find<textbox::Qorx21SyntTextBox>(*w, "txtMainQuery");
        const QString shownAtOpen = main->text();
        ASSERT_FALSE(shownAtOpen.isEmpty());
        pre->rtb()->setFocus();
        QTest::keyClick(pre->rtb(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(pre->rtb(), Qt::Key_End);
        QTest::keyClicks(pre->rtb(), QStringLiteral("\"K\""));
        test::ModalBoxes boxes;
        // "Table Name not Valid" as often as the scans meet it; the question answered.
        for (int n = 0; n < 6; ++n)
            boxes.then([&](QWidget* box) {
                auto* b = qobject_cast<QMessageBox*>(box);
                const bool asked = b->text() == question;
                QTest::mouseClick(b->button(!asked ? QMessageBox::Ok : saveAnyway ? QMessageBox::Yes : QMessageBox::No),
                                  Qt::LeftButton);
            });
        QTest::keyClick(pre->rtb(), Qt::Key_S, Qt::ControlModifier);
        int asked = 0;
        for (const auto& seen : boxes.seen())
            if (seen.text == question) {
                ++asked;
                EXPECT_EQ(seen.defaultButton, QMessageBox::No);
            }
        EXPECT_EQ(asked, 1);
        if (saveAnyway) {
            EXPECT_EQ(connection()
                          .scalar(QStringLiteral("select count(*) from zqmap130 where mprf = 2 and tcpac = 'tc' and "
                                                 "tcmod = 'ibd' and tflno = '001'"))
                          .toInt(),
                      0)
                << errorText.toStdString();
            continue;
        }
        EXPECT_EQ(test::tableRows(connection(), {"zqmap130"}), queries);
        EXPECT_EQ(pre->text().remove(QLatin1Char('\r')), QStringLiteral("migrate tcibd001\"K\"\ndump 1"));
        EXPECT_TRUE(w->statusBar()->currentMessage().startsWith(QStringLiteral("Not saved")));
        EXPECT_TRUE(w->hasUnsavedEdits());
        // The line mended, the query is shown and saved as it was.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        pre->rtb()->setFocus();
        QTest::keyClick(pre->rtb(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(pre->rtb(), Qt::Key_End);
        for (int n = 0; n < 3; ++n)
            QTest::keyClick(pre->rtb(), Qt::Key_Backspace);
        main->rtb()->setFocus();
        EXPECT_EQ(main->text(), shownAtOpen);
        test::ModalBoxes none;
        QTest::keyClick(main->rtb(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(none.seen().size(), 0U);
        EXPECT_EQ(test::tableRows(connection(), {"zqmap130"}), queries) << errorText.toStdString();
    }
}

// Ctrl+Z as a user presses it: again and again until the text no longer changes.
QString pressUntilUnchanged(textbox::Qorx21SyntTextBox* box, QKeySequence::StandardKey key)
{
    const QKeyCombination combination = QKeySequence(key)[0];
    QString text = box->text();
    for (int n = 0; n < 50; ++n) {
        QTest::keyClick(box->rtb(), combination.key(), combination.keyboardModifiers());
        if (box->text() == text)
            break;
        text = box->text();
    }
    return text;
}

// Typing colours the text, and the colours are part of what Ctrl+Z takes back: a step that only
// coloured the line typed must not look to the user as if there were nothing more to undo. Each
// pane's text ends in a reserved word, whose colour a line typed after it takes at first.
TEST_P(EditorEditsTest, CtrlZTakesBackEveryLineTypedIntoAPaneAndCtrlYBringsItBack)
{
    connection().exec(QStringLiteral("update zqmap120 set prtx = ?, vari = ? where tcpac = ? and tflno = ?"),
                      {QStringLiteral("migrate tcibd001\r\ndump 1\r\nif i > 0 then"),
                       QStringLiteral("long i~^~Dim s"), QStringLiteral("tc"), QStringLiteral("001")});
    connection().exec(
        QStringLiteral("update zqmap130 set qury = ? where tcpac = ? and tflno = ? and icod = ?"),
        {QStringLiteral("End"), QStringLiteral("tc"), QStringLiteral("001"), QStringLiteral("X")});
    connection().exec(QStringLiteral("update zqmap160 set func = ? where tcpac = ? and tflno = ?"),
                      {QStringLiteral("function long calc()\r\n{\r\n\treturn(0)\r\n}\r\nEnd"),
                       QStringLiteral("tc"), QStringLiteral("001")});
    struct Case
    {
        const char* name;
        const char* pane;
        const char* opener; // the button that shows the pane, if any
    };
    const Case cases[] = {{"pre-condition", "txtPreCondition", nullptr},
                          {"main query", "txtMainQuery", nullptr},
                          {"functions", "txtFunctions", "CmdFunction"},
                          {"variables", "txtVariables", "CmdVariables"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString storedBefore = preCondition();
        auto w = window("tcibd001");
        if (c.opener)
            QTest::mouseClick(find(*w, c.opener), Qt::LeftButton);
        auto* pane = find<textbox::Qorx21SyntTextBox>(*w, c.pane);
        ASSERT_TRUE(pane->isVisible());
        const QString before = pane->text();
        // Clicked into from another control.
        QTest::mouseClick(find(*w, "lstSourceTables"), Qt::LeftButton);
        QTest::mouseClick(pane->rtb()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(pane->rtb()->hasFocus());
        QTest::keyClick(pane->rtb(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(pane->rtb(), Qt::Key_Return);
        QTest::keyClicks(pane->rtb(), QStringLiteral("word"));
        const QString typed = before + QStringLiteral("\r\nword");
        ASSERT_EQ(pane->text().toStdString(), typed.toStdString());

        EXPECT_EQ(pressUntilUnchanged(pane, QKeySequence::Undo).toStdString(), before.toStdString());
        EXPECT_EQ(pressUntilUnchanged(pane, QKeySequence::Redo).toStdString(), typed.toStdString());
        EXPECT_EQ(pressUntilUnchanged(pane, QKeySequence::Undo).toStdString(), before.toStdString());
        EXPECT_FALSE(w->control()->openTextBoxChanged());
        EXPECT_FALSE(w->hasUnsavedEdits());
        ASSERT_TRUE(w->save()) << errorText.toStdString();
        EXPECT_EQ(preCondition().toStdString(), storedBefore.toStdString());
    }
}

// The Close question reads the object with the rule still being typed; Cancel goes back to the
// typing as it was: Esc still gives the cell back as it was before, documentation and all, and
// typing goes on where it stopped.
TEST_P(EditorEditsTest, CloseCancelledLeavesTheRuleBeingTypedAsItWas)
{
    const QString textSql = QStringLiteral(
        "select txtn from zqmap140 where mprf = ? and tcpac = ? and tflno = ? and dnum = ? and fdnm = ?");
    const QVariantList item{2, QStringLiteral("tc"), QStringLiteral("001"), 1, QStringLiteral("item")};
    connection().exec(
        QStringLiteral("update zqmap140 set txtn = ? where mprf = ? and tcpac = ? and tflno = ? and "
                       "dnum = ? and fdnm = ?"),
        QVariantList{QStringLiteral("Item notes")} + item);
    struct Case
    {
        const char* name;
        const char* field;
        const char* typed;  // empty: the rule deleted in the cell
        const char* more;   // typed after Cancel, then Tab; none: Esc
        const char* stored; // none: as before
    };
    const Case cases[] = {
        {"Esc gives the rule back", "cdat", "date.num()", nullptr, nullptr},
        {"Esc gives a deleted rule back with its text", "item", "", nullptr, nullptr},
        {"typing goes on", "cdat", "date.num()", " + 1", "date.num() + 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString field = QString::fromLatin1(c.field);
        const QString before = ruleOf(c.field);
        auto w = window("tcibd001");
        const QString typed = QString::fromLatin1(c.typed);
        typeRule(*w, QStringLiteral("tcibd001.") + field, typed.isEmpty() ? QStringLiteral("x") : typed);
        auto* editor = find<QPlainTextEdit>(*w, "txtgrdline");
        if (typed.isEmpty()) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_Delete);
        }
        test::ModalBoxes boxes;
        boxes.press(QMessageBox::Cancel);
        EXPECT_FALSE(w->close());
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_TRUE(editor->isVisible());
        // The window gets the focus back as a window manager gives it once the box has gone.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(editor->toPlainText().toStdString(), typed.toStdString());
        if (c.more) {
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(editor, QString::fromLatin1(c.more));
            QTest::keyClick(editor, Qt::Key_Tab);
        } else {
            QTest::keyClick(editor, Qt::Key_Escape);
            auto* grid = find<QTableWidget>(*w, "RulesGrid");
            EXPECT_EQ(grid->item(w->control()->GetRowNumber(QStringLiteral("tcibd001.") + field), 1)
                          ->text()
                          .toStdString(),
                      before.toStdString());
            EXPECT_FALSE(w->hasUnsavedEdits());
        }
        clickSave(*w);
        EXPECT_EQ(ruleOf(c.field).toStdString(), c.stored ? c.stored : before.toStdString())
            << errorText.toStdString();
        EXPECT_EQ(connection().scalar(textSql, item).toString(), QStringLiteral("Item notes"));
    }
}

// Editors on this platform write bare line feeds; the object keeps CR LF, from the first save on.
TEST_P(EditorEditsTest, TextBackFromTheExternalEditorIsSavedWithCrLfOnly)
{
    test::TempDir temp;
    // As an editor that keeps a file's lines and writes its own ends: every line end a bare
    // line feed, a line added.
    const QString editor = editorScript(temp, "#!/bin/sh\nsed -i 's/\\r$//' \"$1\" && printf '\\nadded\\n' >> \"$1\"\n");
    ASSERT_FALSE(editor.isEmpty());
    const QString object =
        QStringLiteral(" where mprf = 2 and tcpac = 'tc' and tcmod = 'ibd' and tflno = '001'");
    struct Case
    {
        const char* name;
        const char* opener; // a box to open first, if any
        const char* button;
        const char* stored; // the texts the edit lands in
    };
    const Case cases[] = {
        {"pre-condition", nullptr, "CmdPreEditor", "select prtx from zqmap120"},
        {"main query", nullptr, "CmdMqEditor", "select qury from zqmap130"},
        {"rule", nullptr, "CmdEditRule", "select mrul from zqmap140"},
        {"functions", "CmdFunction", "CmdFuncEditor", "select func from zqmap160"},
        {"variables", "CmdVariables", "CmdFuncEditor", "select vari from zqmap120"},
    };
    static const QRegularExpression bareEnd(QStringLiteral("\r(?!\n)|(?<!\r)\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = window("tcibd001");
        w->control()->setEditor(editor);
        if (QByteArray(c.button) == "CmdEditRule") {
            find<QTabWidget>(*w, "MainTab")->setCurrentIndex(1);
            auto* grid = find<QTableWidget>(*w, "RulesGrid");
            grid->setFocus();
            grid->setCurrentCell(w->control()->GetRowNumber(QStringLiteral("tcibd001.pric(2)")), 1);
        }
        if (c.opener)
            QTest::mouseClick(find(*w, c.opener), Qt::LeftButton);
        QTest::mouseClick(find(*w, c.button), Qt::LeftButton);
        if (c.opener)
            QTest::mouseClick(find(*w, "CmdOk"), Qt::LeftButton);
        clickSave(*w);
        bool added = false;
        db::Rows rows = connection().query(QString::fromLatin1(c.stored) + object);
        while (rows.next()) {
            const QString text = rows.value(0).toString();
            added = added || text.contains(QStringLiteral("added"));
            EXPECT_FALSE(text.contains(bareEnd)) << text.toStdString();
        }
        EXPECT_TRUE(added) << errorText.toStdString();
    }
}

// The dictionary may know nothing of an object's target table: the object opens with empty field
// lists, as the reader gives it, and saves.
TEST_P(EditorEditsTest, ObjectWhoseTargetTableTheDictionaryLacksOpensAndSaves)
{
    connection().exec(
        QStringLiteral("insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, "
                       "ldat, vari, stbl, comt, txtn, isms, logn) values (2, 'B61A', '01', 'CUS1', 'tc', "
                       "'ibd', '020', ?, 'M', 'admin', '', '', 'tcibd001', '', null, 0, '')"),
        {QStringLiteral("migrate tcibd001\r\ndump 1")});
    test::ModalBoxes boxes;
    auto w = window("tcibd020");
    EXPECT_EQ(find<QTreeWidget>(*w, "lstTargetFields")->topLevelItemCount(), 0);
    auto* pane = find<textbox::Qorx21SyntTextBox>(*w, "txtPreCondition");
    pane->rtb()->setFocus();
    QTest::keyClick(pane->rtb(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(pane->rtb(), QStringLiteral(" |y"));
    find<QTabWidget>(*w, "MainTab")->setCurrentIndex(1);
    clickSave(*w);
    EXPECT_EQ(connection()
                  .scalar(QStringLiteral(
                      "select prtx from zqmap120 where mprf = 2 and tcpac = 'tc' and tflno = '020'"))
                  .toString()
                  .toStdString(),
              "migrate tcibd001\r\ndump 1 |y")
        << errorText.toStdString();
    for (const test::ModalBoxes::Seen& box : boxes.seen())
        ADD_FAILURE() << "unexpected box: " << box.text.toStdString();
}

// Opened for editing from a list older than a change of the check-out: an object the user does
// not hold opens for viewing, and a box says why before anything is typed.
TEST_P(EditorEditsTest, ObjectTheUserDoesNotHoldOpensForViewingWithTheReason)
{
    connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"),
                      {QStringLiteral("Y"), 2});
    struct Case
    {
        const char* name;
        const char* change; // made by another program after the list was filled
        const char* reason; // none: opened for editing
    };
    const Case cases[] = {
        {"held by the user", nullptr, nullptr},
        {"held by another user", "update zqmap120 set logn = 'jdoe' where mprf = 2 and tflno = '001'",
         "tcibd001 is checked out by jdoe: it opens for viewing only, and only that user can save it."},
        {"check-out undone", "delete from zqmap120 where mprf = 2 and vers = 'DEV1' and tflno = '001'",
         "tcibd001 is not checked out: it opens for viewing only. Check it out to edit it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{QStringLiteral("--profile"), QStringLiteral("2"),      QStringLiteral("--user"),
                         QStringLiteral("admin"),     QStringLiteral("--repo"), repoString()};
        editorapp::BrowserWindow browser(editorapp::openSession(args), false, prompter, errors);
        prompter.setParent(&browser);
        browser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
        browsers::ShowMapObjectCtl* objects = browser.objects();
        ASSERT_TRUE(objects->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0));
        objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Check Out"))->trigger();
        if (c.change)
            connection().exec(QString::fromLatin1(c.change));
        test::ModalBoxes boxes;
        if (c.reason)
            boxes.press(QMessageBox::Ok);
        QAction* open = objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Open"));
        ASSERT_TRUE(open->isEnabled());
        open->trigger();
        EXPECT_TRUE(boxes.allUsed());
        ASSERT_EQ(boxes.seen().size(), c.reason ? 1U : 0U);
        ASSERT_EQ(browser.editors().size(), 1);
        editorapp::MappingEditorWindow* editor = browser.editors().first();
        EXPECT_EQ(editor->control()->edit(), !c.reason);
        EXPECT_EQ(editor->saveAction()->isEnabled(), !c.reason);
        if (c.reason) {
            EXPECT_EQ(boxes.seen()[0].text.toStdString(), c.reason);
            EXPECT_EQ(editor->statusBar()->currentMessage().toStdString(), c.reason);
        }
        editor->close();
        // The next case starts from no check-out.
        connection().exec(QStringLiteral("delete from zqmap120 where vers = 'DEV1'"));
        connection().exec(QStringLiteral("delete from zqmap130 where vers = 'DEV1'"));
        connection().exec(QStringLiteral("delete from zqmap140 where vers = 'DEV1'"));
        connection().exec(QStringLiteral("delete from zqmap160 where vers = 'DEV1'"));
        connection().exec(QStringLiteral("update zqmap120 set logn = '' where mprf = 2"));
    }
}


// Another program holds the repository locked while the user saves: the window waits as long as
// $QORX_LOCK_TIMEOUT says with its events going on, then says so, keeps the edits and offers to
// try again.
TEST_P(EditorEditsTest, SaveOnALockedRepositoryWaitsWithoutFreezingAndKeepsTheEdits)
{
    const QString cdat =
        QStringLiteral("delete from zqmap140 where mprf = 2 and tflno = '001' and fdnm = 'cdat'");
    for (const bool tryAgain : {false, true}) {
        SCOPED_TRACE(tryAgain ? "tried again once the lock is gone" : "given up");
        connection().exec(cdat);
        auto w = window("tcibd001");
        typeRule(*w, QStringLiteral("tcibd001.cdat"), QStringLiteral("date.num()"));
        test::RepositoryLock lock(repoString());
        const qint64 holder = lock.process();
        test::WaitWatch watch([&] { return w->statusBar()->currentMessage(); });
        test::ModalBoxes boxes;
        boxes.then([&](QWidget* box) {
            if (tryAgain)
                lock.release();
            QTest::mouseClick(
                qobject_cast<QMessageBox*>(box)->button(tryAgain ? QMessageBox::Yes : QMessageBox::No),
                Qt::LeftButton);
        });
        clickSave(*w);
        EXPECT_TRUE(boxes.allUsed());
        ASSERT_EQ(boxes.seen().size(), 1U);
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Save"));
        expectBusyBox(boxes.seen()[0].text, QStringLiteral("Nothing was saved; your edits are kept."), holder);
        EXPECT_TRUE(watch.seen()) << "the window's events went on while it waited";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (tryAgain) {
            EXPECT_EQ(ruleOf("cdat").toStdString(), "date.num()") << errorText.toStdString();
            EXPECT_FALSE(w->hasUnsavedEdits());
            continue;
        }
        EXPECT_EQ(ruleOf("cdat"), QString());
        EXPECT_EQ(find<QPlainTextEdit>(*w, "txtgrdline")->toPlainText(), QStringLiteral("date.num()"));
        EXPECT_TRUE(w->hasUnsavedEdits());
        EXPECT_EQ(w->statusBar()->currentMessage(),
                  QStringLiteral("Not saved: the repository is locked by another program"));
        lock.release();
        clickSave(*w);
        EXPECT_EQ(ruleOf("cdat").toStdString(), "date.num()") << errorText.toStdString();
    }
}

// The browser's configuration-management commands write too: on a locked repository they say so
// and may be tried again.
TEST_P(EditorEditsTest, CheckOutOnALockedRepositorySaysSoAndCanBeTriedAgain)
{
    connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"),
                      {QStringLiteral("Y"), 2});
    QStringList args{QStringLiteral("--profile"), QStringLiteral("2"),      QStringLiteral("--user"),
                     QStringLiteral("admin"),     QStringLiteral("--repo"), repoString()};
    editorapp::BrowserWindow browser(editorapp::openSession(args), false, prompter, errors);
    prompter.setParent(&browser);
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    browsers::ShowMapObjectCtl* objects = browser.objects();
    ASSERT_TRUE(objects->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0));
    const QString copies = QStringLiteral("select count(*) from zqmap120 where mprf = 2 and vers = 'DEV1'");
    test::RepositoryLock lock(repoString());
    const qint64 holder = lock.process();
    {
        test::WaitWatch watch([&] { return browser.statusBar()->currentMessage(); });
        test::ModalBoxes boxes;
        boxes.press(QMessageBox::No);
        objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Check Out"))->trigger();
        ASSERT_EQ(boxes.seen().size(), 1U);
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Check Out"));
        expectBusyBox(boxes.seen()[0].text, QStringLiteral("Nothing was checked out."), holder);
        EXPECT_TRUE(watch.seen());
        EXPECT_EQ(browser.statusBar()->currentMessage().toStdString(),
                  "The repository is locked by another program. Nothing was checked out.");
        EXPECT_EQ(connection().scalar(copies).toInt(), 0);
    }
    test::ModalBoxes boxes;
    boxes.then([&](QWidget* box) {
        lock.release();
        QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes), Qt::LeftButton);
    });
    objects->findChild<QAction*>(QStringLiteral("ToolBarImage:Check Out"))->trigger();
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(browser.statusBar()->currentMessage(),
              QStringLiteral("Checked out tcibd001 in profile 2 for admin"));
    EXPECT_EQ(connection().scalar(copies).toInt(), 1);
}

// Another program holds the repository's tables locked against reads: opening an object or
// reading a list waits as long as $QORX_LOCK_TIMEOUT says with a busy cursor and a word in the status bar, then asks
// whether to try again; giving up opens nothing, trying again once the lock is gone opens it.
TEST_P(EditorEditsTest, OpeningOnARepositoryLockedAgainstReadsSaysSoAndCanBeTriedAgain)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite lets readers read while another connection writes";
    // Long enough that the first attempt cannot use up the whole wait on a loaded machine, which
    // would leave no time for the waiting state the test looks for (the fixture restores it).
    qputenv("QORX_LOCK_TIMEOUT", "3");
    QStringList args{QStringLiteral("--profile"), QStringLiteral("2"),      QStringLiteral("--user"),
                     QStringLiteral("admin"),     QStringLiteral("--repo"), repoString()};
    editorapp::BrowserWindow browser(editorapp::openSession(args), false, prompter, errors);
    prompter.setParent(&browser);
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    browsers::ShowMapObjectCtl* objects = browser.objects();
    ASSERT_TRUE(objects->SearchMappingObject(QStringLiteral("tcibd001"), {}, {}, {}, 0));
    const struct
    {
        const char* name;
        const char* action;
        const char* title;
        const char* nothingDone;
        const char* status;
    } cases[] = {
        {"opening an object", "ToolBarImage:Open", "Open", "Nothing was opened.",
         "tcibd001 not opened: the repository is locked by another program"},
        {"reading the list", "ToolBarImage:Only Latest Mapping Objects", "Conversion Objects",
         "The list was not read.", "Not read: the repository is locked by another program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* action = objects->findChild<QAction*>(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        const qsizetype editors = browser.editors().size();
        test::RepositoryLock lock(repoString(), test::RepositoryLock::Against::Reads);
        const qint64 holder = lock.process();
        {
            test::WaitWatch watch([&] { return browser.statusBar()->currentMessage(); });
            test::ModalBoxes boxes;
            boxes.press(QMessageBox::No);
            action->trigger();
            ASSERT_EQ(boxes.seen().size(), 1U) << errorText.toStdString();
            EXPECT_EQ(boxes.seen()[0].title, QLatin1String(c.title));
            expectBusyBox(boxes.seen()[0].text, QLatin1String(c.nothingDone), holder, "3 seconds");
            EXPECT_TRUE(watch.seen()) << "the busy cursor and the word came before the box";
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(browser.statusBar()->currentMessage(), QLatin1String(c.status));
            EXPECT_EQ(browser.editors().size(), editors);
        }
        test::ModalBoxes boxes;
        boxes.then([&](QWidget* shown) {
            lock.release();
            QTest::mouseClick(qobject_cast<QMessageBox*>(shown)->button(QMessageBox::Yes), Qt::LeftButton);
        });
        action->trigger();
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_NE(browser.statusBar()->currentMessage(), QLatin1String(c.status));
        EXPECT_EQ(browser.editors().size(), editors + (QByteArray(c.title) == "Open" ? 1 : 0)) << errorText.toStdString();
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(EditorEditsTest);

} // namespace

/*
 * Lets tests run an EditorPresenter without any widgets. PresenterTest::load() hands over the
 * input and shows it, type() reports an edit as a text box would, and view(), text() and xml()
 * read the outcome. What the presenter asks of its surroundings ends in RecordingHost as strings
 * or in ScriptedDialogs as queued actions. ObjectXml builds the input document, and
 * standInEditor() writes a script that takes the place of the external editor.
 */
#pragma once

// A mapping editor presenter with a scripted prompter, dialogs that tests script, a host that
// records the events, and the real external-editor runner; QORX_TEMP points into a test folder.

#include "EditorPresenter.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable failure output: line breaks shown as \r and \n.
inline void PrintTo(const QString& s, std::ostream* os)
{
    // Works on a copy because replace() changes the string in place. The function stays in the
    // global namespace, next to QString, where GoogleTest's argument-dependent lookup finds it.
    QString shown = s;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

namespace qorx::test {

// Stores one string per event in call order: the event name, then its arguments, joined by bars. A
// query "q" with sources "s" gives "ShowQueryBuilderPopUp|q|s". Bars inside an argument, as in
// "dump 1 |main", are not escaped, so compare whole strings instead of splitting them.
struct RecordingHost : mapeditor::EditorHost
{
    QStringList events;
    void showSourceTablesPopUp(const QString& s) override { events << QStringLiteral("ShowSourceTablesPopUp|") + s; }
    void showConditionBuilderPopUp(const QString& c, const QString& s) override
    {
        events << QStringLiteral("ShowConditionBuilderPopUp|") + c + QLatin1Char('|') + s;
    }
    void showQueryBuilderPopUp(const QString& q, const QString& s) override
    {
        events << QStringLiteral("ShowQueryBuilderPopUp|") + q + QLatin1Char('|') + s;
    }
    void showFunctionBuilderPopUp(const QString& c, const QString& s) override
    {
        events << QStringLiteral("ShowFunctionBuilderPopUp|") + c + QLatin1Char('|') + s;
    }
    void saveDoneDisabled() override { events << QStringLiteral("SaveDoneDisabled"); }
    void saveDoneEnabled() override { events << QStringLiteral("SaveDoneEnabled"); }
};

// Dialogs answered by the test: each call runs the next queued action; an unexpected call fails.
struct ScriptedDialogs : mapeditor::EditorDialogs
{
    using TextAction = std::function<void(mapeditor::TxtDocExchange&, const QString& box)>;
    using ChooseAction = std::function<void(mapeditor::TxtDocExchange&)>;
    // Two separate first-in, first-out queues. The order between the two kinds of dialog shows up
    // in captions, which both of them append to.
    std::vector<TextAction> textActions;
    std::vector<ChooseAction> chooseActions;
    QStringList captions;
    QStringList boxes;

    // Actions left over mean that an expected dialog did not appear. This runs when the fixture is
    // torn down, so a test needs no closing check of its own.
    ~ScriptedDialogs() override
    {
        EXPECT_TRUE(textActions.empty()) << "a text dialog expected but never shown";
        EXPECT_TRUE(chooseActions.empty()) << "a target-table dialog expected but never shown";
    }
    // Caption and box are recorded before the queue is checked, so an unexpected dialog is listed
    // too. With reset set, textchanged is cleared before the action runs, and the action sets it
    // again if it is to count as an edit.
    void textDocument(mapeditor::TxtDocExchange& x, const QString& caption, const QString& box, bool reset) override
    {
        captions << caption;
        boxes << box;
        if (reset)
            x.textchanged = false;
        if (textActions.empty()) {
            ADD_FAILURE() << "unexpected text dialog " << caption.toStdString();
            return;
        }
        // The action is copied out and removed before it runs. It may then queue further actions
        // or lead to another dialog without disturbing the one in progress.
        const TextAction a = textActions.front();
        textActions.erase(textActions.begin());
        a(x, box);
    }
    // Recorded as "target:" and the dump number, for example "target:7", which sets it apart from
    // the text dialogs in captions.
    void chooseTargetTable(mapeditor::TxtDocExchange& x) override
    {
        captions << QStringLiteral("target:") + QString::number(x.IntDumpNumber);
        if (chooseActions.empty()) {
            ADD_FAILURE() << "unexpected target-table dialog";
            return;
        }
        const ChooseAction a = chooseActions.front();
        chooseActions.erase(chooseActions.begin());
        a(x);
    }
};

// An editor stand-in: a shell script that runs `body` with the file as $1.
inline QString standInEditor(const TempDir& dir, const QString& name, const QString& body)
{
    const QString path = dir.file(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    // Closing writes out the buffered script and must come before it is run: Linux refuses to
    // execute a file that is still open for writing. The owner's execute permission is added
    // because a newly created file lacks it.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class PresenterTest : public ::testing::Test
{
protected:
    void load(const QString& xml, const QString& target = QStringLiteral("abcde001"), bool edit = true)
    {
        presenter.setTargetTable(target);
        presenter.setMappingObjectXML(xml);
        presenter.setEdit(edit);
        presenter.ShowControl();
    }
    const mapeditor::ViewState& view() const { return presenter.state(); }
    QString xml() { return presenter.mappingObjectXML(); }
    QString text(const QString& box) const { return view().texts.value(box); }
    void type(const QString& box, const QString& value) { presenter.textEdited(box, value); }

    TempDir temp;
    ScriptedPrompter prompter;
    ScriptedDialogs dialogs;
    RecordingHost host;
    mapeditor::ProcessEditor externalEditor;
    // Declared last because it is built from references to the four objects above. It is therefore
    // also destroyed first, while they still exist.
    mapeditor::EditorPresenter presenter{prompter, dialogs, host, externalEditor};
};

// A standard object abcde001 with one source table of the same fields, built from pieces so that
// tests change only what they are about.
struct ObjectXml
{
    // The carriage return is written as a character reference because an XML parser turns a raw
    // \r\n into \n. "dump 1" here goes with the DUMP element No="1" below; change both together.
    QString prec = QStringLiteral("migrate abcde001&#13;\ndump 1 |main");
    QString srctbl = QStringLiteral("abcde001");
    QString queries = QStringLiteral("<QUERY ST=\"abcde001\" TEXT=\"\">select abcde001.*&#13;\nfrom abcde001</QUERY>");
    QString dumps = QStringLiteral("<DUMP No=\"1\" TT=\"abcde001\"><FLDA TYPE=\"0\" TEXT=\"\">abcde001.flda</FLDA></DUMP>");
    QString functions = QStringLiteral("function f()");
    QString variables = QStringLiteral("long i~^~string s(10)");
    // The order counts: tests address grid rows by position, with FLDA in row 0, DDAT in row 1 and
    // AMNT__2 in row 2.
    QString fields = QStringLiteral(
        "<FLDA No=\"1\" MAN=\"Y\" TYPE=\"S\" FNo=\"7\" DSCA=\"Field A\" LENG=\"8\" ADJU=\"c\" CASE=\"U\" DOMAIN=\"dma\"/>"
        "<DDAT No=\"2\" MAN=\"N\" TYPE=\"T\" FNo=\"42\" DSCA=\"Date\" ADJU=\"R\" CASE=\"N\" DOMAIN=\"dmd\"/>"
        "<AMNT__2 No=\"3\" MAN=\"N\" TYPE=\"D\" FNo=\"123\" DSCA=\"Amount\" DIGB=\"9\" DIGA=\"2\" ADJU=\"L\" CASE=\"L\" DOMAIN=\"dmm\"/>");
    QString sourceFields; // empty: the target's fields
    QString extra;

    // Joins the pieces without escaping them, so a test must supply text that is already valid
    // XML. The same fields serve as target and source unless sourceFields is set.
    QString text() const
    {
        return QStringLiteral("<abcde001><PREC TEXT=\"\">") + prec + QStringLiteral("</PREC><SRCTBL>") + srctbl +
               QStringLiteral("</SRCTBL><VAR>") + variables + QStringLiteral("</VAR>") + queries + dumps +
               QStringLiteral("<FUNCTIONS>") + functions + QStringLiteral("</FUNCTIONS><TARTAB><ABCDE001>") + fields +
               QStringLiteral("</ABCDE001></TARTAB><SRCTAB><ABCDE001>") +
               (sourceFields.isEmpty() ? fields : sourceFields) + QStringLiteral("</ABCDE001></SRCTAB>") + extra +
               QStringLiteral("</abcde001>");
    }
};

} // namespace qorx::test

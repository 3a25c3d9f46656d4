// Every operation is one transaction: whichever of its statements fails, it reports the failure
// and every SCM table holds exactly what it held before. Each operation is run once to count its
// statements, then once failing at each of them.

#include "ScmTestBase.h"

#include "QorxError.h"
#include "TempDir.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

class FaultsTest : public ScmTest
{
public:
    // Back to the fixture's mapping objects and library functions, nothing checked out.
    void reset()
    {
        // Emptied first, because the fixture's inserts below expect tables without their rows. The
        // table zqmap150 is added by hand since kScmTables does not include it.
        for (const QString& t : kScmTables + QStringList{QStringLiteral("zqmap150")})
            exec(QStringLiteral("delete from ") + t);
        fx::addMappingObjects(connection());
        fx::addLibraryFunctions(connection());
    }
    TempDir logs;

protected:
    // Runs the operations with the given names; defined further down, after the table of
    // operations that it walks through.
    void failEveryStatement(std::initializer_list<const char*> names);
};

// One entry of the table. The setup works through the test's own component and is not subject to
// faults, while run gets a fresh component whose connection is being counted or made to fail. An
// operation that needs no preparation leaves setup empty.
struct Operation
{
    // Selects the entry. It also has a meaning of its own: names that begin with "Function" mark
    // operations that raise their errors, and no error description is demanded of them.
    const char* name;
    std::function<void(FaultsTest&)> setup;
    // Returns the operation's own result. The folder for logs is passed to each entry, though only
    // the global operations and the deletion use it.
    std::function<bool(scm::QorxSConfigMgt&, const QString& logs)> run;
};

bool checkInItems(scm::QorxSConfigMgt& s, const QString&)
{
    return s.Check_In(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("tc"), QStringLiteral("ibd"),
                      QStringLiteral("001"), QStringLiteral("admin"), QStringLiteral("edited"),
                      QStringLiteral("I-1"), QString(), false);
}

// A check-out, and an edit of its copy that a check-in would carry over.
void checkedOutAndEdited(FaultsTest& t)
{
    ASSERT_TRUE(t.checkOut(QStringLiteral("tcibd001")));
    // The four edits give a check-in different kinds of work: a changed rule, a removed field, a
    // new function text and a new header text.
    t.exec(QStringLiteral("update zqmap140 set mrul = 'edited' where vers = 'DEV1' and fdnm = 'item'"));
    t.exec(QStringLiteral("delete from zqmap140 where vers = 'DEV1' and fdnm = 'kitm'"));
    t.exec(QStringLiteral("update zqmap160 set func = 'function g()' where vers = 'DEV1'"));
    t.exec(QStringLiteral("update zqmap120 set prtx = 'migrate' where vers = 'DEV1'"));
}

// Library functions raise their errors instead of returning False.
bool raising(const std::function<bool()>& call)
{
    // Turns the exception into False, so that these operations fit the same loop as the others.
    // The text is checked, because an error with some other cause would otherwise pass for the
    // injected one.
    try {
        return call();
    } catch (const QorxError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("Injected failure")))
            << e.description().toStdString();
        return false;
    }
}

// Entries are found by name from the tests at the end, so an entry runs only if one of their lists
// spells its name exactly as here.
const Operation kOperations[] = {
    {"CheckOut",
     {},
     [](scm::QorxSConfigMgt& s, const QString&) {
         // An M-script with two tables, so that the statements that copy headers, fields and links
         // are all among those that get to fail.
         return s.Check_Out(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("td"),
                            QStringLiteral("sls"), QStringLiteral("400"), QStringLiteral("admin"),
                            QStringLiteral("tdsls400,tdsls401"), true);
     }},
    {"CheckOutOfARevision",
     [](FaultsTest& t) {
         checkedOutAndEdited(t);
         ASSERT_TRUE(t.checkIn(QStringLiteral("tcibd001")));
     },
     [](scm::QorxSConfigMgt& s, const QString&) {
         // The last argument asks for revision 1, which exists only because the setup has checked
         // the object in.
         return s.Check_Out(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("tc"),
                            QStringLiteral("ibd"), QStringLiteral("001"), QStringLiteral("admin"), QString(),
                            false, 1);
     }},
    {"FirstCheckIn", checkedOutAndEdited, checkInItems},
    {"LaterCheckIn",
     [](FaultsTest& t) {
         checkedOutAndEdited(t);
         ASSERT_TRUE(t.checkIn(QStringLiteral("tcibd001")));
         checkedOutAndEdited(t);
         // The second round of edits repeats values that the first check-in has already carried
         // over. This rule is one the first round left alone, so the later check-in has a real
         // difference to record.
         t.exec(QStringLiteral("update zqmap140 set mrul = 'again' where vers = 'DEV1' and fdnm = 'dsca'"));
     },
     checkInItems},
    {"MScriptCheckIn",
     [](FaultsTest& t) {
         ASSERT_TRUE(t.checkOut(QStringLiteral("tdsls400"), QStringLiteral("admin"), 0,
                                QStringLiteral("tdsls400,tdsls401"), true));
         // Names no field, so the rules of both member tables change.
         t.exec(QStringLiteral("update zqmap140 set mrul = 'x' where vers = 'DEV1'"));
     },
     [](scm::QorxSConfigMgt& s, const QString&) {
         return s.Check_In(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("td"),
                           QStringLiteral("sls"), QStringLiteral("400"), QStringLiteral("admin"), QString(),
                           QString(), QString(), true);
     }},
    {"Undo", checkedOutAndEdited,
     [](scm::QorxSConfigMgt& s, const QString&) {
         return s.Undo_Check_Out(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("tc"),
                                 QStringLiteral("ibd"), QStringLiteral("001"), QStringLiteral("admin"),
                                 QString(), false);
     }},
    {"GlobalCheckIn", checkedOutAndEdited,
     [](scm::QorxSConfigMgt& s, const QString& logs) {
         return s.Global_Check_In(QStringLiteral("admin"), QString(), 2, fx::Version, fx::Release,
                                  fx::Customer, logs, QString());
     }},
    {"GlobalUndo", checkedOutAndEdited,
     [](scm::QorxSConfigMgt& s, const QString& logs) {
         return s.Global_Undo_Check_Out(QStringLiteral("admin"), 2, fx::Version, fx::Release, fx::Customer,
                                        QVariant(logs));
     }},
    {"DeleteRevisions",
     [](FaultsTest& t) {
         checkedOutAndEdited(t);
         ASSERT_TRUE(t.checkIn(QStringLiteral("tcibd001")));
         // Checked out again after the check-in, so that the deletion has revisions to remove and
         // also a held object to list.
         ASSERT_TRUE(t.checkOut(QStringLiteral("tcibd001")));
     },
     [](scm::QorxSConfigMgt& s, const QString& logs) {
         return s.Delete_Revisions(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("admin"), logs);
     }},
    {"FunctionCheckOut",
     {},
     [](scm::QorxSConfigMgt& s, const QString&) {
         return raising([&] {
             return s.Func_Check_out(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("calc.price"),
                                     QStringLiteral("admin"));
         });
     }},
    {"FunctionUndo",
     [](FaultsTest& t) {
         ASSERT_TRUE(t.scm().Func_Check_out(2, fx::Version, fx::Release, fx::Customer,
                                            QStringLiteral("calc.price"), QStringLiteral("admin")));
     },
     [](scm::QorxSConfigMgt& s, const QString&) {
         return raising([&] {
             return s.Func_UnDoChekOut(2, fx::Version, fx::Release, fx::Customer,
                                       QStringLiteral("calc.price"), QStringLiteral("admin"));
         });
     }},
    {"FunctionCheckIn",
     [](FaultsTest& t) {
         ASSERT_TRUE(t.scm().Func_Check_out(2, fx::Version, fx::Release, fx::Customer,
                                            QStringLiteral("calc.price"), QStringLiteral("admin")));
         // Changes only the development copy; the check-in then has a new body to carry over.
         t.exec(QStringLiteral("update zqlib100 set fdef = 'new body' where vers = 'DEV1'"));
     },
     [](scm::QorxSConfigMgt& s, const QString&) {
         return raising([&] {
             return s.Func_Check_In(2, fx::Version, fx::Release, fx::Customer, QStringLiteral("calc.price"),
                                    QStringLiteral("admin"), QStringLiteral("I"), QStringLiteral("r"));
         });
     }},
};

void FaultsTest::failEveryStatement(std::initializer_list<const char*> names)
{
    for (const Operation& op : kOperations) {
        // Compares the characters: two equal literals need not share an address.
        if (std::find_if(names.begin(), names.end(),
                         [&](const char* n) { return qstrcmp(n, op.name) == 0; }) == names.end())
            continue;
        SCOPED_TRACE(op.name);
        reset();
        if (op.setup)
            op.setup(*this);
        // Taken after the setup, as this is the state that a failed operation has to leave behind.
        const QStringList before = dump();
        quint64 n = 0;
        {
            // Without a number it only counts. It must be told to cover new connections before the
            // component is created, and the block ends both before the tables are reset.
            StatementFaults count;
            count.coverNewConnections();
            auto component = newComponent();
            auto* s = qobject_cast<scm::QorxSConfigMgt*>(component.get());
            // The run without a fault has to succeed, or its count would not cover the whole
            // operation.
            ASSERT_TRUE(op.run(*s, logs.path())) << s->errDescription().toStdString();
            n = count.count();
        }
        // An operation that changes nothing would also pass the comparisons below, so it has to be
        // shown first that this one does.
        ASSERT_NE(dump(), before);
        reset();
        if (op.setup)
            op.setup(*this);
        // The loop compares with the first dump, so a second setup has to arrive at exactly the
        // same rows, dates included.
        ASSERT_EQ(dump(), before);
        // With n at 3 the operation runs three times, failing at statement 1, then 2, then 3. No
        // reset is needed in between, because each failed run must leave the state that the next
        // one starts from.
        for (quint64 k = 1; k <= n; ++k) {
            // A new fault and a new component for each k, so that the counting starts again from
            // the component's first statement.
            StatementFaults fault(k);
            fault.coverNewConnections();
            auto component = newComponent();
            auto* s = qobject_cast<scm::QorxSConfigMgt*>(component.get());
            const bool done = op.run(*s, logs.path());
            // Statement k lies at index k - 1. The text only serves the failure messages, with "?"
            // when fewer than k statements were seen.
            const std::string statement = fault.statements().size() >= qsizetype(k)
                                              ? fault.statements()[qsizetype(k - 1)].toStdString()
                                              : "?";
            EXPECT_FALSE(done) << "statement " << k << " of " << n << ": " << statement;
            // Fails only for an operation that reports by return value and left its description
            // empty. For library functions the text has been checked in raising().
            EXPECT_FALSE(s->errDescription().isEmpty() &&
                         !QString::fromLatin1(op.name).startsWith(QLatin1String("Function")))
                << "statement " << k;
            EXPECT_EQ(dump(), before) << "statement " << k << " of " << n << ": " << statement;
        }
    }
}

// Split so that the operations' runs go side by side.
TEST_P(FaultsTest, ACheckOutOrUndoFailingAnywhereChangesNothing)
{
    failEveryStatement({"CheckOut", "CheckOutOfARevision", "Undo"});
}

TEST_P(FaultsTest, ACheckInFailingAnywhereChangesNothing)
{
    failEveryStatement({"FirstCheckIn", "LaterCheckIn", "MScriptCheckIn"});
}

TEST_P(FaultsTest, AGlobalOperationOrDeletionFailingAnywhereChangesNothing)
{
    failEveryStatement({"GlobalCheckIn", "GlobalUndo", "DeleteRevisions"});
}

TEST_P(FaultsTest, ALibraryFunctionOperationFailingAnywhereChangesNothing)
{
    failEveryStatement({"FunctionCheckOut", "FunctionUndo", "FunctionCheckIn"});
}

// An error of the engine itself, not one of ours, rolls the check-in back the same way.
TEST_P(FaultsTest, AnEngineErrorDuringACheckInLeavesEveryTableAsItWas)
{
    // The edited copy gives the check-in rules to write to zqmap145, the table on which the
    // trigger then refuses inserts.
    checkedOutAndEdited(*this);
    if (engine() == db::Engine::SQLite) {
        exec(QStringLiteral(
            "create trigger frozen before insert on zqmap145 begin select raise(abort, 'rules are "
            "frozen'); end"));
    } else {
        // A PostgreSQL trigger has to call a function, which must exist first; SQLite takes the
        // body within the trigger itself.
        exec(QStringLiteral(
            "create function frozen() returns trigger as $$ begin raise exception 'rules are frozen'; "
            "end $$ language plpgsql"));
        exec(QStringLiteral(
            "create trigger frozen before insert on zqmap145 for each row execute function frozen()"));
    }
    const QStringList before = dump();
    EXPECT_FALSE(checkIn(QStringLiteral("tcibd001")));
    // The number is the general one for database errors, while the description still has to
    // contain the engine's own message.
    EXPECT_EQ(scm().errorNumber(), db::DatabaseError);
    EXPECT_TRUE(scm().errDescription().contains(QStringLiteral("rules are frozen")))
        << scm().errDescription().toStdString();
    EXPECT_EQ(dump(), before);
}

QORX_INSTANTIATE_REPOSITORY_TEST(FaultsTest);

} // namespace
} // namespace qorx::test

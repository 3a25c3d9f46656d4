/*
 * Takes the library function calc.price through check-out, undo and check-in and compares the rows
 * left in zqlib100 and zqlib105. A check-out writes the user into curn of the standard row and
 * adds a working copy under DEV1. A check-in moves the copy's content into the standard row and
 * files it as a revision in zqlib105, while an undo just drops the copy; both clear curn. Refusals
 * return false with a message and change no data, but run-time errors are thrown to the caller.
 */
#include "ScmTestBase.h"

#include "QorxError.h"

#include <functional>

#include <gtest/gtest.h>

namespace fx = qorx::test::fixture;

namespace qorx::test {
namespace {

const QString kBody =
    QStringLiteral("function extern double calc.price(double p)\r\n{\r\n\treturn(p * 1.1)\r\n}");

// The helpers are public because the lambdas in the refusal table call them through a
// LibraryFunctionsTest reference. A test body is a derived class, and C++ does not let it use
// protected members through a reference to its base.
class LibraryFunctionsTest : public ScmTest
{
public:
    // Revision 0 copies the current standard row, another number copies that revision from
    // zqlib105. Profile 2 is the one set up for revision control; profiles 1 and 9 serve the
    // refusals.
    bool checkOutFunction(const QString& user = QStringLiteral("admin"), int revision = 0, int profile = 2)
    {
        return scm().Func_Check_out(profile, fx::Version, fx::Release, fx::Customer,
                                    QStringLiteral("calc.price"), user, revision);
    }
    bool undoFunction(const QString& user = QStringLiteral("admin"), int profile = 2)
    {
        return scm().Func_UnDoChekOut(profile, fx::Version, fx::Release, fx::Customer,
                                      QStringLiteral("calc.price"), user);
    }
    bool checkInFunction(const QString& user = QStringLiteral("admin"), int profile = 2)
    {
        return scm().Func_Check_In(profile, fx::Version, fx::Release, fx::Customer,
                                   QStringLiteral("calc.price"), user, QStringLiteral("ISS-7"),
                                   QStringLiteral("faster"));
    }
    // An empty list means that no working copy exists.
    QStringList copy()
    {
        return rows(QStringLiteral(
            "select dsca, lurn, ldat, fdef, curn, stat, comt from zqlib100 where vers = 'DEV1'"));
    }
};

TEST_P(LibraryFunctionsTest, CheckOutCopiesTheStandardRowAndCheckInMakesARevisionOfIt)
{
    ASSERT_TRUE(checkOutFunction());
    // A NULL comment is copied as an empty text.
    EXPECT_EQ(copy(), QStringList{"Price calculation||12/13/2024 3:04:05 PM|" + kBody + "|admin|C|"});
    EXPECT_EQ(rows(QStringLiteral("select curn from zqlib100 where vers = 'B61A'")), QStringList{"admin"});

    // The quote, the semicolon and the dashes would end or cut off a statement put together from
    // plain text, so they show that the check-in carries the values over as data. The doubled
    // quote is stored as one.
    exec(QStringLiteral("update zqlib100 set fdef = 'it''s new', comt = 'a; -- b' where vers = 'DEV1'"));
    ASSERT_TRUE(checkInFunction());
    // One revision only: unlike the check-in of a table component, this one files no extra
    // revision for the state before it.
    EXPECT_EQ(rows(QStringLiteral("select revi, rinf, isid, cdat, pexp, usrn, fdef, comt from zqlib105")),
              QStringList{"1|faster|ISS-7|2024-12-13 15:04|0|admin|it's new|a; -- b"});
    // The query has no filter, so the single row also proves that the copy under DEV1 is gone.
    EXPECT_EQ(rows(QStringLiteral("select lurn, ldat, fdef, curn, stat, comt from zqlib100")),
              QStringList{"admin|12/13/2024 3:04:05 PM|it's new||M|a; -- b"});

    // A second round without an edit still makes a revision, numbered one above the last.
    ASSERT_TRUE(checkOutFunction());
    ASSERT_TRUE(checkInFunction());
    EXPECT_EQ(rows(QStringLiteral("select revi from zqlib105 order by revi")), (QStringList{"1", "2"}));
}

TEST_P(LibraryFunctionsTest, ARevisionIsCheckedOutWithItsAuthorAndTime)
{
    exec(QStringLiteral(
        "insert into zqlib105 (mprf, vers, rele, cust, fnam, revi, rinf, isid, cdat, pexp, usrn, fdef, "
        "comt) values (2, 'B61A', '01', 'CUS1', 'calc.price', 3, 'r', 'i', '2024-01-02 10:11', 0, "
        "'jdoe', 'old body', null)"));
    ASSERT_TRUE(checkOutFunction(QStringLiteral("admin"), 3));
    // The author and time come from the revision's usrn and cdat, and the time keeps the form it
    // has there. The description is empty, as the standard row's "Price calculation" is not used
    // here.
    EXPECT_EQ(copy(), QStringList{"|jdoe|2024-01-02 10:11|old body|admin|C|"});
    // The lock is still set on the standard row, although the content came from a revision.
    EXPECT_EQ(rows(QStringLiteral("select curn from zqlib100 where vers = 'B61A'")), QStringList{"admin"});
}

TEST_P(LibraryFunctionsTest, UndoAndCheckInCompareTheHolderWithoutCaseAndBlanks)
{
    ASSERT_TRUE(checkOutFunction());
    ASSERT_TRUE(undoFunction(QStringLiteral(" ADMIN ")));
    EXPECT_EQ(copy(), QStringList());
    EXPECT_EQ(rows(QStringLiteral("select curn, stat from zqlib100")), QStringList{"|M"});

    // Status C on the copy becomes M on the standard row, and another value is taken over as it
    // is. The lower-case c stays c, so this comparison minds case, unlike the one of the holder's
    // name.
    const struct
    {
        const char* copyStat;
        const char* standardStat;
    } statuses[] = {{"C", "M"}, {"X", "X"}, {"c", "c"}};
    for (const auto& s : statuses) {
        ASSERT_TRUE(checkOutFunction());
        exec(QStringLiteral("update zqlib100 set stat = ? where vers = 'DEV1'"),
             {QString::fromLatin1(s.copyStat)});
        ASSERT_TRUE(checkInFunction(QStringLiteral("Admin")));
        EXPECT_EQ(rows(QStringLiteral("select stat from zqlib100")),
                  QStringList{QString::fromLatin1(s.standardStat)});
    }
}

TEST_P(LibraryFunctionsTest, RefusalsGiveTheirMessageAndChangeNothing)
{
    struct Case
    {
        const char* name;
        // Brings the data into the state the case needs; left empty when the reset at the top of
        // the loop is enough.
        std::function<void(LibraryFunctionsTest&)> before;
        std::function<bool(LibraryFunctionsTest&)> call;
        QString message;
    };
    using T = LibraryFunctionsTest;
    // A failed ASSERT_TRUE leaves just this lambda, so the loop would still go on to the call.
    const auto checkedOut = [](T& t) { ASSERT_TRUE(t.checkOutFunction()); };
    const Case cases[] = {
        {"CheckedOutTwice", checkedOut, [](T& t) { return t.checkOutFunction(); },
         QStringLiteral("Function is already in Checked out status.\r\nCheckOut Operation not possible!")},
        {"RevisionOfACheckedOutFunction", checkedOut,
         [](T& t) { return t.checkOutFunction(QStringLiteral("admin"), 1); },
         QStringLiteral(
             "Corresponding Main Function is in Checked out status.\r\nFirst Checkin that function !")},
        {"NoSuchRevision",
         {},
         [](T& t) { return t.checkOutFunction(QStringLiteral("admin"), 4); },
         QStringLiteral("Standard VRC info for this revision does not exist !")},
        {"NoStandardRow", [](T& t) { t.exec(QStringLiteral("update zqlib100 set fnam = 'other'")); },
         [](T& t) { return t.checkOutFunction(); }, QStringLiteral("Standard VRC does not exist !")},
        {"NoSuchProfile",
         {},
         [](T& t) { return t.checkOutFunction(QStringLiteral("admin"), 0, 9); },
         QStringLiteral("This migration profile does not exist !")},
        {"NoRevisionControl",
         {},
         [](T& t) { return t.checkOutFunction(QStringLiteral("admin"), 0, 1); },
         QStringLiteral("No revision control exist for this migration profile!")},
        {"NoDevelopmentVrc", [](T& t) { t.exec(QStringLiteral("delete from zqmap105")); },
         [](T& t) { return t.checkOutFunction(); }, QStringLiteral("Developement VRC does not exist !")},
        {"UndoWithoutCopy",
         {},
         [](T& t) { return t.undoFunction(); },
         QStringLiteral("No Checkout information present!")},
        {"UndoByAnother", checkedOut, [](T& t) { return t.undoFunction(QStringLiteral("jdoe")); },
         QStringLiteral("Function checked out by another user\r\nso can not be undo checked out!")},
        {"UndoOfACopyNotCheckedOut",
         [](T& t) {
             // The copy exists and has the right holder, so its status alone causes the refusal.
             ASSERT_TRUE(t.checkOutFunction());
             t.exec(QStringLiteral("update zqlib100 set stat = 'M' where vers = 'DEV1'"));
         },
         [](T& t) { return t.undoFunction(); },
         QStringLiteral("Can not perform Undo Check Out operation. First checkout the function")},
        {"UndoInAMissingProfile",
         {},
         [](T& t) { return t.undoFunction(QStringLiteral("admin"), 9); },
         QStringLiteral("Migration Profile does not exist.Operation cancelled !")},
        {"CheckInWithoutCopy",
         {},
         [](T& t) { return t.checkInFunction(); },
         QStringLiteral("No Checkout information present!")},
        {"CheckInByAnother", checkedOut, [](T& t) { return t.checkInFunction(QStringLiteral("jdoe")); },
         QStringLiteral("Function checked out by another user , so can not be checked in.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database. These two statements drop the copy and the lock left by
        // the previous case, and give the function back the name that NoStandardRow changes.
        connection().exec(QStringLiteral("delete from zqlib100 where vers = 'DEV1'"));
        connection().exec(QStringLiteral("update zqlib100 set curn = '', fnam = 'calc.price'"));
        if (c.before)
            c.before(*this);
        // Read after the preparation, so that only changes made by the refused call count.
        const QStringList before = dump();
        EXPECT_FALSE(c.call(*this));
        EXPECT_EQ(scm().errDescription(), c.message);
        EXPECT_EQ(dump(), before);
        // The reset above does not cover zqmap105. Without this row, later cases that check out
        // first, such as UndoByAnother, would stop at the missing development VRC.
        if (QLatin1String(c.name) == QLatin1String("NoDevelopmentVrc"))
            exec(QStringLiteral(
                "insert into zqmap105 values (2, 'B61A', '01', 'CUS1', 'DEV1', '01', 'CUS1')"));
    }
}

TEST_P(LibraryFunctionsTest, ErrorsReachTheCaller)
{
    // 32767 is the largest signed 16-bit number, so the next revision, 32768, no longer fits and
    // the check-in fails with error 6.
    exec(QStringLiteral(
        "insert into zqlib105 (mprf, vers, rele, cust, fnam, revi) values (2, 'B61A', '01', 'CUS1', "
        "'calc.price', 32767)"));
    ASSERT_TRUE(checkOutFunction());
    const QStringList before = dump();
    try {
        checkInFunction();
        ADD_FAILURE() << "no error";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    // The failed check-in must leave the copy, the lock and the revisions untouched.
    EXPECT_EQ(dump(), before);
    // An error that is thrown is not also recorded in the component's error members.
    EXPECT_EQ(scm().errorNumber(), 0);
}

QORX_INSTANTIATE_REPOSITORY_TEST(LibraryFunctionsTest);

} // namespace
} // namespace qorx::test

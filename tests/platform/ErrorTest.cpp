/*
 * Checks a record that gathers several errors, conversions to 16 and 32 bits that throw when a
 * value does not fit, and a current error kept for each thread. QorxError links them: the
 * conversions throw it, and the record and the current error can both be filled from one. What
 * they hold stays until it is cleared, so the tests clear before they start afresh.
 */
#include "CurrentError.h"
#include "QorxError.h"

#include <thread>

#include <gtest/gtest.h>

using namespace qorx;

TEST(ErrorRecord, FirstNumberStaysAndLaterTextsAreAppended)
{
    ErrorRecord record;
    EXPECT_TRUE(record.isEmpty());
    record.add(2014, QStringLiteral("SavePrec"), QStringLiteral("No PREC"));
    record.add(6, QStringLiteral("SaveDumps"), QStringLiteral("Overflow"));
    EXPECT_EQ(record.number(), 2014);
    EXPECT_EQ(record.description(), QStringLiteral("No PREC;\r\nOverflow"));
    EXPECT_EQ(record.source(), QStringLiteral("SavePrec;\r\nSaveDumps"));
    record.clear();
    EXPECT_TRUE(record.isEmpty());
    // Without the clear() above, 2014 would stay the number; here 7 counts as a first error again.
    record.add(QorxError(7, QStringLiteral("x"), QStringLiteral("again")));
    EXPECT_EQ(record.number(), 7);
    EXPECT_EQ(record.description(), QStringLiteral("again"));
}

TEST(ErrorRecord, SeparatorCanBeChosenPerClass)
{
    ErrorRecord record(QStringLiteral("; "));
    record.add(1, {}, QStringLiteral("a"));
    record.add(2, {}, QStringLiteral("b"));
    EXPECT_EQ(record.description(), QStringLiteral("a; b"));
}

TEST(Int16, OverflowRaisesSix)
{
    struct Case
    {
        qint64 value;
        bool overflows;
    };
    for (const Case& c : {Case{32767, false}, Case{-32768, false}, Case{32768, true}, Case{-32769, true}, Case{0, false}}) {
        SCOPED_TRACE(c.value);
        if (c.overflows) {
            try {
                toInt16(c.value);
                ADD_FAILURE();
            } catch (const QorxError& e) {
                EXPECT_EQ(e.number(), 6);
                EXPECT_EQ(e.description(), QStringLiteral("Overflow"));
            }
        } else {
            EXPECT_EQ(toInt16(c.value), c.value);
        }
    }
    EXPECT_THROW(addInt16(32767, 1), QorxError);
    // One beyond the 32-bit maximum of 2147483647. The shift is done in 64 bits because the result
    // does not fit a positive int; negated, it is exactly the minimum and passes.
    EXPECT_THROW(toInt32(qint64(1) << 31), QorxError);
    EXPECT_EQ(toInt32(-(qint64(1) << 31)), std::numeric_limits<qint32>::min());
}

// The current-error record belongs to the calling thread: what one thread leaves there another
// neither sees nor clears.
TEST(CurrentError, EachThreadHasItsOwnRecord)
{
    CurrentError::clear();
    CurrentError::set(1, QStringLiteral("CompMPRF"), QStringLiteral("pre-condition"));
    CurrentError seenElsewhere;
    std::thread other([&] {
        seenElsewhere = CurrentError::get();
        CurrentError::set(QorxError(6, QStringLiteral("x"), QStringLiteral("Overflow")));
        CurrentError::clear();
    });
    // Joined before seenElsewhere is read, so the copy is complete and the other thread's set and
    // clear have both happened.
    other.join();
    EXPECT_FALSE(seenElsewhere.isSet());
    EXPECT_EQ(CurrentError::get().number, 1);
    EXPECT_EQ(CurrentError::get().source, QStringLiteral("CompMPRF"));
    EXPECT_EQ(CurrentError::get().description, QStringLiteral("pre-condition"));
    CurrentError::clear();
    EXPECT_FALSE(CurrentError::get().isSet());
}

/*
 * Checks how Pelvar day numbers and hhmmss times become date texts, time texts and UTC texts. The
 * day and time conversions do not touch the zone and are tested plainly, while the pelvarToUtc
 * tests depend on the process's TZ setting and so run on the TimeZoneTest fixture. Such a test
 * first picks its zone with useZone, then compares results, mostly by handing a table of UtcCase
 * rows to expectUtc. The fixture puts the old zone back afterwards, so the order of the tests does
 * not matter.
 */
#include "MissingTool.h"
#include "PelvarDates.h"
#include "QorxError.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace qorx;
using namespace qorx::convdll;

namespace {

QString q(const char* s)
{
    return QString::fromLatin1(s);
}

// Sets TZ for one test and restores the process's own setting afterwards.
class TimeZoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied into a string at once, because the pointer from getenv may go stale as soon as a
        // test calls setenv.
        if (const char* tz = std::getenv("TZ"))
            m_saved = std::string(tz);
    }
    void TearDown() override
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone rules it has read, so changing the variable without tzset
        // could leave the test's zone in force.
        tzset();
    }
    static void useZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    // Zones from the time-zone database; tests that need one skip when it is not installed.
    static bool haveZone(const char* zone)
    {
        // An unknown zone name in TZ raises no error, since the C library falls back to UTC.
        // Without this check a missing database would show up as wrong hours.
        return QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone));
    }

private:
    // Empty when TZ was not set at all, which differs from TZ set to an empty text: the first is
    // restored with unsetenv, the second with setenv.
    std::optional<std::string> m_saved;
};

struct UtcCase
{
    double day;
    double time;
    const char* expected;
};

void expectUtc(const UtcCase* begin, const UtcCase* end)
{
    for (const UtcCase* c = begin; c != end; ++c) {
        // Names the row in a failure message, since the rows share one EXPECT line.
        SCOPED_TRACE(testing::Message() << "day " << c->day << ", time " << c->time);
        EXPECT_EQ(pelvarToUtc(c->day, c->time), q(c->expected));
    }
}

} // namespace

TEST(PelvarToDate, DayNumbersAtTheEndsOfEveryRange)
{
    // Two counts meet at 1 January 1973. From 429 up the date is that day plus n - 429, so 430 is
    // 2 January; below zero it is that day plus n, so -1 is 31 December 1972 and -1096 is 1
    // January 1970. The numbers 99 and 32767 give the last date, and 0, 1 to 428 apart from 99,
    // those below -8401 and 28553 to 32766 give the first.
    const struct
    {
        double day;
        const char* expected;
    } cases[] = {
        {99, "9999-12-31 00:00:00"},    {32767, "9999-12-31 00:00:00"}, {0, "0001-01-01 00:00:00"},
        {1, "0001-01-01 00:00:00"},     {98, "0001-01-01 00:00:00"},    {428, "0001-01-01 00:00:00"},
        {429, "1973-01-01 00:00:00"},   {430, "1973-01-02 00:00:00"},   {-1, "1972-12-31 00:00:00"},
        {-8401, "1950-01-01 00:00:00"}, {-8402, "0001-01-01 00:00:00"}, {28552, "2049-12-31 00:00:00"},
        {28553, "0001-01-01 00:00:00"}, {32766, "0001-01-01 00:00:00"}, {32768, "2061-07-17 00:00:00"},
        {24169, "2037-12-31 00:00:00"}, {24170, "2038-01-01 00:00:00"}, {-1096, "1970-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(pelvarToDate(c.day), q(c.expected));
    }
}

TEST(PelvarToDate, DayPastTheLastDateRaisesInvalidArgument)
{
    // Far above 32766 every day number is valid, but the calendar ends in 9999.
    for (double day : {1.0e7, 1.0e300}) {
        SCOPED_TRACE(day);
        try {
            pelvarToDate(day);
            // Records the failure without leaving the test, so the next day number is still tried.
            ADD_FAILURE() << "no error raised";
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), err::InvalidCall);
        }
    }
}

TEST(FormatPelvarTime, PadsCutsAndCarries)
{
    // The number is padded to six digits or cut to its first six, then read as hours, minutes and
    // seconds that carry upwards, with the hours wrapping at 24. So 99 is 99 seconds, 000139;
    // 236060 is 23 h 60 min 60 s, 000100; and 595959 keeps 59 - 48 = 11 hours.
    const struct
    {
        double time;
        const char* expected;
    } cases[] = {
        {93000, "093000"},  {0, "000000"},      {5, "000005"},      {1234567, "123456"},
        {236060, "000100"}, {60, "000100"},     {6000, "010000"},   {595959, "115959"},
        {235959, "235959"}, {990000, "030000"}, {240000, "000000"}, {99, "000139"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(formatPelvarTime(c.time), q(c.expected));
    }
}

TEST(FormatPelvarTime, DigitsThatDoNotReadAsHhmmssRaiseTypeMismatch)
{
    // Exponent form, a sign and a decimal point inside the six characters.
    for (double time : {1.0e20, -93000.0, 930.5}) {
        SCOPED_TRACE(time);
        try {
            formatPelvarTime(time);
            ADD_FAILURE() << "no error raised";
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), err::TypeMismatch);
        }
    }
}

TEST_F(TimeZoneTest, PelvarToUtcReadsTheTimeBeforeTheDayNumber)
{
    useZone("UTC");
    // With a valid time these days end differently: 99 and 24170 at the upper fixed text, 0 at the
    // lower one, 429 at a real date. The unreadable time has to raise in each case, so a shortcut
    // for a special day must not come before reading the time.
    for (double day : {99.0, 0.0, 24170.0, 429.0}) {
        SCOPED_TRACE(day);
        EXPECT_THROW(pelvarToUtc(day, 1.0e20), QorxError);
    }
}

TEST_F(TimeZoneTest, PelvarToUtcOnAMachineSetToUtc)
{
    useZone("UTC");
    // Days -1095 to -1 and 429 to 24169 are converted. Outside them the answer is one of two fixed
    // texts, and the time is ignored: 99 at 09:30 still gives midnight of 1 January 2038. Day
    // 28552 gives the upper text but 28553 the lower one.
    const UtcCase cases[] = {
        {99, 93000, "2038-01-01 00:00:00"},    {24170, 0, "2038-01-01 00:00:00"},
        {28552, 0, "2038-01-01 00:00:00"},     {32767, 0, "2038-01-01 00:00:00"},
        {40000, 0, "2038-01-01 00:00:00"},     {-1096, 93000, "1970-01-04 00:00:00"},
        {0, 93000, "1970-01-04 00:00:00"},     {428, 0, "1970-01-04 00:00:00"},
        {28553, 0, "1970-01-04 00:00:00"},     {32766, 0, "1970-01-04 00:00:00"},
        {-1095, 0, "1970-01-02 00:00:00"},     {24169, 235959, "2037-12-31 23:59:59"},
        {429, 0, "1973-01-01 00:00:00"},       {429, 93000, "1973-01-01 09:30:00"},
        {429, 1234567, "1973-01-01 12:34:56"}, {429, 236060, "1973-01-01 00:01:00"},
        {-1, 235959, "1972-12-31 23:59:59"},   {-8401, 0, "1970-01-04 00:00:00"},
    };
    expectUtc(std::begin(cases), std::end(cases));
}

TEST_F(TimeZoneTest, PelvarToUtcFollowsADaylightSavingRule)
{
    // One hour ahead of UTC in winter, two in summer (last Sunday of March to last of October).
    useZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Day 610 is 181 days after 1 January 1973, hence 1 July, and 09:30 less two hours is 07:30.
    // The rule in the TZ text holds for any year, so 1973 gets summer time here. The fixed texts
    // for 99 and 0 are not shifted by the zone.
    const UtcCase cases[] = {
        {429, 93000, "1973-01-01 08:30:00"}, // winter
        {610, 93000, "1973-07-01 07:30:00"}, // summer: 1 July 1973
        {429, 0, "1972-12-31 23:00:00"},     // local midnight falls on the previous UTC day
        {99, 93000, "2038-01-01 00:00:00"},  {0, 93000, "1970-01-04 00:00:00"},
    };
    expectUtc(std::begin(cases), std::end(cases));
}

TEST_F(TimeZoneTest, PelvarToUtcUsesTheZoneRulesOfThatDate)
{
    if (!haveZone("Europe/Berlin"))
        QORX_SKIP_WITHOUT_TOOL() << "time-zone database not installed";
    // Germany kept no daylight saving from 1950 to 1979 and has since 1980.
    useZone("Europe/Berlin");
    // The second row tells this test from the rule-based one: 1 July 1973 is one hour ahead here,
    // not two. Applying the present rule to old dates would give 07:30.
    const UtcCase cases[] = {
        {429, 93000, "1973-01-01 08:30:00"},
        {610, 93000, "1973-07-01 08:30:00"},
        {11751, 93000, "2004-01-01 08:30:00"},
        {11933, 93000, "2004-07-01 07:30:00"},
    };
    expectUtc(std::begin(cases), std::end(cases));
}

TEST_F(TimeZoneTest, PelvarToUtcBehindUtcCarriesIntoTheNextDay)
{
    // Five hours behind UTC in winter, four in summer (second Sunday of March to first of November).
    useZone("EST5EDT,M3.2.0,M11.1.0");
    // The limits are judged on the local day, not on the UTC result: day 24169 at 23:59:59 is
    // still converted, although five more hours carry it to 1 January 2038.
    const UtcCase cases[] = {
        {429, 93000, "1973-01-01 14:30:00"}, {429, 220000, "1973-01-02 03:00:00"},
        {-1, 235959, "1973-01-01 04:59:59"}, {-1095, 0, "1970-01-02 05:00:00"},
        {610, 93000, "1973-07-01 13:30:00"}, {24169, 235959, "2038-01-01 04:59:59"},
    };
    expectUtc(std::begin(cases), std::end(cases));
}

// Date-time texts: the reader of the conversion functions and the dictionary's load time.

#include "DateText.h"
#include "QorxError.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace qorx;

namespace {

QString q(const char* s)
{
    return QString::fromLatin1(s);
}

} // namespace

TEST(DateText, ReadsTheUsualDateAndTimeForms)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"3/5/2004 7:08:09 AM", "2004-03-05 07:08:09"},
        {"3/5/2004 7:08:09 PM", "2004-03-05 19:08:09"},
        {"03/05/2004 07:08:09", "2004-03-05 07:08:09"},
        {"3-5-2004 7:08", "2004-03-05 07:08:00"},
        {"2004-03-05 07:08:09", "2004-03-05 07:08:09"},
        {"2004-03-05T07:08:09", "2004-03-05 07:08:09"},
        {"2004/3/5", "2004-03-05 00:00:00"},
        {"March 5, 2004 7:08:09", "2004-03-05 07:08:09"},
        {"mar 5 2004", "2004-03-05 00:00:00"},
        {"5 March 2004 07:08:09", "2004-03-05 07:08:09"},
        {"5-Mar-2004", "2004-03-05 00:00:00"},
        {"October 30, 1971", "1971-10-30 00:00:00"},
        {"January 01, 1973", "1973-01-01 00:00:00"},
        {"2/29/2004", "2004-02-29 00:00:00"},
        {"3/5/04", "2004-03-05 00:00:00"},
        {"3/5/29", "2029-03-05 00:00:00"},
        {"3/5/30", "1930-03-05 00:00:00"},
        {"12/31/9999 11:59:59 PM", "9999-12-31 23:59:59"},
        {"12:00:00 AM", "1899-12-30 00:00:00"},
        {"12:30 PM", "1899-12-30 12:30:00"},
        {"7 pm", "1899-12-30 19:00:00"},
        {"23:59:59", "1899-12-30 23:59:59"},
        {"  3/5/2004  ", "2004-03-05 00:00:00"},
        {"38051", "2004-03-05 00:00:00"},
        {"38051.5", "2004-03-05 12:00:00"},
        {"1", "1899-12-31 00:00:00"},
        {"-1", "1899-12-29 00:00:00"},
        {"-1.5", "1899-12-29 12:00:00"},
        // Fractions a double does not hold exactly, to the nearest second.
        {"36526.7", "2000-01-01 16:48:00"},
        {"1.99999999", "1900-01-01 00:00:00"},
        {".5E1", "1900-01-04 00:00:00"},
        {"1/1/100", "0100-01-01 00:00:00"},
        {"March 5, 999", "0999-03-05 00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The result is compared as text, so whatever the input leaves out must come out as zeros:
        // "3-5-2004 7:08" ends in :00.
        EXPECT_EQ(formatDateTime(readDateTime(q(c.text))), q(c.expected));
    }
}

// Refused are dates and times that do not exist, leftovers after a complete date, and a leading
// tab, although leading spaces are read. A text that is read after all is recorded as a failure
// and the loop goes on.
TEST(DateText, UnreadableTextRaisesTypeMismatch)
{
    for (const char* text :
         {"abc", "2/30/2004", "13/1/2004", "2004-13-01", "25:00", "7:60", "13:00 PM", "3/5/2004 x",
          "3/5/2004x", "\t3/5/2004", "1/1/0099", "99999999", "5 Foo 2004", "."}) {
        SCOPED_TRACE(text);
        try {
            readDateTime(q(text));
            ADD_FAILURE() << "read as a date";
        } catch (const QorxError& e) {
            EXPECT_EQ(e.number(), err::TypeMismatch);
        }
    }
}

// Midnight prints as 12 AM and half past noon keeps its 12 as PM, while 14:05:09 becomes 02:05:09
// PM.
TEST(DateText, LoadTimeIsTwelveHourWithTwoDigits)
{
    EXPECT_EQ(loadTimeText(QDateTime(QDate(2005, 3, 7), QTime(14, 5, 9))), q("03/07/2005 02:05:09 PM"));
    EXPECT_EQ(loadTimeText(QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0))), q("12/31/2024 12:00:00 AM"));
    EXPECT_EQ(loadTimeText(QDateTime(QDate(2024, 1, 2), QTime(12, 30, 59))), q("01/02/2024 12:30:59 PM"));
}

#include "ClsConvdll.h"
#include "DateText.h"
#include "QorxError.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::convdll;

namespace {

QString q(const char* s)
{
    return QString::fromLatin1(s);
}

// Each text gives from to_date and to_utc what the date reader and writer give, or fails as
// they do.
template <size_t N>
void expectTheDateReadersAnswer(const char* const (&texts)[N])
{
    ClsConvdll cnv;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        QString expected;
        try {
            expected = formatDateTime(readDateTime(q(text)));
        } catch (const QorxError&) {
            EXPECT_THROW(cnv.to_date(q(text)), QorxError);
            EXPECT_THROW(cnv.to_utc(q(text)), QorxError);
            continue;
        }
        EXPECT_EQ(cnv.to_date(q(text)), expected);
        EXPECT_EQ(cnv.to_utc(q(text)), expected);
    }
}

} // namespace

TEST(ToDate, EmptyAndZeroGiveFixedTextsPerTarget)
{
    const struct
    {
        const char* name;
        int target; // -1: never set
        const char* zero;
    } cases[] = {
        {"never set", -1, "0001-01-01 00:00:00"},      {"Oracle", Oracle, "-4712-01-01 00:00:00"},
        {"MSSQL", MSSQL, "1753-01-01 00:00:00"},       {"Db2", Db2, "0001-01-01 00:00:00"},
        {"Informix", Informix, "0001-01-01 00:00:00"}, {"Others", Others, "0001-01-01 00:00:00"},
        {"unnamed value", 42, "0001-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClsConvdll cnv;
        if (c.target >= 0)
            cnv.setTargetDb(c.target);
        EXPECT_EQ(cnv.to_date(q("0")), q(c.zero));
        EXPECT_EQ(cnv.to_date(q("")), q("1970-01-01 00:00:00"));
        EXPECT_EQ(cnv.to_date(QVariant()), q("1970-01-01 00:00:00"));
        EXPECT_EQ(cnv.to_date(q("3/5/2004 7:08:09 AM")), q("2004-03-05 07:08:09"));
    }
}

TEST(ToUtc, EmptyAndZeroGiveFixedTextsWhateverTheTarget)
{
    for (int target : {0, int(Oracle), int(MSSQL), int(Db2)}) {
        SCOPED_TRACE(target);
        ClsConvdll cnv;
        cnv.setTargetDb(target);
        EXPECT_EQ(cnv.to_utc(q("")), q("1970-01-04 00:00:00"));
        EXPECT_EQ(cnv.to_utc(QVariant()), q("1970-01-04 00:00:00"));
        EXPECT_EQ(cnv.to_utc(q("0")), q("1970-01-01 00:00:00"));
        EXPECT_EQ(cnv.to_utc(q("3/5/2004 7:08:09 AM")), q("2004-03-05 07:08:09"));
    }
}

TEST(ToUtc, ZeroIsMatchedExactlyOtherwiseTheTextIsADaySerial)
{
    // " 0" and "00" are read like any other text: day serial 0 is 30 December 1899.
    ClsConvdll cnv;
    cnv.setTargetDb(Oracle);
    for (const char* text : {" 0", "00", "0 "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(cnv.to_utc(q(text)), q("1899-12-30 00:00:00"));
        EXPECT_EQ(cnv.to_date(q(text)), q("1899-12-30 00:00:00"));
    }
}

TEST(ToUtc, DateValuesFromAScriptAreReadInTheirRegionalForm)
{
    ClsConvdll cnv;
    const QDate day(2004, 3, 5);
    EXPECT_EQ(cnv.to_utc(QDateTime(day, QTime(19, 8, 9))), q("2004-03-05 19:08:09"));
    EXPECT_EQ(cnv.to_date(QDateTime(day, QTime(0, 0))), q("2004-03-05 00:00:00"));
    EXPECT_EQ(cnv.to_date(day), q("2004-03-05 00:00:00"));
    EXPECT_EQ(cnv.to_utc(QTime(7, 8, 9)), q("1899-12-30 07:08:09"));
    EXPECT_EQ(cnv.to_utc(38051.5), q("2004-03-05 12:00:00"));
}

// The form a script's date takes as a text (the run time's general date form) is read at once;
// it, and every text near it, gives what the date reader and writer give, or fails as they do.
TEST(ToDate, TheGeneralDateFormReadsAsTheDateReaderReadsIt)
{
    const char* const texts[] = {
        "3/5/2004",
        "12/31/9999",
        "03/05/2004",
        "2/29/2004",
        "1/1/0100",
        "3/5/2004 7:08:09 AM",
        "3/5/2004 12:00:00 AM",
        "3/5/2004 12:30:05 PM",
        "3/5/2004 1:00:00 PM",
        "3/5/2004 11:59:59 PM",
        "2/11/2003 9:30:00 AM",
        "2/30/2004",
        "13/5/2004",
        "3/5/0099",
        "3/5/04",
        "3/5/20045",
        " 3/5/2004",
        "3/5/2004 ",
        "3-5-2004",
        "3/5/2004 0:30:00 AM",
        "3/5/2004 13:00:00 PM",
        "3/5/2004 7:08:09 am",
        "3/5/2004 7:08:09AM",
        "3/5/2004 7:8:09 AM",
        "3/5/2004 7:08 AM",
        "3/5/2004 7:08:60 AM",
        "3/5/2004 07:08:09 PM",
        "3/5/2004 7:08:09 XM",
        "3/5/2004T7:08:09",
        "3/5/2004 7:08:09",
        "3/123/2004",
        "3//2004",
    };
    expectTheDateReadersAnswer(texts);
}

// The form a date takes in a text source (year first) is read at once too; it, and every text
// near it, gives what the date reader and writer give, or fails as they do.
TEST(ToDate, TheYearFirstFormReadsAsTheDateReaderReadsIt)
{
    const char* const texts[] = {
        "2004-03-05",
        "2004-3-5",
        "2004/03/05",
        "2004.03.05",
        "2004-03/05",
        "9999-12-31",
        "0100-01-01",
        "2004-02-29",
        "2004-03-05 07:08:09",
        "2004-03-05 00:00:00",
        "2004-03-05 23:59:59",
        "2004-03-05 24:00:00",
        "2004-03-05 7:08:09",
        "2004-03-05 07:08",
        "2004-03-05 07:08:60",
        "2004-03-05 07:08:09 PM",
        "2004-03-05  07:08:09",
        "2004-03-05T07:08:09",
        "2004-03-05x",
        "2004-03-051",
        "2004-03-05 ",
        " 2004-03-05",
        "2003-02-29",
        "2004-13-05",
        "2004-00-05",
        "2004-03-00",
        "0099-03-05",
        "20045-03-05",
        "204-03-05",
        "2004-003-05",
        "2004--05",
        "2004-03-",
        "2004-03",
    };
    expectTheDateReadersAnswer(texts);
}

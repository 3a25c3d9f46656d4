// Run numbers: the one text form that statements, folder names and result lines share, the
// numbers a run may not take, and the numbering of new runs.

#include "DdcTestSupport.h"

#include "QorxError.h"
#include "RunNumber.h"

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::ddc;

namespace {

struct TextCase
{
    const char* name;
    double run;
    const char* text;
};

class RunNumberText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(RunNumberText, IsShortestDecimalWithoutExponent)
{
    EXPECT_EQ(runNumberText(GetParam().run), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Numbers, RunNumberText,
                         ::testing::Values(TextCase{"Whole", 3, "3"}, TextCase{"Tenth", 2.1, "2.1"},
                                           TextCase{"TwoDigits", 12.3, "12.3"},
                                           TextCase{"SumOfTenths", 2.1 + 0.1, "2.2"},
                                           TextCase{"ElevenTenths", 3 + 11 * 0.1, "4.1"},
                                           TextCase{"Large", 1e15, "1000000000000000"},
                                           TextCase{"Zero", 0, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase
{
    const char* name;
    double run;
};

class BadRunNumber : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(BadRunNumber, IsRefusedWithItsText)
{
    try {
        checkRunNumber(GetParam().run, QStringLiteral("test"));
        FAIL() << "accepted";
    } catch (const QorxError& e) {
        EXPECT_EQ(e.number(), err::InvalidCall);
        EXPECT_TRUE(e.description().contains(runNumberText(GetParam().run))) << e.description().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, BadRunNumber,
                         ::testing::Values(BadCase{"Negative", -1}, BadCase{"TwoDecimals", 2.15},
                                           BadCase{"BeyondTheColumn", 100000000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunNumber, LimitsOfTheColumnAreAccepted)
{
    EXPECT_NO_THROW(checkRunNumber(0, {}));
    EXPECT_NO_THROW(checkRunNumber(99999999.9, {}));
    EXPECT_NO_THROW(checkRunNumber(2.1 + 0.1, {}));
}

} // namespace

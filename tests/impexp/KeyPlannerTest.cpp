// The keys of a folder's profiles in the receiving repository: numbers, VRC offers and the
// version of a profile hung under an existing one.

#include "KeyPlanner.h"
#include "QorxError.h"
#include "QtPrinters.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::impexp;

namespace {

// One row per case; the name becomes the test's suffix in the run, so it must be unique and hold
// only letters, digits or underscores.
struct Version
{
    const char* name;
    const char* version;
    const char* filled;
};

class FilledVersion : public ::testing::TestWithParam<Version>
{
};

// Compares plain text, so letter case counts: B70u has to come back with its small u, not as B70U.
TEST_P(FilledVersion, EndsInU)
{
    EXPECT_EQ(filledVersion(QLatin1String(GetParam().version)), QLatin1String(GetParam().filled));
}

// Versions of one to three characters are padded with U to four, so B becomes BUUU. At four
// characters the last one gives way to U, unless a U of either case already stands there; a U
// elsewhere does not count, so BU0A becomes BU0U. Empty text and five characters pass through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Versions, FilledVersion,
    ::testing::Values(Version{"OneCharacter", "B", "BUUU"}, Version{"TwoCharacters", "B7", "B7UU"},
                      Version{"ThreeCharacters", "B70", "B70U"}, Version{"UInFourthPlace", "B70U", "B70U"},
                      Version{"SmallUInFourthPlace", "B70u", "B70u"},
                      Version{"UInSecondPlace", "BU0A", "BU0U"}, Version{"FourWithoutU", "B70A", "B70U"},
                      Version{"FiveCharacters", "B70AB", "B70AB"}, Version{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The attempt counts from 1, and the key is the VRC text alone, without the profile number in
// front.
struct Offer
{
    const char* name;
    const char* number;
    int attempt;
    const char* key; // "" when there is none
};

class OfferedVrc : public ::testing::TestWithParam<Offer>
{
};

TEST_P(OfferedVrc, FollowsTheNumberAndTheAttempt)
{
    // A missing offer is turned into a null QString, which compares equal to the empty text in the
    // table, so one comparison covers both outcomes.
    const std::optional<ProfileKey> k = offeredVrc(QLatin1String(GetParam().number), GetParam().attempt);
    EXPECT_EQ(k ? k->vrcText() : QString(), QLatin1String(GetParam().key));
}

// The number fills three digits after B, so 7 gives B007. The first offer ends in Zelk; later
// attempts overwrite its tail with their digits: 2 gives Zel2, 10 gives Ze10, 999 gives Z999.
// Attempt 1000 would leave no room for the Z and gives nothing, as does a number of four digits.
// Blanks around the number are dropped.
INSTANTIATE_TEST_SUITE_P(
    Offers, OfferedVrc,
    ::testing::Values(Offer{"FirstOffer", "7", 1, "B007_S_Zelk"}, Offer{"SecondOffer", "7", 2, "B007_S_Zel2"},
                      Offer{"NinthOffer", "7", 9, "B007_S_Zel9"}, Offer{"TenthOffer", "7", 10, "B007_S_Ze10"},
                      Offer{"HundredthOffer", "7", 100, "B007_S_Z100"},
                      Offer{"LastOffer", "7", 999, "B007_S_Z999"}, Offer{"NoThousandthOffer", "7", 1000, ""},
                      Offer{"TwoDigitNumber", "42", 1, "B042_S_Zelk"},
                      Offer{"ThreeDigitNumber", "123", 1, "B123_S_Zelk"},
                      Offer{"BlanksAroundTheNumber", " 12 ", 1, "B012_S_Zelk"},
                      Offer{"FourDigitNumber", "1234", 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A repository of the numbers and VRCs given; counts the VRC queries.
class FakeRepository : public ProfileLookup
{
public:
    FakeRepository(QSet<int> numbers, QSet<QString> vrcs)
        : m_numbers(std::move(numbers)), m_vrcs(std::move(vrcs))
    {
    }
    bool numberTaken(qint16 n) override { return m_numbers.contains(n); }
    std::optional<qint16> highestNumber() override
    {
        // With no numbers there is no maximum, and reading through the iterator max_element
        // returns for an empty set would be undefined.
        if (m_numbers.isEmpty())
            return std::nullopt;
        return qint16(*std::max_element(m_numbers.begin(), m_numbers.end()));
    }
    bool vrcTaken(const QString& v, const QString& r, const QString& c) override
    {
        // Counted before the lookup, so a query adds one whether the VRC turns out taken or free.
        ++vrcQueries;
        // Joined in the same form as the texts in the case tables, such as B70A_01_CUST; a set
        // entry written any other way would never match.
        return m_vrcs.contains(v + '_' + r + '_' + c);
    }
    int vrcQueries = 0;

private:
    QSet<int> m_numbers;
    QSet<QString> m_vrcs;
};

// Keeps the order of the texts, which matters because planKeys takes the position in the list as
// the place in the chain.
std::vector<ProfileKey> keys(const QStringList& texts)
{
    std::vector<ProfileKey> out;
    for (const QString& t : texts)
        out.push_back(parseProfileKey(t, QStringLiteral("key")));
    return out;
}

// Turns keys back into text, so that a failed comparison prints the whole list in readable form.
QStringList texts(const std::vector<ProfileKey>& keys)
{
    QStringList out;
    for (const ProfileKey& k : keys)
        out << k.text();
    return out;
}

struct Plan
{
    const char* name;
    // File order: the exported profile first, the topmost last.
    QStringList folder;
    // Numbers and VRCs the fake repository reports as taken before planning starts.
    QSet<int> numbers;
    QSet<QString> vrcs;
    bool underParent;
    // Topmost first.
    QStringList planned;
    // The cases set this when a number taken in the repository or a VRC had to be replaced. It
    // stays false when numbers only clash inside the folder, or when the topmost version is merely
    // filled with U.
    bool changed;
    // Pins how often the repository is asked, so a needless or a skipped lookup fails the case
    // even when the keys come out right.
    int vrcQueries;
};

class PlanKeys : public ::testing::TestWithParam<Plan>
{
};

TEST_P(PlanKeys, GivesFreeDistinctKeysTopmostFirst)
{
    const Plan& p = GetParam();
    FakeRepository repository(p.numbers, p.vrcs);
    const std::vector<ProfileKey> folder = keys(p.folder);
    // The same list goes in for both key arguments, so old and new keys start out equal and each
    // difference in the result comes from the planning.
    const PlannedKeys planned = planKeys(folder, folder, p.underParent, repository);
    // The input has the topmost profile last and the result has it first, so the old keys are
    // expected in reverse.
    QStringList reversed = p.folder;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(texts(planned.oldKeys), reversed);
    EXPECT_EQ(texts(planned.newKeys), p.planned);
    EXPECT_EQ(planned.changed, p.changed);
    EXPECT_EQ(repository.vrcQueries, p.vrcQueries);
}

// Three levels: 12 is the exported profile, 11 stands above it and 10 is the topmost.
const QStringList Chain = {"12_B70A_01_CUST", "11_B70A_01_MIDL", "10_B70A_01_BASE"};

// Planning runs from the topmost down. With 40 as the highest number, taken 10, 11 and 12 become
// 41, 42 and 43. Free keys cost one VRC query each; a replaced one costs another for each offer
// tried, so EveryProfileIsTested needs 1 + 2 + 2 = 5. Where two folder profiles share a VRC, the
// two queries are one for 7_A_01_X and one for the offer to 8: the clash within the folder is
// settled without asking.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanKeys,
    ::testing::Values(Plan{"FreeKeysStay",
                           Chain,
                           {1, 2},
                           {"B61A_01_STND"},
                           false,
                           {"10_B70A_01_BASE", "11_B70A_01_MIDL", "12_B70A_01_CUST"},
                           false,
                           3},
                      Plan{"TakenNumbersFollowTheHighest",
                           Chain,
                           {10, 11, 12, 40},
                           {},
                           false,
                           {"41_B70A_01_BASE", "42_B70A_01_MIDL", "43_B70A_01_CUST"},
                           true,
                           3},
                      Plan{"EqualFreeNumbersEndDistinctWithoutReview",
                           {"7_A_01_X", "7_A_01_Y"},
                           {},
                           {},
                           false,
                           {"7_A_01_Y", "8_A_01_X"},
                           false,
                           2},
                      // Raised past an earlier entry, the number is taken in the repository too: it moves on.
                      Plan{"ARaisedNumberSkipsTheRepositorysNumbers",
                           {"7_A_01_X", "7_A_01_Y"},
                           {8, 9},
                           {},
                           false,
                           {"7_A_01_Y", "10_A_01_X"},
                           false,
                           2},
                      Plan{"TakenVrcGetsTheFirstOffer",
                           {"7_B70A_01_CUST"},
                           {},
                           {"B70A_01_CUST"},
                           false,
                           {"7_B007_S_Zelk"},
                           true,
                           2},
                      Plan{"TakenOfferGetsTheNext",
                           {"7_B70A_01_CUST"},
                           {},
                           {"B70A_01_CUST", "B007_S_Zelk"},
                           false,
                           {"7_B007_S_Zel2"},
                           true,
                           3},
                      Plan{"ThreeDigitNumberInTheVersion",
                           {"123_B70A_01_CUST"},
                           {},
                           {"B70A_01_CUST"},
                           false,
                           {"123_B123_S_Zelk"},
                           true,
                           2},
                      // Every profile is tested, each with offers of its own from the first.
                      Plan{"EveryProfileIsTested",
                           Chain,
                           {},
                           {"B70A_01_CUST", "B70A_01_MIDL"},
                           false,
                           {"10_B70A_01_BASE", "11_B011_S_Zelk", "12_B012_S_Zelk"},
                           true,
                           5},
                      // Two profiles of the folder with one VRC: the second gets another.
                      Plan{"NoTwoProfilesOfTheFolderShareAVrc",
                           {"8_A_01_X", "7_A_01_X"},
                           {},
                           {},
                           false,
                           {"7_A_01_X", "8_B008_S_Zelk"},
                           true,
                           2},
                      Plan{"UnderAParentTheTopmostVersionEndsInU",
                           Chain,
                           {},
                           {},
                           true,
                           {"10_B70U_01_BASE", "11_B70A_01_MIDL", "12_B70A_01_CUST"},
                           false,
                           3}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers two ways to run out: a number that gets no offer at all, and a number whose offers are
// all taken.
TEST(PlanKeysWithoutFreeVrc, NamesTheProfileWhenTheOffersRunOut)
{
    // The profile's own VRC is taken, and 1234 has too many digits for an offer, so planning has
    // nothing left to try.
    FakeRepository fourDigits({}, {"B70A_01_CUST"});
    try {
        planKeys(keys({"1234_B70A_01_CUST"}), keys({"1234_B70A_01_CUST"}), false, fourDigits);
        FAIL() << "no error";
    } catch (const QorxError& e) {
        // Both the number and the full text are checked, since the text has to name the profile
        // and its folder key.
        EXPECT_EQ(e.number(), err::Overflow);
        EXPECT_EQ(e.description(),
                  QStringLiteral("Overflow: no free VRC for the profile 1234_B70A_01_CUST (folder key "
                                 "1234_B70A_01_CUST): the VRCs offered for its number are all taken"));
    }

    // Every offer taken: the loop ends after the 999th.
    class AllTaken : public FakeRepository
    {
    public:
        AllTaken() : FakeRepository({}, {}) {}
        // Answers taken each time and counts in the same expression; the sets of the base class
        // play no part.
        bool vrcTaken(const QString&, const QString&, const QString&) override { return ++vrcQueries > 0; }
    } all;
    EXPECT_THROW(planKeys(keys({"7_A_B_C"}), keys({"7_A_B_C"}), false, all), QorxError);
    // One query for the profile's own VRC and 999 for its offers; attempt 1000 yields no offer,
    // which is what ends the loop.
    EXPECT_EQ(all.vrcQueries, 1000);
}

// 32767 is the largest qint16 and already taken, so the number after the highest would be 32768.
// The plan has to throw instead of wrapping to a negative number; no VRC is taken, so the number
// alone causes the error.
TEST(PlanKeysNumbers, ANumberBeyond16BitsIsAnOverflow)
{
    FakeRepository full({32767}, {});
    EXPECT_THROW(planKeys(keys({"32767_A_B_C"}), keys({"32767_A_B_C"}), false, full), QorxError);
}

} // namespace

// The module procedure the import enciphers profile owners with.

#include "ModImpExp.h"
#include "PasswordCipher.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <deque>

using qorx::usermgt::PasswordCipher;

namespace {

// Builds text from character codes, since the salts and some plain texts hold control characters.
QString codes(std::initializer_list<int> list)
{
    QString s;
    for (int c : list)
        s += QChar(c);
    return s;
}

// Salt draws in the order given: 0.0 draws the low salt (codes 1-10), 0.9 the high one (2-11).
PasswordCipher::Draw draws(std::deque<double> values)
{
    // The lambda is mutable because each draw removes a value from its own copy of the queue.
    // Drawing from an empty queue is undefined, so a test must supply enough values.
    return [values]() mutable {
        const double v = values.front();
        values.pop_front();
        return v;
    };
}

const QString LowSalt = codes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
const QString HighSalt = codes({2, 3, 4, 5, 6, 7, 8, 9, 10, 11});

struct SafeCase
{
    const char* name;
    // Chosen against the low salt's keystream (56, 6, ...).
    QString plain;
    // The low salt here means the first cipher was accepted, the high one that it was rejected and
    // drawn again.
    QString salt;
};

class EncryptPasswordSafe : public ::testing::TestWithParam<SafeCase>
{
};

TEST_P(EncryptPasswordSafe, GivesACipherFreeOfThePatternsThatDeciphersBack)
{
    // A salt takes ten draws, so these twenty values cover exactly two attempts.
    std::deque<double> salts(10, 0.0);
    salts.insert(salts.end(), 10, 0.9);
    const PasswordCipher cipher(PasswordCipher::DefaultKey, draws(salts));
    QString result;
    ASSERT_TRUE(qorx::impexp::EncryptPasswordSafe(GetParam().plain, result, cipher));
    EXPECT_EQ(result.left(10), GetParam().salt);
    EXPECT_TRUE(PasswordCipher::isSafe(result));
    EXPECT_EQ(cipher.CryptPassword(result, false), GetParam().plain);
}

// The plain codes are the wanted cipher codes XORed with the keystream: 56 ^ 39 is 31, which the
// low salt enciphers to 39, an apostrophe. Line feed then return is rejected, the reverse order
// kept.
INSTANTIATE_TEST_SUITE_P(
    InjectedSalts, EncryptPasswordSafe,
    ::testing::Values(SafeCase{"ApostropheDrawsAgain", codes({56 ^ 39}), HighSalt},
                      SafeCase{"LineFeedBeforeReturnDrawsAgain", codes({56 ^ 10, 6 ^ 13}), HighSalt},
                      SafeCase{"ReturnBeforeLineFeedIsKept", codes({56 ^ 13, 6 ^ 10}), LowSalt},
                      SafeCase{"EmptyTextIsTheSaltAlone", QString(), LowSalt},
                      SafeCase{"OwnerName", QStringLiteral("jsmith"), LowSalt}),
    [](const auto& info) { return std::string(info.param.name); });

// No draws are injected, so the salt is unknown and only the properties of the result are checked.
TEST(EncryptPasswordSafeDefault, UsesTheConfiguredCipher)
{
    QString result;
    ASSERT_TRUE(qorx::impexp::EncryptPasswordSafe(QStringLiteral("o'brien"), result));
    EXPECT_TRUE(PasswordCipher::isSafe(result));
    EXPECT_EQ(PasswordCipher().CryptPassword(result, false), QStringLiteral("o'brien"));
}

} // namespace

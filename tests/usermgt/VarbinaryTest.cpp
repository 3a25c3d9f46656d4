/*
 * Pins down the byte layout used for binary columns: integers as four bytes with the most
 * significant first, and text as one byte a character.
 */
#include "db/Varbinary.h"

#include <gtest/gtest.h>

namespace vb = qorx::db::varbinary;

struct IntCase
{
    qint32 value;
    QByteArray bytes;
};

class VarbinaryInt : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(VarbinaryInt, WritesFourBytesMostSignificantFirstAndReadsThemBack)
{
    EXPECT_EQ(vb::fromInt(GetParam().value), GetParam().bytes);
    EXPECT_EQ(vb::toInt(GetParam().bytes), GetParam().value);
}

// 300 is 256 + 44, hence 01 2c at the end; negative numbers are filled with ff in front, so -32768
// becomes ffff8000.
INSTANTIATE_TEST_SUITE_P(Values, VarbinaryInt,
                         ::testing::Values(IntCase{0, QByteArray::fromHex("00000000")},
                                           IntCase{5, QByteArray::fromHex("00000005")},
                                           IntCase{300, QByteArray::fromHex("0000012c")},
                                           IntCase{32767, QByteArray::fromHex("00007fff")},
                                           IntCase{-1, QByteArray::fromHex("ffffffff")},
                                           IntCase{-32768, QByteArray::fromHex("ffff8000")}));

// Missing front bytes count as zero, so 0102 is 256 + 2 = 258; of the five bytes the leading ff is
// dropped and 9 remains.
TEST(Varbinary, ShortValuesArePaddedInFrontAndLongOnesKeepTheirLastFourBytes)
{
    EXPECT_EQ(vb::toInt(QByteArray()), 0);
    EXPECT_EQ(vb::toInt(QByteArray::fromHex("07")), 7);
    EXPECT_EQ(vb::toInt(QByteArray::fromHex("0102")), 258);
    EXPECT_EQ(vb::toInt(QByteArray::fromHex("ff00000009")), 9);
}

TEST(Varbinary, TextIsOneByteACharacterWithNothingCut)
{
    const QString text = QStringLiteral("A long user name that is over thirty characters \u00e9\u0001\u00ff");
    EXPECT_EQ(vb::fromText(text).size(), text.size());
    EXPECT_EQ(vb::toText(vb::fromText(text)), text);
    // The zero byte needs the explicit length 4, since a plain C string would end after ab.
    EXPECT_EQ(vb::bytesOf(QVariant(QByteArray("ab\0c", 4))), QByteArray("ab\0c", 4));
    EXPECT_EQ(vb::bytesOf(QVariant(QStringLiteral("\u00e9"))), QByteArray("\xe9"));
}

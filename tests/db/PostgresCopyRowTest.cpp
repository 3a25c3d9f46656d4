// The rows of a COPY ... TO STDOUT read back into the values the server meant: its text format
// marks NULL with "\N", escapes a backslash, the control characters and any byte it likes with a
// backslash, and separates the values by a tab. A value decoded wrong is written wrong into an
// export file without any error, so every escape of the format has its row here.

#include "db/PostgresValues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qorx::db::PgField;

// A value as read: its bytes, or nothing for NULL.
using Value = std::optional<std::string>;

struct CopyRowCase
{
    const char* name;
    std::string line; // as the server sends it, its line end included where it has one
    int columns;
    // The values, or nothing when the line must be refused for not matching the columns.
    std::optional<std::vector<Value>> values;
};

void PrintTo(const CopyRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class PostgresCopyRow : public ::testing::TestWithParam<CopyRowCase>
{
};

TEST_P(PostgresCopyRow, ReadsEachValueAsTheServerMeantIt)
{
    const CopyRowCase& c = GetParam();
    // The decoder writes into the line: a copy of its own, with the NUL the session puts after it.
    std::vector<char> line(c.line.begin(), c.line.end());
    line.push_back('\0');
    std::vector<PgField> fields(size_t(c.columns));
    QByteArray unescaped;
    const bool read = qorx::db::pgCopyRow(line.data(), int(c.line.size()), fields, unescaped);
    ASSERT_EQ(read, c.values.has_value());
    if (!read)
        return;
    std::vector<Value> values;
    for (const PgField& f : fields) {
        if (f.null) {
            values.push_back(std::nullopt);
            continue;
        }
        // Readers take a value's bytes as a C text too (numbers, dates): a NUL ends each one.
        EXPECT_EQ(f.bytes[f.size], '\0');
        values.push_back(std::string(f.bytes, size_t(f.size)));
    }
    EXPECT_EQ(values, *c.values);
}

using V = std::vector<Value>;

const CopyRowCase kCases[] = {
    {"NullMarker", "\\N\n", 1, V{std::nullopt}},
    {"NullAmongValues", "a\t\\N\tb\n", 3, V{"a", std::nullopt, "b"}},
    {"EscapedBackslashBeforeNIsText", "\\\\N\n", 1, V{"\\N"}},
    {"NullMarkerIsTheWholeValueOnly", "\\Nx\t\\N\n", 2, V{"Nx", std::nullopt}},
    {"ControlCharacters", "\\b\\f\\n\\r\\t\\v\n", 1, V{"\b\f\n\r\t\v"}},
    {"BackslashAndOtherCharactersStandForThemselves", "a\\\\b\\q\\.\n", 1, V{"a\\bq."}},
    {"OctalByteOfThreeDigitsAtMost", "\\101\\0612\n", 1, V{"A12"}},
    {"OctalByteOfOneOrTwoDigits", "\\1x\\12y\n", 1, V{std::string("\x01x\ny")}},
    {"OctalByteBeyondAByteKeepsItsLowBits", "\\777\n", 1, V{std::string("\xff")}},
    {"EightAndNineAreNoOctalDigits", "\\8\\9\n", 1, V{"89"}},
    {"HexByteOfTwoDigitsAtMost", "\\x41\\x4a\\x414\n", 1, V{"AJA4"}},
    {"HexByteOfOneDigit", "\\x7z\n", 1, V{std::string("\x07z")}},
    {"XWithoutHexDigitIsAnX", "\\xz\n", 1, V{"xz"}},
    {"TrailingBackslashStays", "ab\\\n", 1, V{"ab\\"}},
    {"TrailingBackslashOfALineWithoutItsEnd", "ab\\", 1, V{"ab\\"}},
    {"EscapedValuesSideBySide", "\\101\t\\102\\103\tplain\n", 3, V{"A", "BC", "plain"}},
    {"BytesBeyondAsciiPassUnchanged", "\xc3\xa9\\t\xc3\xa9\n", 1, V{"\xc3\xa9\t\xc3\xa9"}},
    {"EmptyLineIsOneEmptyText", "\n", 1, V{""}},
    {"EmptyLineWithoutItsEnd", "", 1, V{""}},
    {"EmptyValuesAreTextsNotNull", "\t\n", 2, V{"", ""}},
    {"LineWithoutItsEnd", "a\tb", 2, V{"a", "b"}},
    {"MoreValuesThanColumnsAreRefused", "a\tb\n", 1, std::nullopt},
    {"FewerValuesThanColumnsAreRefused", "a\n", 2, std::nullopt},
    {"EmptyLineForTwoColumnsIsRefused", "\n", 2, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Lines, PostgresCopyRow, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

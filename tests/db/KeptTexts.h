#pragma once

// What a reader that keeps the values of many rows holds of their texts, for the tests of both
// engines that check those texts outlive the rows that shared them.

#include "db/Database.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qorx::test {

// Texts of which some come again, as a rule's and a field's names do.
inline const QStringList kRepeatingTexts = {QStringLiteral("field"), QStringLiteral("a_longer_text_of_a_rule"),
                                            QStringLiteral("field"), QStringLiteral("x"), QStringLiteral("x")};

struct KeptTexts
{
    std::shared_ptr<const void> held;
    std::vector<const QString*> kept; // by row: the text its first column pointed at
};

// Reads every row's first column with the repeated texts shared and keeps what it points at.
inline KeptTexts keepTexts(db::Rows& rows)
{
    KeptTexts out;
    EXPECT_EQ(rows.sharedTexts(), nullptr) << "shared before asked for";
    rows.shareRepeatedTexts();
    out.held = rows.sharedTexts();
    std::vector<db::Rows::CellValue> cells(1);
    while (rows.next()) {
        rows.cells(0, cells);
        out.kept.push_back(cells[0].kept);
    }
    return out;
}

// Each kept text is still the row's, and a repeated one is held once.
inline void expectKeptTexts(const KeptTexts& k)
{
    ASSERT_NE(k.held, nullptr);
    ASSERT_EQ(k.kept.size(), size_t(kRepeatingTexts.size()));
    EXPECT_EQ(k.kept[0], k.kept[2]) << "a repeated text is held once";
    for (size_t i = 0; i < k.kept.size(); ++i) {
        ASSERT_NE(k.kept[i], nullptr) << "row " << i;
        EXPECT_EQ(*k.kept[i], kRepeatingTexts[qsizetype(i)]) << "row " << i;
    }
}

} // namespace qorx::test

#pragma once

// The walk of two key-ordered row sets side by side: a lower source key is an object only the
// source has, a higher one an object only the target has, equal keys one object of both. When one
// side ends, the rest of the other is one-sided. Every row is visited exactly once.

#include "RowSet.h"
#include "Values.h"

#include <vector>

namespace qorx::ddc {

template <typename OnSource, typename OnTarget, typename OnBoth>
void mergeRows(const RowSet& source, const std::vector<int>& sourceKey, const RowSet& target,
               const std::vector<int>& targetKey, OnSource&& onSource, OnTarget&& onTarget, OnBoth&& onBoth)
{
    size_t s = 0;
    size_t t = 0;
    while (s < source.rows.size() && t < target.rows.size()) {
        const int c = compareKeys(source.rows[s], sourceKey, target.rows[t], targetKey);
        if (c < 0) {
            onSource(source.rows[s++]);
        } else if (c > 0) {
            onTarget(target.rows[t++]);
        } else {
            onBoth(source.rows[s], target.rows[t]);
            ++s;
            ++t;
        }
    }
    while (t < target.rows.size())
        onTarget(target.rows[t++]);
    while (s < source.rows.size())
        onSource(source.rows[s++]);
}

// "a NULLS FIRST, b NULLS FIRST": the order the merges expect on both engines.
QString keyOrder(const QStringList& columns);

} // namespace qorx::ddc

#pragma once

// The walk of two key-ordered row sets side by side: a lower source key is an object only the
// source has, a higher one an object only the target has, equal keys one object of both. When one
// side ends, the rest of the other is one-sided. Every row is visited exactly once.

#include "RowSet.h"
#include "Values.h"

#include <span>
#include <vector>

namespace qorx::ddc {

template <typename OnSource, typename OnTarget, typename OnBoth>
void mergeRows(std::span<const QVariantList> source, const std::vector<int>& sourceKey,
               std::span<const QVariantList> target, const std::vector<int>& targetKey, OnSource&& onSource,
               OnTarget&& onTarget, OnBoth&& onBoth)
{
    size_t s = 0;
    size_t t = 0;
    while (s < source.size() && t < target.size()) {
        const int c = compareKeys(source[s], sourceKey, target[t], targetKey);
        if (c < 0) {
            onSource(source[s++]);
        } else if (c > 0) {
            onTarget(target[t++]);
        } else {
            onBoth(source[s], target[t]);
            ++s;
            ++t;
        }
    }
    while (t < target.size())
        onTarget(target[t++]);
    while (s < source.size())
        onSource(source[s++]);
}

// The same walk over two streams, each row held only while it is visited.
template <typename OnSource, typename OnTarget, typename OnBoth>
void mergeStreams(RowStream& source, const std::vector<int>& sourceKey, RowStream& target,
                  const std::vector<int>& targetKey, OnSource&& onSource, OnTarget&& onTarget,
                  OnBoth&& onBoth)
{
    for (;;) {
        const QVariantList* s = source.current();
        const QVariantList* t = target.current();
        if (!s && !t)
            return;
        const int c = !s ? 1 : (!t ? -1 : compareKeys(*s, sourceKey, *t, targetKey));
        if (c < 0) {
            onSource(*s);
            source.advance();
        } else if (c > 0) {
            onTarget(*t);
            target.advance();
        } else {
            onBoth(*s, *t);
            source.advance();
            target.advance();
        }
    }
}

// "a NULLS FIRST, b NULLS FIRST": the order the merges expect on both engines.
QString keyOrder(const QStringList& columns);

} // namespace qorx::ddc

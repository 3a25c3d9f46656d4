#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

namespace qorx::xmlgen {

// A hash of a text's UTF-16 units for the generator's look-ups by short texts (field names,
// rule keys, domain codes), thousands per document: the library's seeded text hash costs several
// times more for keys of a few characters. Transparent, so a map keyed by QString is searched
// with a view, without a text made for the search.
struct TextHash
{
    using is_transparent = void;
    std::size_t operator()(QStringView s) const noexcept
    {
        std::size_t h = 14695981039346656037ull;
        for (const QChar c : s) {
            h ^= c.unicode();
            h *= 1099511628211ull;
        }
        return h;
    }
    std::size_t operator()(const QString& s) const noexcept { return (*this)(QStringView(s)); }
};

} // namespace qorx::xmlgen

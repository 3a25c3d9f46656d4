// The rows of each table of a batch put in the order a statement would have given them, where
// that order can be told for certain from their values.

#include "SqlXmlRepositoryInternal.h"

#include <algorithm>
#include <vector>

namespace qorx::xmlgen::detail {

namespace {

// The order values of a row as the comparison reads them: at most two columns are compared.
// `lead` orders each value by one comparison of numbers where it can: an integer shifted into
// the unsigned range, or a text's first four UTF-16 units; only texts that lead alike are
// compared unit by unit.
struct OrderKey
{
    quint64 lead[2] = {0, 0};
    QStringView text[2];
};

// A plain text's first four units, the first highest, as a number: of two texts whose numbers
// differ, the smaller comes first. A shorter text is padded with zeros, so that two texts can
// lead alike and still differ.
quint64 leadOf(QStringView text)
{
    quint64 lead = 0;
    const char16_t* u = text.utf16();
    for (qsizetype i = 0; i < 4; ++i)
        lead = (lead << 16) | (i < text.size() ? quint64(u[i]) : 0);
    return lead;
}

// The places of the order columns in rows of one layout, found once for all of them.
struct OrderSlots
{
    const void* layout = nullptr;
    qsizetype slot[2] = {-1, -1};
};

// The row's order values, when they leave no doubt about their place: integers, and texts
// without a UTF-16 unit from 0xD800 up (below it the units' order is the characters' order).
bool plainOrderKey(const Record& row, std::initializer_list<OrderColumn> columns, OrderSlots& places,
                   OrderKey& k)
{
    if (!places.layout || row.layout() != places.layout) {
        places.layout = row.layout();
        int c = 0;
        for (const OrderColumn& column : columns)
            places.slot[c++] = row.indexOf(column.name);
    }
    int c = 0;
    for (const OrderColumn& column : columns) {
        if (column.text) {
            const QString* t = row.textAtSlot(places.slot[c]);
            if (!t)
                return false;
            for (const QChar ch : *t)
                if (ch.unicode() >= 0xD800)
                    return false;
            k.text[c] = QStringView(*t);
            k.lead[c] = leadOf(k.text[c]);
        } else {
            qlonglong number = 0;
            if (!row.integerAtSlot(places.slot[c], number))
                return false;
            k.lead[c] = quint64(number) ^ (quint64(1) << 63);
        }
        ++c;
    }
    return true;
}

// Two plain order texts by their UTF-16 units, compared here: the library's general comparison
// is a call of its own for each of the many comparisons a sort makes of short names.
int compareUnits(QStringView a, QStringView b)
{
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The order of two rows' keys; `columns` says how many columns there are and which are texts.
struct OrderColumns
{
    int count = 0;
    bool text[2] = {false, false};

    explicit OrderColumns(std::initializer_list<OrderColumn> columns)
    {
        for (const OrderColumn& column : columns)
            text[count++] = column.text;
    }
};

inline int compareOrder(const OrderKey& a, const OrderKey& b, const OrderColumns& columns)
{
    for (int c = 0; c < columns.count; ++c) {
        if (a.lead[c] != b.lead[c])
            return a.lead[c] < b.lead[c] ? -1 : 1;
        if (columns.text[c])
            if (const int t = compareUnits(a.text[c], b.text[c]); t != 0)
                return t;
    }
    return 0;
}

} // namespace

bool putInOrder(Batch::ByTable& byTable, std::initializer_list<OrderColumn> columns)
{
    // The rows' keys, and their places sorted: a sort moves small numbers, not the keys. The
    // buffers are kept from table to table.
    std::vector<OrderKey> keys;
    std::vector<quint32> order;
    std::vector<Record> ordered;
    OrderSlots places;
    const OrderColumns kinds(columns);
    // Rows with the same values keep their places among themselves, as a stable sort keeps them.
    const auto before = [&](quint32 a, quint32 b) {
        const int c = compareOrder(keys[a], keys[b], kinds);
        return c < 0 || (c == 0 && a < b);
    };
    for (auto& [table, rows] : byTable) {
        keys.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            if (!plainOrderKey(rows[i], columns, places, keys[i]))
                return false;
        bool sorted = true;
        for (size_t i = 1; i < keys.size() && sorted; ++i)
            sorted = compareOrder(keys[i - 1], keys[i], kinds) < 0;
        if (sorted)
            continue;
        order.resize(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = quint32(i);
        std::sort(order.begin(), order.end(), before);
        for (size_t i = 1; i < order.size(); ++i)
            if (compareOrder(keys[order[i - 1]], keys[order[i]], kinds) == 0)
                return false;
        ordered.clear();
        ordered.reserve(rows.size());
        for (const quint32 i : order)
            ordered.push_back(std::move(rows[i]));
        rows.swap(ordered);
    }
    return true;
}

} // namespace qorx::xmlgen::detail

// The rows of a batch's statements filed by the table of the batch element each matched: read a
// row each, or, on PostgreSQL, a row of lists for each element.

#include "SqlXmlRepositoryInternal.h"

#include "QorxError.h"

#include <algorithm>
#include <array>

namespace qorx::xmlgen::detail {

size_t Elements::at(qlonglong number) const
{
    const qlonglong i = number - base;
    if (i < 0 || i >= qlonglong(tables.size()))
        throw QorxError(
            db::DatabaseError, QStringLiteral("XML Generation"),
            QStringLiteral("A row read ahead names batch element %1 of %2").arg(number).arg(tables.size()));
    return size_t(i);
}

const QStringList& keyColumnNames()
{
    static const QStringList names{QStringLiteral("cpac"), QStringLiteral("cmod"), QStringLiteral("flno")};
    return names;
}

namespace {

// The cells of a statement's records in blocks of many rows each, filled within the room each
// was made with: a cell never moves, and no block takes twice the room its rows need. A block
// holds each text its cells read that the rows did not share: a text the rows give again in the
// same storage is held once per block, found by that storage in a small table of the block's
// last texts.
class RecordCells
{
public:
    // `width` cells a row, of which `textsPerRow` at most read a text of their own; `holders`
    // hold the texts the cells point at without holding them (null ones are left out).
    RecordCells(size_t width, size_t textsPerRow, std::array<std::shared_ptr<const void>, 2> holders)
        : m_width(width), m_textsPerRow(textsPerRow), m_holders(std::move(holders))
    {
    }

    // The cells of one more row, each to be made by its reader.
    Record::Cell* nextRow() { return nextRows(1); }
    // The cells of `count` more rows, one row after another in one block.
    Record::Cell* nextRows(size_t count)
    {
        if (!m_store || m_store->used + m_width * count > m_store->room ||
            m_store->texts.size() + m_textsPerRow * count > m_store->texts.capacity())
            newBlock(count);
        m_at = m_store->used;
        m_textsAt = m_store->texts.size();
        m_store->used += m_width * count;
        return m_store->cells.get() + m_at;
    }
    // The row begun last given up: a value of it is no plain cell.
    void giveUpRow()
    {
        m_store->used = m_at;
        m_store->texts.resize(m_textsAt);
        m_held.fill(Held{});
    }
    Record record(const QStringList& names) const { return Record(names, m_store, qsizetype(m_at)); }
    // The `count` rows begun last (nextRows) made where they go, at the end of `rows`.
    void putRecords(std::vector<Record>& rows, const QStringList& names, size_t count) const
    {
        for (size_t i = 0; i < count; ++i)
            rows.emplace_back(names, m_store, qsizetype(m_at + i * m_width));
    }

    // A cell of a plain value (a text, an integer or NULL); false for any other value.
    bool plainCell(const db::Rows::CellValue& v, Record::Cell& cell)
    {
        switch (v.kind) {
        case db::Rows::Cell::Null:
            // A column named twice keeps its last reading.
            cell = Record::Cell();
            return true;
        case db::Rows::Cell::Text:
            cell.text = v.kept && m_holders[0] ? v.kept : hold(v.textValue());
            cell.kind = Record::Cell::Text;
            return true;
        case db::Rows::Cell::Integer:
            cell.number = v.number;
            cell.kind = Record::Cell::Integer;
            return true;
        case db::Rows::Cell::Other:
            break;
        }
        return false;
    }

private:
    static constexpr size_t cellsPerBlock = 2048;

    // A block with room for `rows` rows at least.
    [[gnu::noinline]] void newBlock(size_t rows)
    {
        m_store = std::make_shared<Record::CellStore>();
        const size_t cellRoom = std::max(cellsPerBlock, m_width * rows);
        m_store->cells = std::make_unique_for_overwrite<Record::Cell[]>(cellRoom);
        m_store->room = cellRoom;
        m_store->texts.reserve(std::max<size_t>(1, cellRoom / std::max<size_t>(1, m_width)) * m_textsPerRow);
        for (const std::shared_ptr<const void>& holder : m_holders)
            if (holder)
                m_store->holders.push_back(holder);
        m_held.fill(Held{});
    }

    const QString* hold(const QString& t)
    {
        // Only a text with storage of its own is known by it: the block holds that storage, so
        // no other text can be given the same while the block lives.
        if (!t.isEmpty() && t.data_ptr().isMutable()) {
            const quintptr at = quintptr(t.constData());
            Held& h = m_held[((at >> 4) ^ (at >> 12)) & (m_held.size() - 1)];
            if (h.data == t.constData() && h.size == t.size())
                return h.text;
            m_store->texts.push_back(t);
            h = Held{t.constData(), t.size(), &m_store->texts.back()};
            return h.text;
        }
        m_store->texts.push_back(t);
        return &m_store->texts.back();
    }

    struct Held
    {
        const QChar* data = nullptr;
        qsizetype size = 0;
        const QString* text = nullptr;
    };
    const size_t m_width;
    const size_t m_textsPerRow;
    // The texts the rows shared first, then the elements' key columns when the rows are given them.
    const std::array<std::shared_ptr<const void>, 2> m_holders;
    std::shared_ptr<Record::CellStore> m_store;
    size_t m_at = 0, m_textsAt = 0;
    std::array<Held, 256> m_held{};
};

// As Record::Cell::toText reads a cell; another kind gives the empty text.
QString cellText(const db::Rows::CellValue& v)
{
    return v.kind == db::Rows::Cell::Text      ? v.textValue()
           : v.kind == db::Rows::Cell::Integer ? QString::number(v.number)
                                               : QString();
}

// The number of the batch element a row names in its first cell.
qlonglong elementOf(const db::Rows& rows, const db::Rows::CellValue& first)
{
    return first.kind == db::Rows::Cell::Integer ? first.number : rows.value(0).toLongLong();
}

} // namespace

void selectByTable(db::Connection& connection, qint64& statements, const QString& sql,
                   const QVariantList& params, const Elements* elements, RecordSink put, bool keyColumns)
{
    // A batch's rows are bounded by the batch: they come in one answer.
    db::Rows rows = connection.queryWhole(sql, params);
    ++statements;
    rows.shareRepeatedTexts();
    const int columns = rows.columnCount();
    // The rows of one element share its table, so the table's key is made once per element, not
    // once per row: from the element's number, or read from the row's first columns after it.
    const bool keysInRows = elements == nullptr;
    const int from = 1; // the columns a row keeps: all but the element's number
    const bool keysGiven = elements && keyColumns;
    const ColumnSlots layout(rows, from, keysGiven ? keyColumnNames() : QStringList());
    const size_t given = keysGiven ? size_t(keyColumnNames().size()) : 0;
    const std::array<QString, 3>* keys = nullptr; // the current element's, when given
    QString table;
    bool first = true;
    qlonglong element = 0;
    // The values are kept as cells, each read once by its own type: a text, an integer or NULL.
    // A row with any other value (a real, a blob, a date) is read again as QVariants. A text
    // equal to one read before shares its storage (flags, domains and initial values mostly
    // repeat from field to field, names and rules from table to table). The texts the rows share
    // are held by the rows' cells as they are, as are the key columns of the elements: a cell
    // points at such a text without holding it again. A column named twice is read twice.
    std::vector<db::Rows::CellValue> row(static_cast<size_t>(columns));
    RecordCells cells(size_t(layout.names.size()), size_t(std::max(0, columns - from)),
                      {rows.sharedTexts(), keysGiven ? elements->keyColumns : nullptr});
    const std::span<db::Rows::CellValue> values(row);
    while (rows.next()) {
        // A row is read in one call, but where its key columns follow the element's number: within
        // one element they repeat what was read, so only the rest is read, the key columns keeping
        // the element's first reading.
        rows.cells(0, keysInRows ? values.first(1) : values);
        const qlonglong e = elementOf(rows, row[0]);
        const bool newTable = first || e != element;
        element = e;
        if (keysInRows) {
            const int readFrom = newTable ? 1 : 4;
            rows.cells(readFrom, values.subspan(size_t(readFrom)));
        }
        if (newTable) {
            table = keysInRows ? Batch::tableOf(cellText(row[1]), cellText(row[2]), cellText(row[3]))
                               : elements->table(e);
            if (keysGiven)
                keys = &(*elements->keyColumns)[elements->at(e)];
            first = false;
        }
        Record::Cell* made = cells.nextRow();
        for (size_t k = 0; k < given; ++k) {
            made[k].text = &(*keys)[k];
            made[k].kind = Record::Cell::Text;
        }
        bool plain = true;
        for (int c = from; c < columns && plain; ++c)
            plain = cells.plainCell(row[size_t(c)], made[layout.slot[size_t(c)]]);
        if (plain) {
            put.put(table, cells.record(layout.names), newTable);
            continue;
        }
        cells.giveUpRow();
        if (newTable && keysInRows) {
            QVariant v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = rows.value(1 + c);
            table = Batch::tableOf(v[0].toString(), v[1].toString(), v[2].toString());
        }
        QVariantList read(layout.names.size());
        for (size_t k = 0; k < given; ++k)
            read[qsizetype(k)] = (*keys)[k];
        for (int c = from; c < columns; ++c) {
            QVariant v = rows.value(c);
            read[layout.slot[size_t(c)]] = v.isNull() ? QVariant() : std::move(v);
        }
        put.put(table, Record(layout.names, std::move(read)), newTable);
    }
}

bool selectListsByTable(db::Connection& connection, qint64& statements, const QString& sql,
                        const QVariantList& params, const Elements& elements, RecordSink put, bool keyColumns)
{
    db::Rows rows = connection.queryWhole(sql, params);
    ++statements;
    rows.shareRepeatedTexts();
    const int columns = rows.columnCount();
    const ColumnSlots layout(rows, 1, keyColumns ? keyColumnNames() : QStringList());
    const size_t given = keyColumns ? size_t(keyColumnNames().size()) : 0;
    RecordCells cells(size_t(layout.names.size()), size_t(std::max(0, columns - 1)),
                      {rows.sharedTexts(), keyColumns ? elements.keyColumns : nullptr});
    std::vector<db::Rows::CellValue> number(1);
    // Each column's list, kept from element to element with the storage of its cells' texts.
    std::vector<std::vector<db::Rows::CellValue>> lists(static_cast<size_t>(columns));
    while (rows.next()) {
        rows.cells(0, number);
        const size_t at = elements.at(elementOf(rows, number[0]));
        // Every list of an element holds one value of each of its rows, in the same order.
        qsizetype count = -1;
        for (int c = 1; c < columns; ++c) {
            const qsizetype n = rows.listCells(c, lists[size_t(c)]);
            if (n < 0 || (count >= 0 && n != count))
                return false;
            count = n;
        }
        if (count <= 0)
            continue;
        // The element's rows are made a column at a time: each list's values go to one place of
        // every row, one after another.
        const size_t made = size_t(count);
        const size_t width = layout.names.size();
        Record::Cell* const first = cells.nextRows(made);
        const std::array<QString, 3>& keys = (*elements.keyColumns)[at];
        for (size_t k = 0; k < given; ++k) {
            Record::Cell* to = first + k;
            for (size_t i = 0; i < made; ++i, to += width) {
                to->text = &keys[k];
                to->kind = Record::Cell::Text;
            }
        }
        for (int c = 1; c < columns; ++c) {
            const db::Rows::CellValue* from = lists[size_t(c)].data();
            Record::Cell* to = first + layout.slot[size_t(c)];
            for (size_t i = 0; i < made; ++i, to += width)
                if (!cells.plainCell(from[i], *to))
                    return false;
        }
        cells.putRecords(put.rowsOf(elements.tables[at], made), layout.names, made);
    }
    return true;
}

} // namespace qorx::xmlgen::detail

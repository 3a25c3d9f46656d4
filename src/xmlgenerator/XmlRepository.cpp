/*
 * Holds the parts of the repository that need no SQL: rows that change from shared cells to values
 * of their own, the thread that reads and frees batches, and the look-ups in a batch. Table codes
 * are compared without trailing blanks throughout, and a batch is filed under keys from tableOf,
 * so its look-ups must build theirs the same way. A look-up tells "not in this batch" from "in the
 * batch, but without rows", because only the first sends the caller to the repository.
 */
#include "XmlRepository.h"

#include "Vb.h"

#include <QSet>

#include <algorithm>
#include <cstring>

namespace qorx::xmlgen {

void Record::materialize() const
{
    if (!m_store)
        return;
    // All values are made before the store is released, since cells and texts belong to it. This
    // changes the row although the method is const, so two threads must not do it to one row at
    // once.
    QVariantList values;
    values.reserve(m_names.size());
    for (qsizetype i = 0; i < m_names.size(); ++i)
        values.append(cellAt(i).variant());
    m_values = std::move(values);
    m_store.reset();
}

QVariant& Record::operator[](const QString& column)
{
    // Cells are read-only, so the row needs values of its own before one can be handed out for
    // writing.
    materialize();
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names[i] == column)
            return m_values[i];
    // A new column gives this row its own list of names, if it shared one, and so a layout
    // different from its statement's other rows.
    m_names.append(column);
    m_values.append(QVariant());
    return m_values.last();
}

QString text(const Record& r, const char* column)
{
    return r.text(QLatin1StringView(column));
}

bool isNull(const Record& r, const char* column)
{
    return r.isNull(QLatin1StringView(column));
}

namespace {

QStringView withoutTrailingBlanks(QStringView s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

} // namespace

BatchThread::BatchThread() : m_thread([this] { loop(); }) {}

BatchThread::~BatchThread()
{
    {
        // Set under the lock, so that the thread cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

std::future<Batch> BatchThread::read(std::function<Batch()> readIt)
{
    std::packaged_task<Batch()> task(std::move(readIt));
    std::future<Batch> answer = task.get_future();
    {
        std::lock_guard lock(m_mutex);
        // There is one slot: a second read given before the first is taken up would replace it,
        // and the first future would end in a broken promise.
        m_read = std::move(task);
    }
    m_wake.notify_one();
    return answer;
}

void BatchThread::letGo(Batch&& spent)
{
    {
        std::lock_guard lock(m_mutex);
        m_spent.push_back(std::move(spent));
    }
    m_wake.notify_one();
}

void BatchThread::loop()
{
    for (;;) {
        std::vector<Batch> spent;
        std::packaged_task<Batch()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_read.valid() || !m_spent.empty(); });
            // The order matters: spent batches first, then a waiting read, and the stop only when
            // neither is left, so work already given is finished.
            if (!m_spent.empty())
                spent.swap(m_spent);
            else if (m_read.valid())
                task = std::move(m_read);
            else
                return;
        }
        // Freed outside the lock, and before the next read, whose rows take the room they leave.
        spent.clear();
        if (task.valid())
            task();
    }
}

std::optional<TableCodeList> eachTableOnce(const TableCodeList& tables)
{
    // A table listed twice is rare: the codes' hashes, sorted, tell whether any two may be the
    // same table, without a set of texts for the whole selection.
    auto hashOf = [](const TableCode& t) {
        return qHashMulti(0, withoutTrailingBlanks(t.pac), withoutTrailingBlanks(t.mod),
                          withoutTrailingBlanks(t.tbl));
    };
    std::vector<size_t> hashes;
    hashes.reserve(size_t(tables.size()));
    for (const TableCode& t : tables)
        hashes.push_back(hashOf(t));
    std::sort(hashes.begin(), hashes.end());
    // Equal hashes may still belong to different tables. The pass below then compares the codes
    // themselves and simply returns the full list.
    if (std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end())
        return std::nullopt;
    QSet<QString> seen;
    TableCodeList once;
    for (const TableCode& t : tables) {
        // The separator keeps "ab" + "c" apart from "a" + "bc".
        const QString key = withoutTrailingBlanks(t.pac) + QChar(0x1f) + withoutTrailingBlanks(t.mod) +
                            QChar(0x1f) + withoutTrailingBlanks(t.tbl);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        once.push_back(t);
    }
    once.squeeze();
    return once;
}

CodeParts splitCode(const QString& code)
{
    // "abcde100" gives "ab", "cde" and "100"; a code too short leaves the later parts empty.
    return {vb::RTrim(code.left(2)), vb::RTrim(code.mid(2, 3)), vb::RTrim(code.mid(5))};
}

QString Batch::tableOf(QStringView pac, QStringView mod, QStringView tbl)
{
    pac = withoutTrailingBlanks(pac);
    mod = withoutTrailingBlanks(mod);
    tbl = withoutTrailingBlanks(tbl);
    // Made in one piece: every look-up of a batch's rows makes a key, and appending each piece
    // costs a call and a check of the room for each.
    QString key(pac.size() + mod.size() + tbl.size() + 2, Qt::Uninitialized);
    QChar* to = key.data();
    auto put = [&to](QStringView piece) {
        std::memcpy(static_cast<void*>(to), piece.data(), size_t(piece.size()) * sizeof(QChar));
        to += piece.size();
    };
    put(pac);
    *to++ = QChar(0x1f);
    put(mod);
    *to++ = QChar(0x1f);
    put(tbl);
    return key;
}

QString Batch::objectTable(const ObjectKey& key) const
{
    // The batch holds its own values trimmed, so only the key's side is trimmed here.
    if (tables.empty() || key.mprf != mprf || withoutTrailingBlanks(key.vers) != vers ||
        withoutTrailingBlanks(key.rele) != rele || withoutTrailingBlanks(key.cust) != cust)
        return {};
    QString table = tableOf(key.pac, key.mod, key.tbl);
    return tables.contains(table) ? table : QString();
}

const std::vector<Record>* Batch::dictionary(const ByTable& byTable, const QString& appl,
                                             const QString& tableCode) const
{
    if (tables.empty() || withoutTrailingBlanks(appl) != this->appl)
        return nullptr;
    const QString table = tableOf(QStringView(tableCode).left(2), QStringView(tableCode).mid(2, 3),
                                  QStringView(tableCode).mid(5));
    if (!tables.contains(table))
        return nullptr;
    // A table the batch holds without rows gets this empty list, not null, so it is not read
    // again.
    static const std::vector<Record> none;
    const auto it = byTable.find(table);
    return it == byTable.end() ? &none : &it->second;
}

Batch XmlRepository::readBatch(const ReadAhead&)
{
    // A batch without tables answers each look-up with "not held".
    return {};
}

std::optional<Record> fieldNamed(const std::vector<Record>& rows, const QString& name)
{
    // Compared where the name is held: a lookup passes over every field before its own. The
    // name's place is looked up once for the rows of one layout.
    const void* layout = nullptr;
    qsizetype slot = -1;
    for (const Record& r : rows) {
        // The place is looked up again when the layout changes. If the column is missing it is -1,
        // and then only an empty name matches.
        if (r.layout() != layout || !layout) {
            layout = r.layout();
            slot = r.indexOf(QLatin1StringView("fdnm"));
        }
        if (r.textEquals(slot, name))
            return r;
    }
    return std::nullopt;
}

} // namespace qorx::xmlgen

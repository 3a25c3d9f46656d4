#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "TextHash.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qorx::xmlgen {

// One row as the generator sees it: lower-case column names to values; a NULL column holds a
// null QVariant and a missing column reads as NULL. The rows of one statement share one list of
// names (implicitly shared), so a row costs its values alone, and a lookup is a scan of a few
// names rather than a hash of the name: the readers look up every value of every row by name.
//
// Rows read ahead hold their values as cells (a text, an integer or NULL) rather than
// QVariants: most values are only ever read as text. The first look at a value through a
// QVariant turns the row's cells into the QVariants the statement would have given.
class Record
{
public:
    struct Cell
    {
        enum Kind : quint8 { Null, Text, Integer };
        // A text is held once by the store of its cells (CellStore::texts, or one of the
        // CellStore::holders), however many of them read it: a cell made or freed touches no
        // text's count of holders, which the run's two threads would otherwise pass between them
        // for every cell.
        // Made by their reader, each assigned once: without values of their own until then, so
        // that the room for a batch's cells is taken without writing each cell twice. Cell()
        // is a NULL.
        const QString* text;
        qlonglong number;
        Kind kind;
        QVariant variant() const
        {
            return kind == Text ? QVariant(*text) : kind == Integer ? QVariant(number) : QVariant();
        }
        // As the QVariant's toString reads it.
        QString toText() const
        {
            return kind == Text ? *text : kind == Integer ? QString::number(number) : QString();
        }
    };

    Record() = default;
    // `names` unique, `values` in their order.
    Record(QStringList names, QVariantList values) : m_names(std::move(names)), m_values(std::move(values)) {}
    // The cells of many rows of one statement, row after row, and the texts they read: the rows
    // of a batch share one block rather than each taking one of its own. Neither grows beyond the
    // room it was made with, so that a cell and a text never move.
    struct CellStore
    {
        // Room for `room` cells, the first `used` of them made: the room is taken without
        // writing the cells (see Cell).
        std::unique_ptr<Cell[]> cells;
        size_t used = 0, room = 0;
        std::vector<QString> texts;
        // What else holds texts the cells read: the texts an answer's rows shared, held whole
        // rather than each again here.
        std::vector<std::shared_ptr<const void>> holders;
    };
    // The row whose cells start at `first` in `cells`.
    Record(QStringList names, std::shared_ptr<const CellStore> cells, qsizetype first)
        : m_names(std::move(names)), m_store(std::move(cells)), m_first(first)
    {
    }

    qsizetype indexOf(QLatin1StringView column) const
    {
        // Names are a few ASCII letters: compared here character by character, which costs less
        // than the library's general comparison of two encodings.
        const qsizetype n = column.size();
        const char* wanted = column.data();
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // Most names have four letters: one such name is compared as one 64-bit word.
        if (n == 4) {
            const quint64 key = quint64(uchar(wanted[0])) | quint64(uchar(wanted[1])) << 16 |
                                quint64(uchar(wanted[2])) << 32 | quint64(uchar(wanted[3])) << 48;
            for (qsizetype i = 0; i < m_names.size(); ++i) {
                if (m_names[i].size() != 4)
                    continue;
                quint64 name = 0;
                std::memcpy(&name, m_names[i].constData(), sizeof name);
                if (name == key)
                    return i;
            }
            return -1;
        }
#endif
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            if (m_names[i].size() != n)
                continue;
            const QChar* name = m_names[i].constData();
            qsizetype k = 0;
            while (k < n && name[k].unicode() == static_cast<uchar>(wanted[k]))
                ++k;
            if (k == n)
                return i;
        }
        return -1;
    }
    qsizetype indexOf(const QString& column) const { return m_names.indexOf(column); }
    const QVariant* find(QLatin1StringView column) const { return at(indexOf(column)); }
    const QVariant* find(const QString& column) const { return at(indexOf(column)); }
    QVariant value(const QString& column) const { return valueIn(indexOf(column)); }
    QVariant value(QLatin1StringView column) const { return valueIn(indexOf(column)); }
    // The value as text (NULL and a missing column give the empty text), as QVariant::toString
    // reads it.
    QString text(QLatin1StringView column) const { return textIn(indexOf(column)); }
    bool isNull(QLatin1StringView column) const { return isNullIn(indexOf(column)); }
    // The same by the column's place (from indexOf; -1 for none), for readers of many rows of one
    // layout.
    QString textIn(qsizetype slot) const
    {
        if (slot < 0)
            return {};
        if (m_store)
            return cellAt(slot).toText();
        const QVariant& v = m_values.at(slot);
        return v.isNull() ? QString() : v.toString();
    }
    // The same without a copy where the value is a text: any other value is read into `scratch`,
    // which the answer then is.
    const QString& textIn(qsizetype slot, QString& scratch) const
    {
        if (const QString* t = textAtSlot(slot))
            return *t;
        scratch = textIn(slot);
        return scratch;
    }
    bool isNullIn(qsizetype slot) const
    {
        if (slot < 0)
            return true;
        return m_store ? cellAt(slot).kind == Cell::Null : m_values.at(slot).isNull();
    }
    QVariant valueIn(qsizetype slot) const
    {
        if (slot < 0)
            return QVariant();
        return m_store ? cellAt(slot).variant() : m_values.at(slot);
    }
    // The value when it is a text, else null.
    const QString* textAt(QLatin1StringView column) const { return textAtSlot(indexOf(column)); }
    // Whether the value is an integer (a 64-bit one, as the engines give them), and which.
    bool integerAt(QLatin1StringView column, qlonglong& out) const { return integerAtSlot(indexOf(column), out); }
    // The same by the column's place (from indexOf; -1 for none).
    const QString* textAtSlot(qsizetype i) const
    {
        if (i < 0)
            return nullptr;
        if (m_store)
            return cellAt(i).kind == Cell::Text ? cellAt(i).text : nullptr;
        const QVariant& v = m_values.at(i);
        return v.typeId() == QMetaType::QString ? static_cast<const QString*>(v.constData()) : nullptr;
    }
    bool integerAtSlot(qsizetype i, qlonglong& out) const
    {
        if (i < 0)
            return false;
        if (m_store) {
            const Cell& c = cellAt(i);
            if (c.kind != Cell::Integer)
                return false;
            out = c.number;
            return true;
        }
        const QVariant& v = m_values.at(i);
        if (v.typeId() != QMetaType::LongLong)
            return false;
        out = *static_cast<const qlonglong*>(v.constData());
        return true;
    }
    // The value as QVariant::toLongLong reads it, an integer without a QVariant on the way.
    qlonglong wholeNumberIn(qsizetype slot) const
    {
        qlonglong n = 0;
        return integerAtSlot(slot, n) ? n : valueIn(slot).toLongLong();
    }
    // Rows with the same layout (of one statement) have each column at the same place.
    const void* layout() const { return m_names.constData(); }
    // Whether the value at `slot` (from indexOf; -1 for none) reads as `s`: NULL and a missing
    // column as the empty text.
    bool textEquals(qsizetype slot, const QString& s) const
    {
        if (slot < 0)
            return s.isEmpty();
        if (m_store) {
            const Cell& c = cellAt(slot);
            return c.kind == Cell::Text ? *c.text == s : c.kind == Cell::Integer ? QString::number(c.number) == s
                                                                                : s.isEmpty();
        }
        const QVariant& v = m_values.at(slot);
        if (v.isNull())
            return s.isEmpty();
        return v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) == s
                                                : v.toString() == s;
    }
    bool contains(const QString& column) const { return indexOf(column) >= 0; }
    // The value of the column, a new NULL column when the row has none.
    QVariant& operator[](const QString& column);
    void insert(const QString& column, QVariant value) { (*this)[column] = std::move(value); }
    void reserve(qsizetype n)
    {
        materialize();
        m_names.reserve(n);
        m_values.reserve(n);
    }
    qsizetype size() const { return m_names.size(); }
    bool isEmpty() const { return m_names.isEmpty(); }

    class const_iterator
    {
    public:
        const_iterator(const Record* r, qsizetype i) : m_r(r), m_i(i) {}
        const QString& key() const { return m_r->m_names[m_i]; }
        const QVariant& value() const { return m_r->m_values.at(m_i); }
        const QVariant& operator*() const { return value(); }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }

    private:
        const Record* m_r;
        qsizetype m_i;
    };
    const_iterator constBegin() const
    {
        materialize();
        return {this, 0};
    }
    const_iterator constEnd() const { return {this, m_names.size()}; }
    const_iterator begin() const { return constBegin(); }
    const_iterator end() const { return constEnd(); }

private:
    const QVariant* at(qsizetype i) const
    {
        if (i < 0)
            return nullptr;
        materialize();
        return m_values.constData() + i;
    }
    // Cells become QVariants once, all together, so that a QVariant handed out stays where it is.
    void materialize() const;

    QStringList m_names;
    mutable QVariantList m_values;
    const Cell& cellAt(qsizetype slot) const
    {
        return m_store->cells[size_t(m_first + slot)];
    }
    mutable std::shared_ptr<const CellStore> m_store; // none once the values are QVariants
    qsizetype m_first = 0;
};

QString text(const Record& r, const char* column); // NULL gives ""
bool isNull(const Record& r, const char* column);

// A mapping object's key: profile, VRC and target table.
struct ObjectKey
{
    qint64 mprf = 0;
    QString vers, rele, cust; // as the rows hold them
    QString pac, mod, tbl;
    QString code() const { return pac + mod + tbl; }
};

// A table of a run's selection, its code as the dictionary row holds it. A run keeps the codes of
// all its tables, so they are kept small.
struct TableCode
{
    QString pac, mod, tbl;
    bool operator==(const TableCode&) const = default;
};

// The table codes of a run's selection, packed into one text: a run keeps the codes of all its
// tables (tens of thousands in a real profile), so each costs its characters, not three strings.
class TableCodeList
{
public:
    void push_back(const TableCode& code)
    {
        m_text += code.pac;
        m_ends.push_back(m_text.size());
        m_text += code.mod;
        m_ends.push_back(m_text.size());
        m_text += code.tbl;
        m_ends.push_back(m_text.size());
    }
    qsizetype size() const { return qsizetype(m_ends.size() / 3); }
    bool empty() const { return m_ends.empty(); }
    TableCode operator[](qsizetype i) const
    {
        const qsizetype start = i == 0 ? 0 : m_ends[size_t(3 * i - 1)];
        const qsizetype pacEnd = m_ends[size_t(3 * i)], modEnd = m_ends[size_t(3 * i + 1)],
                        tblEnd = m_ends[size_t(3 * i + 2)];
        return {m_text.mid(start, pacEnd - start), m_text.mid(pacEnd, modEnd - pacEnd),
                m_text.mid(modEnd, tblEnd - modEnd)};
    }
    // Trims the spare room left by reading.
    void squeeze()
    {
        m_text.squeeze();
        m_ends.shrink_to_fit();
    }

    class const_iterator
    {
    public:
        const_iterator(const TableCodeList* list, qsizetype i) : m_list(list), m_i(i) {}
        TableCode operator*() const { return (*m_list)[m_i]; }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const TableCodeList* m_list;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    QString m_text;
    std::vector<qsizetype> m_ends; // the end of each code's package, module and table in m_text
};

// The objects a run takes next, so that their rows can be read together: their headers, rules,
// main-query parts and functions under one profile and VRC, and their target tables' dictionary
// rows. Reads for other keys are sent one by one, as without it.
struct ReadAhead
{
    qint64 mprf = 0;
    QString vers, rele, cust;
    QStringList statuses; // the header's status filter
    QString targetAppl;
    std::vector<TableCode> tables; // package cut to 2 characters, module to 3, as the run binds them
    bool legacyParts = false;      // main-query parts in the order of legacyQueryParts, not queryParts
    // Whether a batch may be read on a second thread while the batch before is written: in about a
    // third less wall time than reading it in turn, but for more processor time (the rows are made
    // on one processor and written from another), about a quarter more from SQLite, where the
    // reading is this program's work alone. Without it, SQLite's batches are read in turn, and a
    // server is sent the statements of the next batch before the batch before is written
    // (XmlRepository::sendBatchAhead), so that it works on them meanwhile, and their answers are
    // read in turn: from PostgreSQL in less wall time and a fifth less processor time than on the
    // second thread.
    bool readsAside = true;
};

// The rows of the objects a ReadAhead names, read together, by table (package, module and table,
// blank-trimmed). A value: made whole by the read and never changed afterwards, held by the run
// while it writes the batch's documents and dropped with them. The look-ups say whether the batch
// holds what is asked for; what it does not hold is read from the repository.
struct Batch
{
    using ByTable = std::unordered_map<QString, std::vector<Record>, TextHash, std::equal_to<>>;

    qint64 mprf = 0;
    QString vers, rele, cust, appl; // blank-trimmed
    QStringList statuses;
    bool legacyParts = false;
    std::unordered_set<QString, TextHash, std::equal_to<>> tables;
    std::unordered_map<QString, Record, TextHash, std::equal_to<>> headers, functions;
    ByTable rules, parts, fields, indexes;

    // The key a batch files a table's rows under: package, module and table, blank-trimmed.
    static QString tableOf(QStringView pac, QStringView mod, QStringView tbl);
    // The table of the key when the batch holds its object (profile, VRC and table), else empty.
    QString objectTable(const ObjectKey& key) const;
    // The rows of `byTable` (fields or indexes) of a table of the batch's application, else null.
    const std::vector<Record>* dictionary(const ByTable& byTable, const QString& appl, const QString& tableCode) const;
};

// Table-range bounds of a run, already cut to their widths.
struct TableRange
{
    QString fromPac, toPac, fromMod, toMod, fromTbl, toTbl;
};

// What the generator reads from the repository. The statements behind it bind every value; the
// dictionary reads are served from rows fetched once per table or application, so a document
// costs a fixed number of statements whatever its field count. Rows of one table are kept while
// the objects that use them are processed, rows of a whole application (domains) for the run.
// Every method throws QorxError when the data access fails.
class XmlRepository
{
public:
    virtual ~XmlRepository() = default;

    // Told by a run when it is done with one object: rows kept for that object alone may go, so
    // that a run's memory does not grow with its objects. Rows read afterwards are read again.
    virtual void objectDone() {}
    // Told by a run as it starts: nothing read before it is served to it, so that a repository a
    // host keeps for several runs never answers with rows of an earlier one.
    virtual void runStarts() {}
    // Told when the operation that started a run has ended, whichever way: whatever the repository
    // holds open for the run (its read of one state of the repository) ends here.
    virtual void runEnds() {}
    // The rows of the objects `next` names, read together (a few statements for many objects). Nothing
    // by default: every read then goes to the methods below.
    virtual Batch readBatch(const ReadAhead& next);
    // How the batches of `ahead` after the first may be read: in turn when the run needs each; on a
    // second thread while the run's thread reads through the other methods (the repository orders
    // the two on its session itself); or in turn, their statements sent before (sendBatchAhead),
    // with reads through the other methods between the two.
    enum class BatchReading { InTurn, Aside, SentAhead };
    virtual BatchReading batchReading(const ReadAhead& /*ahead*/) { return BatchReading::InTurn; }
    // The statements readBatch(next) runs sent now; readBatch takes their answers in turn.
    virtual void sendBatchAhead(const ReadAhead& /*next*/) {}

    // zqmap100 / zqmap105
    virtual std::optional<Record> profile(qint64 mprf) = 0;
    virtual std::optional<Record> profileByVrc(const QString& vers, const QString& rele, const QString& cust) = 0;
    virtual std::optional<Record> developmentVrc(qint64 mprf) = 0;

    // zqddi140 rows (cpac, cmod, flno) of the application: by code list, or inside the range box.
    virtual TableCodeList targetTables(const QString& appl, const QStringList& codes) = 0;
    virtual TableCodeList targetTables(const QString& appl, const TableRange& range) = 0;

    // zqmap120 header of the key; with `statuses` empty no status filter applies.
    virtual std::optional<Record> header(const ObjectKey& key, const QStringList& statuses) = 0;
    // zqmap140 rules of the key by dnum (held until the next call: a document walks them once);
    // zqmap130 parts by source table; zqmap160 functions.
    virtual const std::vector<Record>& rules(const ObjectKey& key) = 0;
    virtual std::vector<Record> queryParts(const ObjectKey& key) = 0;
    virtual std::optional<Record> functions(const ObjectKey& key) = 0;
    // zqmap170: the base of a child table, and the child codes of a base.
    virtual std::optional<Record> mscriptBase(const ObjectKey& child) = 0;
    virtual QStringList mscriptChildren(const ObjectKey& base) = 0;
    // zqmap300
    virtual bool hasSplitDefinition(const QString& targetCode) = 0;
    virtual std::optional<Record> splitDefinition(const QString& targetCode, const QString& sourceCode) = 0;

    // Dictionary (zqddi150 by fdno, zqddi160 by sern, zqddi200 by indn, zqddi220, zqddi230).
    virtual const std::vector<Record>& fields(const QString& appl, const QString& tableCode) = 0;
    virtual std::vector<Record> childFields(const QString& appl, const QString& tableCode, const QString& field) = 0;
    virtual const std::vector<Record>& indexes(const QString& appl, const QString& tableCode) = 0;
    // A domain by its code as fields carry it (package + domain name).
    virtual std::optional<Record> domain(const QString& appl, const QString& domainCode) = 0;
    // The value of an enumeration constant "domaincode.constant"; nullopt when not found.
    virtual std::optional<QVariant> enumConstant(const QString& appl, const QString& key) = 0;

    // Legacy sources (reads of the legacy generator). Application codes are bound blank-trimmed;
    // where a name is compared without regard to case, both sides go through the engine's
    // lower(). Each legacy dictionary read is served once per application or per name and kept.

    // zqmap101: the parent profiles of a profile, level by level.
    virtual QList<qint64> parentProfiles(qint64 mprf) = 0;
    // zqddi100: whether the application is a target-ERP dictionary (a row with extn = 1).
    virtual bool isTargetErpApplication(const QString& appl) = 0;
    // zqddi101: the connection of an application.
    virtual std::optional<Record> applicationConnection(const QString& appl) = 0;
    // zqlgy140 rows (cpac, cmod, flno) of the application, by code list (package 2 characters,
    // module 3, the rest the table or file name, so codes of any length) or inside the range box.
    virtual TableCodeList legacyTables(const QString& appl, const QStringList& codes) = 0;
    virtual TableCodeList legacyTables(const QString& appl, const TableRange& range) = 0;
    // zqlgy140 rows whose name equals `name` without regard to case, by package, module and name.
    virtual const std::vector<Record>& legacyTableRows(const QString& appl, const QString& name) = 0;
    // zqlgy141 rows of the application, by package, module and name.
    virtual const std::vector<Record>& legacyFiles(const QString& appl) = 0;
    // zqlgy150 rows whose table or file name equals `name` without regard to case, by seqn.
    virtual const std::vector<Record>& legacyFields(const QString& appl, const QString& name) = 0;
    // zqlgy115 (code, ival, oval) by code and input value.
    virtual std::vector<Record> conversionCodes() = 0;
    // zqlib100: the highest of `profiles` that holds a function of the name (without regard to case).
    virtual std::optional<qint64> libraryFunctionProfile(const QString& name, const QList<qint64>& profiles) = 0;
    // zqlib100: the function of the name (without regard to case) under a profile and VRC.
    virtual std::optional<Record> libraryFunction(qint64 mprf, const QString& vers, const QString& rele,
                                                  const QString& cust, const QString& name) = 0;
    // zqmap130 parts by source table, part letters descending.
    virtual std::vector<Record> legacyQueryParts(const ObjectKey& key) = 0;
    // zqmap300: the target tables that have split definitions, and the definitions of one.
    virtual QStringList splitTargets() = 0;
    virtual std::vector<Record> splitDefinitions(const QString& targetCode) = 0;
};

// The row of `rows` (a table's fields) whose field name is `name`.
std::optional<Record> fieldNamed(const std::vector<Record>& rows, const QString& name);

// The tables of a selection, each once, in the order of its first row: a table code names one
// table of an application, so a second row of the same code (package, module and table without
// their trailing blanks) in the dictionary's table list is the same table listed twice. Nothing
// when no table is listed twice.
std::optional<TableCodeList> eachTableOnce(const TableCodeList& tables);

// The most objects one batch takes. A batch is read while the one before it is written: 32 objects
// keep the two in step on either engine, and the rows being written from in the processor's caches;
// a larger batch only makes the run wait longer for its first and after its last reading.
inline constexpr qsizetype ObjectsPerBatch = 32;

// The second thread of a run, kept for the whole run: it runs the reads it is given in turn, each
// answered through its future (a read's failure with it), and frees the batches the run is done
// with. A thread started for every batch reads each batch a fifth slower than one that keeps its
// stack and heap, and its making costs the run's thread; a batch freed by the run's thread, its
// thousands of rows made on this one, costs the run's thread the freeing. Constructing it
// throws std::system_error when no thread is to be had; destroying it waits for what it was given.
class BatchThread
{
public:
    BatchThread();
    ~BatchThread();
    BatchThread(const BatchThread&) = delete;
    BatchThread& operator=(const BatchThread&) = delete;

    // One read at a time: the run asks for the next batch once it holds the one before.
    std::future<Batch> read(std::function<Batch()> readIt);
    // Frees `spent` on this thread, before the next read it is given.
    void letGo(Batch&& spent);

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::packaged_task<Batch()> m_read;
    std::vector<Batch> m_spent;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once everything it uses is made
};

// Runs `handle(table, batch)` on each of `tables` in turn, `batch` holding the rows of the objects
// taken with it: a few statements for many objects. `ahead` names what every batch shares; its
// tables are filled here. A table listed twice is handled once. The run holds two batches at
// most: the one it writes from and the future of the next. The first batches are small and each
// twice the one before, so the first documents are written as soon as a few objects are read.
// The first batch is read in turn; when the repository allows it, each later one is read while
// the batch before it is written, on one second thread kept for the run (BatchThread), which
// also frees each batch once its documents are written; or its statements are sent before the
// batch before is written and their answers read in turn; else each is read in turn when it is
// needed. A read that fails on the second thread fails the run where it takes that batch, with
// the error of the read; the second thread has ended before the run returns or throws.
template <typename Handle>
void forEachInBatches(XmlRepository& repo, ReadAhead ahead, const TableCodeList& selection, Handle handle)
{
    const std::optional<TableCodeList> once = eachTableOnce(selection);
    const TableCodeList& tables = once ? *once : selection;
    auto batchOf = [&](qsizetype first, qsizetype size) {
        ReadAhead next = ahead;
        for (qsizetype k = first; k < std::min(first + size, tables.size()); ++k)
            next.tables.push_back(tables[k]);
        return next;
    };
    std::optional<XmlRepository::BatchReading> reading; // asked once a second batch is wanted
    // Declared before the future of the next batch: whatever way the run ends, a read still under
    // way on the second thread is waited for before the repository may end the run's read.
    std::optional<BatchThread> second;
    auto read = [&repo, &second](ReadAhead next, bool onSecondThread) {
        auto readIt = [&repo, next = std::move(next)] { return repo.readBatch(next); };
        if (onSecondThread) {
            try {
                if (!second)
                    second.emplace();
                return second->read(readIt);
            } catch (const std::system_error&) {
                // No thread to be had: read in turn.
            }
        }
        return std::async(std::launch::deferred, std::move(readIt));
    };
    std::future<Batch> next;
    qsizetype size = std::max<qsizetype>(1, ObjectsPerBatch / 4);
    next = read(batchOf(0, size), false);
    for (qsizetype first = 0; first < tables.size();) {
        Batch taken = next.get();
        const Batch& batch = taken;
        const qsizetype following = std::min(ObjectsPerBatch, size * 2);
        if (first + size < tables.size()) {
            if (!reading)
                reading = repo.batchReading(ahead);
            ReadAhead after = batchOf(first + size, following);
            if (*reading == XmlRepository::BatchReading::SentAhead)
                repo.sendBatchAhead(after);
            next = read(std::move(after), *reading == XmlRepository::BatchReading::Aside);
        }
        for (qsizetype i = first; i < std::min(first + size, tables.size()); ++i) {
            handle(tables[i], batch);
            repo.objectDone();
        }
        if (second)
            second->letGo(std::move(taken));
        first += size;
        size = following;
    }
}

// Splits a table code into its three columns, blanks trimmed as the rows hold them: package 2
// characters, module 3, the rest the table number (or, for a legacy table, its name).
struct CodeParts
{
    QString pac, mod, tbl;
};
CodeParts splitCode(const QString& code);

} // namespace qorx::xmlgen

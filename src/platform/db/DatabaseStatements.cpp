#include "DatabaseInternal.h"

#include "AsciiText.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <utility>

namespace qorx::db {

// ---------------------------------------------------------------------------------------------
// The cursor: when rows end and when a failure counts, for every engine

namespace {

const QString kOvertaken =
    QStringLiteral("another statement was sent on this connection while these rows were read");
const QString kClosed = QStringLiteral("the connection was closed while these rows were read");

QString unreadRows(const QString& sql)
{
    return QStringLiteral("The rows of the statement \"%1\" could not be read").arg(sql.simplified());
}

} // namespace

Cursor::Cursor(Backend& backend, QString sql)
    : m_backend(&backend), m_sql(std::move(sql)), m_sent(backend.sent())
{
    backend.attach(*this);
}

Cursor::~Cursor()
{
    if (m_backend)
        m_backend->unlink(*this);
}

bool Cursor::next()
{
    if (m_state == State::Ended)
        return false;
    if (m_state == State::Broken)
        throw *m_broken;
    // One error object for all the rows' steps, written only by a failure: a row costs no error
    // object of its own.
    QSqlError& error = m_stepError;
    if (m_backend->sent() != m_sent)
        return settle(rest(error), error, kOvertaken);
    const Step step = fetch(error);
    if (step == Step::Row)
        return true;
    return settle(step, error, QString());
}

// Rows interrupted (`why`) end where no row was left; otherwise they are broken and stay so.
bool Cursor::settle(Step step, const QSqlError& error, const QString& why)
{
    if (step == Step::End) {
        m_state = State::Ended;
        return false;
    }
    if (step == Step::Failed) {
        dropStatement();
        breakWith(QString(), &error);
    } else {
        breakWith(why, nullptr);
    }
    throw *m_broken;
}

void Cursor::breakWith(const QString& why, const QSqlError* error)
{
    m_state = State::Broken;
    const ConnectionInfo& info = m_backend ? m_backend->info() : ConnectionInfo();
    if (error) {
        try {
            failWith(info, unreadRows(m_sql), *error, m_backend ? m_backend->sessionProcess() : 0);
        } catch (const QorxError& e) {
            m_broken = e;
        }
    } else {
        m_broken = QorxError(DatabaseError, QStringLiteral("qorx::db"),
                             QStringLiteral("%1: %2 [%3]").arg(unreadRows(m_sql), why, info.redacted()));
    }
    release();
}

namespace {

// Whether the `size` units at `held` are the ASCII `bytes`, unit for byte: eight at a time where
// the processor compares eight units in one step. A byte from 0x80 up is part of a character of
// several bytes, which no single unit equals even where its value does.
bool sameAscii(const char16_t* held, const char* bytes, qsizetype size)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
        const __m128i narrow = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(narrow) != 0)
            return false;
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_unpacklo_epi8(narrow, zero), units)) != 0xffff)
            return false;
    }
#endif
    for (; i < size; ++i)
        if (uchar(bytes[i]) >= 0x80 || held[i] != uchar(bytes[i]))
            return false;
    return true;
}

// Whether `text` is a text (not null) of the ASCII `bytes`.
bool holdsAscii(const QString& text, QByteArrayView bytes)
{
    return !text.isNull() && text.size() == bytes.size() &&
           sameAscii(reinterpret_cast<const char16_t*>(text.constData()), bytes.data(), bytes.size());
}

// The first eight bytes (at most) of `bytes` in one word, the rest of it zero. A shorter text is
// read in two loads that overlap, never a byte at a time: most texts kept are that short.
quint64 leadingWord(const char* bytes, qsizetype size)
{
    if (size >= 8) {
        quint64 word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }
    if (size >= 4) {
        quint32 low, high;
        std::memcpy(&low, bytes, sizeof low);
        std::memcpy(&high, bytes + size - 4, sizeof high);
        return quint64(low) | (quint64(high) << (8 * (size - 4)));
    }
    if (size > 0)
        return quint64(uchar(bytes[0])) | (quint64(uchar(bytes[size / 2])) << (8 * (size / 2))) |
               (quint64(uchar(bytes[size - 1])) << (8 * (size - 1)));
    return 0;
}

// A hash of the bytes taken eight at a time, `leading` the first eight (a text's slot is picked by
// its low bits).
size_t bytesHash(quint64 leading, const char* bytes, qsizetype size)
{
    constexpr quint64 mix = 0xff51afd7ed558ccdULL;
    quint64 hash = (0x9e3779b97f4a7c15ULL ^ quint64(size) ^ leading) * mix;
    for (qsizetype i = 8; i < size; i += 8) {
        hash ^= hash >> 32;
        hash = (hash ^ leadingWord(bytes + i, std::min<qsizetype>(8, size - i))) * mix;
    }
    // Every bit of the word into the low ones that pick a slot: a product's low bits depend only on
    // the word's low bytes, and texts that differ only past their first bytes (names of one table,
    // "abf001" ... "abf039") would otherwise crowd into a few slots and their neighbours.
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    return size_t(hash ^ (hash >> 33));
}

} // namespace

bool takeAsciiText(QByteArrayView bytes, QString& text)
{
    // The held text is kept when the bytes are ASCII and the same units; a null text is no empty
    // one: it is replaced, never kept.
    if (holdsAscii(text, bytes))
        return true;
    if (!isAsciiText(bytes.data(), bytes.size()))
        return false;
    text = QString::fromLatin1(bytes);
    return true;
}

const QString* RepeatedTexts::keep(int column, QByteArrayView bytes)
{
    if (size_t(column) >= m_lastIn.size())
        m_lastIn.resize(size_t(column) + 1);
    Last& last = m_lastIn[size_t(column)];
    const qsizetype size = bytes.size();
    const quint64 leading = leadingWord(bytes.data(), size);
    // The text of the row before in the same column needs no look-up. A kept text is ASCII: its
    // first eight characters are its first word, and only a longer one has more to compare.
    if (last.size == size && last.leading == leading &&
        (size <= 8 ||
         sameAscii(reinterpret_cast<const char16_t*>(last.text->constData()) + 8, bytes.data() + 8, size - 8)))
        return last.text;
    if (m_slots.empty())
        m_slots.resize(64);
    const size_t mask = m_slots.size() - 1;
    const size_t hash = bytesHash(leading, bytes.data(), size);
    size_t at = hash & mask;
    for (; m_slots[at].text; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.hash == hash && slot.text->size() == size && slot.leading == leading &&
            (size <= 8 || sameAscii(reinterpret_cast<const char16_t*>(slot.text->constData()) + 8,
                                    bytes.data() + 8, size - 8))) {
            last = Last{slot.text, leading, size};
            return slot.text;
        }
    }
    if (qsizetype(m_texts->size()) == MaxKept || !isAsciiText(bytes.data(), bytes.size()))
        return nullptr;
    const QString* kept = &m_texts->emplace_back(QString::fromLatin1(bytes));
    m_slots[at] = Slot{kept, hash, leading};
    if (2 * m_texts->size() > m_slots.size()) {
        std::vector<Slot> grown(m_slots.size() * 2);
        const size_t wider = grown.size() - 1;
        for (const Slot& slot : m_slots) {
            if (!slot.text)
                continue;
            size_t to = slot.hash & wider;
            while (grown[to].text)
                to = (to + 1) & wider;
            grown[to] = slot;
        }
        m_slots = std::move(grown);
    }
    last = Last{kept, leading, size};
    return kept;
}

const QString* RepeatedTexts::keepAt(int column, size_t place, QByteArrayView bytes)
{
    if (size_t(column) >= m_placed.size())
        m_placed.resize(size_t(column) + 1);
    std::vector<Last>& placed = m_placed[size_t(column)];
    if (place >= placed.size())
        placed.resize(place + 1);
    Last& before = placed[place];
    const qsizetype size = bytes.size();
    const quint64 leading = leadingWord(bytes.data(), size);
    if (before.size == size && before.leading == leading &&
        (size <= 8 || sameAscii(reinterpret_cast<const char16_t*>(before.text->constData()) + 8,
                                bytes.data() + 8, size - 8)))
        return before.text;
    const QString* kept = keep(column, bytes);
    before = kept ? Last{kept, leading, size} : Last{};
    return kept;
}

bool RepeatedTexts::take(int column, QByteArrayView bytes, QString& text)
{
    if (holdsAscii(text, bytes))
        return true;
    if (const QString* kept = keep(column, bytes)) {
        text = *kept;
        return true;
    }
    // Past the bound an ASCII text is read into storage of its own.
    return takeAsciiText(bytes, text);
}

void keepOrTake(QString& text, QString&& read)
{
    // A null text is no empty one: it is replaced, never kept.
    if (text.isNull() || read != text)
        text = std::move(read);
}

Rows::Cell Cursor::cell(int column, QString& text, qlonglong& number) const
{
    QByteArrayView bytes;
    const Rows::Cell kind = cell(column, bytes, number);
    if (kind == Rows::Cell::Text)
        takeText(column, bytes, text);
    return kind;
}

void Cursor::takeText(int column, QByteArrayView bytes, QString& text) const
{
    if (!(m_repeated ? m_repeated->take(column, bytes, text) : takeAsciiText(bytes, text)))
        keepOrTake(text, this->text(column));
}

int Cursor::columnIndex(const QString& name) const
{
    if (!m_named) {
        const int count = columnCount();
        for (int i = 0; i < count; ++i)
            m_names << columnName(i);
        m_named = true;
    }
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Cursor::detach()
{
    if (!m_backend)
        return;
    if (m_state == State::Reading) {
        QSqlError error;
        const Step step = rest(error);
        if (step == Step::End)
            m_state = State::Ended;
        else if (step == Step::Failed)
            breakWith(QString(), &error);
        else
            breakWith(kClosed, nullptr);
    }
    release();
    m_backend->unlink(*this);
    m_backend = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Backend

Backend::~Backend() = default;

void Backend::sending()
{
    settleWire();
    ++m_sent;
}

void Backend::attach(Cursor& cursor)
{
    cursor.m_nextOfSession = m_cursors;
    if (m_cursors)
        m_cursors->m_prev = &cursor;
    m_cursors = &cursor;
}

void Backend::unlink(Cursor& cursor)
{
    if (cursor.m_prev)
        cursor.m_prev->m_nextOfSession = cursor.m_nextOfSession;
    else if (m_cursors == &cursor)
        m_cursors = cursor.m_nextOfSession;
    if (cursor.m_nextOfSession)
        cursor.m_nextOfSession->m_prev = cursor.m_prev;
    cursor.m_prev = cursor.m_nextOfSession = nullptr;
}

void Backend::detachAll()
{
    while (m_cursors)
        m_cursors->detach();
}

bool changesSchema(const QString& sql)
{
    const QStringView head = QStringView(sql).trimmed().left(6);
    return head.compare(QLatin1String("create"), Qt::CaseInsensitive) == 0 ||
           head.left(5).compare(QLatin1String("alter"), Qt::CaseInsensitive) == 0 ||
           head.left(4).compare(QLatin1String("drop"), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(Connection& connection, QString sql, std::unique_ptr<PreparedRun> run)
    : m_connection(&connection), m_sql(std::move(sql)), m_run(std::move(run))
{
}

Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

qint64 Statement::exec(const QVariantList& params)
{
    m_connection->m_impl->beforeStatement(m_sql);
    return m_run->exec(params);
}

// ---------------------------------------------------------------------------------------------
// Rows

Rows::Rows(std::unique_ptr<Cursor> cursor) : m_cursor(std::move(cursor)) {}
Rows::Rows(Rows&&) noexcept = default;
Rows& Rows::operator=(Rows&&) noexcept = default;
Rows::~Rows() = default;

bool Rows::next()
{
    return m_cursor && m_cursor->next();
}

void Rows::checkColumn(int column) const
{
    if (!m_cursor || column < 0 || column >= m_cursor->columnCount())
        fail(QStringLiteral("The result has no column %1").arg(column));
}

QVariant Rows::value(int column) const
{
    checkColumn(column);
    return m_cursor->value(column);
}

QVariant Rows::value(const QString& column) const
{
    const int i = m_cursor ? m_cursor->columnIndex(column) : -1;
    if (i < 0)
        fail(QStringLiteral("The result has no column '%1'").arg(column));
    return m_cursor->value(i);
}

bool Rows::isNull(int column) const
{
    checkColumn(column);
    return m_cursor->isNull(column);
}

bool Rows::isNull(const QString& column) const
{
    return value(column).isNull();
}

QString Rows::text(int column) const
{
    checkColumn(column);
    return m_cursor->text(column);
}

bool Rows::appendText(int column, QString& out) const
{
    checkColumn(column);
    return m_cursor->appendText(column, out);
}

Rows::Cell Rows::cell(int column, QString& text, qlonglong& number) const
{
    checkColumn(column);
    return m_cursor->cell(column, text, number);
}

void Cursor::cells(int from, std::span<Rows::CellValue> out) const
{
    for (Rows::CellValue& v : out) {
        v.kind = cell(from, v.text, v.number);
        v.kept = nullptr;
        ++from;
    }
}

void Rows::cells(int from, std::span<CellValue> out) const
{
    if (out.empty())
        return;
    // One test for the whole row: the columns asked for are one range.
    const int last = from + int(out.size()) - 1;
    if (!m_cursor || from < 0 || last >= m_cursor->columnCount())
        checkColumn(from < 0 ? from : last);
    m_cursor->cells(from, out);
}

qsizetype Rows::listCells(int column, std::vector<CellValue>& out) const
{
    checkColumn(column);
    return m_cursor->listCells(column, out);
}

void Cursor::shareRepeatedTexts()
{
    if (!m_repeated)
        m_repeated = std::make_unique<RepeatedTexts>();
}

void Rows::shareRepeatedTexts()
{
    if (m_cursor)
        m_cursor->shareRepeatedTexts();
}

std::shared_ptr<const void> Rows::sharedTexts() const
{
    return m_cursor ? m_cursor->sharedTexts() : nullptr;
}

Rows::Cell Rows::cell(int column, QByteArrayView& utf8, qlonglong& number) const
{
    checkColumn(column);
    return m_cursor->cell(column, utf8, number);
}

int Rows::columnCount() const
{
    return m_cursor ? m_cursor->columnCount() : 0;
}

QString Rows::columnName(int column) const
{
    if (!m_cursor || column < 0 || column >= m_cursor->columnCount())
        return {};
    return m_cursor->columnName(column);
}

QString Rows::declaredType(int column) const
{
    if (!m_cursor || column < 0 || column >= m_cursor->columnCount())
        return {};
    return m_cursor->declaredType(column);
}

} // namespace qorx::db

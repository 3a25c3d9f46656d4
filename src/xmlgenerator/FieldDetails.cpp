#include "FieldDetails.h"

#include "QorxError.h"
#include "RuleText.h"
#include "Vb.h"

#include <QStringBuilder>

namespace qorx::xmlgen {

namespace {

constexpr size_t HashSeed = 14695981039346656037ull;

// The hash `h` of the texts before, carried on over `text`: two texts hash as the one they join to.
size_t hashOn(size_t h, QStringView text)
{
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

// The hash of two texts as of the one they join to.
size_t joinedHash(QStringView first, QStringView second)
{
    return hashOn(hashOn(HashSeed, first), second);
}

// Whether a + b and c + d are the same text.
bool sameJoined(QStringView a, QStringView b, QStringView c, QStringView d)
{
    if (a.size() + b.size() != c.size() + d.size())
        return false;
    // Compared in runs where neither side changes its piece.
    QStringView x = a, y = c;
    bool xSecond = false, ySecond = false;
    for (;;) {
        if (x.isEmpty() && !xSecond) {
            x = b;
            xSecond = true;
            continue;
        }
        if (y.isEmpty() && !ySecond) {
            y = d;
            ySecond = true;
            continue;
        }
        if (x.isEmpty() || y.isEmpty())
            return x.isEmpty() && y.isEmpty();
        const qsizetype n = std::min(x.size(), y.size());
        if (x.first(n) != y.first(n))
            return false;
        x = x.sliced(n);
        y = y.sliced(n);
    }
}

} // namespace

void FieldDetails::clear()
{
    m_count = 0;
    std::fill(m_slots.begin(), m_slots.end(), 0);
}

FieldDetails::Key FieldDetails::keyOf(size_t item) const
{
    if (!m_keys[item].isNull())
        return {QStringView(m_keys[item]), QStringView()};
    return {QStringView(m_items[item].StrTableName), QStringView(m_items[item].StrFieldName)};
}

bool FieldDetails::contains(const QString& key) const
{
    return find(QStringView(key), QStringView(), joinedHash(QStringView(key), QStringView())) >= 0;
}

qsizetype FieldDetails::find(QStringView first, QStringView second, size_t hash) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const qint32 slot = m_slots[at];
        if (slot == 0)
            return -1;
        const Key k = keyOf(size_t(slot - 1));
        if (sameJoined(first, second, k.first, k.second))
            return slot - 1;
    }
}

CFieldInfo& FieldDetails::nextItem()
{
    if (m_count == m_items.size()) {
        m_items.emplace_back();
        m_keys.emplace_back();
    }
    return m_items[m_count];
}

void FieldDetails::enterNext(QStringView first, QStringView second, size_t hash)
{
    if (find(first, second, hash) >= 0)
        throw QorxError(457, QStringLiteral("Dictionary"),
                        QStringLiteral("This key is already associated with an element of this collection"));
    // At most half the slots taken, so that a search ends soon at an empty one.
    if (2 * (m_count + 1) > m_slots.size()) {
        m_slots.assign(std::max<size_t>(64, 2 * m_slots.size()), 0);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = 0; i < m_count; ++i) {
            const Key k = keyOf(i);
            size_t at = joinedHash(k.first, k.second) & mask;
            while (m_slots[at] != 0)
                at = (at + 1) & mask;
            m_slots[at] = qint32(i + 1);
        }
    }
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    while (m_slots[at] != 0)
        at = (at + 1) & mask;
    ++m_count;
    m_slots[at] = qint32(m_count);
}

void FieldDetails::add(const QString& key, CFieldInfo info)
{
    // A key of its own is never null, so that it is told apart from a joined one.
    QString own = key.isNull() ? QStringLiteral("") : key;
    CFieldInfo& place = nextItem();
    // Entered first: a key already there leaves the items as they were.
    enterNext(QStringView(own), QStringView(), joinedHash(QStringView(own), QStringView()));
    place = std::move(info);
    m_keys[m_count - 1] = std::move(own);
}

void FieldDetails::addJoined(CFieldInfo info)
{
    nextItem() = std::move(info);
    addNextJoined();
}

void FieldDetails::addNextJoined()
{
    Q_ASSERT(m_count < m_items.size());
    if (!m_keys[m_count].isNull())
        m_keys[m_count] = QString();
    const CFieldInfo& item = m_items[m_count];
    enterNext(QStringView(item.StrTableName), QStringView(item.StrFieldName),
              joinedHashOf(item.StrTableName, QStringView(item.StrFieldName)));
}

size_t FieldDetails::joinedHashOf(const QString& first, QStringView second)
{
    // The fields of a document share their table's code: its share of the hash is made once. The
    // code kept holds its characters, so that a text in their place is the same text; one that
    // holds no room of its own (a literal's or another's characters) is hashed whole.
    if (first.capacity() == 0)
        return joinedHash(QStringView(first), second);
    if (first.constData() != m_hashedFirst.constData() || first.size() != m_hashedFirst.size()) {
        m_hashedFirst = first;
        m_firstHash = hashOn(HashSeed, QStringView(first));
    }
    return hashOn(m_firstHash, second);
}

QString emptyValueForFieldType(const QString& type, const QString& lengthText)
{
    if (type == QLatin1String("D") || type == QLatin1String("F"))
        return QStringLiteral("0.0");
    if (type == QLatin1String("S") || type == QLatin1String("M"))
        return QStringLiteral("String.Set$(\" \",") + lengthText + QStringLiteral(")");
    if (type == QLatin1String("T"))
        return QStringLiteral("utc(0,0,2)");
    if (type == QLatin1String("K"))
        return QStringLiteral("utc(0,0)");
    return QStringLiteral("0");
}

namespace {
// The types told apart below are one letter each: the letter, or 0 for a type of any other length,
// so that a field's type is told by one comparison rather than a comparison of texts per type.
char16_t typeLetter(const QString& type)
{
    return type.size() == 1 ? type.front().unicode() : 0;
}

QString adjustedValueOf(char16_t type, const QString& value, const QString& empty)
{
    QString v = value;
    switch (type) {
    case u'D':
    case u'F':
        if (onlyBlanks(v))
            v = QStringLiteral("0.0");
        else if (!v.contains(QLatin1Char('.')) && vb::IsNumeric(v))
            v = v % QLatin1StringView(".0"); // one text, not a detach and a growing append
        break;
    case u'S':
    case u'M':
        if (!onlyBlanks(v) && !v.contains(QLatin1Char('"')))
            v = QLatin1Char('"') + v + QLatin1Char('"');
        break;
    case u'T':
    case u'K':
        if (vb::Trim(v) == QLatin1String("0"))
            v = empty;
        break;
    default:
        break;
    }
    return v;
}
} // namespace

QString adjustedInitialValue(const QString& type, const QString& trimmedValue, const QString& emptyValue)
{
    return adjustedValueOf(typeLetter(type), trimmedValue, emptyValue);
}

void storeFieldDetails(FieldDetails& details, qint16 depth, const QString& fieldName, const QString& domain,
                       const QString& initialValue, const QString& type, const QString& lengthText,
                       const QString& align, const QString& fieldCase, const QString& tableCode,
                       const QString& mandatory, const QString* emptyValue, const qint32* length,
                       const QString* adjustedValue)
{
    const QString madeEmpty = emptyValue ? QString() : emptyValueForFieldType(type, lengthText);
    const QString& empty = emptyValue ? *emptyValue : madeEmpty;
    const QString madeValue = adjustedValue ? QString() : adjustedValueOf(typeLetter(type), initialValue, empty);
    const QString* value = adjustedValue ? adjustedValue : &madeValue;
    if (!length && !vb::IsNumeric(lengthText))
        throw QorxError(err::TypeMismatch, QStringLiteral("Store_Field_Details_in_Dictionary"),
                        QStringLiteral("Type mismatch: the length \"") + lengthText + QStringLiteral("\" of the field ") +
                            tableCode + QLatin1Char('.') + fieldName + QStringLiteral(" is not a number"));
    const qint32 fieldLength = length ? *length : vb::CLng(vb::Val(lengthText));
    for (qint64 i = 0; i <= depth; ++i) {
        if (i == 0 && depth != 0)
            i = 1;
        if (onlyBlanks(*value))
            value = &empty;
        // Written into the place in turn, each text shared with the caller's.
        CFieldInfo& f = details.nextItem();
        shareText(f.StrTableName, tableCode);
        if (i == 0)
            shareText(f.StrFieldName, fieldName);
        else
            f.StrFieldName = fieldName + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
        shareText(f.StrDomainName, domain);
        shareText(f.StrInitialValue, empty);
        shareText(f.StrDefaultValue, *value);
        f.IntDepth = depth;
        shareText(f.StrFieldCase, fieldCase);
        shareText(f.StrFieldAlign, align);
        f.IntFieldLength = fieldLength;
        shareText(f.StrFieldType, type);
        shareText(f.StrMandField, mandatory);
        details.addNextJoined();
    }
}

} // namespace qorx::xmlgen

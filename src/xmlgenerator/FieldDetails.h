#pragma once

#include "TextHash.h"

#include <QString>

#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

namespace qorx::xmlgen {

// One rule row of a dump.
struct CDumpInfo
{
    qint16 IntDumpNo = 0;
    QString StrTargetTableName;
    QString StrFieldName;
    QString StrMapRule;
    qint16 IntFieldType = 0;
};

// One target field, or one element of an array field.
struct CFieldInfo
{
    QString StrTableName;
    QString StrFieldName;
    QString StrDomainName;
    QString StrInitialValue;
    QString StrDefaultValue;
    qint16 IntDepth = 0;
    QString StrFieldCase;
    QString StrFieldAlign;
    qint32 IntFieldLength = 0;
    QString StrFieldType;
    QString StrMandField;
};

// The field-details dictionary: insertion order kept, keys (table code + field name) compared
// with regard to case.
class FieldDetails
{
public:
    // Drops every item. Their places are kept with the texts they held, to be written over by the
    // next document's fields: a text already held there is kept rather than copied again.
    void clear();
    bool contains(const QString& key) const;
    // Adding an existing key replaces nothing and is reported as the dictionary's error 457.
    void add(const QString& key, CFieldInfo info);
    // The same under the key the item's table code and field name join to, without a text made
    // for it.
    void addJoined(CFieldInfo info);
    // The place the next item takes, holding what an item dropped there had: filled in place, it
    // is added as addJoined adds it by addNextJoined(), and left out by anything else.
    CFieldInfo& nextItem();
    void addNextJoined();
    std::span<const CFieldInfo> items() const { return {m_items.data(), m_count}; }

private:
    // The key of an item: its own text, or (a null text) its table code and field name joined.
    struct Key
    {
        QStringView first, second;
    };
    Key keyOf(size_t item) const;
    // The item whose key joins to `first` + `second` (hashed to `hash`), -1 for none.
    qsizetype find(QStringView first, QStringView second, size_t hash) const;
    // Enters the item at m_count, its key given by `first` and `second` (hashed to `hash`).
    void enterNext(QStringView first, QStringView second, size_t hash);
    // The hash of the key `first` and `second` join to, `first`'s hash kept for the next.
    size_t joinedHashOf(const QString& first, QStringView second);

    // The items at [0, m_count); those behind are places dropped, kept for their texts.
    std::vector<CFieldInfo> m_items;
    std::vector<QString> m_keys; // by item; null where the key is the item's own joined one
    size_t m_count = 0;
    // Open addressing over the keys' hashes: each slot 0 or an item's place + 1. A document's
    // fields are added and dropped again without a node of their own each.
    std::vector<qint32> m_slots;
    // The table code hashed last, and its hash.
    QString m_hashedFirst;
    size_t m_firstHash = 0;
};

// `to` made the same text as `from`, unless it holds `from`'s characters already: a copy takes a
// count of the characters and drops the count of those held before, both atomic, and a place kept
// from one document to the next mostly held the text before that its next item brings again.
inline void shareText(QString& to, const QString& from)
{
    // The characters are the same when they stand in one place and `to` holds them alive itself.
    if (!to.data_ptr().d_ptr() || !to.isSharedWith(from))
        to = from;
}

// The empty value of a dictionary domain type for a field (I, L, E, B: "0"; D, F: "0.0"; S, M:
// String.Set$(" ",length); T: utc(0,0,2); K: utc(0,0); others "0").
QString emptyValueForFieldType(const QString& type, const QString& lengthText);

// The initial value a field of that domain type starts from (quoted for a text, "0.0" for a blank
// decimal, ...), from its value trimmed: the same for each field of a domain with that value.
QString adjustedInitialValue(const QString& type, const QString& trimmedValue, const QString& emptyValue);

// Adds the entries of one target field (its array elements for a depth above 0). Throws
// QorxError 13 before adding anything when the length is not a number. `emptyValue`, when given,
// is emptyValueForFieldType(type, lengthText), and `length`, when given, the number lengthText
// reads as, and `adjustedValue`, when given, adjustedInitialValue of the trimmed initial value: made
// once by a caller that has them.
void storeFieldDetails(FieldDetails& details, qint16 depth, const QString& fieldName, const QString& domain,
                       const QString& initialValue, const QString& type, const QString& lengthText,
                       const QString& align, const QString& fieldCase, const QString& tableCode,
                       const QString& mandatory, const QString* emptyValue = nullptr,
                       const qint32* length = nullptr, const QString* adjustedValue = nullptr);

} // namespace qorx::xmlgen

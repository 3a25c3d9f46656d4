#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace qorx::mo {

// Keys with items in insertion order, each key once (compared exactly). The reader hands the
// builder its rule rows and field lists in this form.
class OrderedDictionary
{
public:
    using Entry = QPair<QString, QString>;

    // Throws QorxError 457 when the key is there already.
    void add(const QString& key, const QString& item);
    bool contains(const QString& key) const { return m_keys.contains(key); }
    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear();
    const QList<Entry>& entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
    QSet<QString> m_keys;
};

} // namespace qorx::mo

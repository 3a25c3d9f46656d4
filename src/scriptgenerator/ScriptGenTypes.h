#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace qorx {
class TextStream;
}

namespace qorx::scriptgen {

// Selects the byte and enumeration conversions of the generated dump code.
enum class DatabaseDriver : qint32 { DB2_L1 = 0, SQL_L1 = 1, Others = 2 };

// One field that takes part in a composed key of a target table.
struct ClsHashField
{
    QString StrFieldName;
    QString StrMkStr;
    QString StrTableName;
};

// One index of a target table, as the INFO section describes it.
struct IndexInfo
{
    qint32 LngNumber = 0;
    QString StrParts;
    bool BoolDuplicates = false;
    bool BoolActive = false;
    QString StrKeyExpression;
    QString StrTableName;
};

// The elements below one element by name, for many look-ups: the names are sorted once and
// searched by halves, which is cheaper than hashing the few dozen names most tables have and
// does not grow quadratically with the thousands some have. The names are the document's own
// (UTF-8, which compares as their text does), so an index lives no longer than its document.
// Copies share the sorted names.
class FieldIndex
{
public:
    FieldIndex() = default;
    // The element children of `parent`.
    explicit FieldIndex(const pugi::xml_node& parent);
    // The first child of that name in document order; an empty node when there is none.
    pugi::xml_node value(const QString& name) const;

private:
    struct Entry
    {
        const char* name;
        pugi::xml_node node;
    };
    std::shared_ptr<const std::vector<Entry>> m_entries;
};

// A string dictionary that keeps its insertion order: the library script declares and opens the
// data files in that order.
class OrderedDictionary
{
public:
    bool contains(const QString& key) const { return m_index.contains(key); }
    QString value(const QString& key) const { return m_items.at(m_index.value(key)).second; }
    void add(const QString& key, const QString& item)
    {
        m_index.insert(key, m_items.size());
        m_items.emplace_back(key, item);
    }
    qsizetype count() const { return qsizetype(m_items.size()); }
    const std::vector<std::pair<QString, QString>>& items() const { return m_items; }
    void clear()
    {
        m_items.clear();
        m_index.clear();
    }

private:
    std::vector<std::pair<QString, QString>> m_items;
    QHash<QString, size_t> m_index;
};

// The values the host sets before a run.
struct GeneratorSettings
{
    bool Simulate = false;
    bool RecCounting = false;
    QString ListOfXMLFiles;
    QString XMLFilePath;
    QString ScriptDirectory;
    bool L1Driver = false;
    DatabaseDriver Database_Driver_combination = DatabaseDriver::Others;
    bool ReplaceSelectStar = false;
    bool Include2GBCheck = false;
};

// Everything the generation steps of one generator instance share. Per-run members are reset
// at the start of every run; the rest lives as long as the instance.
struct GeneratorState
{
    GeneratorSettings settings;
    TextStream* log = nullptr;

    // Kept from run to run.
    QString ErrorMessage;
    long ErrorNumber = 0;
    QString ListOfScriptsGenerated;
    qint16 IntScriptCount = 0;
    bool BoolMScript = false;
    QString StrByteConversions;
    QString StrEnumConversions;
    QString StrByteDeclarations;
    QString StrEnumDeclarations;
    // The constants declared in the two texts above, for a look-up that does not grow with them.
    QSet<QString> declaredBytes;
    QSet<QString> declaredEnums;

    // Per run.
    pugi::xml_node ObjRootNode;
    pugi::xml_node ObjInfoNode;
    QString StrTargetTables;
    QStringList ArrTargetTables;
    qint32 LngIndentLevel = 0;
    QString StrXMLFileName;
    QString StrTableCode;
    QString StrMkStrDeclarations;
    QString StrCounterDeclarations;
    QString StrTargetCounterFlush;
    QStringList ArrQueryWords;
    std::vector<IndexInfo> ArrIndexInfo;
    QHash<QString, ClsHashField> DictHashFields;
    OrderedDictionary DictDataFiles;
    QString StrHashFuncDeclarations;
    QString StrHashFuncInits;
    // Main queries being expanded right now, to stop a query that migrates itself.
    QStringList activeMainQueries;

    // The target-field elements of one INFO table element, by field name. Large objects hold
    // thousands of fields; searching the siblings for every field would grow quadratically.
    struct TableFields
    {
        pugi::xml_node table;
        pugi::xml_node tfld;
        FieldIndex fields;
    };
    // The fields of the INFO element named tableElement (upper case); built on first use.
    const TableFields& tableFields(const QString& tableElement);
    void clearFieldIndex() { m_fieldIndex.clear(); }

    // One line to the host's log; the stream ends it with CR LF.
    void logLine(const QString& text) const;

private:
    QHash<QString, TableFields> m_fieldIndex;
};

} // namespace qorx::scriptgen

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include <pugixml.hpp>

namespace qorx::mapeditor {

// The first error a document step met; it stays for the life of the editor.
struct FirstError
{
    qint16 number = 0;
    QString text;
};

// The mapping-object XML the editor holds, with the state the document steps share: the target
// table (the root's name, exactly 8 characters), the M-script flag and the lists the scanners
// fill. Every pane reads and writes the document through the steps here; none shows a message.
// A step that cannot select records the first error and behaves as if the element were missing.
//
// Paths are absolute, "/" + target table + "/" + element; attribute values are bound, never put
// into the expression, so a value with an apostrophe selects like any other.
class EditorDocument
{
public:
    EditorDocument();

    // Replaces the whole document; text that is not XML leaves it empty and records error 1.
    bool load(const QString& xmlText);
    // The document as the mapping-object reader and saver write it.
    QString serialise() const;
    // The same without the QUERY elements whose source tables (ST) are listed and the DUMP
    // elements `leaveOutDump` picks.
    QString serialiseWithout(const QStringList& sourceTables,
                             const std::function<bool(const pugi::xml_node&)>& leaveOutDump) const;
    bool isEmpty() const { return !m_document.first_child(); }

    // A shorter value is padded with blanks, a longer one cut after 8 characters.
    void setTargetTable(const QString& name);
    const QString& targetTable() const { return m_target; }
    QString path(const QString& element) const { return QLatin1Char('/') + m_target + QLatin1Char('/') + element; }
    pugi::xml_node root() const;

    bool mscript() const { return m_mscript; }
    void setMscript(bool on) { m_mscript = on; }

    // --- access ---------------------------------------------------------------------------------
    pugi::xml_node getNode(const QString& path, const QString& attributeName = {}, const QString& attributeValue = {});
    QString getNodeText(const QString& path, const QString& attributeName = {}, const QString& attributeValue = {});
    static QString getNodeAttribute(const pugi::xml_node& element, const QString& name);
    static bool setNodeAttribute(pugi::xml_node element, const QString& name, const QString& value);
    // Throws QorxError 5 for a name that no element may carry.
    static pugi::xml_node addChildElement(pugi::xml_node parent, const QString& name,
                                          const QString& attributeName = {}, const QString& attributeValue = {});
    static QString text(const pugi::xml_node& element);
    // Throws QorxError 91 for a missing element.
    static void setText(pugi::xml_node element, const QString& text);

    // Entities written into stored text, and line feeds without a carriage return, made showable.
    static QString unescapeText(const QString& text);
    // AMNT(2) -> AMNT__2.
    static QString getElementName(const QString& fieldName);
    // The type name of a field element; sets `length` for the types that have one.
    static QString getDomainTypeName(const pugi::xml_node& field, QString& length);

    QString getPrecText();
    QString getSourceTablesText();
    QString getVariablesText();
    QString getFunctionsText();
    bool setVariablesText(const QString& text);
    bool setFunctionsText(const QString& text);
    QString getQueryText(const QString& sourceTable);
    bool setQueryText(const QString& sourceTable, const QString& text);

    pugi::xml_node getDumpNode(qint16 dump);
    QString getDumpFieldText(qint16 dump, const QString& elementName);
    pugi::xml_node createDumpNode(qint16 dump, const QString& comment = {});
    QString getDumpTargetTable(qint16 dump);
    // Dump 0 is the dump the rules grid shows (`shownDump`, the dump combo's tag), or the first
    // declared one when none is shown.
    pugi::xml_node getTargetTableNode(qint16 dump, const QString& shownDump);
    bool checkMscripts();
    // Throws QorxError 6 for a dump number outside 16 bits; nothing is changed then.
    void setTextNumber(const QString& type, qint32 number, const QString& key1, const QString& key2);

    void recordError(long number, const QString& text, qint16 ownNumber, const QString& ownText);
    const FirstError& firstError() const { return m_firstError; }

    // --- lists the scanners fill ------------------------------------------------------------------
    // An empty list is one empty entry (migrate sources) or one entry 0 (dumps).
    QStringList migrateSources{QString()};
    QVector<qint16> dumpNumbers{0};
    QStringList dumpComments{QString()};
    QHash<qint16, QString> dumpCommentMap;

    bool noDumps() const { return dumpNumbers.size() == 1 && dumpNumbers.first() == 0; }
    bool noMigrateSources() const { return migrateSources.size() == 1 && migrateSources.first().isEmpty(); }

private:
    pugi::xml_document m_document;
    QString m_target = QString(8, QLatin1Char(' '));
    bool m_mscript = false;
    FirstError m_firstError;
};

} // namespace qorx::mapeditor

#pragma once

#include <QString>

namespace qorx::xmlgen {

struct GeneratorContext;
struct ObjectKey;

// Writes the conversion-object document of one mapping object: assembles it section by section
// in memory, checks each section for well-formedness and writes the file only when all succeeded.
class DocumentWriter
{
public:
    explicit DocumentWriter(GeneratorContext& ctx) : m_ctx(ctx) {}

    // Create_XML and Create_MScript_XML: `key` is where the header was found (profile, VRC) and
    // the object's target table.
    bool createXml(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                   const QString& precondition, const QString& sourceTables);
    bool createMScriptXml(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                          const QString& precondition, const QString& sourceTables);

    // The sections, each appending to `out` on success.
    bool infoSection(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                     const QString& sourceTables, QString& out);
    bool mscriptInfoSection(const ObjectKey& base, const QString& sourceAppl, const QString& targetAppl,
                            const QString& sourceTables, const QString& children, QString& out);
    bool varSection(const ObjectKey& key, const QString& targetAppl, const QString& targetTables, QString& out);
    bool preconditionSection(const QString& sourceAppl, const QString& targetAppl, const QString& precondition,
                             QString& out);
    bool functionSection(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl, QString& out);

    // The file a document of this table goes to.
    static QString folderFor(const QString& xmlPath, const QString& pac, const QString& mod);
    static QString fileFor(const QString& xmlPath, const QString& pac, const QString& mod, const QString& tbl);
    // The same in the folder folderFor gave, without making that again.
    static QString fileIn(const QString& folder, const QString& pac, const QString& mod, const QString& tbl);
    static QString rootStart(const QString& code, const QString& type, const QString& targetTables);
    // A character as its code point ("U+20AC"): the log and the document are single-byte text,
    // and a direction mark or an emoji is better named than shown.
    static QString codePointAt(QStringView text, qsizetype at);

private:
    bool tableInfo(const QString& targetAppl, const QString& pac, const QString& mod, const QString& tbl,
                   const QString& indent, QString& out);
    bool sourceInfo(const QString& sourceAppl, const QString& sourceTables, QString& out);
    // Writes the document of the object `code` as `file` of `folder` (folderFor, fileIn).
    void writeDocument(const QString& folder, const QString& file, const QString& code, const QString& text);

    GeneratorContext& m_ctx;
    // Where the last tableInfo put its target fields' element, and whether every piece of it was
    // sure to keep it well-formed; when the whole of the last INFO section's elements are sure
    // (infoSection), where they stand instead.
    qsizetype m_fieldsFrom = 0, m_fieldsTo = 0;
    bool m_fieldsSure = false;
    // Whether the last tableInfo's element as a whole, and the last sourceInfo's elements, are
    // surely well-formed content.
    bool m_tableSure = false;
    bool m_sourceSure = false;
};

} // namespace qorx::xmlgen

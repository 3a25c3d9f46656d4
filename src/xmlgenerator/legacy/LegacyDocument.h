#pragma once

#include "XmlRepository.h"

#include <QString>

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// What the run hands to a document writer: where the object was found (profile, VRC and target
// table, package and module at their widths), the profile's applications (15 characters), the
// escaped pre-condition and the source-table list.
struct LegacyObject
{
    ObjectKey key;
    QString sourceAppl, targetAppl;
    QString precondition;
    QString sourceTables;
};

// The legacy conversion-object document of one mapping object (Create_XML) and the sections that
// the M-script writer shares.
class LegacyDocument
{
public:
    explicit LegacyDocument(LegacyContext& ctx) : m_ctx(ctx) {}

    // Create_XML: builds every section in memory, checks the whole document and writes it
    // enciphered to XMLPath/<pac><mod>/x<pac><mod><tbl>0; a failing object leaves an existing
    // file as it was.
    bool create(const LegacyObject& object);

    // The sections; each replaces `out` except the pre-condition writer, which appends.
    bool infoTag(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                 QString& sourceTables, QString& out);
    bool varTag(const ObjectKey& key, const QString& sourceAppl, QString& sourceTables, QString& out);
    bool srcInfoTag(const QString& sourceAppl, const QString& sourceTables, QString& out);
    bool preconditionTag(const QString& precondition, const QString& sourceAppl, const QString& targetAppl,
                         QString& out);
    // Get_Legacy_File_details: the NSKP element of a flat file (empty without a description row).
    bool legacyFileDetails(const QString& appl, const QString& pac, const QString& mod, const QString& file,
                           QString& out);

    // The document file of a table and the writing of an enciphered document; a table code holding
    // "/" is refused (52), a character without a single-byte code fails the cipher (5).
    static QString folderFor(const QString& xmlPath, const QString& pac, const QString& mod);
    static QString fileFor(const QString& xmlPath, const QString& pac, const QString& mod,
                           const QString& tbl);
    static void checkFileName(const QString& pac, const QString& mod, const QString& tbl);
    // CryptLegacyFile under the standard handler: False after the error was recorded and logged.
    static bool encipher(LegacyContext& ctx, const QString& text, QByteArray& out);
    // Writes a document that is complete and enciphered; throws QorxError.
    static void writeDocument(const QString& path, const QByteArray& bytes);
    // A run writes many documents into each package-module folder: it looks for the folder (and
    // makes it when missing, else 76 naming the procedure) once, and again only when a write into
    // it fails because it went away meanwhile. A document in a folder the run made itself is
    // written without a look for an earlier file (fs::RunFolders).
    static void makeFolder(LegacyContext& ctx, const QString& folder, const QString& procedure);
    static void writeDocumentIn(LegacyContext& ctx, const QString& folder, const QString& path,
                                const QByteArray& bytes, const QString& procedure);
    // The section checks: a text that is not one well-formed XML element fails naming the section.
    static void checkWellFormed(const QString& text, const QString& what);

private:
    LegacyContext& m_ctx;
};

} // namespace qorx::xmlgen::legacy

#pragma once

#include <QString>

namespace qorx::xmlgen::legacy {

struct LegacyContext;

// The files of a run besides the documents: the conversion-code document, the text driver's
// Schema.ini and the lookup application's connection.
class SideFiles
{
public:
    explicit SideFiles(LegacyContext& ctx) : m_ctx(ctx) {}

    // Create_Conversion_Code_XML: every code of zqlgy115 as an element of CONVERSION-CODES whose
    // text is its pairs "in-out" joined by "~|~". A code that is not an XML name fails, named.
    bool conversionCodeXml(QString& out);
    // Build_Schema_ini: a section per flat file of the source application in SchemaINIPath
    // (XMLPath when that is empty); nothing is written when the application has no flat file.
    bool buildSchemaIni(const QString& sourceAppl);
    // Build_LookupApplication_File: the lookup application's source, login and password, one a
    // line, in a file only its owner may read. False when the application has no connection row
    // (an earlier file then stays); other failures are thrown.
    bool buildLookupApplicationFile(const QString& lookupAppl);

    // The Schema.ini type word of a field type letter ("Text" for any other).
    static QString schemaTypeWord(const QString& dtyp);
    // True when the text is an XML element name.
    static bool isXmlName(const QString& name);

private:
    LegacyContext& m_ctx;
};

} // namespace qorx::xmlgen::legacy

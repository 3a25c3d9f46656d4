#pragma once

#include <QString>

namespace qorx::xmlgen::legacy {

struct LegacyContext;
struct LegacyObject;

// The document of an M-script (Create_MScript_XML): met through one of its components, written
// once for the whole M-script under the M-script's own code, with the INFO entries and dumps of
// every component; each section is checked for well-formedness before it joins the document.
class MScriptDocument
{
public:
    explicit MScriptDocument(LegacyContext& ctx) : m_ctx(ctx) {}

    // `component` is the object the run met; its components reach the context's
    // MScriptComponentList before any section is built.
    bool create(const LegacyObject& component);

private:
    bool infoTag(const LegacyObject& base, const QString& components, QString& sourceTables, QString& out);
    bool dumpTags(const LegacyObject& base, const QString& components, QString& out);

    LegacyContext& m_ctx;
};

} // namespace qorx::xmlgen::legacy

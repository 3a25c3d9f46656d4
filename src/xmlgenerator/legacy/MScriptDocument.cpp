/*
 * Builds the whole XML document of an M-script in memory, checks it and writes it to disk as the
 * last step. The create method looks up the parent of the component it was given, puts the
 * parent's code into a copy of that object and lets the section builders fill one string, which
 * appendChecked adds to the document. infoTag and dumpTags repeat their work for each component
 * code in a comma-separated list. A builder that returns false, or an error thrown on the way,
 * stops the run before the file is written.
 */
#include "MScriptDocument.h"

#include "DocumentWriter.h"
#include "LegacyContext.h"
#include "LegacyDocument.h"
#include "LegacyDumpSection.h"
#include "LegacyMainQuery.h"
#include "RuleText.h"
#include "TargetSections.h"
#include "Vb.h"

namespace qorx::xmlgen::legacy {

namespace {

QStringList codesOf(const QString& components)
{
    // Splitting an empty string would give one empty code, and infoTag would then write a nameless
    // "<>" element; with an empty list the loops do nothing.
    return components.isEmpty() ? QStringList() : components.split(QLatin1Char(','));
}

ObjectKey componentKey(const ObjectKey& base, const QString& code)
{
    // Cuts a code at fixed places: "ABCDE12" gives AB, CDE and 12. The remaining key parts are
    // those of the parent.
    return ObjectKey{base.mprf, base.vers, base.rele, base.cust, code.mid(0, 2), code.mid(2, 3), code.mid(5)};
}

// A blank section is left out; any other must be one well-formed element inside its wrapper.
bool appendChecked(QString& doc, const QString& section, const char* wrapper, const QString& what)
{
    if (vb::Trim(section).isEmpty())
        return true;
    const QString tag = QLatin1String(wrapper);
    // The wrapper serves the check alone and never reaches the document. Two dumps "<a/><b/>" have
    // no single root, so they are checked as "<All_Dumps><a/><b/></All_Dumps>" and appended
    // without the wrapper. With an empty wrapper the section must bring its own root element.
    LegacyDocument::checkWellFormed(tag.isEmpty() ? section
                                                  : QLatin1Char('<') + tag + QLatin1Char('>') + section +
                                                        QStringLiteral("</") + tag + QLatin1Char('>'),
                                    what);
    doc += section;
    return true;
}

} // namespace

bool MScriptDocument::create(const LegacyObject& component)
{
    return guarded(m_ctx, Handler::MScriptXml, [&] {
        m_ctx.includedFunctionsText.clear();
        // Clears what an earlier object left in the shared context before the builders use it.
        m_ctx.resetObjectState();
        const ObjectKey& child = component.key;
        const std::optional<Record> baseRow = m_ctx.repo().mscriptBase(child);
        if (!baseRow)
            throw QorxError(991, QStringLiteral("Create_MScript_XML"),
                            QStringLiteral("No Parent M-Script Defined for child M-script ") + child.pac +
                                child.mod + child.tbl);
        // Just the three code parts are replaced below; the applications, precondition and source
        // tables stay those of the component that was met.
        LegacyObject base = component;
        // Two and three characters are the widths at which componentKey cuts a code apart.
        base.key.pac = fixedWidth(text(*baseRow, "bpac"), 2);
        base.key.mod = fixedWidth(text(*baseRow, "bmod"), 3);
        base.key.tbl = text(*baseRow, "bflno");
        const QString code = base.key.pac + base.key.mod + base.key.tbl;
        LegacyDocument::checkFileName(base.key.pac, base.key.mod, base.key.tbl);
        const QString components = m_ctx.repo().mscriptChildren(base.key).join(QLatin1Char(','));
        // The trailing comma keeps these codes apart from those of the next M-script added to the
        // list.
        m_ctx.mscriptComponentList += components + QLatin1Char(',');

        QString doc = DocumentWriter::rootStart(code, QStringLiteral("M"), components);
        const QString of = QStringLiteral(" of the M-script ") + code;
        // A copy, because the component is const while infoTag takes the list by non-const
        // reference.
        QString sourceTables = component.sourceTables;
        QString s;
        if (!infoTag(base, components, sourceTables, s))
            return false;
        appendChecked(doc, s, "", QStringLiteral("The INFO section") + of);
        s.clear();
        LegacyDocument document(m_ctx);
        if (!document.preconditionTag(component.precondition, base.sourceAppl, base.targetAppl, s))
            return false;
        appendChecked(doc, s, "", QStringLiteral("The PRE-CONDITIONS section") + of);
        if (!LegacyMainQuery(m_ctx).build(base.key, base.sourceAppl, base.targetAppl, s))
            return false;
        appendChecked(doc, s, "SourceTables", QStringLiteral("The main-query section") + of);
        if (!LegacyDumpSection(m_ctx).functions(base.key, base.sourceAppl, base.targetAppl, s))
            return false;
        appendChecked(doc, s, "", QStringLiteral("The FUNCTION section") + of);
        if (!dumpTags(base, components, s))
            return false;
        appendChecked(doc, s, "All_Dumps", QStringLiteral("The dump sections") + of);

        // The folder is made after the last section was built, so a failed section does not create
        // one.
        const QString folder = LegacyDocument::folderFor(m_ctx.xmlPath, base.key.pac, base.key.mod);
        LegacyDocument::makeFolder(m_ctx, folder, QStringLiteral("Create_MScript_XML"));
        // This closes the element that rootStart opened, so both must use the same spelling of the
        // code. The document is then checked as a whole, since the sections were checked one by
        // one.
        doc += QStringLiteral("</") + code.toUpper() + QLatin1Char('>');
        const QString finished = vb::Trim(doc);
        LegacyDocument::checkWellFormed(finished, QStringLiteral("The document") + of);
        QByteArray bytes;
        // Enciphering has to follow the check, which needs the readable text.
        if (!LegacyDocument::encipher(m_ctx, finished, bytes))
            return false;
        LegacyDocument::writeDocumentIn(
            m_ctx, folder, LegacyDocument::fileFor(m_ctx.xmlPath, base.key.pac, base.key.mod, base.key.tbl),
            bytes, QStringLiteral("Create_MScript_XML"));
        return true;
    });
}

bool MScriptDocument::infoTag(const LegacyObject& base, const QString& components, QString& sourceTables,
                              QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::MScriptInfo, [&] {
        QString s = QStringLiteral(" <INFO>") + CrLf;
        TargetSections target(m_ctx);
        for (const QString& code : codesOf(components)) {
            const ObjectKey k = componentKey(base.key, code);
            s += QLatin1Char('<') + code.toUpper() + QLatin1Char('>') + CrLf;
            QString piece;
            if (!target.tfld(base.targetAppl, k.pac, k.mod, k.tbl, piece))
                return false;
            s += piece;
            if (!target.ind(base.targetAppl, k.pac, k.mod, k.tbl, piece))
                return false;
            s += piece + QStringLiteral("</") + code.toUpper() + QLatin1Char('>') + CrLf;
        }
        LegacyDocument document(m_ctx);
        QString piece;
        // varTag gets the table list by non-const reference before srcInfoTag and the SOURCETABLES
        // element use it, so this order matters.
        if (!document.varTag(base.key, base.sourceAppl, sourceTables, piece))
            return false;
        s += piece;
        if (!document.srcInfoTag(base.sourceAppl, sourceTables, piece))
            return false;
        s += piece + QStringLiteral("<SOURCETABLES>") + sourceTables + QStringLiteral("</SOURCETABLES>");
        // Assigned at the very end, so a component that fails leaves the output empty and not half
        // filled.
        out = s + QStringLiteral(" </INFO>") + CrLf;
        return true;
    });
}

bool MScriptDocument::dumpTags(const LegacyObject& base, const QString& components, QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::MScriptDump, [&] {
        LegacyDumpSection dump(m_ctx);
        QString s;
        // The dumps of several components end up side by side without a common root, which is why
        // create checks them inside a wrapper.
        for (const QString& code : codesOf(components)) {
            QString piece;
            if (!dump.dumps(componentKey(base.key, code), base.targetAppl, base.sourceAppl, piece))
                return false;
            s += piece + CrLf;
        }
        out = s;
        return true;
    });
}

} // namespace qorx::xmlgen::legacy

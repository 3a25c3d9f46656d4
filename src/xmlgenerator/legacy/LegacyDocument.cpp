/*
 * Builds the XML document of one mapping object in memory, then checks, enciphers and writes it.
 * The sections follow one another as information, pre-condition, main query, functions and dumps,
 * and the first that reports false ends the object before its file is touched. They are tied
 * together by the shared context and the source-table list: the variables section stores the
 * included functions and the variable texts there and extends the list, so it has to run before
 * the source information and the function section. Each step runs under a handler that turns
 * exceptions into a logged error text.
 */
#include "LegacyDocument.h"

#include "FileCipher.h"
#include "FileSystem.h"
#include "FunctionLibrary.h"
#include "LegacyContext.h"
#include "LegacyDumpSection.h"
#include "LegacyMainQuery.h"
#include "LegacySplit.h"
#include "LegacyValueRewriter.h"
#include "RuleText.h"
#include "RuleTranslation.h"
#include "TargetSections.h"
#include "Vb.h"

namespace qorx::xmlgen::legacy {

namespace {

// The element name of a source entry: "orders.txt" becomes "ORDERS_TXT". The extension stays part
// of the name, so a file and a table of the same base name get different elements.
QString entryElement(const QString& entry)
{
    return entry.toUpper().replace(QLatin1Char('.'), QLatin1Char('_'));
}

} // namespace

// Reports failure by throwing, so a caller needs a guarded step or a handler of its own around it.
void LegacyDocument::makeFolder(LegacyContext& ctx, const QString& folder, const QString& procedure)
{
    if (!ctx.folders.make(folder))
        throw QorxError(err::PathNotFound, procedure,
                        runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + folder);
}

void LegacyDocument::writeDocumentIn(LegacyContext& ctx, const QString& folder, const QString& path,
                                     const QByteArray& bytes, const QString& procedure)
{
    makeFolder(ctx, folder, procedure);
    // As writeDocument writes it; a folder that went away after the run made or found it is made
    // again, as before the first document written into it.
    ctx.folders.write(folder, path, bytes, true);
}

QString LegacyDocument::folderFor(const QString& xmlPath, const QString& pac, const QString& mod)
{
    return paths::join(xmlPath, pac + mod);
}

// With pac "tc", mod "com" and tbl "001" the path is xmlPath/tccom/xtccom0010.
QString LegacyDocument::fileFor(const QString& xmlPath, const QString& pac, const QString& mod,
                                const QString& tbl)
{
    return paths::join(folderFor(xmlPath, pac, mod),
                       QStringLiteral("x") + pac + mod + tbl + QStringLiteral("0"));
}

void LegacyDocument::checkFileName(const QString& pac, const QString& mod, const QString& tbl)
{
    const QString code = pac + mod + tbl;
    // A slash would move the document into another folder, and a zero character would end the path
    // early in the system calls.
    if (code.contains(QLatin1Char('/')) || code.contains(QChar(0)))
        throw QorxError(52, QStringLiteral("Create_XML"),
                        runtimeErrorText(52) + QStringLiteral(": the table code ") + code +
                            QStringLiteral(" cannot name a document file"));
}

// `out` is assigned only once the whole text is enciphered, so after a failure it still holds what
// it held before.
bool LegacyDocument::encipher(LegacyContext& ctx, const QString& text, QByteArray& out)
{
    return guarded(ctx, Handler::Standard, [&] {
        out = FileCipher().encipher(FileCipher::latin1Bytes(text));
        return true;
    });
}

void LegacyDocument::writeDocument(const QString& path, const QByteArray& bytes)
{
    // A document carries its sources' passwords, under a cipher whose key every installation
    // shares: only its owner may read it, from the moment it exists. It is replaced whole but
    // not flushed to disk one by one: a rerun makes it again, and a flush per document cost more
    // than building it.
    fs::writeFileReplacingNoSync(path, bytes, true);
}

// Has to see the plain text, since nothing can be checked any more once it is enciphered.
void LegacyDocument::checkWellFormed(const QString& text, const QString& what)
{
    if (!isValidXml(text))
        throw QorxError(err::InvalidCall, QStringLiteral("XML Generation"),
                        what + QStringLiteral(" is not well-formed XML; nothing was written"));
}

bool LegacyDocument::create(const LegacyObject& o)
{
    const ObjectKey& key = o.key;
    return guarded(m_ctx, Handler::CreateXml, [&] {
        // The function section appends to this text, so without the clearing the functions of the
        // previous object would end up in this document.
        m_ctx.includedFunctionsText.clear();
        m_ctx.splitConditions.clear();
        m_ctx.resetObjectState();
        const QString code = key.pac + key.mod + key.tbl;
        checkFileName(key.pac, key.mod, key.tbl);
        // A copy, because the object is constant and the split may replace the text with its
        // extended form.
        QString precondition = o.precondition;
        if (m_ctx.splitProcvms) {
            QString split;
            if (!LegacySplit(m_ctx).addSplitQueries(o.sourceAppl, precondition, code, split))
                return false;
            precondition = split;
        }
        const QString folder = folderFor(m_ctx.xmlPath, key.pac, key.mod);
        // A folder that cannot be made ends the object before any section is built. A later
        // failure leaves the folder in place, possibly empty.
        makeFolder(m_ctx, folder, QStringLiteral("Create_XML"));

        // The root element carries the code in upper case while TARGETTABLES keeps its spelling:
        // "tccom001" gives <TCCOM001 TYPE = "M" TARGETTABLES = "tccom001">. The closing tag below
        // must be upper-cased in the same way.
        QString doc = QLatin1Char('<') + code.toUpper() + QStringLiteral(" TYPE = \"M\" TARGETTABLES = \"") +
                      code + QStringLiteral("\">") + CrLf;
        // Also a copy: the variables section appends the tables declared by included functions,
        // and the caller's list must not grow with them.
        QString sourceTables = o.sourceTables;
        QString s;
        if (!infoTag(key, o.sourceAppl, o.targetAppl, sourceTables, s))
            return false;
        doc += s;
        // The pre-condition writer appends to its output. Without this the information section
        // would stand in the document twice.
        s.clear();
        if (!preconditionTag(precondition, o.sourceAppl, o.targetAppl, s))
            return false;
        doc += s;
        LegacyDumpSection dump(m_ctx);
        if (!LegacyMainQuery(m_ctx).build(key, o.sourceAppl, o.targetAppl, s))
            return false;
        doc += s;
        if (!dump.functions(key, o.sourceAppl, o.targetAppl, s))
            return false;
        doc += s;
        // This call takes the target application before the source, unlike the others here. Both
        // are plain strings, so the compiler does not notice a swap.
        if (!dump.dumps(key, o.targetAppl, o.sourceAppl, s))
            return false;
        doc += s + QStringLiteral("</") + code.toUpper() + QLatin1Char('>');

        const QString finished = vb::Trim(doc);
        // Throws before anything is enciphered or written, so an earlier document of the table
        // stays as it was.
        checkWellFormed(finished, QStringLiteral("The document of the table ") + code);
        QByteArray bytes;
        if (!encipher(m_ctx, finished, bytes))
            return false;
        writeDocumentIn(m_ctx, folder, fileFor(m_ctx.xmlPath, key.pac, key.mod, key.tbl), bytes,
                        QStringLiteral("Create_XML"));
        return true;
    });
}

// `sourceTables` goes in and out: varTag may add tables to it, and srcInfoTag must then describe
// the extended list, which fixes their order. `out` is set only at the end and is empty after a
// failure.
bool LegacyDocument::infoTag(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                             QString& sourceTables, QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::Standard, [&] {
        const QString upper = (key.pac + key.mod + key.tbl).toUpper();
        QString s = QStringLiteral(" <INFO>") + CrLf + QStringLiteral(" <") + upper + QLatin1Char('>') + CrLf;
        TargetSections target(m_ctx);
        QString piece;
        if (!target.tfld(targetAppl, key.pac, key.mod, key.tbl, piece))
            return false;
        s += piece;
        if (!target.ind(targetAppl, key.pac, key.mod, key.tbl, piece))
            return false;
        s += piece + QStringLiteral(" </") + upper + QLatin1Char('>');
        if (!varTag(key, sourceAppl, sourceTables, piece))
            return false;
        s += piece;
        if (!srcInfoTag(sourceAppl, sourceTables, piece))
            return false;
        out = s + piece + QStringLiteral(" </INFO>") + CrLf;
        return true;
    });
}

bool LegacyDocument::varTag(const ObjectKey& key, const QString& sourceAppl, QString& sourceTables,
                            QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::Standard, [&] {
        QString variables;
        // Without a header row the text stays empty, and the VAR element then holds just one
        // blank.
        if (const std::optional<Record> header = m_ctx.header(key, {}))
            variables = text(*header, "vari");
        // Decided before the directives are taken out, so a text made up of directives alone still
        // goes through the translation below.
        const bool any = !vb::Trim(variables).isEmpty();
        if (any)
            FunctionLibrary(m_ctx).includedFunctions(variables, m_ctx.includedFunctionsText, sourceTables);
        // Stored after the include step, so that the directives are no longer in it.
        m_ctx.variablesText = variables;
        // Set before the translation, whose result depends on the declared variables. Lower-casing
        // first lets one search find every spelling of the keyword: "Dim a", CR LF, "Dim b" leaves
        // the names a and b with only blanks around them.
        m_ctx.declaredVariablesText = variables.toLower()
                                          .replace(QLatin1String("dim"), QLatin1String(" "))
                                          .replace(CrLf, QLatin1String(" "));
        QString var;
        if (any) {
            QString translated;
            if (!RuleTranslation(m_ctx).translateRuleText(variables, sourceAppl, translated))
                return false;
            // Escaped last, so that the translation reads the rule text itself and its result
            // cannot break the element.
            var = escapeXml(translated);
        }
        // Nothing reads the include text: the library functions travel in the FUNCTION section.
        out = QStringLiteral("<INCLUDE></INCLUDE><VAR>") + var + QStringLiteral(" </VAR>");
        return true;
    });
}

bool LegacyDocument::srcInfoTag(const QString& sourceAppl, const QString& sourceTables, QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::Standard, [&] {
        QString s;
        // Splitting an empty text would give one empty entry, which would then be looked up as a
        // table; an empty list gives an empty SRC_INFO instead.
        const QStringList entries =
            sourceTables.isEmpty() ? QStringList() : sourceTables.split(QLatin1Char(','));
        LegacyDumpSection connections(m_ctx);
        for (const QString& raw : entries) {
            const QString entry = vb::Trim(raw);
            // The position tells a flat file from a database table and also marks where the field
            // prefix ends. ".csv" is looked for only when ".txt" is not found.
            qsizetype extension = entry.lastIndexOf(QLatin1String(".txt"));
            if (extension < 0)
                extension = entry.lastIndexOf(QLatin1String(".csv"));
            const bool file = extension >= 0;
            const QString element = entryElement(entry);
            s += QLatin1Char('<') + element + QLatin1Char('>');
            QString details;
            if (file) {
                // A file without a description row passes with empty details, because
                // legacyFileDetails still returns true; false means that its step failed. A table
                // differs: connectionTags also returns false when it finds no row.
                if (!legacyFileDetails(sourceAppl, QStringLiteral("zq"), QStringLiteral("fil"), entry,
                                       details))
                    throw QorxError(124, QStringLiteral("XML Generation"),
                                    QStringLiteral("File Details for zqfil") + entry +
                                        QStringLiteral(" not present."));
            } else if (!connections.connectionTags(sourceAppl, QStringLiteral("zq"), QStringLiteral("tbl"),
                                                   entry, details)) {
                throw QorxError(124, QStringLiteral("XML Generation"),
                                QStringLiteral("Table details for the  Legacy table zqtbl") + entry +
                                    QStringLiteral(" not present."));
            }
            s += details;
            // A file's fields are named without its extension: for "orders.txt" the extension
            // starts at 6, so the fields qty and price give "orders_qty|orders_price|", with a bar
            // after the last one too. A table keeps its whole name as the prefix.
            const QString prefix = file ? entry.left(extension) : entry;
            QString fields;
            for (const Record& row : m_ctx.repo().legacyFields(sourceAppl, entry))
                if (text(row, "flno") == entry)
                    fields += prefix + QLatin1Char('_') + text(row, "flna") + QLatin1Char('|');
            if (!fields.isEmpty())
                s += QStringLiteral("<SFLD>") + fields + QStringLiteral("</SFLD>");
            s += QStringLiteral("</") + element + QLatin1Char('>') + CrLf;
        }
        out = QStringLiteral("<SRC_INFO>") + s + QStringLiteral("</SRC_INFO>");
        return true;
    });
}

bool LegacyDocument::legacyFileDetails(const QString& appl, const QString& pac, const QString& mod,
                                       const QString& file, QString& out)
{
    out.clear();
    return guarded(
        m_ctx, Handler::LegacyFileDetails,
        [&] {
            for (const Record& row : m_ctx.repo().legacyFiles(appl)) {
                // The first matching row wins. When none matches, `out` stays empty and the step
                // still succeeds.
                if (text(row, "cpac") == pac && text(row, "cmod") == mod && text(row, "flno") == file) {
                    out = QStringLiteral("<NSKP>") + text(row, "nskp") + QStringLiteral("</NSKP>");
                    break;
                }
            }
            // The hint below is read only after an error and names the file by its joined codes,
            // for example "zqfilorders.txt".
            return true;
        },
        [&]() -> QString { return pac + mod + file; });
}

// Appends to `out`, and only as its last act, so a failure leaves the caller's text unchanged. The
// pre-condition arrives already escaped and is not escaped again here.
bool LegacyDocument::preconditionTag(const QString& precondition, const QString& sourceAppl,
                                     const QString& targetAppl, QString& out)
{
    return guarded(m_ctx, Handler::PreCondition, [&] {
        QString s = QStringLiteral("<PRE-CONDITIONS>") + CrLf;
        QString resolved;
        // The replacement comes first, so that the translation sees the rule with its values
        // filled in. A failure here just returns false, without a further log entry from this
        // handler.
        if (!LegacyValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, precondition,
                                                                  resolved))
            return false;
        QString translated;
        // A failed translation is raised as error 125, so this handler logs it under its own
        // heading and its text becomes the current error text.
        if (!RuleTranslation(m_ctx).translateRuleText(resolved, sourceAppl, translated))
            throw QorxError::runtime(125, QStringLiteral("Construct_PreCondition_Tag"));
        out += s + translated + CrLf + QStringLiteral("</PRE-CONDITIONS>") + CrLf;
        return true;
    });
}

} // namespace qorx::xmlgen::legacy

#include "DocumentWriter.h"

#include "DictionarySections.h"
#include "DumpSection.h"
#include "FileSystem.h"
#include "GeneratorContext.h"
#include "MainQuerySection.h"
#include "RowSize.h"
#include "RuleText.h"
#include "SplitCode.h"
#include "TextStream.h"
#include "ValueRewriter.h"
#include "Vb.h"
#include "XmlCheck.h"
#include "XmlRepository.h"

#include <QDir>

#include <algorithm>

namespace qorx::xmlgen {

namespace {

// A section text joins the document only when it is empty or loads as XML inside its wrapper.
bool sectionFits(QStringView text, const char* wrapper = nullptr)
{
    if (onlyBlanks(text))
        return true;
    if (!wrapper)
        return surelyWellFormedXml(text) || isWellFormedXml(text.toString());
    // Most sections are surely well-formed as they stand: only one in doubt is wrapped for the
    // strict check.
    if (surelyWellFormedXmlContent(text))
        return true;
    const QString tag = QLatin1String(wrapper);
    return isValidXml(QLatin1Char('<') + tag + QLatin1Char('>') + text.toString() + QStringLiteral("</") +
                      tag + QLatin1Char('>'));
}

QString fixedWidth(const QString& s, int width)
{
    return s.left(width).leftJustified(width, QLatin1Char(' '));
}

} // namespace

QString DocumentWriter::folderFor(const QString& xmlPath, const QString& pac, const QString& mod)
{
    return paths::join(xmlPath, pac + mod);
}

QString DocumentWriter::fileFor(const QString& xmlPath, const QString& pac, const QString& mod, const QString& tbl)
{
    return paths::join(folderFor(xmlPath, pac, mod), QStringLiteral("x") + pac + mod + tbl + QStringLiteral("0.XML"));
}

QString DocumentWriter::rootStart(const QString& code, const QString& type, const QString& targetTables)
{
    return QLatin1Char('<') + code.toUpper() + QStringLiteral(" TYPE =\"") + type +
           QStringLiteral("\" TARGETTABLES = \"") + targetTables + QStringLiteral("\">") + CrLf;
}

void DocumentWriter::writeDocument(const QString& pac, const QString& mod, const QString& tbl, const QString& text)
{
    const QString folder = folderFor(m_ctx.xmlPath, pac, mod);
    if (!QDir(folder).exists() && !QDir().mkdir(folder))
        throw QorxError(err::PathNotFound, QStringLiteral("ClsXMLGenerator"),
                        QStringLiteral("Path not found: ") + folder);
    writeLatin1File(fileFor(m_ctx.xmlPath, pac, mod, tbl), text);
}

bool DocumentWriter::createXml(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                               const QString& precondition, const QString& sourceTables)
{
    return runGuarded(m_ctx, [&] {
        const QString code = key.code();
        m_ctx.splitConditions.clear();
        m_ctx.resetObjectState();
        QString pre = precondition;
        if (m_ctx.splitProcvms) {
            QString split;
            if (!SplitCode(m_ctx).addSplitQueries(sourceAppl, pre, code, split))
                return false;
            pre = split;
        }
        const QString folder = folderFor(m_ctx.xmlPath, key.pac, key.mod);
        if (!QDir(folder).exists() && !QDir().mkdir(folder))
            throw QorxError(err::PathNotFound, QStringLiteral("Create_XML"), QStringLiteral("Path not found: ") + folder);

        // Each section is written straight into the document, in the room the document before
        // left, and checked where it stands; a document with a section that fails is not written.
        QString& doc = m_ctx.documentText;
        doc.resize(0);
        doc += rootStart(code, QStringLiteral("F"), code);
        doc.reserve(std::max(doc.size(), m_ctx.lastDocumentSize));
        auto section = [&doc](qsizetype from) { return QStringView(doc).sliced(from); };
        qsizetype from = doc.size();
        if (!infoSection(key, sourceAppl, targetAppl, sourceTables, doc) || !sectionFits(section(from)))
            return false;
        from = doc.size();
        if (!preconditionSection(sourceAppl, targetAppl, pre, doc) || !sectionFits(section(from)))
            return false;
        from = doc.size();
        if (!MainQuerySection(m_ctx).build(key, sourceAppl, targetAppl, doc) ||
            !sectionFits(section(from), "Source_Tables"))
            return false;
        from = doc.size();
        if (!functionSection(key, sourceAppl, targetAppl, doc) || !sectionFits(section(from)))
            return false;
        from = doc.size();
        if (!DumpSection(m_ctx).build(key, targetAppl, sourceAppl, doc) ||
            !sectionFits(section(from), "AllDumps"))
            return false;
        doc += QStringLiteral("</") + code.toUpper() + QLatin1Char('>');
        m_ctx.lastDocumentSize = doc.size();
        writeDocument(key.pac, key.mod, key.tbl, doc);
        return true;
    });
}

bool DocumentWriter::createMScriptXml(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                                      const QString& precondition, const QString& sourceTables)
{
    return runGuarded(m_ctx, [&] {
        m_ctx.resetObjectState();
        const std::optional<Record> baseRow = m_ctx.repo().mscriptBase(key);
        if (!baseRow)
            throw QorxError(991, QStringLiteral("Create_MScript_XML"),
                            QStringLiteral("No Parent M-Script Defined for child M-script ") + key.code());
        ObjectKey base = key;
        base.pac = fixedWidth(text(*baseRow, "bpac"), 2);
        base.mod = fixedWidth(text(*baseRow, "bmod"), 3);
        base.tbl = fixedWidth(text(*baseRow, "bflno"), 3);
        const QString children = m_ctx.repo().mscriptChildren(base).join(QLatin1Char(','));
        m_ctx.listOfXMLGenerated.append(children).append(QLatin1Char(','));

        QString doc = rootStart(base.code(), QStringLiteral("M"), children);
        QString s;
        if (!mscriptInfoSection(base, sourceAppl, targetAppl, sourceTables, children, s) || !sectionFits(s))
            return false;
        doc += s;
        s.clear();
        if (!preconditionSection(sourceAppl, targetAppl, precondition, s) || !sectionFits(s))
            return false;
        doc += s;
        s.clear();
        if (!MainQuerySection(m_ctx).build(base, sourceAppl, targetAppl, s) || !sectionFits(s, "SourceTables"))
            return false;
        doc += s;
        s.clear();
        if (!functionSection(base, sourceAppl, targetAppl, s) || !sectionFits(s))
            return false;
        doc += s;
        s.clear();
        for (const QString& child : vb::Split(children, QStringLiteral(","))) {
            ObjectKey childKey = key;
            childKey.pac = child.mid(0, 2);
            childKey.mod = child.mid(2, 3);
            childKey.tbl = child.mid(5, 3);
            if (!DumpSection(m_ctx).build(childKey, targetAppl, sourceAppl, s))
                return false;
            s += CrLf;
        }
        if (!sectionFits(s, "All_Dumps"))
            return false;
        doc += s;
        writeDocument(base.pac, base.mod, base.tbl, doc + QStringLiteral("</") + base.code().toUpper() + QLatin1Char('>'));
        return true;
    });
}

bool DocumentWriter::tableInfo(const QString& targetAppl, const QString& pac, const QString& mod, const QString& tbl,
                               const QString& indent, QString& out)
{
    const QString upper = (pac + mod + tbl).toUpper();
    // The sections are written straight into `out`; a failure takes back what this call wrote.
    const qsizetype start = out.size();
    out += indent + QLatin1Char('<') + upper + QLatin1Char('>') + CrLf;
    DictionarySections dictionary(m_ctx);
    if (!dictionary.targetFields(targetAppl, pac, mod, tbl, out) ||
        !dictionary.targetIndexes(targetAppl, pac, mod, tbl, out)) {
        out.truncate(start);
        return false;
    }
    out += indent + QStringLiteral("</") + upper + QLatin1Char('>') + CrLf;
    return true;
}

bool DocumentWriter::sourceInfo(const QString& sourceAppl, const QString& sourceTables, QString& out)
{
    DictionarySections dictionary(m_ctx);
    out += dictionary.sourceFields(sourceAppl, sourceTables);
    QString indexes;
    if (!dictionary.sourceIndexes(sourceAppl, sourceTables, indexes))
        return false;
    out += indexes + QStringLiteral("<SOURCETABLES>") + sourceTables + QStringLiteral("</SOURCETABLES>");
    return true;
}

bool DocumentWriter::infoSection(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                                 const QString& sourceTables, QString& out)
{
    // Written straight into `out`; a failure takes back what this call wrote.
    const qsizetype start = out.size();
    const bool ok = runGuarded(m_ctx, [&] {
        out += QStringLiteral(" <INFO>") + CrLf;
        if (!tableInfo(targetAppl, key.pac, key.mod, key.tbl, QStringLiteral(" "), out) ||
            !varSection(key, targetAppl, key.code(), out) || !sourceInfo(sourceAppl, sourceTables, out))
            return false;
        out += QStringLiteral(" </INFO>") + CrLf;
        return true;
    });
    if (!ok)
        out.truncate(start);
    return ok;
}

bool DocumentWriter::mscriptInfoSection(const ObjectKey& base, const QString& sourceAppl, const QString& targetAppl,
                                        const QString& sourceTables, const QString& children, QString& out)
{
    return runGuarded(m_ctx, [&] {
        QString s = QStringLiteral(" <INFO>") + CrLf;
        for (const QString& child : vb::Split(children, QStringLiteral(","))) {
            if (!tableInfo(targetAppl, child.mid(0, 2), child.mid(2, 3), child.mid(5, 3), QString(), s))
                return false;
        }
        if (!varSection(base, targetAppl, children, s) || !sourceInfo(sourceAppl, sourceTables, s))
            return false;
        out += s + QStringLiteral(" </INFO>") + CrLf;
        return true;
    });
}

bool DocumentWriter::varSection(const ObjectKey& key, const QString& targetAppl, const QString& targetTables,
                                QString& out)
{
    return runGuarded(m_ctx, [&] {
        QString vari;
        // A NULL Variables text (older saves, other tools) declares nothing, as an empty one.
        if (const std::optional<Record> header = m_ctx.repo().header(key, {}))
            vari = text(*header, "vari");
        QString t = vari + CrLf + m_ctx.splitDeclarations;
        t.replace(QStringLiteral("~^~"), CrLf);
        t.replace(QStringLiteral("~|~"), QString(Tab));
        QString includes, variables;
        for (const QString& piece : t.split(QLatin1Char('\n'))) {
            if (piece.isEmpty())
                continue;
            if (piece.contains(QLatin1Char('^')) || piece.contains(QLatin1Char('#'))) {
                QString include = escapeWithQuotes(piece);
                include.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
                includes += vb::Trim(include) + CrLf;
            } else {
                variables += piece + CrLf;
            }
        }
        if (m_ctx.include2GBCheck) {
            for (const QString& code : vb::Split(targetTables, QStringLiteral(","))) {
                const qint32 size = rowSizeOfTable(m_ctx.repo(), targetAppl, code);
                includes += CrLf + QStringLiteral("#define ") + code + QStringLiteral("RowSize ") + QString::number(size) +
                            CrLf + Tab + QStringLiteral("long ") + code + QStringLiteral(".dump.rec") + CrLf + Tab +
                            QStringLiteral("long ") + code + QStringLiteral("rep.count");
            }
        }
        m_ctx.varSectionText = variables;
        out += QStringLiteral("<INCLUDE>") + includes + QStringLiteral("</INCLUDE>") + QStringLiteral(" <VAR>") +
               variables + QStringLiteral("</VAR>");
        return true;
    });
}

bool DocumentWriter::preconditionSection(const QString& sourceAppl, const QString& targetAppl,
                                         const QString& precondition, QString& out)
{
    return runGuarded(m_ctx, [&] {
        QString rewritten;
        if (!ValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, precondition, rewritten))
            return false;
        const QString escaped = escapeText(rewritten);
        out += QStringLiteral("<PRE-CONDITIONS>") + CrLf + escaped + CrLf + QStringLiteral("</PRE-CONDITIONS>") + CrLf;
        QString words = escaped;
        words.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        words.replace(Tab, QLatin1Char(' '));
        qint64 count = 0;
        for (const QString& w : words.split(QLatin1Char(' ')))
            if (containsNoCase(w, QStringLiteral("migrate")))
                ++count;
        m_ctx.migrateWordCount = count;
        return true;
    });
}

bool DocumentWriter::functionSection(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                                     QString& out)
{
    return runGuarded(m_ctx, [&] {
        const std::optional<Record> row = m_ctx.repo().functions(key);
        if (!row || text(*row, "func").isEmpty())
            return true;
        QString rewritten;
        if (!ValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, text(*row, "func"), rewritten))
            return false;
        out += QStringLiteral("<FUNCTION>") + CrLf + escapeText(rewritten) + CrLf + QStringLiteral("</FUNCTION>") + CrLf;
        return true;
    });
}

} // namespace qorx::xmlgen

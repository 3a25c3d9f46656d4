#include "DocumentWriter.h"

#include "DictionarySections.h"
#include "DumpSection.h"
#include "FieldDetails.h"
#include "FileSystem.h"
#include "GeneratorContext.h"
#include "MainQuerySection.h"
#include "QorxError.h"
#include "RowSize.h"
#include "RuleText.h"
#include "SplitCode.h"
#include "TextStream.h"
#include "ValueRewriter.h"
#include "Vb.h"
#include "XmlCheck.h"
#include "XmlRepository.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qorx::xmlgen {

namespace {

// A section text joins the document only when it is empty or loads as XML inside its wrapper.
bool fits(QStringView text, const char* wrapper)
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

// A section that is not well-formed XML fails the document with a line that names it: an object
// is never left out without one.
void requireFits(QStringView text, const char* wrapper, const char* section, const QString& code)
{
    if (!fits(text, wrapper))
        throw QorxError(err::InvalidCall, QStringLiteral("Create_XML"),
                        QStringLiteral("The ") + QLatin1String(section) + QStringLiteral(" of ") + code +
                            QStringLiteral(" is not well-formed XML; the document was not written"));
}

// The text with its part [from, to), an element of its own, written as an empty TFLD element.
QString withEmptyElement(QStringView text, qsizetype from, qsizetype to)
{
    QString s;
    s.reserve(text.size() - (to - from) + 16);
    s += text.first(from);
    s += u"<TFLD></TFLD>";
    s += text.sliced(to);
    return s;
}

QString fixedWidth(const QString& s, int width)
{
    return s.left(width).leftJustified(width, QLatin1Char(' '));
}

// The place of the document's character at `at`, in the words of the one who maintains the
// object: the element path open there, read from the start (the document is well-formed up to
// it, section by section), then named after the section.
QString placeOf(QStringView doc, qsizetype at, std::span<const CFieldInfo> fields)
{
    std::vector<QStringView> open;
    qsizetype i = 0;
    while (i < at) {
        if (doc[i] != QLatin1Char('<')) {
            ++i;
            continue;
        }
        const bool end = i + 1 < doc.size() && doc[i + 1] == QLatin1Char('/');
        const qsizetype nameFrom = i + (end ? 2 : 1);
        qsizetype k = nameFrom;
        while (k < doc.size() && doc[k] != QLatin1Char('>') && doc[k] != QLatin1Char('/') &&
               !doc[k].isSpace())
            ++k;
        const QStringView name = doc.sliced(nameFrom, k - nameFrom);
        // The rest of the tag, its quoted values passed over whole.
        QChar quote;
        while (k < doc.size() && (!quote.isNull() || doc[k] != QLatin1Char('>'))) {
            if (doc[k] == QLatin1Char('"'))
                quote = quote.isNull() ? doc[k] : QChar();
            ++k;
        }
        if (k >= at) {
            open.push_back(name); // the character stands inside this tag
            break;
        }
        if (end) {
            if (!open.empty())
                open.pop_back();
        } else if (!name.startsWith(QLatin1Char('!')) && !name.startsWith(QLatin1Char('?')) &&
                   doc[k - 1] != QLatin1Char('/')) {
            open.push_back(name);
        }
        i = k + 1;
    }
    if (open.size() < 2)
        return QStringLiteral("the root element");
    const QStringView section = open[1];
    if (section == u"INFO") {
        if (open.size() > 2 && (open[2] == u"INCLUDE" || open[2] == u"VAR"))
            return QStringLiteral("the variables");
        if (open.size() > 2 &&
            (open[2] == u"SRCFIELD" || open[2] == u"SRCINDEX" || open[2] == u"SOURCETABLES"))
            return QStringLiteral("the source tables' dictionary rows");
        return open.size() > 2 ? QStringLiteral("the dictionary rows of ") + open[2].toString().toLower()
                               : QStringLiteral("the dictionary rows");
    }
    if (section == u"PRE-CONDITIONS")
        return QStringLiteral("the pre-condition");
    if (section == u"FUNCTION")
        return QStringLiteral("the function text");
    if (section.startsWith(u"DUMP-")) {
        if (open.size() < 3)
            return QStringLiteral("dump ") + section.sliced(5).toString();
        // The field as it is maintained, when the dictionary gave the element's name.
        QString field = open[2].toString();
        for (const CFieldInfo& f : fields)
            if (DumpSection::elementName(f.StrFieldName) == open[2]) {
                field = f.StrFieldName;
                break;
            }
        return QStringLiteral("the rule of field ") + field + QStringLiteral(" in dump ") +
               section.sliced(5).toString();
    }
    return QStringLiteral("the main query of ") + section.toString();
}

// The place of the first character the single-byte document cannot hold, or -1.
qsizetype firstBeyondOneByte(QStringView text)
{
    const char16_t* in = text.utf16();
    for (qsizetype p = 0; p < text.size(); ++p)
        if (in[p] > 0xFF)
            return p;
    return -1;
}

// The document's bytes, one per character, into `bytes` (its room kept from document to
// document); false when a character lies beyond a byte, and then the bytes are not to be used.
// The check that the single-byte document holds every character and the conversion are one pass
// over the text rather than two, thirty-two characters at a time: a document is thousands of them.
bool oneByteText(QStringView text, QByteArray& bytes)
{
    const qsizetype n = text.size();
    bytes.resize(n);
    const char16_t* in = text.utf16();
    char* out = bytes.data();
    qsizetype p = 0;
    char16_t bits = 0;
#if defined(__SSE2__)
    // Packing saturates a character beyond a byte rather than cut it to its low byte; either way
    // such a document is refused.
    const auto load = [in](qsizetype at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)); };
    __m128i all = _mm_setzero_si128();
    for (; n - p >= 32; p += 32) {
        const __m128i a = load(p), b = load(p + 8), c = load(p + 16), d = load(p + 24);
        all = _mm_or_si128(all, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p), _mm_packus_epi16(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p + 16), _mm_packus_epi16(c, d));
    }
    const __m128i highBytes = _mm_andnot_si128(_mm_set1_epi16(0xFF), all);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(highBytes, _mm_setzero_si128())) != 0xFFFF)
        bits = 0x100;
#endif
    for (; p < n; ++p) {
        bits |= in[p];
        out[p] = char(in[p]);
    }
    return bits <= 0xFF;
}

// An include line as the INCLUDE element holds it: escaped with its quotes, without carriage
// returns and the blanks at its ends, and a line end. The carriage returns go before the blanks
// are trimmed, so that blanks they stood between go too.
void appendIncludeLine(QString& out, QStringView line)
{
    qsizetype from = 0, to = line.size();
    while (from < to && (line[from] == u' ' || line[from] == u'\r'))
        ++from;
    while (to > from && (line[to - 1] == u' ' || line[to - 1] == u'\r'))
        --to;
    // Runs of characters that stand as they are, each appended whole.
    const QStringView kept = line.sliced(from, to - from);
    qsizetype run = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const char16_t c = kept[i].unicode();
        const char16_t* escaped = c == u'&' ? u"&amp;" : c == u'<' ? u"&lt;" : c == u'>' ? u"&gt;"
                                : c == u'"' ? u"&quot;" : c == u'\r' ? u"" : nullptr;
        if (!escaped)
            continue;
        out += kept.sliced(run, i - run);
        out += QStringView(escaped);
        run = i + 1;
    }
    out += kept.sliced(run);
    out += u"\r\n";
}

// Whether `word` holds "migrate" in any case, as QString::contains(..., Qt::CaseInsensitive)
// answers: told here for an ASCII word, whose letters fold as ASCII letters do.
bool holdsMigrate(QStringView word)
{
    static constexpr char16_t Migrate[] = u"migrate";
    constexpr qsizetype m = 7;
    if (word.size() < m)
        return false; // case folding keeps the length of a text
    const char16_t* w = reinterpret_cast<const char16_t*>(word.data());
    for (qsizetype i = 0; i < word.size(); ++i)
        if (w[i] >= 0x80)
            return word.contains(QLatin1StringView("migrate"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i + m <= word.size(); ++i) {
        qsizetype k = 0;
        while (k < m && (w[i + k] | 0x20) == Migrate[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

// The words of the pre-condition, set apart by blanks, tabs and line ends, that hold "migrate":
// one a source table of the main query.
qint64 migrateWords(QStringView text)
{
    qint64 count = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const char16_t c = i < text.size() ? text[i].unicode() : u' ';
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            continue;
        if (holdsMigrate(text.sliced(from, i - from)))
            ++count;
        from = i + 1;
    }
    return count;
}

} // namespace

QString DocumentWriter::folderFor(const QString& xmlPath, const QString& pac, const QString& mod)
{
    return paths::join(xmlPath, pac + mod);
}

QString DocumentWriter::fileFor(const QString& xmlPath, const QString& pac, const QString& mod, const QString& tbl)
{
    return fileIn(folderFor(xmlPath, pac, mod), pac, mod, tbl);
}

QString DocumentWriter::fileIn(const QString& folder, const QString& pac, const QString& mod, const QString& tbl)
{
    QString name;
    appendAll(name, u"x", pac, mod, tbl, u"0.XML");
    return paths::join(folder, name);
}

QString DocumentWriter::rootStart(const QString& code, const QString& type, const QString& targetTables)
{
    QString s;
    appendAll(s, u"<", upperCase(code), u" TYPE =\"", type, u"\" TARGETTABLES = \"", targetTables, u"\">\r\n");
    return s;
}

QString DocumentWriter::codePointAt(QStringView text, qsizetype at)
{
    char32_t c = text[at].unicode();
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        c = QChar::surrogateToUcs4(text[at], text[at + 1]);
    return QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

void DocumentWriter::writeDocument(const QString& folder, const QString& file, const QString& code,
                                   const QString& text)
{
    // The document is single-byte text: a character beyond it is refused, never written as
    // another.
    QByteArray& bytes = m_ctx.documentBytes;
    if (const qsizetype at = oneByteText(text, bytes) ? -1 : firstBeyondOneByte(text); at >= 0)
        throw QorxError(err::InvalidCall, QStringLiteral("Create_XML"),
                        QStringLiteral("The character ") + codePointAt(text, at) + QStringLiteral(" in ") +
                            placeOf(text, at, m_ctx.fieldDetails.items()) + QStringLiteral(" of ") + code +
                            QStringLiteral(" has no code in the document's single-byte character set; the "
                                           "document was not written"));
    if (!m_ctx.folders.make(folder))
        throw QorxError(err::PathNotFound, QStringLiteral("ClsXMLGenerator"),
                        QStringLiteral("Path not found: ") + folder);
    // Replaced whole: a run that fails or is killed while it writes leaves the earlier document
    // as it was. A rerun makes it again, so it is not flushed to disk one by one.
    m_ctx.folders.write(folder, file, bytes);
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
        if (!m_ctx.folders.make(folder))
            throw QorxError(err::PathNotFound, QStringLiteral("Create_XML"), QStringLiteral("Path not found: ") + folder);

        // Each section is written straight into the document, in the room the document before
        // left, and checked where it stands; a document with a section that fails is not written.
        QString& doc = m_ctx.documentText;
        doc.resize(0);
        doc += rootStart(code, QStringLiteral("F"), code);
        doc.reserve(std::max(doc.size(), m_ctx.lastDocumentSize));
        auto section = [&doc](qsizetype from) { return QStringView(doc).sliced(from); };
        qsizetype from = doc.size();
        m_fieldsSure = false;
        if (!infoSection(key, sourceAppl, targetAppl, sourceTables, doc))
            return false;
        // The target fields' element, the largest part of the section, is left out of the scan
        // when every piece of it is sure: the rest is scanned with an empty element in its place.
        if (!m_fieldsSure || !fits(withEmptyElement(section(from), m_fieldsFrom - from, m_fieldsTo - from), nullptr))
            requireFits(section(from), nullptr, "INFO section", code);
        from = doc.size();
        if (!preconditionSection(sourceAppl, targetAppl, pre, doc))
            return false;
        requireFits(section(from), nullptr, "pre-condition", code);
        from = doc.size();
        if (!MainQuerySection(m_ctx).build(key, sourceAppl, targetAppl, doc))
            return false;
        requireFits(section(from), "Source_Tables", "main query section", code);
        from = doc.size();
        if (!functionSection(key, sourceAppl, targetAppl, doc))
            return false;
        requireFits(section(from), nullptr, "function section", code);
        from = doc.size();
        DumpSection dump(m_ctx);
        if (!dump.build(key, targetAppl, sourceAppl, doc))
            return false;
        // The largest section: scanned only when one of its pieces leaves it in doubt.
        if (!dump.surelyWellFormed())
            requireFits(section(from), "AllDumps", "dump section", code);
        appendAll(doc, u"</", upperCase(code), u">");
        m_ctx.lastDocumentSize = doc.size();
        writeDocument(folder, fileIn(folder, key.pac, key.mod, key.tbl), code, doc);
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

        const QString code = base.code();
        QString doc = rootStart(code, QStringLiteral("M"), children);
        QString s;
        if (!mscriptInfoSection(base, sourceAppl, targetAppl, sourceTables, children, s))
            return false;
        requireFits(s, nullptr, "INFO section", code);
        doc += s;
        s.clear();
        if (!preconditionSection(sourceAppl, targetAppl, precondition, s))
            return false;
        requireFits(s, nullptr, "pre-condition", code);
        doc += s;
        s.clear();
        if (!MainQuerySection(m_ctx).build(base, sourceAppl, targetAppl, s))
            return false;
        requireFits(s, "SourceTables", "main query section", code);
        doc += s;
        s.clear();
        if (!functionSection(base, sourceAppl, targetAppl, s))
            return false;
        requireFits(s, nullptr, "function section", code);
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
        requireFits(s, "All_Dumps", "dump section", code);
        doc += s;
        const QString folder = folderFor(m_ctx.xmlPath, base.pac, base.mod);
        writeDocument(folder, fileIn(folder, base.pac, base.mod, base.tbl), code,
                      doc + QStringLiteral("</") + code.toUpper() + QLatin1Char('>'));
        return true;
    });
}

bool DocumentWriter::tableInfo(const QString& targetAppl, const QString& pac, const QString& mod, const QString& tbl,
                               const QString& indent, QString& out)
{
    const QString upper = upperCase(pac + mod + tbl);
    // The sections are written straight into `out`; a failure takes back what this call wrote.
    const qsizetype start = out.size();
    appendAll(out, indent, u"<", upper, u">\r\n");
    DictionarySections dictionary(m_ctx);
    m_fieldsFrom = out.size();
    m_fieldsSure = false;
    m_tableSure = false;
    if (!dictionary.targetFields(targetAppl, pac, mod, tbl, out)) {
        out.truncate(start);
        return false;
    }
    m_fieldsTo = out.size();
    m_fieldsSure = dictionary.fieldsSurelyWellFormed();
    if (!dictionary.targetIndexes(targetAppl, pac, mod, tbl, out)) {
        out.truncate(start);
        m_fieldsSure = false;
        return false;
    }
    m_tableSure =
        m_fieldsSure && dictionary.indexesSurelyWellFormed() && surelyXmlName(upper) && onlyBlanks(indent);
    appendAll(out, indent, u"</", upper, u">\r\n");
    return true;
}

bool DocumentWriter::sourceInfo(const QString& sourceAppl, const QString& sourceTables, QString& out)
{
    // Within a run the text is kept by its application and list, whose lengths lead the key so
    // that no two keys run into each other.
    QString& key = m_ctx.sourceInfoKey;
    key.resize(0);
    if (m_ctx.runKeepsSourceDomains) {
        const char16_t sizes[2] = {char16_t(sourceAppl.size()), char16_t(sourceAppl.size() >> 16)};
        appendAll(key, QStringView(sizes, 2), sourceAppl, sourceTables);
        if (const auto known = m_ctx.sourceInfos.find(QStringView(key)); known != m_ctx.sourceInfos.end()) {
            out += known->second.text;
            m_sourceSure = known->second.sure;
            return true;
        }
    }
    m_sourceSure = false;
    const qsizetype from = out.size();
    const qint64 errorsBefore = m_ctx.errorsLogged;
    DictionarySections dictionary(m_ctx);
    dictionary.appendSourceFields(sourceAppl, sourceTables, out);
    if (!dictionary.sourceIndexes(sourceAppl, sourceTables, out))
        return false;
    appendAll(out, u"<SOURCETABLES>", sourceTables, u"</SOURCETABLES>");
    const QStringView made = QStringView(out).sliced(from);
    m_sourceSure = surelyWellFormedXmlContent(made);
    // A section that logged an error (a combined key field without children, say) is made again
    // where it recurs, so that each document reports it.
    if (m_ctx.runKeepsSourceDomains && m_ctx.errorsLogged == errorsBefore) {
        if (m_ctx.sourceInfosSize > GeneratorContext::RewritesKept) {
            m_ctx.sourceInfos.clear();
            m_ctx.sourceInfosSize = 0;
        }
        m_ctx.sourceInfosSize += key.size() + made.size();
        m_ctx.sourceInfos.emplace(key, GeneratorContext::KeptSourceInfo{made.toString(), m_sourceSure});
    }
    return true;
}

bool DocumentWriter::infoSection(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                                 const QString& sourceTables, QString& out)
{
    // Written straight into `out`; a failure takes back what this call wrote.
    const qsizetype start = out.size();
    const bool ok = runGuarded(m_ctx, [&] {
        out += u" <INFO>\r\n";
        static const QString indent = QStringLiteral(" ");
        const qsizetype tableFrom = out.size();
        if (!tableInfo(targetAppl, key.pac, key.mod, key.tbl, indent, out))
            return false;
        const qsizetype varFrom = out.size();
        if (!varSection(key, targetAppl, key.code(), out))
            return false;
        const qsizetype sourceFrom = out.size();
        if (!sourceInfo(sourceAppl, sourceTables, out))
            return false;
        // Each element of the section surely well-formed content, it is left out of the document's
        // scan whole rather than its target fields' element alone. The variables are as the
        // header has them: looked through here.
        if (m_tableSure && m_sourceSure &&
            surelyWellFormedXmlContent(QStringView(out).sliced(varFrom, sourceFrom - varFrom))) {
            m_fieldsFrom = tableFrom;
            m_fieldsTo = out.size();
        }
        out += u" </INFO>\r\n";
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
    // Written straight into `out`; a failure takes back what this call wrote.
    const qsizetype start = out.size();
    const bool ok = runGuarded(m_ctx, [&] {
        QString vari;
        // A NULL Variables text (older saves, other tools) declares nothing, as an empty one.
        if (const std::optional<Record> header = m_ctx.header(key, {}))
            vari = text(*header, "vari");
        QString t = vari + CrLf + m_ctx.splitDeclarations;
        if (t.contains(u'~')) {
            t.replace(QStringLiteral("~^~"), CrLf);
            t.replace(QStringLiteral("~|~"), QString(Tab));
        }
        // The lines of the text, each without its line feed: a line with "^" or "#" is an include,
        // any other a variable.
        auto eachLine = [&t](auto&& each) {
            // The text is a few short lines: read character by character, once for ends and signs.
            const char16_t* text = reinterpret_cast<const char16_t*>(t.constData());
            qsizetype from = 0;
            bool include = false;
            for (qsizetype i = 0; i <= t.size(); ++i) {
                const char16_t c = i < t.size() ? text[i] : u'\n';
                if (c == u'^' || c == u'#')
                    include = true;
                if (c != u'\n')
                    continue;
                if (i > from)
                    each(QStringView(text + from, i - from), include);
                from = i + 1;
                include = false;
            }
        };
        out += u"<INCLUDE>";
        eachLine([&out](QStringView line, bool include) {
            if (include)
                appendIncludeLine(out, line);
        });
        if (m_ctx.include2GBCheck) {
            for (const QString& code : vb::Split(targetTables, QStringLiteral(","))) {
                const qint32 size = rowSizeOfTable(m_ctx.repo(), targetAppl, m_ctx.fields(targetAppl, code));
                out += CrLf + QStringLiteral("#define ") + code + QStringLiteral("RowSize ") + QString::number(size) +
                       CrLf + Tab + QStringLiteral("long ") + code + QStringLiteral(".dump.rec") + CrLf + Tab +
                       QStringLiteral("long ") + code + QStringLiteral("rep.count");
            }
        }
        QString& variables = m_ctx.varSectionText;
        variables.resize(0);
        eachLine([&variables](QStringView line, bool include) {
            if (!include)
                appendAll(variables, line, u"\r\n");
        });
        appendAll(out, u"</INCLUDE> <VAR>", variables, u"</VAR>");
        return true;
    });
    if (!ok)
        out.truncate(start);
    return ok;
}

bool DocumentWriter::preconditionSection(const QString& sourceAppl, const QString& targetAppl,
                                         const QString& precondition, QString& out)
{
    return runGuarded(m_ctx, [&] {
        QString rewritten;
        if (!ValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, precondition, rewritten))
            return false;
        const QString escaped = escapeText(rewritten);
        appendAll(out, u"<PRE-CONDITIONS>\r\n", escaped, u"\r\n</PRE-CONDITIONS>\r\n");
        m_ctx.migrateWordCount = migrateWords(escaped);
        return true;
    });
}

bool DocumentWriter::functionSection(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                                     QString& out)
{
    return runGuarded(m_ctx, [&] {
        const std::optional<Record> row = m_ctx.functions(key);
        if (!row || text(*row, "func").isEmpty())
            return true;
        QString rewritten;
        if (!ValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, text(*row, "func"), rewritten))
            return false;
        appendAll(out, u"<FUNCTION>\r\n", escapeText(rewritten), u"\r\n</FUNCTION>\r\n");
        return true;
    });
}

} // namespace qorx::xmlgen

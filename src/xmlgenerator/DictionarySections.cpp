#include "DictionarySections.h"

#include "GeneratorContext.h"
#include "RuleText.h"
#include "Vb.h"
#include "XmlCheck.h"
#include "XmlRepository.h"

#include <array>

namespace qorx::xmlgen {

namespace {

// Appends ` NAME = "value"`.
void appendAttribute(QString& out, QLatin1StringView name, const QString& value)
{
    out += u' ';
    out += name;
    out += u" = \"";
    out += value;
    out += u'"';
}

QString firstCharOrBlank(const QString& s)
{
    return s.isEmpty() ? QStringLiteral(" ") : s.left(1);
}

// The text upper-cased: the text itself when it holds no lower-case letter and nothing beyond
// ASCII (most names and codes), else upper-cased into `buffer`.
const QString& upperCased(const QString& text, QString& buffer)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= u'a' && u <= u'z')) {
            upperCaseInto(buffer, text);
            return buffer;
        }
    }
    return text;
}

// Whether two short texts (codes) are the same, compared in place: a text shared with the one
// kept is the same without a look at its characters.
bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    if (a.data() == b.data())
        return true;
    // Codes are a few characters: compared in place, without a library call each.
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// The details of a field without a domain: empty texts.
const DomainDetails& noDomain()
{
    static const DomainDetails none = [] {
        DomainDetails d;
        d.fieldAttributes = tfldDomainAttributes(d.type, d.length, d.digitsBefore, d.digitsAfter);
        return d;
    }();
    return none;
}

// For each ASCII character: whether it surely may start an XML name (1) or stand in one after its
// start (2), upper-cased; a letter of either case, an underscore or a digit.
constexpr auto PlainNameCharacters = [] {
    std::array<unsigned char, 128> classes{};
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        classes[c] = classes[c + 32] = 3;
    classes[u'_'] = 3;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        classes[c] = 2;
    return classes;
}();

// Whether every character of the text surely stands in an XML name after its start (an index
// number, which follows "IND-" in its element's name).
bool plainNameCharacters(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80 || !(PlainNameCharacters[c.unicode()] & 2))
            return false;
    return true;
}

// surelyPlainXmlValue, told at once for the values most fields have: none (no children) or a
// letter or digit (a flag).
bool surelyPlainValue(const QString& value)
{
    if (value.isEmpty())
        return true;
    if (value.size() == 1 && value.front().unicode() < 0x80 && (PlainNameCharacters[value.front().unicode()] & 2))
        return true;
    return surelyPlainXmlValue(value);
}

// Appends the field's element, its name upper-cased, and tells whether the name surely is an XML
// name. A name of ASCII characters (as names are) is upper-cased where its two copies are written,
// and mostly told a name on the way; any other goes through the library's case mapping.
bool appendFieldElement(QString& out, const QString& name, const QString& doma, const QString& comb,
                        const QString& chld, const QString& domainAttributes, QString& upperBuffer)
{
    const qsizetype n = name.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(name.constData());
    char16_t bits = 0;
    for (qsizetype i = 0; i < n; ++i)
        bits |= in[i];
    if (bits >= 0x80) {
        upperCaseInto(upperBuffer, name);
        appendTfldFieldElement(out, upperBuffer, doma, comb, chld, domainAttributes);
        return surelyXmlName(upperBuffer);
    }
    const qsizetype at = out.size();
    appendTfldFieldElement(out, name, doma, comb, chld, domainAttributes);
    char16_t* first = reinterpret_cast<char16_t*>(out.data()) + at + 2; // after " <"
    char16_t* second = reinterpret_cast<char16_t*>(out.data()) + out.size() - 4 - n; // before "> \r\n"
    unsigned char plain = n > 0 ? PlainNameCharacters[in[0]] : 0; // 1 set: a surely plain start
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i] >= u'a' && in[i] <= u'z' ? char16_t(in[i] - 32) : in[i];
        first[i] = second[i] = c;
        plain &= PlainNameCharacters[in[i]] | 1;
    }
    // Names that start with "xml" are reserved: the full check tells them, and anything else.
    if ((plain & 3) == 3 && !(n >= 3 && first[0] == u'X' && first[1] == u'M' && first[2] == u'L'))
        return true;
    return surelyXmlName(QStringView(first, n));
}

// The text without the blanks at its ends (as vb::Trim), in place.
QStringView blankTrimmed(QStringView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.sliced(from, to - from);
}

// The key fields pt01 ... pt24 of the index rows of one layout, their places found as they are
// first read: an index mostly has a few, and the column after its last key field is read once.
class IndexParts
{
public:
    // Calls `each` with every key field of the row up to the first empty one, trimmed.
    template <typename Each> void forEach(const Record& row, Each&& each)
    {
        if (!m_layoutKnown || row.layout() != m_layout) {
            m_layout = row.layout();
            m_layoutKnown = true;
            m_slots.fill(Unknown);
        }
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i] == Unknown)
                m_slots[i] = row.indexOf(QLatin1StringView(Columns[i], 4));
            const QStringView part = blankTrimmed(row.textIn(m_slots[i], m_scratch));
            if (part.isEmpty())
                return;
            each(part);
        }
    }

private:
    static constexpr qsizetype Unknown = -2;
    static constexpr const char* Columns[24] = {"pt01", "pt02", "pt03", "pt04", "pt05", "pt06", "pt07", "pt08",
                                                "pt09", "pt10", "pt11", "pt12", "pt13", "pt14", "pt15", "pt16",
                                                "pt17", "pt18", "pt19", "pt20", "pt21", "pt22", "pt23", "pt24"};
    const void* m_layout = nullptr;
    bool m_layoutKnown = false;
    std::array<qsizetype, 24> m_slots{};
    QString m_scratch;
};

// The row of the field `name` among a table's field rows, or null.
const Record* namedField(const std::vector<Record>& rows, QStringView name)
{
    const void* layout = nullptr;
    qsizetype slot = -1;
    QString scratch;
    for (const Record& r : rows) {
        if (r.layout() != layout || !layout) {
            layout = r.layout();
            slot = r.indexOf(QLatin1StringView("fdnm"));
        }
        if (r.textIn(slot, scratch) == name)
            return &r;
    }
    return nullptr;
}

} // namespace

QStringList indexParts(const Record& row)
{
    // The part columns' names, made once rather than per part of every index.
    static const char* const columns[24] = {"pt01", "pt02", "pt03", "pt04", "pt05", "pt06", "pt07", "pt08",
                                            "pt09", "pt10", "pt11", "pt12", "pt13", "pt14", "pt15", "pt16",
                                            "pt17", "pt18", "pt19", "pt20", "pt21", "pt22", "pt23", "pt24"};
    QStringList parts;
    for (const char* column : columns) {
        const QString part = vb::Trim(text(row, column));
        if (part.isEmpty())
            break;
        parts << part;
    }
    return parts;
}

QString tfldDomainAttributes(const QString& type, const QString& leng, const QString& bdec, const QString& adec)
{
    QString s;
    appendAll(s, u"\"  TYPE = \"", type, u"\" LENG = \"", leng, u"\" BDEC = \"", bdec, u"\" ADEC  = \"", adec,
              u"\"  >  </");
    return s;
}

void appendTfldFieldElement(QString& s, const QString& name, const QString& doma, const QString& comb,
                            const QString& chld, const QString& domainAttributes)
{
    appendAll(s, u" <", name, u" DOMA = \"", doma, u"\" COMB = \"", comb, u"\" CHLD = \"", chld,
              domainAttributes, name, u"> \r\n");
}

void appendTfldFieldElement(QString& s, const QString& name, const QString& doma, const QString& comb,
                            const QString& chld, const QString& type, const QString& leng, const QString& bdec,
                            const QString& adec)
{
    appendTfldFieldElement(s, name, doma, comb, chld, tfldDomainAttributes(type, leng, bdec, adec));
}

QString tfldFieldElement(const QString& name, const QString& doma, const QString& comb, const QString& chld,
                         const QString& type, const QString& leng, const QString& bdec, const QString& adec)
{
    QString s;
    s.reserve(2 * name.size() + doma.size() + comb.size() + chld.size() + type.size() + leng.size() + bdec.size() +
              adec.size() + 96);
    appendTfldFieldElement(s, name, doma, comb, chld, type, leng, bdec, adec);
    return s;
}

QString indIndexElement(const QString& indn, const QStringList& parts, const QString& dupl, const QString& acti)
{
    QString s;
    s.reserve(96);
    s += u" <IND-";
    s += indn;
    appendAttribute(s, QLatin1StringView("NUMB"), indn);
    s += u' ';
    appendAttribute(s, QLatin1StringView("PART"), parts.join(QLatin1Char('|')));
    appendAttribute(s, QLatin1StringView("DUPL"), dupl);
    appendAttribute(s, QLatin1StringView("ACTI"), acti);
    s += u"  >  </IND-";
    s += indn;
    s += u" > \r\n";
    return s;
}

QStringList sourceTableCodes(const QString& sourceTables)
{
    // Most objects read one source table.
    if (!sourceTables.contains(u','))
        return {sourceTables};
    QStringList codes;
    const QStringList items = sourceTables.split(QLatin1Char(','));
    for (const QString& c : items)
        if (!codes.contains(c))
            codes << c;
    return codes;
}

bool DictionarySections::targetFields(const QString& appl, const QString& pac, const QString& mod,
                                      const QString& tbl, QString& out)
{
    // Elements are written straight into `out`; a failure takes back what this call wrote.
    const qsizetype start = out.size();
    m_fieldsSure = true;
    // The run's domains found last serve the next document too, unless they are full: then this
    // document starts them again with its own.
    RecentDomains& kept = recentDomains();
    if (kept.list.size() >= 8)
        kept.list.clear();
    if (!sameText(appl, kept.appl)) {
        kept.list.clear();
        kept.appl = appl;
    }
    const bool ok = runGuarded(m_ctx, [&] {
        const TableParts table{pac, mod, tbl, pac + mod + tbl};
        const QString& code = table.code;
        const std::vector<Record>& rows = m_ctx.fields(appl, code);
        if (rows.empty())
            throw QorxError(112, QStringLiteral(" XMLGeneration "),
                            QStringLiteral(" No DDI Information present in the Appplication ") + appl +
                                QStringLiteral(" for the TABLE: ") + code);
        out.reserve(start + qsizetype(rows.size()) * 160 + 16);
        out += u"<TFLD>";
        // The places of the columns read, found once for the rows of one layout.
        const void* layout = nullptr;
        Columns at;
        // Read in place: the row outlives this field's element and details. Only a value that is
        // no text is read into one of these, kept from field to field.
        FieldTexts scratch;
        if (m_ctx.targetFieldElements.size() < rows.size())
            m_ctx.targetFieldElements.resize(rows.size());
        size_t place = 0;
        for (const Record& row : rows) {
            if (!layout || row.layout() != layout) {
                layout = row.layout();
                at = columnsOf(row);
            }
            if (!targetField(appl, table, row, at, kept, scratch, m_ctx.targetFieldElements[place++], out))
                return false;
        }
        out += u"</TFLD>";
        return true;
    });
    if (!ok) {
        out.truncate(start);
        m_fieldsSure = false;
    }
    return ok;
}

DictionarySections::Columns DictionarySections::columnsOf(const Record& row)
{
    Columns at;
    at.name = row.indexOf(QLatin1StringView("fdnm"));
    at.comb = row.indexOf(QLatin1StringView("comb"));
    at.domain = row.indexOf(QLatin1StringView("cdom"));
    at.depth = row.indexOf(QLatin1StringView("dept"));
    at.initial = row.indexOf(QLatin1StringView("iniv"));
    at.mandatory = row.indexOf(QLatin1StringView("mand"));
    return at;
}

bool DictionarySections::targetField(const QString& appl, const TableParts& table, const Record& row,
                                     const Columns& at, RecentDomains& kept, FieldTexts& scratch,
                                     GeneratorContext::TargetFieldElement& element, QString& out)
{
    static const QString noChildren;
    const QString& name = row.textIn(at.name, scratch.name);
    const QString& comb = row.textIn(at.comb, scratch.comb);
    const QString* children = &noChildren;
    if (flagIs(comb, QLatin1StringView("Y"))) {
        if (!childFields(appl, table.pac, table.mod, table.tbl, name, scratch.children))
            return false;
        children = &scratch.children;
    }
    // The domain as this section keeps it (a table's fields share a few), not a copy per field.
    const QString& domainCode = row.textIn(at.domain, scratch.domain);
    RecentDomain* recent = nullptr;
    if (!onlyBlanks(domainCode) && !(recent = recentDomain(kept, appl, domainCode)))
        return false;
    const DomainDetails& domain = recent ? *recent->details : noDomain();
    const QString& upperChildren = upperCased(*children, scratch.upperChildren);
    // The element depends on these texts alone: the one this place kept serves while they are
    // the same.
    if (element.made && sameText(element.name, name) && sameText(element.domain, domainCode) &&
        sameText(element.comb, comb) && sameText(element.children, upperChildren) &&
        sameText(element.domainAttributes, domain.fieldAttributes)) {
        element.pace.written();
        appendAll(out, element.element);
        m_fieldsSure = m_fieldsSure && domain.plainValues && element.sure;
    } else {
        if (element.made)
            element.pace.lost();
        const bool keep = element.pace.keepsThisOne();
        element.made = false;
        if (keep)
            element.element.resize(0);
        const bool nameSure = appendFieldElement(keep ? element.element : out, name, domainCode, comb,
                                                 upperChildren, domain.fieldAttributes, scratch.upperName);
        const bool sure = nameSure && (recent ? recent->plainCode : surelyPlainXmlValue(domainCode)) &&
                          surelyPlainValue(comb) && surelyPlainValue(upperChildren);
        if (keep) {
            element.sure = sure;
            shareText(element.name, name);
            shareText(element.domain, domainCode);
            shareText(element.comb, comb);
            shareText(element.children, upperChildren);
            shareText(element.domainAttributes, domain.fieldAttributes);
            element.made = true;
            element.pace.kept();
            appendAll(out, element.element);
        }
        m_fieldsSure = m_fieldsSure && domain.plainValues && sure;
    }
    if (!flagIs(comb, QLatin1StringView("N")))
        return true;
    runGuarded(m_ctx, [&] {
        storeTargetField(table.code, row, at, name, domainCode, recent, domain, scratch);
        return true;
    });
    return true;
}

void DictionarySections::storeTargetField(const QString& code, const Record& row, const Columns& at,
                                          const QString& name, const QString& domainCode, RecentDomain* recent,
                                          const DomainDetails& domain, FieldTexts& scratch)
{
    if (row.isNullIn(at.depth))
        throw QorxError(94, QStringLiteral("Store_Field_Details_in_Dictionary"),
                        QStringLiteral("Invalid use of Null: depth of the field ") + code + QLatin1Char('.') + name);
    const qint16 depth = toInt16(row.wholeNumberIn(at.depth));
    // The initial value as the domain's fields start from it, made again only where it differs
    // from the last field's of the domain.
    const QString& initial = row.textIn(at.initial, scratch.initial);
    const QString* adjusted = &m_adjusted;
    if (recent && recent->hasInitial && sameText(recent->initialRead, initial)) {
        adjusted = &recent->initialValue;
    } else {
        QString made = adjustedInitialValue(domain.type, vb::Trim(initial), domain.emptyValue);
        if (recent) {
            recent->initialRead = initial;
            recent->initialValue = std::move(made);
            recent->hasInitial = true;
            adjusted = &recent->initialValue;
        } else {
            m_adjusted = std::move(made);
        }
    }
    storeFieldDetails(m_ctx.fieldDetails, depth, name, domainCode, initial, domain.type, domain.length,
                      domain.alignLetter, domain.caseLetter, code, row.textIn(at.mandatory, scratch.mandatory),
                      &domain.emptyValue, domain.lengthNumber ? &*domain.lengthNumber : nullptr, adjusted);
}

bool DictionarySections::targetIndexes(const QString& appl, const QString& pac, const QString& mod,
                                       const QString& tbl, QString& out)
{
    // Written straight into `out`; a failure takes back what this call wrote.
    const qsizetype start = out.size();
    const bool ok = runGuarded(m_ctx, [&] {
        const std::vector<Record>& rows = m_ctx.indexes(appl, pac + mod + tbl);
        out += u"<IND>";
        const void* layout = nullptr;
        qsizetype atNumber = -1, atDuplicates = -1, atActive = -1;
        QString numberRead, duplicatesRead, activeRead;
        IndexParts parts;
        m_indexesSure = true;
        for (const Record& row : rows) {
            if (row.layout() != layout || !layout) {
                layout = row.layout();
                atNumber = row.indexOf(QLatin1StringView("indn"));
                atDuplicates = row.indexOf(QLatin1StringView("dupl"));
                atActive = row.indexOf(QLatin1StringView("acti"));
            }
            // The element as indIndexElement makes it, its pieces joined where they are written.
            const QString& number = row.textIn(atNumber, numberRead);
            appendAll(out, u" <IND-", number, u" NUMB = \"", number, u"\"  PART = \"");
            bool first = true;
            bool sure = plainNameCharacters(number);
            parts.forEach(row, [&](QStringView part) {
                if (!first)
                    out += u'|';
                first = false;
                out += part;
                sure = sure && surelyPlainXmlValue(part);
            });
            const QString& duplicates = row.textIn(atDuplicates, duplicatesRead);
            const QString& active = row.textIn(atActive, activeRead);
            appendAll(out, u"\" DUPL = \"", duplicates, u"\" ACTI = \"", active, u"\"  >  </IND-", number,
                      u" > \r\n");
            m_indexesSure = m_indexesSure && sure && surelyPlainValue(duplicates) && surelyPlainValue(active);
        }
        out += u"</IND>";
        return true;
    });
    if (!ok) {
        out.truncate(start);
        m_indexesSure = false;
    }
    return ok;
}

QString DictionarySections::sourceFields(const QString& appl, const QString& sourceTables)
{
    QString body;
    appendSourceFields(appl, sourceTables, body);
    return body;
}

void DictionarySections::appendSourceFields(const QString& appl, const QString& sourceTables, QString& out)
{
    // Each field appended piece by piece, its columns' places found once for the rows of one
    // layout. A failure takes back what this call wrote.
    const qsizetype start = out.size();
    try {
        out += u"<SRCFIELD>";
        // Read in place: the rows outlive the text.
        QString combRead, pacRead, modRead, tblRead, nameRead;
        for (const QString& code : sourceCodes(sourceTables)) {
            if (code.size() != 8)
                continue; // no dictionary table has such a code
            const void* layout = nullptr;
            qsizetype atComb = -1, atPac = -1, atMod = -1, atTbl = -1, atName = -1;
            const std::vector<Record>& rows = m_ctx.fields(appl, code);
            // Room for a field reference of the usual length each, taken once.
            out.reserve(out.size() + qsizetype(rows.size()) * 24 + 16);
            for (const Record& row : rows) {
                if (!layout || row.layout() != layout) {
                    layout = row.layout();
                    atComb = row.indexOf(QLatin1StringView("comb"));
                    atPac = row.indexOf(QLatin1StringView("cpac"));
                    atMod = row.indexOf(QLatin1StringView("cmod"));
                    atTbl = row.indexOf(QLatin1StringView("flno"));
                    atName = row.indexOf(QLatin1StringView("fdnm"));
                }
                // Only a field combined of no others ("N", as it stands) is listed.
                const QString& comb = row.textIn(atComb, combRead);
                if (comb.size() != 1 || comb.front() != u'N')
                    continue;
                appendAll(out, row.textIn(atPac, pacRead), row.textIn(atMod, modRead), row.textIn(atTbl, tblRead),
                          u".", row.textIn(atName, nameRead), u" , ");
            }
        }
        out += u"</SRCFIELD>";
    } catch (...) {
        out.truncate(start);
        throw;
    }
}

const QStringList& DictionarySections::sourceCodes(const QString& sourceTables)
{
    if (!m_sourceCodesMade || m_sourceTables != sourceTables) {
        m_sourceCodes = sourceTableCodes(sourceTables);
        m_sourceTables = sourceTables;
        m_sourceCodesMade = true;
    }
    return m_sourceCodes;
}

bool DictionarySections::sourceIndexes(const QString& appl, const QString& sourceTables, QString& out)
{
    // Written straight into `out`; a failure takes back what this call wrote.
    const qsizetype start = out.size();
    const bool ok = runGuarded(m_ctx, [&] {
        out += u"<SRCINDEX>";
        QString pacRead, modRead, tblRead, numberRead, combRead;
        IndexParts parts;
        for (const QString& code : sourceCodes(sourceTables)) {
            if (code.size() != 8)
                continue;
            const void* layout = nullptr;
            qsizetype atPac = -1, atMod = -1, atTbl = -1, atNumber = -1;
            for (const Record& row : m_ctx.indexes(appl, code)) {
                if (row.layout() != layout || !layout) {
                    layout = row.layout();
                    atPac = row.indexOf(QLatin1StringView("cpac"));
                    atMod = row.indexOf(QLatin1StringView("cmod"));
                    atTbl = row.indexOf(QLatin1StringView("flno"));
                    atNumber = row.indexOf(QLatin1StringView("indn"));
                }
                const QString& pac = row.textIn(atPac, pacRead);
                const QString& mod = row.textIn(atMod, modRead);
                const QString& tbl = row.textIn(atTbl, tblRead);
                const QString t = pac + mod + tbl;
                const QString& number = row.textIn(atNumber, numberRead);
                appendAll(out, u" <", t, u"._index", number, u">");
                parts.forEach(row, [&](QStringView part) {
                    appendSourceIndexPart(appl, code, pac, mod, tbl, t, part, combRead, out);
                });
                appendAll(out, u" </", t, u"._index", number, u">");
            }
        }
        out += u"</SRCINDEX>";
        return true;
    });
    if (!ok)
        out.truncate(start);
    return ok;
}

void DictionarySections::appendSourceIndexPart(const QString& appl, const QString& code, const QString& pac,
                                               const QString& mod, const QString& tbl, const QString& t,
                                               QStringView part, QString& combRead, QString& out)
{
    const Record* field = namedField(m_ctx.fields(appl, code), part);
    if (!field)
        return;
    if (field->textIn(field->indexOf(QLatin1StringView("comb")), combRead) != QLatin1String("Y")) {
        appendAll(out, u" ", t, u".", part, u" , ");
        return;
    }
    QString children;
    childFields(appl, pac, mod, tbl, part.toString(), children); // a failure is logged; the index goes on
    appendAll(out, u" ", t, u".");
    qsizetype from = 0;
    for (qsizetype bar; (bar = children.indexOf(u'|', from)) >= 0; from = bar + 1)
        appendAll(out, QStringView(children).sliced(from, bar - from), u" , ", t, u".");
    appendAll(out, QStringView(children).sliced(from), u" ", u" , ");
}

bool DictionarySections::childFields(const QString& appl, const QString& pac, const QString& mod,
                                     const QString& tbl, const QString& field, QString& out)
{
    return runGuarded(m_ctx, [&] {
        const std::vector<Record> rows = m_ctx.repo().childFields(appl, pac + mod + tbl, field);
        if (rows.empty())
            throw QorxError(113, QStringLiteral("XML Generation"),
                            QStringLiteral("No Child Field information for the field ") + pac + mod + tbl +
                                QLatin1Char('.') + field + QStringLiteral(" in the application ") + appl);
        QStringList children;
        for (const Record& r : rows)
            children << vb::Trim(text(r, "chld"));
        out = children.join(QLatin1Char('|'));
        return true;
    });
}

bool DictionarySections::domainDetails(const QString& appl, const QString& domainCode, DomainDetails& out)
{
    const DomainDetails* found = knownDomain(appl, domainCode);
    out = found ? *found : DomainDetails{};
    return found != nullptr;
}

const DomainDetails* DictionarySections::knownDomain(const QString& appl, const QString& domainCode)
{
    const RecentDomain* recent = recentDomain(appl, domainCode);
    return recent ? recent->details : nullptr;
}

RecentDomains& DictionarySections::recentDomains()
{
    if (!m_ctx.runDomains)
        return m_recent;
    if (!m_ctx.runRecentDomains)
        m_ctx.runRecentDomains = std::make_shared<RecentDomains>();
    return *m_ctx.runRecentDomains;
}

RecentDomain* DictionarySections::recentDomain(const QString& appl, const QString& domainCode)
{
    RecentDomains& kept = recentDomains();
    if (!sameText(appl, kept.appl)) {
        kept.list.clear();
        kept.appl = appl;
    }
    return recentDomain(kept, appl, domainCode);
}

RecentDomain* DictionarySections::recentDomain(RecentDomains& kept, const QString& appl, const QString& domainCode)
{
    // A table's fields share a few domains: those found last are found again by their code alone,
    // without the key of the run's table made and hashed. The fields of one batch share their
    // code's text: an entry found takes the text it was found by, so that the next field of the
    // batch finds it by the text's place alone.
    for (RecentDomain& recent : kept.list)
        if (recent.code.size() == domainCode.size() && recent.code.constData() == domainCode.constData())
            return &recent;
    for (RecentDomain& recent : kept.list)
        if (sameText(recent.code, domainCode)) {
            shareText(recent.code, domainCode);
            return &recent;
        }
    const DomainDetails* found = lookUpDomain(appl, domainCode);
    if (!found)
        return nullptr;
    RecentDomain made;
    made.code = domainCode;
    made.details = found;
    made.plainCode = surelyPlainXmlValue(domainCode);
    // Room for all at once: the entry handed out stays where it is while others are added.
    kept.list.reserve(8);
    if (kept.list.size() < 8) {
        kept.list.push_back(std::move(made));
        return &kept.list.back();
    }
    kept.other = std::move(made);
    return &kept.other;
}

const DomainDetails* DictionarySections::lookUpDomain(const QString& appl, const QString& domainCode)
{
    m_domainKey.resize(0);
    m_domainKey += appl;
    m_domainKey += QChar(0x1f);
    m_domainKey += domainCode;
    DomainDetailsByKey& kept = m_ctx.runDomains ? *m_ctx.runDomains : m_domainDetails;
    if (const auto known = kept.find(m_domainKey); known != kept.end())
        return &known->second;
    const QString key = m_domainKey;
    DomainDetails out;
    const bool ok = runGuarded(m_ctx, [&] {
        const std::optional<Record> row = m_ctx.repo().domain(appl, domainCode);
        if (!row)
            throw QorxError(114, QStringLiteral("XML Generation"),
                            QStringLiteral(" No Domain information for the domain ") + domainCode +
                                QStringLiteral(" in the Application ") + appl);
        out.type = upperCase(text(*row, "type"));
        out.length = vb::Trim(text(*row, "leng"));
        out.digitsAfter = vb::Trim(text(*row, "diga"));
        out.align = vb::Trim(text(*row, "adju"));
        out.fieldCase = vb::Trim(text(*row, "conv"));
        out.digitsBefore = vb::Trim(text(*row, "digb"));
        out.plainValues = surelyPlainXmlValue(out.type) && surelyPlainXmlValue(out.length) &&
                          surelyPlainXmlValue(out.digitsBefore) && surelyPlainXmlValue(out.digitsAfter);
        out.emptyValue = emptyValueForFieldType(out.type, out.length);
        out.alignLetter = firstCharOrBlank(out.align);
        out.caseLetter = firstCharOrBlank(out.fieldCase);
        out.fieldAttributes = tfldDomainAttributes(out.type, out.length, out.digitsBefore, out.digitsAfter);
        // A length that is no number, or out of range, is left to each field, whose reading
        // fails with its own name.
        if (vb::IsNumeric(out.length)) {
            try {
                out.lengthNumber = vb::CLng(vb::Val(out.length));
            } catch (const QorxError&) {
            }
        }
        return true;
    });
    // Entries live in nodes: the address stays valid while others are added.
    return ok ? &kept.emplace(key, std::move(out)).first->second : nullptr;
}

} // namespace qorx::xmlgen

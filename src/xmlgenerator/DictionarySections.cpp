#include "DictionarySections.h"

#include "GeneratorContext.h"
#include "RuleText.h"
#include "Vb.h"
#include "XmlCheck.h"
#include "XmlRepository.h"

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
    if (RecentDomains& kept = recentDomains(); kept.list.size() >= 8)
        kept.list.clear();
    const bool ok = runGuarded(m_ctx, [&] {
        const QString code = pac + mod + tbl;
        const std::vector<Record>& rows = m_ctx.fields(appl, code);
        if (rows.empty())
            throw QorxError(112, QStringLiteral(" XMLGeneration "),
                            QStringLiteral(" No DDI Information present in the Appplication ") + appl +
                                QStringLiteral(" for the TABLE: ") + code);
        out.reserve(start + qsizetype(rows.size()) * 160 + 16);
        out += u"<TFLD>";
        QString upperNameBuffer, upperChildrenBuffer; // kept from field to field
        // The places of the columns read, found once for the rows of one layout.
        const void* layout = nullptr;
        qsizetype atName = -1, atComb = -1, atDomain = -1, atDepth = -1, atInitial = -1, atMandatory = -1;
        for (const Record& row : rows) {
            if (!layout || row.layout() != layout) {
                layout = row.layout();
                atName = row.indexOf(QLatin1StringView("fdnm"));
                atComb = row.indexOf(QLatin1StringView("comb"));
                atDomain = row.indexOf(QLatin1StringView("cdom"));
                atDepth = row.indexOf(QLatin1StringView("dept"));
                atInitial = row.indexOf(QLatin1StringView("iniv"));
                atMandatory = row.indexOf(QLatin1StringView("mand"));
            }
            // Read in place: the row outlives this field's element and details.
            QString nameRead, combRead, domainRead, initialRead, mandatoryRead;
            const QString& name = row.textIn(atName, nameRead);
            const QString& comb = row.textIn(atComb, combRead);
            QString children;
            if (flagIs(comb, QLatin1StringView("Y"))) {
                if (!childFields(appl, pac, mod, tbl, name, children))
                    return false;
            }
            // The domain as this section keeps it (a table's fields share a few), not a copy per field.
            const QString& domainCode = row.textIn(atDomain, domainRead);
            RecentDomain* recent = nullptr;
            if (!onlyBlanks(domainCode) && !(recent = recentDomain(appl, domainCode)))
                return false;
            const DomainDetails& domain = recent ? *recent->details : noDomain();
            const QString& upperName = upperCased(name, upperNameBuffer);
            const QString& upperChildren = upperCased(children, upperChildrenBuffer);
            m_fieldsSure = m_fieldsSure && domain.plainValues && surelyXmlName(upperName) &&
                           (recent ? recent->plainCode : surelyPlainXmlValue(domainCode)) &&
                           surelyPlainXmlValue(comb) && surelyPlainXmlValue(upperChildren);
            appendTfldFieldElement(out, upperName, domainCode, comb, upperChildren, domain.fieldAttributes);
            if (flagIs(comb, QLatin1StringView("N"))) {
                runGuarded(m_ctx, [&] {
                    if (row.isNullIn(atDepth))
                        throw QorxError(94, QStringLiteral("Store_Field_Details_in_Dictionary"),
                                        QStringLiteral("Invalid use of Null: depth of the field ") + code +
                                            QLatin1Char('.') + name);
                    const qint16 depth = toInt16(row.wholeNumberIn(atDepth));
                    // The initial value as the domain's fields start from it, made again only
                    // where it differs from the last field's of the domain.
                    const QString& initial = row.textIn(atInitial, initialRead);
                    const QString* adjusted = &m_adjusted;
                    if (recent && recent->hasInitial && recent->initialRead == initial) {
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
                    storeFieldDetails(m_ctx.fieldDetails, depth, name, domainCode, initial, domain.type,
                                      domain.length, domain.alignLetter, domain.caseLetter, code,
                                      row.textIn(atMandatory, mandatoryRead), &domain.emptyValue,
                                      domain.lengthNumber ? &*domain.lengthNumber : nullptr, adjusted);
                    return true;
                });
            }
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

bool DictionarySections::targetIndexes(const QString& appl, const QString& pac, const QString& mod,
                                       const QString& tbl, QString& out)
{
    return runGuarded(m_ctx, [&] {
        QString body;
        for (const Record& row : m_ctx.indexes(appl, pac + mod + tbl)) {
            body += indIndexElement(text(row, "indn"), indexParts(row), text(row, "dupl"), text(row, "acti"));
        }
        out += QStringLiteral("<IND>") + body + QStringLiteral("</IND>");
        return true;
    });
}

QString DictionarySections::sourceFields(const QString& appl, const QString& sourceTables)
{
    // Each field appended piece by piece (a joined piece would reserve the text's exact size and
    // copy it again for every field), its columns' places found once for the rows of one layout.
    QString body = QStringLiteral("<SRCFIELD>");
    // Read in place: the rows outlive the body.
    QString combRead, pacRead, modRead, tblRead, nameRead;
    for (const QString& code : sourceCodes(sourceTables)) {
        if (code.size() != 8)
            continue; // no dictionary table has such a code
        const void* layout = nullptr;
        qsizetype atComb = -1, atPac = -1, atMod = -1, atTbl = -1, atName = -1;
        const std::vector<Record>& rows = m_ctx.fields(appl, code);
        // Room for a field reference of the usual length each, taken once.
        body.reserve(body.size() + qsizetype(rows.size()) * 24 + 16);
        for (const Record& row : rows) {
            if (!layout || row.layout() != layout) {
                layout = row.layout();
                atComb = row.indexOf(QLatin1StringView("comb"));
                atPac = row.indexOf(QLatin1StringView("cpac"));
                atMod = row.indexOf(QLatin1StringView("cmod"));
                atTbl = row.indexOf(QLatin1StringView("flno"));
                atName = row.indexOf(QLatin1StringView("fdnm"));
            }
            if (row.textIn(atComb, combRead) != QLatin1String("N"))
                continue;
            appendAll(body, row.textIn(atPac, pacRead), row.textIn(atMod, modRead), row.textIn(atTbl, tblRead), u".",
                      row.textIn(atName, nameRead), u" , ");
        }
    }
    body += u"</SRCFIELD>";
    return body;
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
    return runGuarded(m_ctx, [&] {
        QString body = QStringLiteral("<SRCINDEX>");
        for (const QString& code : sourceCodes(sourceTables)) {
            if (code.size() != 8)
                continue;
            for (const Record& row : m_ctx.indexes(appl, code)) {
                const QString pac = text(row, "cpac"), mod = text(row, "cmod"), tbl = text(row, "flno");
                const QString t = pac + mod + tbl;
                const QString indn = text(row, "indn");
                body += QStringLiteral(" <") + t + QStringLiteral("._index") + indn + QStringLiteral(">");
                for (const QString& part : indexParts(row)) {
                    const std::optional<Record> field = m_ctx.field(appl, code, part);
                    if (!field)
                        continue;
                    if (text(*field, "comb") == QLatin1String("Y")) {
                        QString children;
                        childFields(appl, pac, mod, tbl, part, children); // a failure is logged; the part goes on
                        body += QStringLiteral(" ") + t + QLatin1Char('.') +
                                children.replace(QLatin1Char('|'), QStringLiteral(" , ") + t + QLatin1Char('.')) +
                                QStringLiteral(" ") + QStringLiteral(" , ");
                    } else {
                        body += QStringLiteral(" ") + t + QLatin1Char('.') + part + QStringLiteral(" , ");
                    }
                }
                body += QStringLiteral(" </") + t + QStringLiteral("._index") + indn + QStringLiteral(">");
            }
        }
        out += body + QStringLiteral("</SRCINDEX>");
        return true;
    });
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
    // A table's fields share a few domains: those found last are found again by their code alone,
    // without the key of the run's table made and hashed.
    RecentDomains& kept = recentDomains();
    if (!sameText(appl, kept.appl)) {
        kept.list.clear();
        kept.appl = appl;
    }
    for (RecentDomain& recent : kept.list)
        if (sameText(recent.code, domainCode))
            return &recent;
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

#include "DumpSection.h"

#include "DumpRuleLook.h"
#include "FieldDetails.h"
#include "GeneratorContext.h"
#include "RuleText.h"
#include "TextHash.h"
#include "ValueRewriter.h"
#include "Vb.h"
#include "XmlCheck.h"
#include "XmlRepository.h"

#include <QHash>
#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

using qorx::vb::Compare;

namespace qorx::xmlgen {

using namespace dumplook;

namespace {

quint8 lookAt(QStringView text)
{
    static constexpr auto table = [] {
        std::array<quint8, 128> t{};
        for (char16_t u = 0; u < 128; ++u) {
            quint8 v = u == u' ' ? 0 : NotBlank;
            if (u < 0x20 || u == 0x7F || u == u'&' || u == u'<' || u == u'>')
                v |= NotPlain;
            if (u == u'\r' || u == u'\n')
                v |= LineBreak;
            if (u == u'(' || u == u'|')
                v |= CallOrComment;
            if (u == u'"')
                v |= Quote;
            t[u] = v;
        }
        return t;
    }();
    quint8 look = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        look |= u < 0x80 ? table[u] : quint8(NotPlain | NotBlank);
    }
    return look;
}

// The element name of a field ("rate(12)" gives RATE-12) into `name`, a buffer kept from field
// to field: an ASCII name without parentheses is upper-cased there without a text of its own.
const QString& elementNameInto(QString& name, const QString& fieldName)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(fieldName.constData());
    const qsizetype n = fieldName.size();
    for (qsizetype i = 0; i < n; ++i)
        if (in[i] >= 0x80 || in[i] == u'(' || in[i] == u')') {
            name = DumpSection::elementName(fieldName);
            return name;
        }
    upperCaseInto(name, fieldName);
    return name;
}

// The place of each rule of a document by dump number and field name, in open addressing over a
// table at most half full: a document's rules are found without a map node of their own each.
class RulePlaces
{
public:
    RulePlaces(const std::vector<CDumpInfo>& infos, size_t rules)
        : m_infos(infos), m_slots(std::bit_ceil(std::max<size_t>(16, 2 * rules)), 0)
    {
    }
    // A later rule of the same number and name replaces the earlier, as under the joined key.
    void put(size_t place)
    {
        const CDumpInfo& r = m_infos[place];
        m_slots[slotOf(r.IntDumpNo, QStringView(r.StrFieldName))] = qint32(place + 1);
    }
    // `nameHash` is TextHash()(name), kept with the field's element name.
    const CDumpInfo* find(qint64 number, QStringView name, size_t nameHash) const
    {
        const qint32 slot = m_slots[slotOf(number, name, nameHash)];
        return slot == 0 ? nullptr : &m_infos[size_t(slot - 1)];
    }

private:
    // The slot of the rule, or the empty one it would take.
    size_t slotOf(qint64 number, QStringView name) const { return slotOf(number, name, TextHash()(name)); }
    size_t slotOf(qint64 number, QStringView name, size_t nameHash) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = (nameHash ^ (quint64(number) * 0x9E3779B97F4A7C15ull)) & mask;;
             at = (at + 1) & mask) {
            const qint32 slot = m_slots[at];
            if (slot == 0)
                return at;
            const CDumpInfo& r = m_infos[size_t(slot - 1)];
            if (r.IntDumpNo == number && QStringView(r.StrFieldName) == name)
                return at;
        }
    }

    const std::vector<CDumpInfo>& m_infos;
    std::vector<qint32> m_slots;
};

} // namespace

// What a field of the document gives in a dump: nothing (a field of another table), its element
// without a rule, its element with its rule, or the element of a rule found under another
// spelling of its name.
enum class DumpPiece : quint8 { None, NoRule, Rule, OtherRule };

struct DumpChoice
{
    DumpPiece piece = DumpPiece::None;
    const CDumpInfo* rule = nullptr;
    quint8 look = 0;
    bool byPlace = false; // found by dump number and field name among the rules' places
};

// A dump kept whole holds what each field gave, marked when it was found by its place: the same
// rules' numbers and names at the same places give it again.
constexpr quint8 FoundByPlace = 0x80;

// Finds each field's rule in a dump among the document's rules.
struct DumpRuleFinder
{
    const std::vector<CDumpInfo>& infos;
    const std::vector<quint8>& looks;
    size_t count; // the places of `infos` this document's rules took
    const RulePlaces& places;
    const QString& code;
    // A table code that cannot continue a number (the joined text then parts one way only) lets
    // the fields of this table find their rule by number and field name.
    bool plainCode;
    QHash<QString, CDumpInfo> joined; // made when first needed, in the rows' order
    QString lookup;                   // the joined key of a field, made in one kept buffer
    // The fields of one table share its code's text: compared once per text.
    const QChar* ownText = nullptr;

    // Whether the field belongs to the document's table.
    bool own(const CFieldInfo& f)
    {
        return (ownText && f.StrTableName.constData() == ownText && f.StrTableName.size() == code.size()) ||
               (f.StrTableName == code && (ownText = f.StrTableName.constData()));
    }

    // `nameHash` is the hash of the field's name, kept with its element name.
    DumpChoice choose(const CFieldInfo& f, size_t nameHash, qint64 n, const QString& number)
    {
        const bool own = this->own(f);
        const CDumpInfo* rule = nullptr;
        const bool byPlace = plainCode && own;
        if (byPlace) {
            rule = places.find(n, QStringView(f.StrFieldName), nameHash);
        } else {
            if (joined.isEmpty())
                for (const CDumpInfo& info : std::span(infos).first(count))
                    joined.insert(QString::number(info.IntDumpNo) + code + info.StrFieldName, info);
            lookup.resize(0);
            lookup += number;
            lookup += f.StrTableName;
            lookup += f.StrFieldName;
            const auto it = joined.constFind(lookup);
            rule = it == joined.constEnd() ? nullptr : &*it;
        }
        if (!rule)
            return {own || f.StrTableName.compare(code, Qt::CaseInsensitive) == 0 ? DumpPiece::NoRule
                                                                                  : DumpPiece::None,
                    nullptr, 0, byPlace};
        // A rule found by its place has the field's name and was looked through as its row was read.
        if (byPlace)
            return {DumpPiece::Rule, rule, looks[size_t(rule - infos.data())], true};
        if (QStringView(rule->StrFieldName) != QStringView(f.StrFieldName))
            return {DumpPiece::OtherRule, rule};
        return {DumpPiece::Rule, rule, lookAt(rule->StrMapRule)};
    }
};

namespace {

// Whether two texts are the same: many are one text shared, told without a look at their
// characters, and the others short flags and rules, compared here in place rather than by a
// call into the library each.
bool same(const QString& a, const QString& b)
{
    if (a.isSharedWith(b))
        return true;
    qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char16_t* x = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.constData());
    if (n > 32)
        return std::memcmp(x, y, size_t(n) * sizeof(char16_t)) == 0;
    // Four characters at a time, then the rest one by one.
    for (; n >= 4; n -= 4, x += 4, y += 4) {
        quint64 u, v;
        std::memcpy(&u, x, sizeof u);
        std::memcpy(&v, y, sizeof v);
        if (u != v)
            return false;
    }
    for (; n > 0; --n)
        if (*x++ != *y++)
            return false;
    return true;
}

// Whether the kept element was made from this rule, row, applications and (for a statement
// block, whose variable names the table) code.
bool madeFrom(const GeneratorContext::DumpRuleElement& e, const CFieldInfo& f, const CDumpInfo& r,
              const QString& code, const QString& targetAppl, const QString& sourceAppl)
{
    return e.made && e.type == r.IntFieldType && e.length == f.IntFieldLength && same(e.rule, r.StrMapRule) &&
           same(e.fieldType, f.StrFieldType) && same(e.mandatory, f.StrMandField) &&
           same(e.fieldCase, f.StrFieldCase) && same(e.align, f.StrFieldAlign) &&
           same(e.defaultValue, f.StrDefaultValue) && same(e.initialValue, f.StrInitialValue) &&
           same(e.sourceAppl, sourceAppl) && same(e.targetAppl, targetAppl) &&
           (r.IntFieldType == 0 || same(e.code, code));
}

// Whether the element kept at the place of `name` for a field without a rule was made for this
// field's initial value and mandatory time stamp (the name is the place's own, made again with
// its field's name).
bool noRuleFits(const GeneratorContext::DumpElementName& name, const CFieldInfo& f)
{
    const bool mandUtc = flagIs(f.StrFieldType, QLatin1StringView("K")) && isChar(f.StrMandField, u'Y');
    return name.noRuleMade && name.noRuleMandUtc == mandUtc && same(name.noRuleValue, f.StrInitialValue);
}

// The dumps of a document whose rule elements are kept at each field's place; a document with
// more makes the elements of the others each time.
constexpr size_t DumpPlacesKept = 8;

} // namespace

QString DumpSection::elementName(const QString& fieldName)
{
    QString n = fieldName;
    n.replace(QLatin1Char('('), QLatin1Char('-'));
    n.remove(QLatin1Char(')'));
    return upperCase(n);
}

QString DumpSection::fieldWithoutRule(const CFieldInfo& f)
{
    QString s;
    appendFieldWithoutRule(f, s);
    return s;
}

void DumpSection::appendFieldWithoutRule(const CFieldInfo& f, QString& out)
{
    QString buffer;
    appendFieldWithoutRule(f, out, buffer);
}

void DumpSection::appendFieldWithoutRule(const CFieldInfo& f, QString& out, QString& nameBuffer)
{
    appendNoRuleElement(f, elementNameInto(nameBuffer, f.StrFieldName), out);
}

void DumpSection::appendNoRuleElement(const CFieldInfo& f, const QString& name, QString& out)
{
    if (flagIs(f.StrFieldType, QLatin1StringView("K")) && isChar(f.StrMandField, u'Y'))
        appendAll(out, u"<", name, u" TYPE = \"0\"><VALUE>MANDUTC(", f.StrInitialValue, u")</VALUE></", name,
                  u">\r\n");
    else
        appendAll(out, u"<", name, u" TYPE = \"0\"><VALUE>", f.StrInitialValue, u"</VALUE></", name,
                  u">\r\n");
}

void DumpSection::appendKeptNoRuleElement(const CFieldInfo& f, GeneratorContext::DumpElementName& name,
                                           QString& out)
{
    // Made again only when the field's initial value or its mandatory time stamp differs from
    // the one it was made for: the name is the place's own, made again with its field's name.
    if (!noRuleFits(name, f)) {
        const bool mandUtc = flagIs(f.StrFieldType, QLatin1StringView("K")) && isChar(f.StrMandField, u'Y');
        name.noRuleElement.resize(0);
        appendNoRuleElement(f, name.text, name.noRuleElement);
        // Its value goes in as it stands.
        name.noRuleSure = name.sure && surelyPlainXmlText(f.StrInitialValue);
        name.noRuleValue = f.StrInitialValue;
        name.noRuleMandUtc = mandUtc;
        name.noRuleMade = true;
        ++m_ctx.dumpElementMakings;
    }
    appendAll(out, QStringView(name.noRuleElement));
    m_surelyWellFormed = m_surelyWellFormed && name.noRuleSure;
}

bool DumpSection::appendKeptRuleElement(const CFieldInfo& f, const CDumpInfo& r, quint8 look,
                                        GeneratorContext::DumpElementName& name, size_t dumpPlace,
                                        const QString& code, const QString& targetAppl,
                                        const QString& sourceAppl, QString& out)
{
    if (dumpPlace >= DumpPlacesKept) {
        appendRuleElement(f, r, look, name.text, name.sure, code, targetAppl, sourceAppl, out);
        return false;
    }
    if (name.ruleElements.size() <= dumpPlace)
        name.ruleElements.resize(dumpPlace + 1);
    GeneratorContext::DumpRuleElement& kept = name.ruleElements[dumpPlace];
    if (madeFrom(kept, f, r, code, targetAppl, sourceAppl)) {
        appendAll(out, QStringView(kept.element));
        m_surelyWellFormed = m_surelyWellFormed && kept.sure;
        kept.pace.written();
        return true;
    }
    if (kept.made)
        kept.pace.lost();
    const bool keep = kept.pace.keepsThisOne();
    kept.made = false;
    ++m_ctx.dumpElementMakings;
    const qsizetype from = out.size();
    const qint64 errorsBefore = m_ctx.errorsLogged;
    const bool sureBefore = m_surelyWellFormed;
    m_surelyWellFormed = true;
    m_keepable = true;
    appendRuleElement(f, r, look, name.text, name.sure, code, targetAppl, sourceAppl, out);
    const bool sure = m_surelyWellFormed;
    m_surelyWellFormed = sureBefore && sure;
    // An element whose making logged an error is made again where it recurs, so that each
    // document reports it.
    if (!keep || !m_keepable || m_ctx.errorsLogged != errorsBefore)
        return false;
    kept.pace.kept();
    kept.element.resize(0);
    kept.element.append(QStringView(out).sliced(from));
    kept.sure = sure;
    kept.type = r.IntFieldType;
    kept.length = f.IntFieldLength;
    kept.rule = r.StrMapRule;
    kept.fieldType = f.StrFieldType;
    kept.mandatory = f.StrMandField;
    kept.fieldCase = f.StrFieldCase;
    kept.align = f.StrFieldAlign;
    kept.defaultValue = f.StrDefaultValue;
    kept.initialValue = f.StrInitialValue;
    kept.sourceAppl = sourceAppl;
    kept.targetAppl = targetAppl;
    kept.code = code;
    kept.made = true;
    return true;
}

void DumpSection::refreshElementNames()
{
    const auto& fields = m_ctx.fieldDetails.items();
    std::vector<GeneratorContext::DumpElementName>& names = m_ctx.dumpElementNames;
    if (names.size() < fields.size())
        names.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const CFieldInfo& f = fields[i];
        GeneratorContext::DumpElementName& name = names[i];
        if (name.made && same(name.from, f.StrFieldName))
            continue;
        ++m_ctx.dumpLayoutChanges;
        elementNameInto(name.text, f.StrFieldName);
        name.sure = surelyXmlName(name.text);
        name.from = f.StrFieldName;
        name.hash = TextHash()(f.StrFieldName);
        name.made = true;
        name.noRuleMade = false;
        for (GeneratorContext::DumpRuleElement& e : name.ruleElements) {
            if (e.made)
                e.pace.lost();
            e.made = false;
        }
    }
}

void DumpSection::appendDumpElements(DumpRuleFinder& rules, qint64 n, const QString& number, size_t dumpPlace,
                                     const QString& targetAppl, const QString& sourceAppl, QString& out)
{
    if (dumpPlace >= DumpPlacesKept) {
        appendEachElement(rules, n, number, dumpPlace, targetAppl, sourceAppl, nullptr, out);
        return;
    }
    std::vector<GeneratorContext::DumpBody>& bodies = m_ctx.dumpBodies;
    if (bodies.size() <= dumpPlace)
        bodies.resize(dumpPlace + 1);
    GeneratorContext::DumpBody& body = bodies[dumpPlace];
    if (keptDumpFits(rules, body, n, number, dumpPlace, targetAppl, sourceAppl)) {
        appendAll(out, QStringView(body.text));
        m_surelyWellFormed = m_surelyWellFormed && body.sure;
        return;
    }
    body.made = false;
    const qsizetype from = out.size();
    const bool sureBefore = m_surelyWellFormed;
    m_surelyWellFormed = true;
    const bool kept =
        appendEachElement(rules, n, number, dumpPlace, targetAppl, sourceAppl, &body.pieces, out);
    body.sure = m_surelyWellFormed;
    m_surelyWellFormed = sureBefore && body.sure;
    if (!kept)
        return;
    body.text.resize(0);
    body.text.append(QStringView(out).sliced(from));
    body.makings = m_ctx.dumpElementMakings;
    body.layout = m_ctx.dumpLayoutChanges;
    body.ruleCount = rules.count;
    body.made = true;
}

bool DumpSection::keptDumpFits(DumpRuleFinder& rules, const GeneratorContext::DumpBody& body, qint64 n,
                               const QString& number, size_t dumpPlace, const QString& targetAppl,
                               const QString& sourceAppl)
{
    const auto& fields = m_ctx.fieldDetails.items();
    if (!body.made || body.makings != m_ctx.dumpElementMakings || body.pieces.size() != fields.size())
        return false;
    const std::vector<GeneratorContext::DumpElementName>& names = m_ctx.dumpElementNames;
    // With the rules' numbers and names and the fields' names as they were, a field of the table
    // found by its place gives what it gave.
    const bool sameRules =
        rules.plainCode && body.layout == m_ctx.dumpLayoutChanges && body.ruleCount == rules.count;
    rules.ownText = nullptr;
    for (size_t i = 0; i < fields.size(); ++i) {
        const CFieldInfo& f = fields[i];
        const GeneratorContext::DumpElementName& name = names[i];
        const quint8 given = body.pieces[i];
        DumpChoice c;
        if (sameRules && (given & FoundByPlace) && rules.own(f)) {
            c.piece = DumpPiece(given & ~FoundByPlace);
            if (c.piece == DumpPiece::Rule)
                c.rule = &rules.infos[size_t(body.ruleAt[i])];
        } else {
            c = rules.choose(f, name.hash, n, number);
            if (quint8(c.piece) != (given & ~FoundByPlace))
                return false;
        }
        if (c.piece == DumpPiece::NoRule && !noRuleFits(name, f))
            return false;
        if (c.piece == DumpPiece::Rule &&
            (name.ruleElements.size() <= dumpPlace ||
             !madeFrom(name.ruleElements[dumpPlace], f, *c.rule, rules.code, targetAppl, sourceAppl)))
            return false;
    }
    return true;
}

bool DumpSection::appendEachElement(DumpRuleFinder& rules, qint64 n, const QString& number, size_t dumpPlace,
                                    const QString& targetAppl, const QString& sourceAppl,
                                    std::vector<quint8>* pieces, QString& out)
{
    const auto& fields = m_ctx.fieldDetails.items();
    std::vector<GeneratorContext::DumpElementName>& names = m_ctx.dumpElementNames;
    GeneratorContext::DumpBody* body = pieces ? &m_ctx.dumpBodies[dumpPlace] : nullptr;
    if (pieces) {
        pieces->resize(fields.size());
        body->ruleAt.resize(fields.size());
    }
    bool kept = true;
    rules.ownText = nullptr;
    for (size_t i = 0; i < fields.size(); ++i) {
        const CFieldInfo& f = fields[i];
        GeneratorContext::DumpElementName& name = names[i];
        const DumpChoice c = rules.choose(f, name.hash, n, number);
        if (pieces) {
            (*pieces)[i] = quint8(c.piece) | (c.byPlace ? FoundByPlace : 0);
            body->ruleAt[i] = c.rule && c.byPlace ? qint32(c.rule - rules.infos.data()) : -1;
        }
        if (c.piece == DumpPiece::NoRule) {
            appendKeptNoRuleElement(f, name, out);
        } else if (c.piece == DumpPiece::Rule) {
            kept = appendKeptRuleElement(f, *c.rule, c.look, name, dumpPlace, rules.code, targetAppl,
                                         sourceAppl, out) &&
                   kept;
        } else if (c.piece == DumpPiece::OtherRule) {
            appendFieldWithRule(f, *c.rule, rules.code, targetAppl, sourceAppl, out);
            kept = false;
        }
    }
    return kept;
}

bool DumpSection::build(const ObjectKey& key, const QString& targetAppl, const QString& sourceAppl, QString& out)
{
    const QString code = key.code();
    // The elements are written straight into `out`; a failure takes back what was written.
    const qsizetype start = out.size();
    // The dump numbers are numbers, and the code is the one piece of the dump elements' tags.
    m_surelyWellFormed = surelyPlainXmlValue(code);
    try {
        {
            const std::vector<Record>& rows = m_ctx.rules(key);
            if (rows.empty())
                throw QorxError(522, QStringLiteral("XMLGeneration:Construct_Dump_tag"),
                                QStringLiteral("Field level Mappings are not maintained for the table:") + code);
            // The rules are known by number + table + field joined. A table code that cannot
            // continue a number (the joined text then parts one way only) lets the fields of this
            // table find their rule by number and field name; the joined key is made only for
            // anything else.
            const bool plainCode = !code.isEmpty() && code[0] != QLatin1Char('-') &&
                                   !(code[0] >= QLatin1Char('0') && code[0] <= QLatin1Char('9'));
            std::vector<CDumpInfo>& infos = m_ctx.dumpRules;
            if (infos.size() < rows.size())
                infos.resize(rows.size());
            std::vector<quint8>& looks = m_ctx.dumpRuleLooks;
            if (looks.size() < rows.size())
                looks.resize(rows.size());
            size_t count = 0; // the places of `infos` this document's rules took
            RulePlaces places(infos, rows.size());
            QList<qint64> dumpNumbers{0};
            bool firstTaken = false;
            qint64 previous = 0;
            ValueRewriter rewriter(m_ctx);
            // The places of the columns read, found once for the rows of one layout.
            const void* layout = nullptr;
            qsizetype atNumber = -1, atType = -1, atName = -1, atRule = -1;
            QString nameRead, ruleRead;
            for (const Record& row : rows) {
                if (!layout || row.layout() != layout) {
                    layout = row.layout();
                    atNumber = row.indexOf(QLatin1StringView("dnum"));
                    atType = row.indexOf(QLatin1StringView("type"));
                    atName = row.indexOf(QLatin1StringView("fdnm"));
                    atRule = row.indexOf(QLatin1StringView("mrul"));
                }
                // A NULL rule text (older saves, other tools) is an empty rule; the numbers have
                // no such reading.
                if (row.isNullIn(atNumber) || row.isNullIn(atType))
                    throw QorxError(94, QStringLiteral("Construct_Dump_Tag"), QStringLiteral("Invalid use of Null"));
                CDumpInfo& info = infos[count];
                const qint64 dnum = row.wholeNumberIn(atNumber);
                const qint16 number = toInt16(dnum);
                const qint16 type = toInt16(row.wholeNumberIn(atType));
                const QString& nameText = row.textIn(atName, nameRead);
                // The dumps kept whole found their fields' rules by these numbers and names.
                const bool sameName = same(info.StrFieldName, nameText);
                if (info.IntDumpNo != number || !sameName)
                    ++m_ctx.dumpLayoutChanges;
                info.IntDumpNo = number;
                info.IntFieldType = type;
                if (!sameName || nameText.isEmpty())
                    info.StrFieldName = nameText;
                shareText(info.StrTargetTableName, code);
                // Each place's look is always the one of the text it holds: a text is written
                // there only together with its look.
                const QString& ruleText = row.textIn(atRule, ruleRead);
                if (info.IntFieldType == 0) {
                    // A place that holds this rule already (the documents of a run mostly bring
                    // theirs again in their order) keeps it and its look. A rule is held without
                    // its line breaks (a block's rewritten text keeps them).
                    if (ruleText.isEmpty() || (looks[count] & LineBreak) ||
                        !same(info.StrMapRule, ruleText)) {
                        info.StrMapRule = ruleText;
                        // Most rules are one line: looked through once rather than three times.
                        looks[count] = lookAt(info.StrMapRule);
                        if (looks[count] & LineBreak) {
                            info.StrMapRule.remove(CrLf).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
                            looks[count] = lookAt(info.StrMapRule);
                        }
                    }
                } else {
                    QString rewritten;
                    if (!rewriter.replaceEmptyDefaultTarget(sourceAppl, targetAppl, ruleText, rewritten))
                        return false;
                    info.StrMapRule = rewritten;
                    looks[count] = lookAt(info.StrMapRule);
                }
                ++count;
                if (plainCode)
                    places.put(count - 1);
                if (dnum != previous) {
                    if (!firstTaken) {
                        dumpNumbers[0] = dnum;
                        firstTaken = true;
                    } else {
                        dumpNumbers.append(dnum);
                    }
                }
                previous = dnum;
            }
            const auto& fields = m_ctx.fieldDetails.items();
            out.reserve(start + qsizetype(dumpNumbers.size() * fields.size()) * 96 + 64);
            refreshElementNames();
            DumpRuleFinder rules{infos, looks, count, places, code, plainCode, {}, {}, nullptr};
            size_t dumpPlace = 0;
            for (const qint64 n : dumpNumbers) {
                const QString number = QString::number(n);
                out += u"<DUMP-";
                out += number;
                out += u" TARGET=\"";
                out += code;
                out += u"\">\r\n";
                appendDumpElements(rules, n, number, dumpPlace, targetAppl, sourceAppl, out);
                out += u"</DUMP-";
                out += number;
                out += u">\r\n";
                ++dumpPlace;
            }
            return true;
        }
    } catch (...) {
        // This handler's form: no tabs in the error text, and a line break after the log line.
        out.truncate(start);
        const QorxError e = asQorxError(std::current_exception());
        m_ctx.errorDescription =
            QStringLiteral("ERROR:-") + errorNumberText(e.number()) + QStringLiteral(" - ") + e.description();
        m_ctx.logError(QStringLiteral("\t\t") + m_ctx.errorDescription + CrLf);
        return false;
    }
}

QString DumpSection::fieldWithRule(const CFieldInfo& f, const CDumpInfo& r, const QString& code,
                                   const QString& targetAppl, const QString& sourceAppl)
{
    QString s;
    appendFieldWithRule(f, r, code, targetAppl, sourceAppl, s);
    return s;
}

void DumpSection::appendFieldWithRule(const CFieldInfo& f, const CDumpInfo& r, const QString& code,
                                      const QString& targetAppl, const QString& sourceAppl, QString& out)
{
    const QString& name = elementNameInto(m_name, r.StrFieldName);
    appendRuleElement(f, r, lookAt(r.StrMapRule), name, surelyXmlName(name), code, targetAppl, sourceAppl, out);
}

} // namespace qorx::xmlgen

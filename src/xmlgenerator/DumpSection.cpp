#include "DumpSection.h"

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

namespace {

const QString EmptyTest = QStringLiteral("&quot;&quot;");

// Whether the text is the one character `c`, told in place: the dictionary's flags are single
// letters, and they are asked about for each field.
bool isChar(QStringView text, char16_t c)
{
    return text.size() == 1 && text.front().unicode() == c;
}

// What the steps below ask about a rule text, told by one look through it (a table look-up per
// character) when its row is read, rather than by a scan of their own each.
enum RuleLook : quint8 {
    LineBreak = 1,     // "\r" or "\n"
    CallOrComment = 2, // "(" or "|"
    Quote = 4,         // a double quote
    NotPlain = 8,      // a character escaping changes ("&", "<", ">") or one beyond printable ASCII
    NotBlank = 16,     // a character other than a blank
};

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

// Whether escaping leaves the text as it is and the text surely stays plain element text:
// printable ASCII without "&", "<" or ">", as most rule values are. Looked through once here
// rather than once by the escaping and once by the check.
bool plainAsciiText(QStringView text)
{
    // Told by one look-up per character rather than five comparisons.
    static constexpr auto plain = [] {
        std::array<bool, 128> t{};
        for (char16_t u = 0x20; u <= 0x7E; ++u)
            t[u] = u != u'&' && u != u'<' && u != u'>';
        return t;
    }();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || !plain[u])
            return false;
    }
    return true;
}

// A field's element appended: its start tag (with the variable of a statement block when given),
// the escaped value and the end tag. `sure` stays true while the pieces surely keep the section
// well-formed.
void appendFieldElement(QString& out, const QString& name, bool nameSure, qint16 type, const QString& valueText,
                        bool plain, bool& sure, const QString* blockVariable = nullptr)
{
    sure = sure && nameSure && (plain || surelyPlainOnceEscaped(valueText)) &&
           (!blockVariable || surelyPlainXmlValue(*blockVariable));
    // Rule types are single digits as a rule: written without a text of their own.
    char16_t digit[1] = {char16_t(u'0' + type)};
    const QString number = type >= 0 && type <= 9 ? QString() : QString::number(type);
    const QStringView numberText = number.isNull() ? QStringView(digit, 1) : QStringView(number);
    const QString escaped = plain ? QString() : escapeText(valueText);
    const QStringView value = plain ? QStringView(valueText) : QStringView(escaped);
    if (blockVariable)
        appendAll(out, u"<", name, u" TYPE = \"", numberText, u"\" TVAR = \"", *blockVariable, u"\"> <VALUE>",
                  value, u"</VALUE></", name, u">\r\n");
    else
        appendAll(out, u"<", name, u" TYPE = \"", numberText, u"\"><VALUE>", value, u"</VALUE></", name,
                  u">\r\n");
}

void appendFieldElement(QString& out, const QString& name, bool nameSure, qint16 type, const QString& valueText,
                        bool& sure, const QString* blockVariable = nullptr)
{
    appendFieldElement(out, name, nameSure, type, valueText, plainAsciiText(valueText), sure, blockVariable);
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
    const CDumpInfo* find(qint64 number, QStringView name) const
    {
        const qint32 slot = m_slots[slotOf(number, name)];
        return slot == 0 ? nullptr : &m_infos[size_t(slot - 1)];
    }

private:
    // The slot of the rule, or the empty one it would take.
    size_t slotOf(qint64 number, QStringView name) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = (TextHash()(name) ^ (quint64(number) * 0x9E3779B97F4A7C15ull)) & mask;;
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

QString emptyStringTest(const QString& x, qint32 length)
{
    return QStringLiteral("(") + x + QStringLiteral(")=") + EmptyTest + QStringLiteral(" ? empty.string(1;") +
           QString::number(length) + QStringLiteral("):") + x;
}

QString wrapAlign(const QString& align, const QString& x, qint32 length)
{
    return align + QLatin1Char('(') + x + QLatin1Char(',') + QString::number(length) + QLatin1Char(')');
}

// Splits off the comment tail, from the first "|" that stands outside a literal.
void splitComment(QString& rule, QString& tail)
{
    const qsizetype bar = commentStart(rule);
    if (bar >= 0) {
        tail = rule.mid(bar);
        rule = rule.left(bar);
    }
}

// Whether the rule names `word` outside its literals: a literal is data, whatever it spells.
bool holds(const QString& t, const QString& word)
{
    return containsNoCase(t, word) && findOutsideLiterals(t, word) != 0;
}

// The "default()" and "empty()" steps; blanks go only outside literals, and a call inside a
// literal is text. Removing blanks never makes a parenthesis, so a rule without one has neither
// step, and most rules (plain field references) are answered without a copy.
QString replaceDefault(const QString& t, const CFieldInfo& f)
{
    if (!t.contains(QLatin1Char('(')))
        return t;
    const QString compact = removeBlanksOutsideLiterals(t);
    if (!holds(compact, QStringLiteral("default()")))
        return t;
    return replaceOutsideLiterals(compact, QStringLiteral("default()"), f.StrDefaultValue);
}

QString replaceEmpty(const QString& t, const CFieldInfo& f)
{
    if (!t.contains(QLatin1Char('(')) && !vb::Trim(t).isEmpty())
        return t;
    const QString compact = removeBlanksOutsideLiterals(t);
    if (!holds(compact, QStringLiteral("empty()")) && !vb::Trim(t).isEmpty())
        return t;
    return replaceOutsideLiterals(compact, QStringLiteral("empty()"), f.StrInitialValue, 1);
}

// Whether two texts are the same: many are one text shared, told without a look at their
// characters, and the others short flags and rules, compared here in place rather than by a
// call into the library each.
bool same(const QString& a, const QString& b)
{
    if (a.isSharedWith(b))
        return true;
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char16_t* x = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.constData());
    if (n > 16)
        return std::memcmp(x, y, size_t(n) * sizeof(char16_t)) == 0;
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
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
    const bool mandUtc = flagIs(f.StrFieldType, QLatin1StringView("K")) && isChar(f.StrMandField, u'Y');
    if (!name.noRuleMade || name.noRuleMandUtc != mandUtc ||
        !(name.noRuleValue.isSharedWith(f.StrInitialValue) || name.noRuleValue == f.StrInitialValue)) {
        name.noRuleElement.resize(0);
        appendNoRuleElement(f, name.text, name.noRuleElement);
        // Its value goes in as it stands.
        name.noRuleSure = name.sure && surelyPlainXmlText(f.StrInitialValue);
        name.noRuleValue = f.StrInitialValue;
        name.noRuleMandUtc = mandUtc;
        name.noRuleMade = true;
    }
    appendAll(out, QStringView(name.noRuleElement));
    m_surelyWellFormed = m_surelyWellFormed && name.noRuleSure;
}

void DumpSection::appendKeptRuleElement(const CFieldInfo& f, const CDumpInfo& r, quint8 look,
                                        GeneratorContext::DumpElementName& name, size_t dumpPlace,
                                        const QString& code, const QString& targetAppl, const QString& sourceAppl,
                                        QString& out)
{
    if (dumpPlace >= DumpPlacesKept) {
        appendRuleElement(f, r, look, name.text, name.sure, code, targetAppl, sourceAppl, out);
        return;
    }
    if (name.ruleElements.size() <= dumpPlace)
        name.ruleElements.resize(dumpPlace + 1);
    GeneratorContext::DumpRuleElement& kept = name.ruleElements[dumpPlace];
    if (madeFrom(kept, f, r, code, targetAppl, sourceAppl)) {
        appendAll(out, QStringView(kept.element));
        m_surelyWellFormed = m_surelyWellFormed && kept.sure;
        return;
    }
    kept.made = false;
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
    if (!m_keepable || m_ctx.errorsLogged != errorsBefore)
        return;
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
                info.IntDumpNo = toInt16(dnum);
                info.IntFieldType = toInt16(row.wholeNumberIn(atType));
                shareText(info.StrFieldName, row.textIn(atName, nameRead));
                shareText(info.StrTargetTableName, code);
                // Each place's look is always the one of the text it holds: a text is written
                // there only together with its look.
                const QString& ruleText = row.textIn(atRule, ruleRead);
                if (info.IntFieldType == 0) {
                    // A place that holds this rule already (the documents of a run mostly bring
                    // theirs again in their order) keeps it and its look. A rule is held without
                    // its line breaks (a block's rewritten text keeps them).
                    if (ruleText.isEmpty() || (looks[count] & LineBreak) || !same(info.StrMapRule, ruleText)) {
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
            std::vector<GeneratorContext::DumpElementName>& names = m_ctx.dumpElementNames;
            QHash<QString, CDumpInfo> joined; // made when first needed, in the rows' order
            QString lookup;                   // the joined key of a field, made in one kept buffer
            bool firstDump = true;
            size_t dumpPlace = 0;
            for (const qint64 n : dumpNumbers) {
                const QString number = QString::number(n);
                out += u"<DUMP-";
                out += number;
                out += u" TARGET=\"";
                out += code;
                out += u"\">\r\n";
                // The fields of one table share its code's text: compared once per text.
                const QChar* ownText = nullptr;
                if (names.size() < fields.size())
                    names.resize(fields.size());
                for (size_t i = 0; i < fields.size(); ++i) {
                    const CFieldInfo& f = fields[i];
                    GeneratorContext::DumpElementName& name = names[i];
                    if (firstDump && !(name.made && (name.from.isSharedWith(f.StrFieldName) ||
                                                      name.from == f.StrFieldName))) {
                        elementNameInto(name.text, f.StrFieldName);
                        name.sure = surelyXmlName(name.text);
                        name.from = f.StrFieldName;
                        name.made = true;
                        name.noRuleMade = false;
                        for (GeneratorContext::DumpRuleElement& e : name.ruleElements)
                            e.made = false;
                    }
                    const bool own = (ownText && f.StrTableName.constData() == ownText &&
                                      f.StrTableName.size() == code.size()) ||
                                     (f.StrTableName == code && (ownText = f.StrTableName.constData()));
                    const CDumpInfo* rule = nullptr;
                    const bool byPlace = plainCode && own;
                    if (byPlace) {
                        rule = places.find(n, QStringView(f.StrFieldName));
                    } else {
                        if (joined.isEmpty())
                            for (const CDumpInfo& info : std::span(infos).first(count))
                                joined.insert(QString::number(info.IntDumpNo) + code + info.StrFieldName,
                                              info);
                        lookup.resize(0);
                        lookup += number;
                        lookup += f.StrTableName;
                        lookup += f.StrFieldName;
                        const auto it = joined.constFind(lookup);
                        rule = it == joined.constEnd() ? nullptr : &*it;
                    }
                    if (!rule) {
                        if (own || f.StrTableName.compare(code, Qt::CaseInsensitive) == 0)
                            appendKeptNoRuleElement(f, name, out);
                    } else if (QStringView(rule->StrFieldName) == QStringView(f.StrFieldName)) {
                        // A rule found by its place was looked through as its row was read.
                        const quint8 look =
                            byPlace ? looks[size_t(rule - infos.data())] : lookAt(rule->StrMapRule);
                        appendKeptRuleElement(f, *rule, look, name, dumpPlace, code, targetAppl, sourceAppl, out);
                    } else {
                        appendFieldWithRule(f, *rule, code, targetAppl, sourceAppl, out);
                    }
                }
                out += u"</DUMP-";
                out += number;
                out += u">\r\n";
                firstDump = false;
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

void DumpSection::appendRuleElement(const CFieldInfo& f, const CDumpInfo& r, quint8 look, const QString& name,
                                    bool nameSure, const QString& code, const QString& targetAppl,
                                    const QString& sourceAppl, QString& out)
{
    // Rule types other than 0 are statement blocks, as the rule-type code set has it.
    const bool block = r.IntFieldType != 0;
    if (flagIs(f.StrFieldType, QLatin1StringView("S")) || flagIs(f.StrFieldType, QLatin1StringView("M"))) {
        if (!block) {
            textExpression(f, r, look, name, nameSure, targetAppl, sourceAppl, out);
            return;
        }
        QString x = QStringLiteral("var.") + code + QLatin1Char('.') + r.StrFieldName;
        if (isChar(f.StrFieldCase, u'U'))
            x = QStringLiteral("toupper$(") + x + QLatin1Char(')');
        else if (isChar(f.StrFieldCase, u'L'))
            x = QStringLiteral("tolower$(") + x + QLatin1Char(')');
        if (isChar(f.StrFieldAlign, u'L'))
            x = wrapAlign(QStringLiteral("Left.Align"), x, f.IntFieldLength);
        else if (isChar(f.StrFieldAlign, u'R'))
            x = wrapAlign(QStringLiteral("Right.Align"), x, f.IntFieldLength);
        if (isChar(f.StrFieldType, u'M'))
            x = QStringLiteral("to.native(") + x + QLatin1Char(')');
        x = emptyStringTest(x, f.IntFieldLength);
        appendFieldElement(out, name, nameSure, r.IntFieldType, r.StrMapRule, !(look & NotPlain), m_surelyWellFormed,
                           &x);
        return;
    }
    if (!block) {
        otherExpression(f, r, look, name, nameSure, targetAppl, sourceAppl, out);
        return;
    }
    const bool mandUtc = flagIs(f.StrFieldType, QLatin1StringView("K")) && isChar(f.StrMandField, u'Y');
    const QString variable = QStringLiteral("var.") + code + QLatin1Char('.') + r.StrFieldName;
    const QString x = mandUtc ? QStringLiteral("MANDUTC(") + variable + QLatin1Char(')') : variable;
    appendFieldElement(out, name, nameSure, r.IntFieldType, r.StrMapRule, !(look & NotPlain), m_surelyWellFormed,
                       &x);
}

void DumpSection::textExpression(const CFieldInfo& f, const CDumpInfo& r, quint8 look, const QString& name,
                                 bool nameSure, const QString& targetAppl, const QString& sourceAppl, QString& out)
{
    ValueRewriter rewriter(m_ctx);
    SourceDomain source;
    // Most rules are a plain field reference: without a parenthesis, a literal or a comment, a
    // rule that is not blank has no default(), target() or empty() to rewrite and no comment
    // tail, and is looked through once here rather than by each step.
    const bool plain = !(look & (CallOrComment | Quote));
    QString rule = r.StrMapRule;
    QString tail;
    if (!plain)
        splitComment(rule, tail);
    const QString trimmed = vb::Trim(rule);
    const bool asItStands = plain && !trimmed.isEmpty();
    const bool emptyString = holds(rule, QStringLiteral("empty.string"));
    if ((plain || (!rule.contains(QLatin1Char('"')) && !rule.contains(QLatin1Char('(')))) && !emptyString &&
        !trimmed.isEmpty() && !isChar(trimmed, u'0') && !vb::IsNumeric(rule))
        rewriter.fieldDomainDetails(trimmed, sourceAppl, source);

    QString t = rule;
    if (!asItStands) {
        t = replaceDefault(rule, f);
        const QString compact = t.contains(QLatin1Char('(')) ? removeBlanksOutsideLiterals(t) : QString();
        if (const qint64 p =
                compact.isEmpty() ? 0 : findOutsideLiterals(compact, QStringLiteral("target("))) {
            t = compact;
            const qint64 q = vb::InStr(p, t, QStringLiteral(")"));
            const QString call = q ? t.mid(p - 1, q - p + 1) : t.mid(p - 1);
            t = t.left(p - 1) + rewriter.enumConstant(targetAppl, call) + (q ? t.mid(q) : QString());
            m_keepable = false;
        }
        t = replaceEmpty(t, f);
    }
    const bool reference = isFieldReference(t);
    const QString tt = asItStands ? trimmed : vb::Trim(t);
    if (!isChar(tt, u'0') && !tt.isEmpty() &&
        (asItStands
             ? !emptyString
             : !holds(t, QStringLiteral("String.Set$(\" \"")) && !holds(t, QStringLiteral("empty.string")))) {
        const QString sourceType = upperCase(source.type);
        if (!sourceType.isEmpty() && !isChar(sourceType, u'M') && !isChar(sourceType, u'S'))
            t = QStringLiteral("str$(") + t + QLatin1Char(')');
        if (source.fieldCase != f.StrFieldCase) {
            if (isChar(f.StrFieldCase, u'U') && !holds(t, QStringLiteral("toupper$")))
                t = QStringLiteral("toupper$(") + t + QLatin1Char(')');
            else if (isChar(f.StrFieldCase, u'L') && !holds(t, QStringLiteral("tolower$")))
                t = QStringLiteral("tolower$(") + t + QLatin1Char(')');
        }
        if (source.align != f.StrFieldAlign) {
            if (isChar(f.StrFieldAlign, u'L') && !holds(t, QStringLiteral("Left.Align")))
                t = wrapAlign(QStringLiteral("Left.Align"), t, f.IntFieldLength);
            else if (isChar(f.StrFieldAlign, u'R') && !holds(t, QStringLiteral("Right.Align")))
                t = wrapAlign(QStringLiteral("Right.Align"), t, f.IntFieldLength);
        } else if (isChar(f.StrFieldAlign, u'R') && source.length != 0 && source.length < f.IntFieldLength) {
            t = wrapAlign(QStringLiteral("Right.Align"), t, f.IntFieldLength);
        }
        if (upperIs(f.StrFieldType, QLatin1StringView("M")))
            t = QStringLiteral("to.native(") + t + QLatin1Char(')');
        if (!reference)
            t = emptyStringTest(t, f.IntFieldLength);
    }
    if (!onlyBlanks(tail))
        t += Tab + tail;
    appendFieldElement(out, name, nameSure, r.IntFieldType, t, m_surelyWellFormed);
}

void DumpSection::otherExpression(const CFieldInfo& f, const CDumpInfo& r, quint8 look, const QString& name,
                                  bool nameSure, const QString& targetAppl, const QString& sourceAppl, QString& out)
{
    const bool typeE = flagIs(f.StrFieldType, QLatin1StringView("E"));
    const bool typeK = flagIs(f.StrFieldType, QLatin1StringView("K"));
    // Most rules are a plain field reference or constant: without a parenthesis, a comment or a
    // mandatory E or K field none of the steps below changes a text that is not blank, which then
    // goes in as it stands.
    const bool mandatory = isChar(f.StrMandField, u'Y');
    if ((!mandatory || (!typeE && !typeK)) && !(look & CallOrComment) && (look & NotBlank)) {
        appendFieldElement(out, name, nameSure, r.IntFieldType, r.StrMapRule, !(look & NotPlain), m_surelyWellFormed);
        return;
    }
    QString t = r.StrMapRule;
    QString tail;
    splitComment(t, tail);
    if (typeE && mandatory && t.size() > 9) {
        if (t.startsWith(QStringLiteral("etol(")) && t.size() >= 14) {
            if (t[13] == QLatin1Char('.') && vb::IsNumeric(t.mid(10, 3)))
                t = t + QStringLiteral("= 0  ? default(): ") + t;
        } else if (isFieldReference(t)) {
            t = QStringLiteral("etol(") + t + QStringLiteral(") = 0 ? default(): etol(") + t + QLatin1Char(')');
        }
    }
    t = replaceDefault(t, f);
    if (t.contains(QLatin1Char('(')) && holds(removeBlanksOutsideLiterals(t), QStringLiteral("target("))) {
        QString rewritten;
        ValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, removeBlanksOutsideLiterals(t),
                                                       rewritten);
        t = rewritten;
        m_keepable = false;
    }
    t = replaceEmpty(t, f);
    if (typeK && mandatory)
        t = QStringLiteral("MANDUTC(") + vb::Trim(t) + QLatin1Char(')');
    if (!vb::Trim(tail).isEmpty())
        t += Tab + tail;
    appendFieldElement(out, name, nameSure, r.IntFieldType, t, m_surelyWellFormed);
}

} // namespace qorx::xmlgen

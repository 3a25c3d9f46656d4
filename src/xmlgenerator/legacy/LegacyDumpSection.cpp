#include "LegacyDumpSection.h"

#include "AsciiText.h"
#include "DocumentWriter.h"
#include "DumpSection.h"
#include "FieldDetails.h"
#include "LegacyContext.h"
#include "LegacySplit.h"
#include "LegacyValueRewriter.h"
#include "RuleLexer.h"
#include "RuleText.h"
#include "RuleTranslation.h"
#include "Vb.h"
#include "XmlRepository.h"

#include <QHash>

#include <charconv>
#include <optional>

namespace qorx::xmlgen::legacy {

namespace {

// A rule as its element's steps read it: escaped once more than the translated text, cut into
// code and the pieces that stay as written, its literals and comments. The cut is made on the
// tokens of the translated text (where a double quote is still its entity), each piece escaped
// again; consecutive code tokens make one piece, so that a search in code never runs into a
// literal or a comment.
struct RulePiece
{
    QString text;
    bool code = true;
};
using RulePieces = std::vector<RulePiece>;

// The text that Escape_XML made `escaped` of.
QString unescapedXml(QStringView escaped)
{
    static const QLatin1StringView entities[] = {QLatin1StringView("&amp;"), QLatin1StringView("&lt;"),
                                                 QLatin1StringView("&gt;"), QLatin1StringView("&quot;")};
    static const QChar characters[] = {u'&', u'<', u'>', u'"'};
    QString out;
    out.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        qsizetype k = 0;
        while (escaped[i] == u'&' && k < 4 && !escaped.mid(i).startsWith(entities[k]))
            ++k;
        if (escaped[i] != u'&' || k == 4) {
            out += escaped[i];
            continue;
        }
        out += characters[k];
        i += entities[k].size() - 1;
    }
    return out;
}

RulePieces rulePieces(const QString& rule)
{
    const QString plain = unescapedXml(rule);
    RulePieces pieces;
    for (const lex::Token& token : lex::tokenize(plain, lex::LegacyStoredRuleSyntax)) {
        const bool code = !lex::isLiteral(token.kind) && token.kind != lex::TokenKind::Comment;
        if (!code || pieces.empty() || !pieces.back().code)
            pieces.push_back({QString(), code});
        appendEscapedXml(pieces.back().text, token.in(plain));
    }
    return pieces;
}

QString joined(const RulePieces& pieces)
{
    QString out;
    for (const RulePiece& piece : pieces)
        out += piece.text;
    return out;
}

// Blanks go only from the code: a literal is data and keeps its spelling, a comment its words.
void removeBlanksFromCode(RulePieces& pieces)
{
    for (RulePiece& piece : pieces)
        if (piece.code)
            piece.text.remove(QLatin1Char(' '));
}

bool codeContains(const RulePieces& pieces, QLatin1StringView find)
{
    for (const RulePiece& piece : pieces)
        if (piece.code && piece.text.contains(find, Qt::CaseInsensitive))
            return true;
    return false;
}

// Replaces `find` (any letter case) in the code; the first occurrence only when `firstOnly`.
void replaceInCode(RulePieces& pieces, QLatin1StringView find, const QString& with, bool firstOnly)
{
    for (RulePiece& piece : pieces) {
        if (!piece.code)
            continue;
        qsizetype at = piece.text.indexOf(find, 0, Qt::CaseInsensitive);
        while (at >= 0) {
            piece.text.replace(at, find.size(), with);
            if (firstOnly)
                return;
            at = piece.text.indexOf(find, at + with.size(), Qt::CaseInsensitive);
        }
    }
}

QString wrap(const char* function, const QString& value)
{
    return QLatin1String(function) + QLatin1Char('(') + value + QLatin1Char(')');
}

// A date or UTC value: wrapped in the conversion call, or, when it already calls it, lower-cased
// and given the object.
QString dateCall(const QString& value, const char* call)
{
    const QString name = QLatin1String(call);
    if (value.toLower().contains(name))
        return value.toLower().replace(name, QStringLiteral("ObjCnv.") + name);
    return QStringLiteral("ObjCnv.") + name + QLatin1Char('(') + value + QLatin1Char(')');
}

// The same for a rule, whose code calls the conversion when `calls` holds its pieces: then only
// its code is lower-cased and given the object, its literals and comments stay as written.
QString dateCall(const QString& rule, const RulePieces* calls, const char* call)
{
    const QLatin1StringView name(call);
    if (!calls)
        return QStringLiteral("ObjCnv.") + name + QLatin1Char('(') + rule + QLatin1Char(')');
    QString out;
    for (const RulePiece& piece : *calls)
        out += piece.code ? piece.text.toLower().replace(name, QStringLiteral("ObjCnv.") + name) : piece.text;
    return out;
}

// Whether the lower-cased text contains `lower` (lower-case ASCII); an ASCII text is searched as
// it stands, its letters lowered one by one.
bool lowerContains(const QString& text, QLatin1StringView lower)
{
    if (!isAsciiText(text))
        return text.toLower().contains(lower);
    const char16_t* t = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size(), m = lower.size();
    for (qsizetype i = 0; i + m <= n; ++i) {
        qsizetype k = 0;
        while (k < m) {
            const char16_t c = t[i + k];
            const char16_t l = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
            if (l != lower[k].unicode())
                break;
            ++k;
        }
        if (k == m)
            return true;
    }
    return false;
}

bool isBlank(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

// DumpSection::elementName: "(" becomes "-", ")" goes, upper case; an ASCII name in one pass.
QString elementNameOf(const QString& fieldName)
{
    if (!isAsciiText(fieldName))
        return DumpSection::elementName(fieldName);
    QString name(fieldName.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(name.data());
    char16_t* w = begin;
    for (const QChar c : fieldName) {
        const char16_t u = c.unicode();
        if (u == u'(')
            *w++ = u'-';
        else if (u != u')')
            *w++ = u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
    }
    name.truncate(w - begin);
    return name;
}

// The case and alignment calls of a string field, then the empty check, around `value`, appended
// in one piece.
void appendStringValue(QString& out, const CFieldInfo& f, QStringView value, bool withCalls)
{
    if (!withCalls) {
        out += u"ObjCnv.CheckEmpty(" + value + u')';
        return;
    }
    const bool left = f.StrFieldAlign == QLatin1String("L");
    const bool right = !left && f.StrFieldAlign == QLatin1String("R");
    const bool centre = !left && !right && f.StrFieldAlign == QLatin1String("C");
    const QLatin1StringView align = left     ? QLatin1StringView("ObjCnv.Left_Align(")
                                    : right  ? QLatin1StringView("ObjCnv.Right_Align(")
                                    : centre ? QLatin1StringView("ObjCnv.Center_Align(")
                                             : QLatin1StringView("Mid(");
    const bool upper = f.StrFieldCase == QLatin1String("U");
    const bool lower = !upper && f.StrFieldCase == QLatin1String("L");
    const QLatin1StringView letterCase = upper   ? QLatin1StringView("Ucase(")
                                         : lower ? QLatin1StringView("Lcase(")
                                                 : QLatin1StringView("");
    const QLatin1StringView caseEnd = upper || lower ? QLatin1StringView(")") : QLatin1StringView("");
    const QLatin1StringView lengthLead = left || right || centre ? QLatin1StringView(",") : QLatin1StringView(",1,");
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, f.IntFieldLength).ptr;
    out += u"ObjCnv.CheckEmpty(" + align + letterCase + value + caseEnd + lengthLead +
           QLatin1StringView(digits, end) + u"))";
}

// The letter of a field type as its upper-case text reads: 0 for any type of another length or
// beyond ASCII.
char16_t typeLetter(const QString& type)
{
    const QString upper = type.toUpper();
    return upper.size() == 1 && upper[0].unicode() < 0x80 ? upper[0].unicode() : char16_t(0);
}

bool isStringLetter(char16_t type)
{
    return type == u'S' || type == u'M';
}

const QLatin1StringView ValueType(" TYPE = \"0\">");

void appendElement(QString& out, const QString& name, QStringView value)
{
    out += u'<' + name + ValueType + value + u"</" + name + u">\r\n";
}

// The element of a field without a rule of the dump.
void appendEmptyElement(QString& out, const CFieldInfo& f, const QString& name)
{
    const char16_t type = typeLetter(f.StrFieldType);
    if (type == u'K') {
        appendElement(out, name, dateCall(f.StrInitialValue, "to_utc"));
    } else if (type == u'T') {
        appendElement(out, name, dateCall(f.StrInitialValue, "to_date"));
    } else if (isStringLetter(type)) {
        out += u'<' + name + ValueType;
        appendStringValue(out, f, f.StrInitialValue, false);
        out += u"</" + name + u">\r\n";
    } else {
        appendElement(out, name, f.StrInitialValue);
    }
}

// The script variable that the statements of a field's rule set.
QString fieldVariable(const QString& pac, const QString& mod, const QString& tbl, const QString& field)
{
    return QString(pac + mod) == QLatin1String("zqtbl")
               ? QString(QStringLiteral("var_") + QString(tbl).replace(QLatin1Char('.'), QLatin1Char('_')) +
                         QLatin1Char('_') + field)
               : QString(QStringLiteral("var_") + pac + mod + tbl + QLatin1Char('_') + field);
}

// Whether a translated rule calls get_code: the name in its code, not in a literal or a comment.
bool callsGetCode(QStringView rule)
{
    for (const lex::Token& token : lex::tokenize(rule, lex::LegacyStoredRuleSyntax))
        if (lex::isWord(rule, token, QLatin1StringView("get_code")))
            return true;
    return false;
}

// Whether a translated rule is a get_code call and nothing more but comments around it (its
// literals delimited by the quote's entity). Read on tokens, so that a parenthesis or a quote
// inside a literal or a comment is the literal's or the comment's.
bool isLoneLookup(QStringView rule)
{
    const lex::Tokens tokens = lex::tokenize(rule, lex::LegacyStoredRuleSyntax);
    const qsizetype n = qsizetype(tokens.size());
    // Line ends and comments mean nothing around the call.
    const auto nextCode = [&](qsizetype i) {
        for (i = lex::nextSignificant(tokens, i); i < n; i = lex::nextSignificant(tokens, i + 1)) {
            const lex::TokenKind kind = tokens[size_t(i)].kind;
            if (kind != lex::TokenKind::LineEnd && kind != lex::TokenKind::Comment)
                break;
        }
        return i;
    };
    const auto isSymbol = [&](qsizetype i, QChar c) {
        return i < n && tokens[size_t(i)].kind == lex::TokenKind::Symbol && rule[tokens[size_t(i)].start] == c;
    };
    qsizetype i = nextCode(0);
    if (i >= n || !lex::isWord(rule, tokens[size_t(i)], QLatin1StringView("get_code")))
        return false;
    i = nextCode(i + 1);
    if (!isSymbol(i, u'('))
        return false;
    // A comment inside the call makes it a statement of its own, with the comment behind it.
    for (int depth = 0; i < n && tokens[size_t(i)].kind != lex::TokenKind::Comment; ++i) {
        if (isSymbol(i, u'('))
            ++depth;
        else if (isSymbol(i, u')') && --depth == 0)
            return nextCode(i + 1) == n;
    }
    return false;
}

// An expression as one statement line: its line breaks go. A comment that code follows on a later
// line would swallow that code once the breaks are gone, so then every comment stands behind the
// code, in its order.
QString onOneLine(const QString& expression)
{
    const lex::Tokens tokens = lex::tokenize(expression, lex::LegacyStoredRuleSyntax);
    bool commentBeforeCode = false, comment = false;
    for (const lex::Token& token : tokens) {
        if (token.kind == lex::TokenKind::Comment)
            comment = true;
        else if (comment && token.kind != lex::TokenKind::LineEnd && !lex::isSpacing(token.kind))
            commentBeforeCode = true;
    }
    QString code, comments;
    for (const lex::Token& token : tokens) {
        if (token.kind == lex::TokenKind::LineEnd)
            continue;
        QString& to = commentBeforeCode && token.kind == lex::TokenKind::Comment ? comments : code;
        if (&to == &comments && !comments.isEmpty())
            comments += QLatin1Char(' ');
        to += token.in(expression);
    }
    return comments.isEmpty() ? code : code + QLatin1Char(' ') + comments;
}

// The element of a field with a rule of the dump.
void appendRuleElement(QString& out, const CFieldInfo& f, const CDumpInfo& r, const QString& pac,
                       const QString& mod, const QString& tbl, const QString& name)
{
    const char16_t type = typeLetter(f.StrFieldType);
    if (r.IntFieldType == 1) {
        const QString variable = fieldVariable(pac, mod, tbl, r.StrFieldName);
        out += u'<' + name + u" TYPE = \"1\" TVAR = \"";
        if (type == u'K')
            out += wrap("ObjCnv.to_utc", variable);
        else if (type == u'T')
            out += wrap("ObjCnv.to_date", variable);
        else if (isStringLetter(type))
            appendStringValue(out, f, variable, true);
        else
            out += variable;
        out += u"\"> " + r.StrMapRule + u"</" + name + u">\r\n";
        return;
    }
    QString rule = r.StrMapRule;
    // Read on tokens only where a step or a test may find its word: most rules hold none.
    std::optional<RulePieces> pieces;
    const auto piecesOf = [&]() -> const RulePieces& {
        if (!pieces)
            pieces = rulePieces(rule);
        return *pieces;
    };
    const auto mayHold = [&](QLatin1StringView word) {
        return lowerContains(QString(rule).remove(QLatin1Char(' ')), word);
    };
    // Both calls hold a parenthesis: a rule without one, and not blank, is left as it is.
    const bool blank = isBlank(rule);
    if ((blank || rule.contains(QLatin1Char('('))) &&
        (blank || vb::Trim(rule).isEmpty() || mayHold(QLatin1StringView("empty()")) ||
         mayHold(QLatin1StringView("default()")))) {
        RulePieces compact = piecesOf();
        removeBlanksFromCode(compact);
        if (codeContains(compact, QLatin1StringView("empty()")) || vb::Trim(rule).isEmpty()) {
            replaceInCode(compact, QLatin1StringView("empty()"), f.StrInitialValue, true);
            // A blank expression stands for the field's empty value.
            if (joined(compact).isEmpty())
                compact = {{f.StrInitialValue, true}};
            pieces = compact;
            rule = joined(compact);
            removeBlanksFromCode(compact);
        }
        if (codeContains(compact, QLatin1StringView("default()"))) {
            replaceInCode(compact, QLatin1StringView("default()"), f.StrDefaultValue, false);
            pieces = compact;
            rule = joined(compact);
        }
    }
    const auto holds = [&](QLatin1StringView word) {
        return lowerContains(rule, word) && codeContains(piecesOf(), word);
    };
    if (type == u'K') {
        appendElement(out, name,
                      dateCall(rule, holds(QLatin1StringView("to_utc")) ? &piecesOf() : nullptr, "to_utc"));
    } else if (type == u'T') {
        appendElement(out, name,
                      dateCall(rule, holds(QLatin1StringView("to_date")) ? &piecesOf() : nullptr, "to_date"));
    } else if (isStringLetter(type)) {
        out += u'<' + name + ValueType;
        appendStringValue(out, f, rule, !holds(QLatin1StringView("space(")));
        out += u"</" + name + u">\r\n";
    } else {
        appendElement(out, name, rule);
    }
}

// The rules of an object, found by the key they are kept under: dump number, table code and
// field name joined into one text. Under a table code that starts with neither a digit nor a
// minus sign the number ends where the code begins, so two such keys are the same exactly when
// their numbers and field names are: the rules are then found by those two through an index of
// their own, without joining texts. Other codes, and fields of another table, go by the text.
class DumpRules
{
public:
    DumpRules(const QString& code, size_t count)
        : m_code(code),
          m_byParts(!code.isEmpty() && !(code[0] >= QLatin1Char('0') && code[0] <= QLatin1Char('9')) &&
                    code[0] != QLatin1Char('-'))
    {
        m_rules.reserve(count);
        if (m_byParts) {
            size_t size = 8;
            while (size < 2 * count)
                size *= 2;
            m_slots.assign(size, -1);
        }
    }

    // False when a rule is kept under the same key already.
    bool insert(const CDumpInfo& info)
    {
        if (m_byParts) {
            qsizetype& slot = m_slots[slotOf(info.IntDumpNo, info.StrFieldName)];
            if (slot >= 0)
                return false;
            slot = qsizetype(m_rules.size());
        } else {
            const qsizetype before = m_byText.size();
            qsizetype& at = m_byText[joined(info.IntDumpNo, m_code, info.StrFieldName)];
            if (m_byText.size() == before)
                return false;
            at = qsizetype(m_rules.size());
        }
        m_rules.push_back(info);
        return true;
    }

    const CDumpInfo* find(qint16 dump, const CFieldInfo& field) const
    {
        if (m_byParts && field.StrTableName == m_code) {
            const qsizetype at = m_slots[slotOf(dump, field.StrFieldName)];
            return at < 0 ? nullptr : &m_rules[size_t(at)];
        }
        const QString wanted = joined(dump, field.StrTableName, field.StrFieldName);
        if (!m_byParts) {
            const auto it = m_byText.constFind(wanted);
            return it == m_byText.constEnd() ? nullptr : &m_rules[size_t(*it)];
        }
        for (const CDumpInfo& rule : m_rules)
            if (joined(rule.IntDumpNo, m_code, rule.StrFieldName) == wanted)
                return &rule;
        return nullptr;
    }

private:
    static QString joined(qint16 dump, const QString& table, const QString& name)
    {
        return QString::number(dump) + table + name;
    }

    // The slot that holds the rule of `dump` and `name`, or the empty one where it would go.
    qsizetype slotOf(qint16 dump, QStringView name) const
    {
        quint32 h = 2166136261u ^ quint16(dump);
        for (const QChar c : name)
            h = (h ^ c.unicode()) * 16777619u;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const qsizetype at = m_slots[i];
            if (at < 0)
                return qsizetype(i);
            const CDumpInfo& rule = m_rules[size_t(at)];
            if (rule.IntDumpNo == dump && QStringView(rule.StrFieldName) == name)
                return qsizetype(i);
        }
    }

    QString m_code;
    bool m_byParts;
    std::vector<CDumpInfo> m_rules;
    std::vector<qsizetype> m_slots; // -1: empty
    QHash<QString, qsizetype> m_byText;
};

// The document is single-byte text: a rule's character beyond it (U+FFFD among them, which the
// repository reads for stored bytes that are not UTF-8) is refused where the field is known,
// rather than when the whole document is enciphered.
void refuseBeyondOneByte(const QString& rule, const CDumpInfo& info, const QString& code)
{
    for (qsizetype at = 0; at < rule.size(); ++at)
        if (rule[at].unicode() > 0xFF)
            throw QorxError(err::InvalidCall, QStringLiteral("Construct_Dump_Tag"),
                            QStringLiteral("The character ") + DocumentWriter::codePointAt(rule, at) +
                                QStringLiteral(" in the rule of field ") + info.StrFieldName +
                                QStringLiteral(" in dump ") + QString::number(info.IntDumpNo) +
                                QStringLiteral(" of ") + code +
                                QStringLiteral(" has no code in the document's single-byte character set; "
                                               "the document was not written"));
}

} // namespace

QString LegacyDumpSection::ruleElement(const CFieldInfo& f, const CDumpInfo& r, const QString& pac,
                                       const QString& mod, const QString& tbl)
{
    QString out;
    appendRuleElement(out, f, r, pac, mod, tbl, elementNameOf(f.StrFieldName));
    return out;
}

QString LegacyDumpSection::emptyElement(const CFieldInfo& f)
{
    QString out;
    appendEmptyElement(out, f, elementNameOf(f.StrFieldName));
    return out;
}

bool LegacyDumpSection::dumps(const ObjectKey& key, const QString& targetAppl, const QString& sourceAppl,
                              QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::DumpTag, [&] {
        const QString code = key.pac + key.mod + key.tbl;
        // Read where they are held: nothing in the loop asks for another object's rules.
        const std::vector<Record>& rows = m_ctx.rules(key);
        if (rows.empty())
            throw QorxError(522, QStringLiteral("XMLGeneration:Construct_Dump_tag"),
                            QStringLiteral("Field level Mappings are not maintained for the table:") + code);
        DumpRules rules(code, rows.size());
        QList<qint16> dumpNumbers;
        qint16 last = 0;
        LegacyValueRewriter rewriter(m_ctx);
        RuleTranslation translation(m_ctx);
        for (const Record& row : rows) {
            if (isNull(row, "dnum") || isNull(row, "type"))
                throw QorxError::runtime(94, QStringLiteral("Construct_Dump_Tag"));
            CDumpInfo info;
            info.IntDumpNo = toInt16(row.value(QLatin1StringView("dnum")).toLongLong());
            info.IntFieldType = toInt16(row.value(QLatin1StringView("type")).toLongLong());
            info.StrFieldName = text(row, "fdnm");
            info.StrTargetTableName = code;
            const QString mrul = text(row, "mrul");
            refuseBeyondOneByte(mrul, info, code);
            if (info.IntFieldType != 0 && info.IntFieldType != 1)
                throw QorxError(126, QStringLiteral(" XML Generation "),
                                QStringLiteral("Error in the rules :") + mrul +
                                    QStringLiteral(" (rule type ") + QString::number(info.IntFieldType) +
                                    QStringLiteral(" of the field ") + code + QLatin1Char('.') +
                                    info.StrFieldName + QStringLiteral(" is neither 0 nor 1)"));
            const auto ruleError = [&mrul] {
                return QorxError(126, QStringLiteral(" XML Generation "), QStringLiteral("Error in the rules :") + mrul);
            };
            QString replaced;
            const bool ok = info.IntFieldType == 1
                                ? rewriter.replaceEmptyDefaultTarget(sourceAppl, targetAppl, mrul, replaced)
                                : rewriter.replaceTarget(sourceAppl, targetAppl, mrul, replaced);
            if (!ok)
                throw ruleError();
            QString translated;
            if (!translation.translateRuleText(replaced, sourceAppl, translated))
                throw ruleError();
            if (lowerContains(translated, QLatin1StringView("get_code")) && callsGetCode(translated)) {
                // The script computes a lookup in statements; an expression of which the lookup
                // is only a part becomes the statement that gives the field the whole expression
                // (its line breaks mean nothing in an expression), so that nothing of the rule
                // is lost.
                if (info.IntFieldType == 0 && !isLoneLookup(translated))
                    translated = QLatin1Char(' ') +
                                 fieldVariable(key.pac, key.mod, key.tbl, info.StrFieldName) +
                                 QStringLiteral(" =") +
                                 onOneLine(translated);
                info.IntFieldType = 1;
            }
            // Escaping leaves blanks as they are: the trimmed text is escaped in one copy.
            {
                QStringView trimmed(translated);
                while (!trimmed.isEmpty() && trimmed.back() == QLatin1Char(' '))
                    trimmed.chop(1);
                while (!trimmed.isEmpty() && trimmed.front() == QLatin1Char(' '))
                    trimmed = trimmed.sliced(1);
                info.StrMapRule.clear();
                appendEscapedXml(info.StrMapRule, trimmed);
            }
            if (!rules.insert(info))
                throw QorxError(
                    457, QStringLiteral("Construct_Dump_Tag"),
                    QStringLiteral("This key is already associated with an element of this collection"));
            if (info.IntDumpNo != last) {
                dumpNumbers << info.IntDumpNo;
                last = info.IntDumpNo;
            }
        }
        // Rules of dump 0 alone still make a dump; next to other dumps they are not written.
        if (dumpNumbers.isEmpty())
            dumpNumbers << 0;
        QString text;
        const std::span<const CFieldInfo> fields = m_ctx.fieldDetails.items();
        text.reserve(qsizetype(dumpNumbers.size()) * (qsizetype(fields.size()) * 96 + 64));
        std::vector<QString> names(fields.size());
        for (const qint16 n : dumpNumbers) {
            const QString number = QString::number(n);
            text += QStringLiteral("<DUMP-") + number + QStringLiteral(" TARGET=\"") + code +
                    QStringLiteral("\">") + CrLf;
            for (size_t i = 0; i < fields.size(); ++i) {
                const CFieldInfo& f = fields[i];
                const CDumpInfo* rule = rules.find(n, f);
                const bool ruled = rule != nullptr;
                if (!ruled && f.StrTableName != code && f.StrTableName.compare(code, Qt::CaseInsensitive) != 0)
                    continue;
                // Each field's element name is made once for all the dumps.
                if (names[i].isNull())
                    names[i] = elementNameOf(f.StrFieldName);
                if (ruled)
                    appendRuleElement(text, f, *rule, key.pac, key.mod, key.tbl, names[i]);
                else
                    appendEmptyElement(text, f, names[i]);
            }
            text += QStringLiteral("</DUMP-") + number + QLatin1Char('>') + CrLf;
        }
        out = std::move(text);
        return true;
    });
}

bool LegacyDumpSection::functions(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                                  QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::FunctionTag, [&] {
        if (const std::optional<Record> row = m_ctx.functions(key)) {
            const QString func = text(*row, "func");
            if (!func.isEmpty())
                m_ctx.includedFunctionsText += CrLf + func;
        }
        QString& included = m_ctx.includedFunctionsText;
        if (!included.isEmpty()) {
            QString replaced;
            if (!LegacyValueRewriter(m_ctx).replaceEmptyDefaultTarget(sourceAppl, targetAppl, included,
                                                                      replaced))
                throw QorxError(125, QString(), m_ctx.errorDescription);
            QString translated;
            const bool ok = RuleTranslation(m_ctx).translateRuleText(replaced, sourceAppl, translated);
            if (m_ctx.splitProcvms)
                translated += CrLf + fromToRangeSubs();
            if (!ok)
                throw QorxError(125, QString(), m_ctx.errorDescription);
            included = escapeXml(translated);
        } else if (m_ctx.splitProcvms) {
            included = escapeXml(fromToRangeSubs());
        } else {
            return true;
        }
        out = QStringLiteral("<FUNCTION>") + CrLf + included + CrLf + QStringLiteral("</FUNCTION>") + CrLf;
        return true;
    });
}

bool LegacyDumpSection::connectionTags(const QString& appl, const QString& pac, const QString& mod,
                                       const QString& name, QString& out)
{
    out.clear();
    bool found = false;
    const bool ok = guarded(m_ctx, Handler::Standard, [&] {
        for (const Record& row : m_ctx.repo().legacyTableRows(appl, name)) {
            if (text(row, "cpac") != pac || text(row, "cmod") != mod)
                continue;
            if (isNull(row, "sour"))
                throw QorxError::runtime(94, QStringLiteral("Construct_Connection_Tags"));
            out = QStringLiteral("<DSN>") + escapeXml(text(row, "sour")) + QStringLiteral("</DSN>") + CrLf +
                  QStringLiteral("<LOGN>") + escapeXml(text(row, "logn")) + QStringLiteral("</LOGN>") + CrLf +
                  QStringLiteral("<PSWD>") + escapeXml(text(row, "pswd")) + QStringLiteral("</PSWD>") + CrLf;
            found = true;
            break;
        }
        return true;
    });
    return ok && found;
}

} // namespace qorx::xmlgen::legacy

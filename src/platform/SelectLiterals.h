#pragma once

#include <QString>
#include <QStringView>

// The string literals of the select statements written inside legacy rule text, shared by the
// legacy XML generator and the legacy script generator so that both read such a statement alike.
//
// In rule text an apostrophe starts a comment, as in the script language the rules are written
// in. Between a "select" and its block keyword ("selectdo", "selectempty", "selecteos",
// "selecterror", "endselect") the text is SQL, where two apostrophes on one line enclose a string
// literal (a doubled apostrophe inside it included); there an apostrophe without a partner on its
// line still starts a comment. The translated statements of the legacy documents also write the
// double-quoted literals of the rules between "@@@" marks. A literal is data: the spacing of
// operators, the rewriting of names, the dropping of comments and the splitting into words must
// not touch it. It is therefore hidden behind a private character, its characters as hexadecimal
// digits and the same character again (a "word" without blanks, operators, apostrophes or
// keywords) and brought back where the statement's SQL is written. A "select" of the script
// language's "Select Case" and "End Select" starts no statement.
namespace qorx {

inline constexpr char16_t HiddenLiteralMark = u'\uE005';

// How a reader of rule text tells its words apart.
struct RuleTextSyntax
{
    bool (*isOperator)(QChar); // the operator characters, around which words end
    bool entityQuotes;         // "&quot;" delimits a string as a double quote does
    bool ruleLiterals;         // "@@@...@@@" in a select statement is a literal
};

// A keyword that ends the query of a select block and opens one of its script blocks, in any
// letter case.
inline bool isSelectBlockKeyword(QStringView word)
{
    for (const char16_t* keyword : {u"selectdo", u"selectempty", u"selecteos", u"selecterror", u"endselect"})
        if (word.compare(QStringView(keyword), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace selectliterals_detail {

inline bool isBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

inline int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace selectliterals_detail

// The text with the literals of its select statements hidden. A text without an apostrophe (or,
// for rule literals, without "@@@") comes back as it is.
inline QString hideSelectLiterals(const QString& text, const RuleTextSyntax& syntax)
{
    using namespace selectliterals_detail;
    static const QString RuleMark = QStringLiteral("@@@");
    static const QString EntityQuote = QStringLiteral("&quot;");
    if (!text.contains(QLatin1Char('\'')) && !(syntax.ruleLiterals && text.contains(RuleMark)))
        return text;
    const QStringView t(text);
    const qsizetype n = t.size();
    const auto lineEnd = [&](qsizetype from) {
        while (from < n && !isBreak(t[from]))
            ++from;
        return from;
    };
    const auto quoteAt = [&](qsizetype i) -> qsizetype {
        if (t[i] == QLatin1Char('"'))
            return 1;
        return syntax.entityQuotes && t.mid(i).startsWith(EntityQuote) ? EntityQuote.size() : 0;
    };
    const auto isSeparator = [&](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('|') || isBreak(c) ||
               syntax.isOperator(c);
    };
    const auto endsWord = [&](qsizetype i) {
        return isSeparator(t[i]) || t[i] == QLatin1Char('\'') || quoteAt(i) > 0 ||
               (syntax.ruleLiterals && t.mid(i).startsWith(RuleMark));
    };
    const auto wordEnd = [&](qsizetype from) {
        while (from < n && !endsWord(from))
            ++from;
        return from;
    };
    // The word after one blank, as the readers split their words at each blank.
    const auto nextWord = [&](qsizetype from) {
        if (from >= n || t[from] != QLatin1Char(' '))
            return QStringView();
        return t.mid(from + 1, wordEnd(from + 1) - from - 1);
    };

    QString out;
    out.reserve(n + 64);
    const auto hide = [&](qsizetype from, qsizetype to) {
        static const char hex[] = "0123456789abcdef";
        out += QChar(HiddenLiteralMark);
        for (qsizetype k = from; k < to; ++k) {
            const char16_t u = t[k].unicode();
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(hex[(u >> shift) & 0xF]);
        }
        out += QChar(HiddenLiteralMark);
    };
    bool inStatement = false;
    QStringView previous; // the word before, when one blank alone stands between
    qsizetype i = 0;
    while (i < n) {
        if (const qsizetype q = quoteAt(i)) {
            // A string of the rule language ends with its partner or its line.
            qsizetype j = i + q;
            while (j < n && !isBreak(t[j]) && quoteAt(j) == 0)
                ++j;
            if (j < n && !isBreak(t[j]))
                j += quoteAt(j);
            out += t.mid(i, j - i);
            i = j;
            continue;
        }
        if (syntax.ruleLiterals && t.mid(i).startsWith(RuleMark)) {
            const qsizetype close =
                inStatement ? t.first(lineEnd(i)).indexOf(RuleMark, i + RuleMark.size()) : -1;
            if (close >= 0) {
                hide(i, close + RuleMark.size());
                i = close + RuleMark.size();
            } else {
                out += RuleMark;
                i += RuleMark.size();
            }
            continue;
        }
        if (t[i] == QLatin1Char('\'')) {
            const qsizetype end = lineEnd(i);
            const qsizetype close = inStatement ? t.first(end).indexOf(QLatin1Char('\''), i + 1) : -1;
            if (close >= 0) {
                hide(i, close + 1);
                i = close + 1;
                continue;
            }
            // A comment: its words are no keywords.
            out += t.mid(i, end - i);
            i = end;
            continue;
        }
        if (isSeparator(t[i])) {
            out += t[i];
            ++i;
            continue;
        }
        const qsizetype j = wordEnd(i);
        const QStringView word = t.mid(i, j - i);
        if (i < 1 || t[i - 1] != QLatin1Char(' ') || previous.data() + previous.size() != t.data() + i - 1)
            previous = QStringView();
        if (word.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0) {
            if (previous.compare(QLatin1String("end"), Qt::CaseInsensitive) != 0 &&
                nextWord(j).compare(QLatin1String("case"), Qt::CaseInsensitive) != 0)
                inStatement = true;
        } else if (isSelectBlockKeyword(word)) {
            inStatement = false;
        }
        previous = word;
        out += word;
        i = j;
    }
    return out;
}

// The text with each hidden literal replaced by what `restore` makes of it (the literal as
// written, apostrophes or "@@@" marks included).
template <class Restore> QString restoreHiddenLiterals(const QString& text, Restore restore)
{
    using namespace selectliterals_detail;
    const QChar mark(HiddenLiteralMark);
    if (!text.contains(mark))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(mark, i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(mark, open + 1);
        if (close < 0)
            break;
        QString literal;
        bool whole = (close - open - 1) % 4 == 0;
        for (qsizetype k = open + 1; whole && k < close; k += 4) {
            int u = 0;
            for (qsizetype d = k; d < k + 4 && whole; ++d) {
                const int v = hexValue(text[d]);
                whole = v >= 0;
                u = u * 16 + v;
            }
            literal += QChar(char16_t(u));
        }
        out += QStringView(text).mid(i, open - i);
        if (whole) {
            out += restore(literal);
            i = close + 1;
        } else {
            // Not a hidden literal: the mark stays as it stands.
            out += mark;
            i = open + 1;
        }
    }
    out += QStringView(text).mid(i);
    return out;
}

// The text with every hidden literal back as it was written.
inline QString literalsAsWritten(const QString& text)
{
    return restoreHiddenLiterals(text, [](const QString& literal) { return literal; });
}

} // namespace qorx

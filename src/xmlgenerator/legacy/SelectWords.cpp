/*
 * Splits a spaced select statement into words and gives the items of its select list their
 * aliases, with literals kept whole throughout. The functions share one text with its literal
 * spans and read it through forEachPiece, which hands out code and literals separately, so a
 * blank, comma or keyword inside a literal has no effect. Positions refer to the whole text, not
 * to a word or piece. Texts that are built anew record their literals again, because the escaping
 * at the end needs the spans.
 */
#include "SelectWords.h"

#include "LegacyContext.h"
#include "QorxError.h"
#include "RuleText.h"

namespace qorx::xmlgen::legacy {

namespace {

const QChar Blank = QLatin1Char(' ');

// The first word `word` (in any letter case) outside the literals, between blanks or the ends of
// the text; -1 when none.
qsizetype findWord(const LiteralText& t, QLatin1StringView word)
{
    const QStringView text(t.text);
    qsizetype found = -1;
    forEachPiece(t, 0, text.size(), [&](QStringView piece, const LiteralText::Span* literal) {
        // forEachPiece cannot be stopped early, so after the first hit the remaining pieces are
        // ignored.
        if (literal || found >= 0)
            return;
        // The piece is a view into `text`, so the distance between the pointers is its position
        // there. The neighbours are checked in the whole text: a word that touches a literal does
        // not count, and neither does the start of "selected".
        const qsizetype offset = piece.data() - text.data();
        for (qsizetype at = piece.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = piece.indexOf(word, at + 1, Qt::CaseInsensitive)) {
            const qsizetype p = offset + at;
            const qsizetype after = p + word.size();
            if ((p == 0 || text[p - 1] == Blank) && (after == text.size() || text[after] == Blank)) {
                found = p;
                return;
            }
        }
    });
    return found;
}

// [from, to) of `t` with each code point turned into "_" (an alias made of an item).
void appendUnderscored(LiteralText& out, const LiteralText& t, qsizetype from, qsizetype to)
{
    forEachPiece(t, from, to, [&](QStringView piece, const LiteralText::Span* literal) {
        if (literal)
            out.appendLiteral(piece, literal->kind);
        else
            out.append(piece.toString().replace(QLatin1Char('.'), QLatin1Char('_')));
    });
}

} // namespace

// Every blank outside a literal ends a word, so "a  b" gives "a", an empty word and "b", and an
// empty text gives one empty word. In "a 'x y' b" the words are [0, 1), [2, 7) and [8, 9).
std::vector<SelectWord> selectWords(const LiteralText& t)
{
    std::vector<SelectWord> words;
    const qsizetype n = t.text.size();
    size_t literal = 0;
    SelectWord word;
    for (qsizetype i = 0;;) {
        if (literal < t.literals.size() && t.literals[literal].start == i) {
            i = t.literals[literal++].end;
            continue;
        }
        if (i < n && t.text[i] != Blank) {
            ++i;
            continue;
        }
        word.end = i;
        word.endLiteral = literal;
        words.push_back(word);
        if (i >= n)
            return words;
        // The next word starts behind the blank with an empty range of literals; its end is filled
        // in when it is reached.
        word = SelectWord{i + 1, 0, literal, literal};
        ++i;
    }
}

bool hasStar(const LiteralText& t, const SelectWord& word)
{
    bool star = false;
    forEachPiece(t, word.start, word.end, [&](QStringView piece, const LiteralText::Span* literal) {
        if (!literal || literal->kind == LiteralText::Kind::String)
            star = star || piece.contains(QLatin1Char('*'));
    });
    return star;
}

// A star inside a double-quoted string satisfies hasStar but is not found here. The resulting -1
// makes the select translation throw.
qsizetype pointStar(const LiteralText& t, const SelectWord& word)
{
    qsizetype found = -1;
    forEachPiece(t, word.start, word.end, [&](QStringView piece, const LiteralText::Span* literal) {
        if (literal || found >= 0)
            return;
        const qsizetype at = piece.indexOf(QLatin1StringView(".*"));
        if (at >= 0)
            found = piece.data() - t.text.constData() + at;
    });
    return found;
}

QString shownWord(const LiteralText& t, const SelectWord& word)
{
    QString shown;
    forEachPiece(t, word.start, word.end, [&](QStringView piece, const LiteralText::Span* literal) {
        if (literal)
            appendEscapedLiteral(shown, piece, literal->kind, true);
        else
            appendEscapedXml(shown, piece);
    });
    return shown;
}

LiteralText aliasSelectList(const LiteralText& translated)
{
    // Positions as the statement's text reads them with a blank on each side: `s` and `f` count
    // from 1 there, 0 for a word that is not found.
    const qsizetype select = findWord(translated, QLatin1StringView("select"));
    const qsizetype from = findWord(translated, QLatin1StringView("from"));
    const qsizetype s = select + 1, f = from + 1;
    // At least one character must stand between "select " and " from". In "select a.b , c from t",
    // s is 1 and f is 16, and 16 - 1 - 8 = 7 passes; the list is then [7, 14), which is "a.b , c".
    if (f == 0 || f - s - 8 < 0)
        throw QorxError(err::InvalidCall, QStringLiteral("Translate_Select_Text"),
                        runtimeErrorText(err::InvalidCall) +
                            QStringLiteral(": the select statement has no \"from\" after its \"select\""));
    const qsizetype size = translated.text.size();
    const qsizetype listStart = std::min(s + 6, size);
    const qsizetype listEnd = std::clamp(f - 2, listStart, size);

    // The list with its line ends and tabs as blanks, split at its commas.
    LiteralText list;
    std::vector<qsizetype> commas;
    // The list is built anew because a line end of two characters shrinks to one blank. The commas
    // are therefore noted as positions in `list`, not in `translated`, and those inside literals
    // are not noted.
    forEachPiece(translated, listStart, listEnd, [&](QStringView piece, const LiteralText::Span* literal) {
        if (literal) {
            list.appendLiteral(piece, literal->kind);
            return;
        }
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const QChar c = piece[i];
            if (c == QLatin1Char('\r') && i + 1 < piece.size() && piece[i + 1] == QLatin1Char('\n')) {
                list.append(Blank);
                ++i;
            } else if (c == Tab) {
                list.append(Blank);
            } else {
                if (c == QLatin1Char(','))
                    commas.push_back(list.text.size());
                list.append(c);
            }
        }
    });
    // The end of the list closes the last item just as a comma would, so a list without commas
    // still gives one item.
    commas.push_back(list.text.size());

    LiteralText out;
    out.append(QStringView(u"select "));
    qsizetype itemStart = 0;
    for (const qsizetype comma : commas) {
        if (itemStart > 0)
            out.append(QLatin1Char(','));
        // Only code is searched for an alias, in lower case: " AS " counts, the same text inside a
        // literal does not. An expanded star already brings " as " with each field and stays
        // unchanged.
        QString code;
        forEachPiece(list, itemStart, comma, [&](QStringView piece, const LiteralText::Span* literal) {
            if (!literal)
                code += piece.toString().toLower();
        });
        out.append(list, itemStart, comma);
        if (!code.contains(QLatin1StringView(" as ")) && !code.contains(QLatin1StringView("var."))) {
            out.append(QStringView(u" as "));
            // The alias repeats the item with its blanks, so "a.b " is followed by " as " and "a_b
            // ".
            appendUnderscored(out, list, itemStart, comma);
        }
        itemStart = comma + 1;
    }
    out.append(Blank);
    out.append(translated, from, size);
    return out;
}

void appendEscapedText(QString& out, const LiteralText& t, bool quoteMarks)
{
    forEachPiece(t, 0, t.text.size(), [&](QStringView piece, const LiteralText::Span* literal) {
        if (literal)
            appendEscapedLiteral(out, piece, literal->kind, quoteMarks);
        else
            appendEscapedXml(out, piece);
    });
}

} // namespace qorx::xmlgen::legacy

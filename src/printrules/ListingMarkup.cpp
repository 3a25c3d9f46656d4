/*
 * Turns rule scripts and documentation texts into listing markup and picks tokens out of scripts.
 * The three highlighters share one routine that lower-cases the text, cuts it into lines, sets the
 * comment aside and then colours the rest keyword by keyword. The two collectors share one scanner
 * and differ in the keyword and in the test a following word must pass. Escaping and marking are
 * separate character replacements that callers apply themselves.
 */
#include "ListingMarkup.h"

#include "Vb.h"

namespace qorx::printrules {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

bool isSeparator(QChar c)
{
    // Punctuation does not separate, so "if(" stays plain while "if (" is coloured.
    return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r';
}

// After a coloured keyword the scan for the same keyword resumes this many characters past the
// keyword's start (plus its length) - less than the 23 or 24 that the tags add, so a repeat of
// the keyword within the next 9 or 10 characters stays plain. Hosts have seen listings coloured
// this way; it loses colour, never text.
constexpr qsizetype kResume = 33;

void colour(QString& code, const QString& keyword, QLatin1String open)
{
    qsizetype pos = 0;
    while (pos + 1 < code.size()) {
        const qsizetype at = code.indexOf(keyword, pos);
        if (at < 0)
            return;
        const qsizetype end = at + keyword.size();
        // Both ends of the code count as blanks, so a keyword that directly touches the "|" of a
        // comment is still coloured.
        const QChar before = at == 0 ? QChar(u' ') : code.at(at - 1);
        const QChar after = end >= code.size() ? QChar(u' ') : code.at(end);
        if (isSeparator(before) && isSeparator(after)) {
            // The closing tag goes in first, because inserting the opening one shifts everything
            // from the keyword on and would make "end" stale.
            code.insert(end, tag::Close);
            code.insert(at, open);
            // With a blue "if" at 0 the tagged keyword ends at 17 + 2 + 7 = 26 and the scan
            // resumes at 0 + 33 + 2 = 35. That may lie past the end of the code, which the loop
            // condition catches.
            pos = at + kResume + keyword.size();
        } else {
            pos = end;
        }
    }
}

QString highlight(const QString& text, const QList<const QStringList*>& keywordLists, QLatin1String open,
                  bool tabBeforeComment)
{
    const QString lower = vb::LCase(text);
    if (lower.isEmpty())
        return {};
    QStringList lines = lower.split(kLineBreak);
    for (QString& line : lines) {
        if (line.isEmpty())
            continue;
        // A "|" opens the comment wherever it stands, inside a quoted string too.
        const qsizetype bar = line.indexOf(u'|');
        QString code = bar < 0 ? line : line.left(bar);
        const QString comment = bar < 0 ? QString() : tag::Teal + line.mid(bar) + tag::Close;
        // Later keywords scan code that already holds tags. A coloured keyword now touches its
        // tags instead of separators, so a further pass leaves it alone.
        for (const QStringList* keywords : keywordLists)
            for (const QString& keyword : *keywords)
                colour(code, keyword, open);
        // The tab is added even when the line has no comment; only empty lines, skipped above, go
        // without it.
        line = tabBeforeComment ? code + u'\t' + comment : code + comment;
    }
    return lines.join(kLineBreak);
}

using Qualifies = bool (*)(const QStringList& words, qsizetype at, Flavour flavour);

// Scans word by word in two states: looking for the keyword, then looking for the first later word
// that qualifies. In the standard flavour "migrate abc tcmcs001" gives "tcmcs001 ", since "abc"
// fails the length test and the search goes on. The state restarts on each line, so a keyword at a
// line's end finds no token on the next.
QString collect(const QString& text, const QString& keyword, Flavour flavour, Qualifies qualifies)
{
    QString run;
    for (QString line : vb::Split(vb::Trim(text), kLineBreak)) {
        line = vb::Trim(line);
        if (line.isEmpty())
            continue;
        line.replace(kLineBreak, QStringLiteral("\t"));
        line.replace(u'\n', u'\t');
        line.replace(u'\r', u'\t');
        line.replace(u' ', u'\t');
        const QStringList words = line.split(u'\t');
        bool seekingToken = false;
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString& word = words.at(i);
            // The legacy printer never collects from a comment.
            if (flavour == Flavour::Legacy && word.contains(u'|'))
                break;
            if (!seekingToken) {
                seekingToken = vb::LCase(word) == keyword;
            } else if (qualifies(words, i, flavour)) {
                run += word + u' ';
                seekingToken = false;
            }
        }
    }
    return run;
}

bool isMigrateToken(const QStringList& words, qsizetype at, Flavour flavour)
{
    // A standard source table is a table code of 8 characters; a legacy one is a name.
    const qsizetype length = words.at(at).size();
    return flavour == Flavour::Legacy ? length > 3 : length == 8;
}

bool isDumpToken(const QStringList& words, qsizetype at, Flavour flavour)
{
    // Consecutive blanks produce empty words. "dump  5" with two blanks therefore yields nothing
    // in the standard flavour, where the word directly before the number must be "dump", but
    // yields "5 " in the legacy one.
    if (!ListingMarkup::isNumericWord(words.at(at)))
        return false;
    return flavour == Flavour::Legacy || (at > 0 && vb::LCase(words.at(at - 1)) == QLatin1String("dump"));
}

} // namespace

const QStringList& ListingMarkup::variableKeywords()
{
    static const QStringList list = {"include", "table",  "long",   "int",   "double",
                                     "float",   "string", "domain", "extern"};
    return list;
}

const QStringList& ListingMarkup::statementKeywords()
{
    // Keywords of several words match only with single blanks between them, and "default:"
    // includes its colon because a colon is no separator.
    static const QStringList list = {
        "select",   "selectdo", "selecteos", "selectempty", "selecterror", "endselect", "from",
        "where",    "order by", "group by",  "having",      "and",         "or",        "as set with",
        "dump",     "migrate",  "if",        "else",        "elseif",      "then",      "endif",
        "for",      "while",    "loop",      "do",          "on",          "next",      "break",
        "continue", "case",     "default:",  "endcase",     "function"};
    return list;
}

QString ListingMarkup::formatVariables(const QString& text)
{
    return highlight(text, {&variableKeywords()}, tag::Red, true);
}

QString ListingMarkup::formatSections(const QString& text)
{
    return highlight(text, {&statementKeywords()}, tag::Blue, false);
}

QString ListingMarkup::formatFunctions(const QString& text)
{
    // Variable keywords run first and turn blue here, not red as in formatVariables.
    return highlight(text, {&variableKeywords(), &statementKeywords()}, tag::Blue, false);
}

QString ListingMarkup::migrateTokens(const QString& text, Flavour flavour)
{
    return collect(text, QStringLiteral("migrate"), flavour, &isMigrateToken);
}

QString ListingMarkup::dumpTokens(const QString& text, Flavour flavour)
{
    return collect(text, QStringLiteral("dump"), flavour, &isDumpToken);
}

QString ListingMarkup::formatDocs(const QString& text)
{
    QString out = text;
    // The entities contain neither "<" nor ">", so the second replacement cannot damage the first.
    out.replace(u'<', tag::Lt);
    out.replace(u'>', tag::Gt);
    return out;
}

QString ListingMarkup::formatDumpText(const QString& text)
{
    QString out = text;
    out.replace(u'\n', QStringLiteral("\n\t\t"));
    return formatDocs(out);
}

QString ListingMarkup::marked(const QString& text)
{
    QString out = text;
    // Each replacement is one character for one, so lengths and positions in the text stay the
    // same.
    out.replace(u'<', QChar(mark::Lt)).replace(u'>', QChar(mark::Gt)).replace(u'&', QChar(mark::Amp));
    return out;
}

QString ListingMarkup::unmarked(const QString& text)
{
    QString out = text;
    out.replace(QChar(mark::Lt), u'<').replace(QChar(mark::Gt), u'>').replace(QChar(mark::Amp), u'&');
    return out;
}

bool ListingMarkup::isNumericWord(const QString& word)
{
    qsizetype i = 0;
    if (i < word.size() && (word.at(i) == u'+' || word.at(i) == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    // At least one digit is required: "5.", ".5" and "-5" pass, while an empty word, "+" and "."
    // do not.
    return digits;
}

} // namespace qorx::printrules

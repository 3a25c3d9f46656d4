/*
 * Both parsers work by cutting: they look for the keyword in any case of letters, judge the
 * characters around the hit, read the word behind it and search on in the text left after the
 * keyword. What they accept goes into lists whose single placeholder entry, an empty string or 0,
 * is replaced by the first find. Refusals become messages in the order of the text, and the scan
 * goes on after them as long as enough text is left.
 */
#include "RuleTextScanner.h"

#include "QorxError.h"
#include "Vb.h"

#include <cmath>

namespace qorx::mapeditor::scan {

using controls::PromptIcon;

bool isDelimiter(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QLatin1Char(' ');
}

namespace {

// The character at 1-based position p.
QChar at(const QString& s, qsizetype p)
{
    return s.at(p - 1);
}

// The keyword fills positions p to p + length - 1, so the size test asks for at least two
// characters behind it: the delimiter and the start of a word. In "dump 5" p is 1 and length 4;
// the size 6 is above 5 and position 5 is a blank, so it passes, while "dump " with size 5 does
// not.
bool isKeywordAt(const QString& s, qsizetype p, qsizetype length)
{
    return s.size() > p + length && isDelimiter(at(s, p + length)) && (p == 1 || isDelimiter(at(s, p - 1)));
}

qsizetype find(const QString& s, const QString& keyword)
{
    return vb::InStr(s, keyword, vb::Compare::Text);
}

} // namespace

// For a hit at the end, "dump" (p = 1) gives Critical, "a dump" (p = 3) gives Information, and
// "xdump" gives no icon, being part of another word.
bool checkKeyword(const QString& s, qsizetype p, qsizetype length, std::optional<PromptIcon>* message)
{
    message->reset();
    if (s.size() > p + length)
        return isKeywordAt(s, p, length);
    if (p == 1)
        *message = PromptIcon::Critical;
    else if (isDelimiter(at(s, p - 1)))
        *message = PromptIcon::Information;
    return false;
}

QString nextWord(const QString& text)
{
    QString s = vb::Trim(text);
    // Trim and the cutting of one line break or tab take turns, so a mixed run such as CR, LF,
    // tab, blank before "12" is removed whole. Text of delimiters alone gives an empty word.
    while (!s.isEmpty() && (s.at(0) == QLatin1Char('\n') || s.at(0) == QLatin1Char('\r') || s.at(0) == QLatin1Char('\t')))
        s = vb::Trim(s.mid(1));
    qsizetype n = 0;
    while (n < s.size() && !isDelimiter(s.at(n)))
        ++n;
    return s.left(n);
}

// The comment runs from the first bar on the keyword's own line, bar included, to the line's end:
// " 12 |Check" gives "|Check". The bar must stand at position 2 or later, and the copy stops after
// position 249. Characters outside 32 to 126 are dropped, not replaced.
QString dumpLineComment(const QString& afterKeyword)
{
    qsizetype start = 0;
    qsizetype p = 1;
    for (; p <= afterKeyword.size() && p <= 250; ++p) {
        const QChar c = at(afterKeyword, p);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            break;
        if (c == QLatin1Char('|') && p >= 2 && start == 0)
            start = p;
    }
    if (start == 0)
        return {};
    QString comment;
    for (qsizetype q = start; q <= afterKeyword.size() && q <= 249; ++q) {
        const QChar c = at(afterKeyword, q);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            break;
        if (c.unicode() >= 32 && c.unicode() <= 126)
            comment += c;
    }
    return comment;
}

// A name is five characters that are no digits and three that are numeric: "ABCDE001" is added,
// "ABCD0001" is Invalid for the digit in fifth place. The duplicate test comes first and minds
// upper and lower case.
TableName checkTableName(QStringList& sources, const QString& code)
{
    if (sources.contains(code))
        return TableName::Duplicate;
    if (code.size() != 8)
        return TableName::WrongLength;
    for (qsizetype i = 0; i < 5; ++i)
        if (code.at(i).isDigit())
            return TableName::Invalid;
    if (!vb::IsNumeric(code.mid(5, 3)))
        return TableName::Invalid;
    if (sources.size() == 1 && sources.first().isEmpty())
        sources[0] = code;
    else
        sources << code;
    return TableName::Added;
}

MigrateScan parseMigrateKeyword(const QString& text, bool* scanned)
{
    MigrateScan scan;
    if (scanned)
        *scanned = !text.isEmpty();
    if (text.isEmpty())
        return scan;
    const qsizetype length = MigrateKeyword.size();
    QString s = text;
    qsizetype p = find(s, MigrateKeyword);
    while (p != 0) {
        // At most one character is left here, too little for another keyword, so the scan can
        // stop.
        if (s.size() <= p + length) {
            scan.messages << Message{MigrateWithoutTable, PromptIcon::Critical};
            break;
        }
        if (isKeywordAt(s, p, length)) {
            const QString code = nextWord(s.mid(p + length - 1));
            if (!code.isEmpty()) {
                switch (checkTableName(scan.sources, code)) {
                case TableName::WrongLength:
                    scan.messages << Message{TableNameNotValid, PromptIcon::Critical};
                    scan.focusPreCondition = true;
                    break;
                case TableName::Invalid:
                    scan.messages << Message{QStringLiteral("Invalid table name '") + code + QLatin1Char('\''),
                                             PromptIcon::Critical};
                    scan.focusPreCondition = true;
                    break;
                default:
                    break;
                }
            }
        }
        s = s.mid(p + length - 1);
        p = find(s, MigrateKeyword);
    }
    return scan;
}

bool registerDumpUse(qint16 number, DumpLists& lists, const QString& comment)
{
    const qsizetype index = lists.numbers.indexOf(number);
    // In an empty list the placeholder 0 is found as well, so dump 0 then only sets the comment
    // and is not reported as new. For a known number the latest comment wins.
    if (index >= 0) {
        if (lists.comments.value(index) != comment) {
            while (lists.comments.size() <= index)
                lists.comments << QString();
            lists.comments[index] = comment;
        }
        return false;
    }
    if (lists.isEmpty()) {
        lists.numbers[0] = number;
        lists.comments = QStringList{comment};
    } else {
        // Numbers and comments belong together by index. With three numbers and one comment, two
        // empty comments are filled in first, so the new pair lands at index 3 in both lists.
        lists.comments = lists.comments.mid(0, lists.numbers.size());
        while (lists.comments.size() < lists.numbers.size())
            lists.comments << QString();
        lists.numbers << number;
        lists.comments << comment;
    }
    lists.added.emplace_back(number, comment);
    return true;
}

void parseDumpKeyword(const QString& text, DumpLists& lists, QList<Message>& messages)
{
    const qsizetype length = DumpKeyword.size();
    QString s = text;
    qsizetype p = find(s, DumpKeyword);
    while (p >= 1) {
        std::optional<PromptIcon> icon;
        const bool keyword = checkKeyword(s, p, length, &icon);
        if (icon)
            messages << Message{DumpWithoutNumber, *icon};
        if (s.size() <= p + length)
            break;
        // The rest begins with the character after the keyword. The next hit is looked up before
        // any of the skips below, so each of them moves the scan on.
        s = s.mid(p + length - 1);
        p = find(s, DumpKeyword);
        if (!keyword)
            continue;
        const QString word = nextWord(s);
        if (!vb::IsNumeric(word))
            continue;
        const double value = vb::Trim(word).toDouble();
        if (!std::isfinite(value))
            continue;
        qint16 number = 0;
        try {
            number = vb::CInt(value);
        } catch (const QorxError&) {
            continue; // beyond 16 bits: 1000 or more
        }
        // Larger numbers are ignored without a message.
        if (number < 1000)
            registerDumpUse(number, lists, dumpLineComment(s));
    }
}

bool isInStringArray(const QStringList& array, const QString& text)
{
    return array.contains(text);
}

bool isInIntegerArray(const QVector<qint16>& array, qint16 number)
{
    return array.contains(number);
}

} // namespace qorx::mapeditor::scan

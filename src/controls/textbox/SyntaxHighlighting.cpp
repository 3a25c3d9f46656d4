/*
 * Splits one line of script into coloured ranges. tokenizeLine scans the characters once and emits
 * steps, asking syntaxTypeOf for the class of each finished word. finalClasses plays the steps
 * back in order into one class per character, and colorRuns looks those up in a colour table and
 * joins equal neighbours. No state passes from one line to the next, so a string left open ends
 * with its line.
 */
#include "SyntaxHighlighting.h"

#include <QSet>
#include <QStringList>

namespace qorx::textbox {

const std::array<const char*, SyntaxTypeCount> DefaultColorTexts = {"0,128,0", "255,0,255", "0,0,255",
                                                                      "255,0,0", "0,0,0",   "0,0,0"};

// The double quote is absent because tokenizeLine handles it as the string mark. The underscore is
// absent too, so it stays part of a word.
const QString Delimiters = QStringLiteral("\t ,(){}[]-+*%/='~!&|\\<>?:;.");

// Both lists as stored: a blank before the first word and after the last, two blanks after each
// "By" and after "FileSystemObject".
const QString ReservedWords = QStringLiteral(
    " And Call Case Const Dim Do Each Else ElseIf Empty End Eqv Erase Error Exit Explicit False For Function "
    "If Imp In Is Loop Mod Next Not Nothing Null On Option Or Private Public Randomize ReDim Resume Select Set "
    "Step Sub Then To True Until Wend While Xor From Where Selectdo Selectempty Endselect Group By  Order By  "
    "Having Dump Migrate ");

const QString FuncObjWords = QStringLiteral(
    " Anchor Array Asc Atn Avg CBool CByte CCur CDate CDbl Chr CInt CLng Cos Count CreateObject CSng CStr Date "
    "DateAdd DateDiff DatePart DateSerial DateValue Day Desc Dictionary Document Element Err Exp "
    "FileSystemObject  Filter Fix Int Form FormatCurrency FormatDateTime FormatNumber FormatPercent GetObject "
    "Hex History Hour InputBox InStr InstrRev IsArray IsDate IsEmpty IsNull IsNumeric IsObject Join LBound "
    "LCase Left Len Link LoadPicture Location Log LTrim RTrim Trim Max Mid Min Minute Month MonthName MsgBox "
    "Navigator Now Oct Replace Right Rnd Round ScriptEngine ScriptEngineBuildVersion ScriptEngineMajorVersion "
    "ScriptEngineMinorVersion Second Sgn Sin Space Split Sqr StrComp String StrReverse Sum Tan Time TextStream "
    "TimeSerial TimeValue TypeName UBound UCase VarType Weekday WeekDayName Window Year ");

namespace {

// A word is looked up as blank + word + blank, so only whole entries match; the entries
// themselves never hold a blank, so a set of them answers the same.
QSet<QString> entriesOf(const QString& list)
{
    QSet<QString> set;
    // Skipping empty parts absorbs the double and outer blanks of the lists. Entries are stored in
    // lower case, so lookups must use lower case as well.
    for (const QString& w : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        set.insert(w.toLower());
    return set;
}

} // namespace

ColorTable initColors()
{
    ColorTable table;
    for (int i = 0; i < SyntaxTypeCount; ++i) {
        const QStringList parts = QString::fromLatin1(DefaultColorTexts[i]).split(QLatin1Char(','));
        // value() yields an empty text for a missing part, which toInt() turns into 0.
        table[i] = QColor(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt());
    }
    return table;
}

bool isDelimiter(QChar c)
{
    return Delimiters.contains(c);
}

SyntaxTypes syntaxTypeOf(const QString& word)
{
    // The sets are built once, on the first call. The reserved words are asked first and would win
    // for a word in both lists.
    static const QSet<QString> reserved = entriesOf(ReservedWords);
    static const QSet<QString> funcObj = entriesOf(FuncObjWords);
    const QString key = word.toLower();
    if (reserved.contains(key))
        return ColorReserved;
    if (funcObj.contains(key))
        return ColorFuncObj;
    return ColorNormal;
}

std::vector<ColorStep> tokenizeLine(const QString& line, const QString& commentChar)
{
    std::vector<ColorStep> steps;
    const bool comments = commentChar.size() == 1;
    const QChar comment = comments ? commentChar.at(0) : QChar();
    const int n = int(line.size());
    bool inWord = false;
    bool inString = false;
    int begin = 0;
    QString collected;
    // Uses the values of begin and collected at the time of the call, so it must run before either
    // is reset.
    auto colourWord = [&](int end) { steps.push_back({syntaxTypeOf(collected), begin, end - begin}); };

    for (int i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        // This test has to come before the delimiter test: the default comment character "|" is
        // itself a delimiter and would otherwise be coloured as one. Inside a string it starts no
        // comment.
        if (comments && c == comment && !inString) {
            if (inWord)
                colourWord(i);
            steps.push_back({ColorComment, i, n - i});
            return steps;
        }
        // A quote also ends a word directly before it: ab"cd" gives a word step at 0 of length 2,
        // then a string step at 2 of length 4, both quotes included.
        if (c == QLatin1Char('"') && !inString) {
            if (inWord) {
                colourWord(i);
                inWord = false;
            }
            inString = true;
            collected = c;
            begin = i;
        } else if (c == QLatin1Char('"')) {
            steps.push_back({ColorString, begin, i - begin + 1});
            collected.clear();
            inString = false;
        } else if (isDelimiter(c)) {
            // Delimiters inside a string come here too, with inWord false, so the string's begin
            // is untouched. For "a b" with its quotes, the blank gives a step at 2 and the closing
            // quote then a string step at 0 of length 5, which covers it.
            if (inWord) {
                colourWord(i);
                collected.clear();
                inWord = false;
            }
            steps.push_back({ColorDelimiter, i, 1});
        } else if (inWord || inString) {
            collected += c;
        } else {
            inWord = true;
            collected = c;
            begin = i;
        }
    }
    // An unclosed string is coloured to the end of the line. inString and inWord are never both
    // true, since an opening quote ends the word.
    if (inString)
        steps.push_back({ColorString, begin, n - begin});
    else if (inWord)
        colourWord(n);
    return steps;
}

std::vector<SyntaxTypes> finalClasses(const QString& line, const QString& commentChar)
{
    std::vector<SyntaxTypes> classes(size_t(line.size()), ColorNormal);
    // Later steps overwrite earlier ones, so the order from tokenizeLine must be kept. Each step
    // lies within the line, which keeps the index in range.
    for (const ColorStep& s : tokenizeLine(line, commentChar))
        for (int i = s.start; i < s.start + s.length; ++i)
            classes[size_t(i)] = s.type;
    return classes;
}

std::vector<ColorRun> colorRuns(const QString& line, const QString& commentChar, const ColorTable& colors)
{
    std::vector<ColorRun> runs;
    const std::vector<SyntaxTypes> classes = finalClasses(line, commentChar);
    for (int i = 0; i < int(classes.size()); ++i) {
        const QColor& c = colors[size_t(classes[size_t(i)])];
        // Compares colours, not classes. Delimiters and normal words are both black by default, so
        // "x = y" becomes a single run of length 5. The runs cover the line without gaps, and an
        // empty line has none.
        if (!runs.empty() && runs.back().color == c)
            ++runs.back().length;
        else
            runs.push_back({i, 1, c});
    }
    return runs;
}

} // namespace qorx::textbox

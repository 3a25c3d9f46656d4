#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <vector>

// The colouring rules of the syntax text box, as pure functions of one line: which ranges get
// which colour class, in the order the box applies them.
namespace qorx::textbox {

// The colour classes; the value is also the index into the colour table.
enum SyntaxTypes {
    ColorComment = 0,
    ColorString = 1,
    ColorReserved = 2,
    ColorFuncObj = 3,
    ColorDelimiter = 4,
    ColorNormal = 5,
};

inline constexpr int SyntaxTypeCount = 6;
using ColorTable = std::array<QColor, SyntaxTypeCount>;

// The default colours, as "red,green,blue" texts indexed by SyntaxTypes.
extern const std::array<const char*, SyntaxTypeCount> DefaultColorTexts;
ColorTable initColors();

// Tab followed by the 26 characters " ,(){}[]-+*%/='~!&|\<>?:;.".
extern const QString Delimiters;
extern const QString ReservedWords;
extern const QString FuncObjWords;
inline const QString DefaultCommentChar = QStringLiteral("|");

bool isDelimiter(QChar c);
// ColorReserved, ColorFuncObj or ColorNormal; whole list entries only, letter case ignored.
SyntaxTypes syntaxTypeOf(const QString& word);

// One colouring step: `length` characters from `start` (0-based within the line).
struct ColorStep
{
    SyntaxTypes type;
    int start;
    int length;
    friend bool operator==(const ColorStep&, const ColorStep&) = default;
};

// The steps that colour one line (without its line break), in order; later steps colour over
// earlier ones (a delimiter inside a string, then the string). A comment character that is not
// exactly one character recognises no comments.
std::vector<ColorStep> tokenizeLine(const QString& line, const QString& commentChar);

// The class each character of the line ends up with after the steps, one per character.
std::vector<SyntaxTypes> finalClasses(const QString& line, const QString& commentChar);

// The final colours as runs of equal colour, for applying with as few format changes as possible.
struct ColorRun
{
    int start;
    int length;
    QColor color;
};
std::vector<ColorRun> colorRuns(const QString& line, const QString& commentChar, const ColorTable& colors);

} // namespace qorx::textbox

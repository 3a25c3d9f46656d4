#pragma once

// The text operations of a rule listing: keyword highlighting, the collectors of "migrate" and
// "dump" tokens, and the escaping of documentation texts. Pure functions of their input; the
// listing text they produce is an interface hosts parse, so every tag is spelled byte for byte.

#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace qorx::printrules {

// The only behaviours in which the standard and the legacy printer differ: the token rules of
// the collectors, the source condition of the main query and the cut of a parent code.
enum class Flavour { Standard, Legacy };

namespace tag {
inline constexpr QLatin1String Red{"<font Color=Red>"};
inline constexpr QLatin1String Blue{"<font Color=blue>"};
inline constexpr QLatin1String Teal{"<font Color=teal>"};
inline constexpr QLatin1String Close{"</font>"};
inline constexpr QLatin1String SectionBanner{"<font style=Background-Color:#c0c0c0;Color:#000000>"};
inline constexpr QLatin1String Heading{"<font style=Background-Color:#dddddd;Color:#000000>"};
inline constexpr QLatin1String DocOpen{"<font Color=teal>|*"};
inline constexpr QLatin1String Lt{"&lt;"};
inline constexpr QLatin1String Gt{"&gt;"};
} // namespace tag

inline constexpr QLatin1String CrLf{"\r\n"};

// A listing meant for a document (HTML, PDF) carries the "<", ">" and "&" of stored texts as
// three Unicode noncharacters, which no text interchanges and the markup passes like letters: every
// real "<", ">" and "&" of such a listing is then the printer's own markup, and the document shows
// the stored characters exactly as written. The listing interface itself keeps them as they are.
// A host asks for it through this dynamic property of the printer object, which leaves the
// component's interface as it is.
inline constexpr char kMarkStoredTextProperty[] = "qorxMarkStoredText";
namespace mark {
inline constexpr char16_t Lt = 0xFDD0;
inline constexpr char16_t Gt = 0xFDD1;
inline constexpr char16_t Amp = 0xFDD2;
} // namespace mark

class ListingMarkup
{
public:
    // Keywords in the order the highlighters process them; the order decides which of two
    // overlapping keywords is coloured.
    static const QStringList& variableKeywords();  // 9
    static const QStringList& statementKeywords(); // 33

    // Lower-case the text and colour keywords and "|" comments. Lines are cut at CR LF only; a
    // lone CR or LF stays inside its line. The script's own "<", ">" and "&" are not escaped.
    static QString formatVariables(const QString& text);
    static QString formatSections(const QString& text);
    static QString formatFunctions(const QString& text);

    // The tokens of one text, each followed by one blank, in the order found.
    static QString migrateTokens(const QString& text, Flavour flavour);
    static QString dumpTokens(const QString& text, Flavour flavour);

    // "<" and ">" as entities; "&" stays.
    static QString formatDocs(const QString& text);
    // The same, with every line after the first indented by two TABs.
    static QString formatDumpText(const QString& text);

    // Stored text with its "<", ">" and "&" as the marks above, and back.
    static QString marked(const QString& text);
    static QString unmarked(const QString& text);

    // An optionally signed decimal number with an optional point, nothing else ("nan", "inf",
    // "1e3" and hexadecimal are words, not numbers).
    static bool isNumericWord(const QString& word);
};

} // namespace qorx::printrules

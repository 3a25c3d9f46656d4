// The rich-text members of the syntax text box: search, files and the formatting of the
// selection, handed to the text edit inside.
#include "Qorx21SyntTextBox.h"

#include "OleColor.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Twips.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <optional>

namespace qorx::textbox {

// Returns the 0-based position of the first match between start and end, or -1. Missing or null
// bounds mean the whole text. In vOptions, bit 2 asks for whole words, bit 4 for matching case,
// and bit 8 leaves the selection alone.
int Qorx21SyntTextBox::Find(const QString& bstrString, const QVariant& vStart, const QVariant& vEnd,
                            const QVariant& vOptions)
{
    const QString all = text();
    const int options = vOptions.isValid() ? vOptions.toInt() : 0;
    // A negative start is raised to 0 because QString::indexOf would count it back from the end of
    // the text.
    const int from = vStart.isValid() && !vStart.isNull() ? std::max(0, vStart.toInt()) : 0;
    const int to = vEnd.isValid() && !vEnd.isNull() ? std::min<int>(int(all.size()), vEnd.toInt()) : int(all.size());
    const Qt::CaseSensitivity cs = options & 4 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Positions outside the text are not word characters, so a match at either end of the text can
    // pass the whole-word test. An underscore is no delimiter, so "foo" is not a whole word in
    // "foo_bar".
    auto wordChar = [&](int i) { return i >= 0 && i < all.size() && !isDelimiter(all.at(i)) && !all.at(i).isSpace(); };
    // The whole match must fit before the end bound: "lo" in "Hello" is at 3, so an end of 5
    // accepts it and an end of 4 does not. The first match past the bound ends the search, since
    // later ones lie further on. Stepping by one character also tries overlapping matches.
    for (int at = int(all.indexOf(bstrString, from, cs)); at >= 0 && at + bstrString.size() <= to;
         at = int(all.indexOf(bstrString, at + 1, cs))) {
        if (options & 2 && (wordChar(at - 1) || wordChar(at + int(bstrString.size()))))
            continue;
        if (!(options & 8)) {
            setSelStart(at);
            setSelLength(int(bstrString.size()));
        }
        return at;
    }
    return -1;
}

int Qorx21SyntTextBox::GetLineFromChar(int lChar) const
{
    // Counts paragraphs from 0, so a paragraph wrapped over several screen lines is still one
    // line.
    return m_rtb->document()->findBlock(toPosition(lChar)).blockNumber();
}

void Qorx21SyntTextBox::LoadFile(const QString& bstrFilename, const QVariant& vFileType)
{
    const QString content = readLatin1File(bstrFilename);
    // Only type 1 takes the content as plain text; a missing type or another value goes through
    // setTextRtf. SaveFile makes the same choice, so a file must be loaded with the type it was
    // saved with.
    if (vFileType.isValid() && vFileType.toInt() == 1)
        setText(content);
    else
        setTextRtf(content);
}

void Qorx21SyntTextBox::Refresh()
{
    // The text is drawn on the viewport, not on the edit's own frame. repaint() draws before it
    // returns, where update() would only schedule it.
    m_rtb->viewport()->repaint();
}

void Qorx21SyntTextBox::SaveFile(const QString& bstrFilename, const QVariant& vFlags)
{
    writeLatin1File(bstrFilename, vFlags.isValid() && vFlags.toInt() == 1 ? text() : textRtf());
}

void Qorx21SyntTextBox::SelPrint(int, const QVariant&) {}
void Qorx21SyntTextBox::Span(const QString&, const QVariant&, const QVariant&) {}
void Qorx21SyntTextBox::UpTo(const QString&, const QVariant&, const QVariant&) {}

namespace {

// The format of the first character of the selection (or the one before the caret).
QTextCharFormat selectionFormat(const QTextCursor& cursor)
{
    QTextCursor c(cursor.document());
    // charFormat() describes the character before the cursor, hence the + 1: for a selection from
    // 4 to 7 the cursor goes to 5 and reports character 4.
    c.setPosition(cursor.hasSelection() ? cursor.selectionStart() + 1 : cursor.position());
    return c.charFormat();
}

// Merging changes only the properties set in the given format, so making text bold keeps its
// colour and italics.
void mergeSelection(QPlainTextEdit* rtb, const QTextCharFormat& format)
{
    QTextCursor c = rtb->textCursor();
    // textCursor() returns a copy. With a selection, the copy still edits the shared document;
    // without one, the format would stay in the copy and be lost, so the edit itself has to take
    // it for the text typed next.
    if (c.hasSelection())
        c.mergeCharFormat(format);
    else
        rtb->mergeCurrentCharFormat(format);
}

} // namespace

int Qorx21SyntTextBox::selAlignment() const
{
    const Qt::Alignment a = m_rtb->textCursor().blockFormat().alignment();
    // Justified text also reads as 0, like left-aligned text. Only the paragraph holding the caret
    // is asked, while the setter changes every selected paragraph.
    return a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0;
}

void Qorx21SyntTextBox::setSelAlignment(int alignment)
{
    QTextBlockFormat f;
    f.setAlignment(alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    m_rtb->textCursor().mergeBlockFormat(f);
}

bool Qorx21SyntTextBox::selBold() const
{
    // Weights heavier than Bold count as bold too.
    return selectionFormat(m_rtb->textCursor()).fontWeight() >= QFont::Bold;
}

void Qorx21SyntTextBox::setSelBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeSelection(m_rtb, f);
}

bool Qorx21SyntTextBox::selItalic() const
{
    return selectionFormat(m_rtb->textCursor()).fontItalic();
}

void Qorx21SyntTextBox::setSelItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeSelection(m_rtb, f);
}

bool Qorx21SyntTextBox::selStrikethru() const
{
    return selectionFormat(m_rtb->textCursor()).fontStrikeOut();
}

void Qorx21SyntTextBox::setSelStrikethru(bool on)
{
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    mergeSelection(m_rtb, f);
}

bool Qorx21SyntTextBox::selUnderline() const
{
    return selectionFormat(m_rtb->textCursor()).fontUnderline();
}

void Qorx21SyntTextBox::setSelUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeSelection(m_rtb, f);
}

QString Qorx21SyntTextBox::selRtf() const
{
    // The text exchanged here is HTML, not RTF; setSelRtf expects the same form.
    return QTextDocumentFragment(m_rtb->textCursor()).toHtml();
}

void Qorx21SyntTextBox::setSelRtf(const QString& html)
{
    m_rtb->textCursor().insertHtml(html);
}

int Qorx21SyntTextBox::selTabCount() const
{
    return int(m_rtb->textCursor().blockFormat().tabPositions().size());
}

void Qorx21SyntTextBox::setSelTabCount(int count)
{
    // setBlockFormat replaces the entire paragraph format, so the change starts from the caret
    // paragraph's current one; an empty format would drop margins and alignment.
    QTextBlockFormat f = m_rtb->textCursor().blockFormat();
    QList<QTextOption::Tab> tabs = f.tabPositions();
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    // Added tabs stand at multiples of 720 twips, half an inch: going from two tabs to three puts
    // the new one at 2160. Existing tabs keep their places, a smaller count cuts from the end, and
    // a negative one removes all.
    while (tabs.size() < count)
        tabs << QTextOption::Tab(scale.toPixelsX(720.0 * double(tabs.size() + 1)), QTextOption::LeftTab);
    tabs.resize(std::max(0, count));
    f.setTabPositions(tabs);
    m_rtb->textCursor().setBlockFormat(f);
}

int Qorx21SyntTextBox::SelTabs(int Index) const
{
    const QList<QTextOption::Tab> tabs = m_rtb->textCursor().blockFormat().tabPositions();
    if (Index < 0 || Index >= tabs.size())
        throw QorxError::runtime(err::SubscriptOutOfRange, QStringLiteral("SelTabs"));
    return controls::TwipsScale::of(this).toTwipsX(int(tabs.at(Index).position));
}

void Qorx21SyntTextBox::setSelTabs(int Index, int position)
{
    QTextBlockFormat f = m_rtb->textCursor().blockFormat();
    QList<QTextOption::Tab> tabs = f.tabPositions();
    // Only existing tabs can be moved; setSelTabCount has to create them first.
    if (Index < 0 || Index >= tabs.size())
        throw QorxError::runtime(err::SubscriptOutOfRange, QStringLiteral("SelTabs"));
    tabs[Index].position = controls::TwipsScale::of(this).toPixelsX(position);
    f.setTabPositions(tabs);
    m_rtb->textCursor().setBlockFormat(f);
}

QVariant Qorx21SyntTextBox::selColor() const
{
    const QTextCursor cursor = m_rtb->textCursor();
    if (!cursor.hasSelection())
        return qint64(controls::oleColor(selectionFormat(cursor).foreground().color()));
    std::optional<QColor> seen;
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    QTextCursor c(m_rtb->document());
    // Compares the colours character by character, with p + 1 for the same reason as in
    // selectionFormat. The first differing colour ends the loop.
    for (int p = start; p < end; ++p) {
        c.setPosition(p + 1);
        const QColor color = c.charFormat().foreground().color();
        if (seen && *seen != color)
            return QVariant(); // Null: several colours
        seen = color;
    }
    return qint64(controls::oleColor(seen.value_or(QColor(Qt::black))));
}

void Qorx21SyntTextBox::setSelColor(const QVariant& color)
{
    QTextCharFormat f;
    // Reading 64 bits before narrowing lets signed and unsigned forms of one colour agree:
    // -2147483643 and 2147483653 both become 0x80000005.
    f.setForeground(controls::fromOleColor(quint32(color.toLongLong()), palette()));
    mergeSelection(m_rtb, f);
}

int Qorx21SyntTextBox::selHangingIndent() const
{
    return controls::TwipsScale::of(this).toTwipsX(int(-m_rtb->textCursor().blockFormat().textIndent()));
}

void Qorx21SyntTextBox::setSelHangingIndent(int twips)
{
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    QTextBlockFormat f = m_rtb->textCursor().blockFormat();
    // The first line starts at left margin plus text indent, and that place must not move. With a
    // margin of 20 pixels, no text indent and a new hanging indent of 30, the text indent becomes
    // -30 and the margin 50, so the first line still starts at 20.
    const qreal indent = f.leftMargin() + f.textIndent();
    f.setTextIndent(-scale.toPixelsX(twips));
    f.setLeftMargin(indent + scale.toPixelsX(twips));
    m_rtb->textCursor().setBlockFormat(f);
}

int Qorx21SyntTextBox::selIndent() const
{
    const QTextBlockFormat f = m_rtb->textCursor().blockFormat();
    return controls::TwipsScale::of(this).toTwipsX(int(f.leftMargin() + f.textIndent()));
}

void Qorx21SyntTextBox::setSelIndent(int twips)
{
    QTextBlockFormat f = m_rtb->textCursor().blockFormat();
    // Keeps the distance between the first line and the others. With a hanging indent of 30
    // pixels, a new indent of 40 gives a margin of 70, and the first line starts at 40.
    const qreal hanging = -f.textIndent();
    f.setLeftMargin(controls::TwipsScale::of(this).toPixelsX(twips) + hanging);
    m_rtb->textCursor().setBlockFormat(f);
}

int Qorx21SyntTextBox::selRightIndent() const
{
    return controls::TwipsScale::of(this).toTwipsX(int(m_rtb->textCursor().blockFormat().rightMargin()));
}

void Qorx21SyntTextBox::setSelRightIndent(int twips)
{
    // Merging a format that holds only the right margin leaves each selected paragraph its other
    // settings.
    QTextBlockFormat f;
    f.setRightMargin(controls::TwipsScale::of(this).toPixelsX(twips));
    m_rtb->textCursor().mergeBlockFormat(f);
}

} // namespace qorx::textbox

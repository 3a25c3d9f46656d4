#pragma once

#include "SyntaxHighlighting.h"

#include <QFont>
#include <QPixmap>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class QPlainTextEdit;
class QTextBlock;
class QTextDocument;

namespace qorx::textbox {

// The lines to colour again after a change, as block numbers (both included): from the line
// before the earlier of the caret before and after the change (the line that holds the character
// before it) to the caret's own line, or to the end when the caret before lies beyond the
// shortened text. Positions are the document's own (a line break is one character).
struct BlockRange
{
    int first;
    int last;
    friend bool operator==(const BlockRange&, const BlockRange&) = default;
};
BlockRange recolourRange(const QTextDocument& document, int previousCaret, int caret);

// The syntax-highlighting text box ("Qorx21TextBox.Qorx21SyntTextBox"): a plain text edit named
// RTB that fills the control and colours comments, strings, reserved words, function and object
// words and delimiters as the user types. After a change only the lines between the caret before
// and after it are coloured again, found through the document's blocks, so that typing costs the
// same in a long text as in a short one; colours are character formats set with repainting
// switched off.
//
// Texts use CR LF line breaks at the interface, and the character offsets of SelStart, SelLength,
// Find and GetLineFromChar count a line break as two characters. Qt reads no RTF: TextRTF and
// SelRTF carry HTML. Rich-text members Qt has no counterpart for are accepted and do nothing.
class Qorx21SyntTextBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool AutoVerbMenu READ autoVerbMenu WRITE setAutoVerbMenu)
    Q_PROPERTY(uint BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(int ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(int BorderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(float BulletIndent READ bulletIndent WRITE setBulletIndent)
    Q_PROPERTY(bool Enabled READ isRtbEnabled WRITE setRtbEnabled)
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)
    Q_PROPERTY(QFont Font READ rtbFont WRITE setRtbFont)
    Q_PROPERTY(bool HideSelection READ hideSelection WRITE setHideSelection)
    Q_PROPERTY(int hWnd READ hWnd WRITE setHWnd)
    Q_PROPERTY(bool Locked READ locked WRITE setLocked)
    Q_PROPERTY(int MaxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(QPixmap MouseIcon READ mouseIcon WRITE setMouseIcon)
    Q_PROPERTY(int MousePointer READ mousePointer WRITE setMousePointer)
    Q_PROPERTY(float RightMargin READ rightMargin WRITE setRightMargin)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(int SelAlignment READ selAlignment WRITE setSelAlignment)
    Q_PROPERTY(bool SelBold READ selBold WRITE setSelBold)
    Q_PROPERTY(bool SelItalic READ selItalic WRITE setSelItalic)
    Q_PROPERTY(bool SelStrikethru READ selStrikethru WRITE setSelStrikethru)
    Q_PROPERTY(bool SelUnderline READ selUnderline WRITE setSelUnderline)
    Q_PROPERTY(QVariant SelBullet READ selBullet WRITE setSelBullet)
    Q_PROPERTY(QVariant SelCharOffset READ selCharOffset WRITE setSelCharOffset)
    Q_PROPERTY(QString SelRTF READ selRtf WRITE setSelRtf)
    Q_PROPERTY(int SelTabCount READ selTabCount WRITE setSelTabCount)
    Q_PROPERTY(QVariant SelColor READ selColor WRITE setSelColor)
    Q_PROPERTY(int SelHangingIndent READ selHangingIndent WRITE setSelHangingIndent)
    Q_PROPERTY(int SelIndent READ selIndent WRITE setSelIndent)
    Q_PROPERTY(int SelRightIndent READ selRightIndent WRITE setSelRightIndent)
    Q_PROPERTY(int SelLength READ selLength WRITE setSelLength)
    Q_PROPERTY(int SelStart READ selStart WRITE setSelStart)
    Q_PROPERTY(QString SelText READ selText WRITE setSelText)
    Q_PROPERTY(QVariant SelProtected READ selProtected WRITE setSelProtected)
    Q_PROPERTY(QString TextRTF READ textRtf WRITE setTextRtf)
    Q_PROPERTY(QString CommentChar READ commentChar WRITE setCommentChar)

public:
    explicit Qorx21SyntTextBox(QWidget* parent = nullptr);
    ~Qorx21SyntTextBox() override;

    // Members, in the order of the interface hosts bind to.
    Q_INVOKABLE void HighlightRefresh();
    bool autoVerbMenu() const { return m_autoVerbMenu; }
    void setAutoVerbMenu(bool on);
    uint backColor() const { return m_backColor; }
    void setBackColor(uint color);
    int foreColor() const { return m_foreColor; }
    void setForeColor(int color);
    int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);
    float bulletIndent() const { return m_bulletIndent; }
    void setBulletIndent(float indent);
    bool isRtbEnabled() const;
    void setRtbEnabled(bool on);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name);
    QFont rtbFont() const;
    void setRtbFont(const QFont& font);
    bool hideSelection() const { return m_hideSelection; }
    void setHideSelection(bool on);
    int hWnd() const { return m_hWnd; }
    void setHWnd(int value);
    bool locked() const;
    void setLocked(bool on);
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    QPixmap mouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QPixmap& icon);
    int mousePointer() const { return m_mousePointer; }
    void setMousePointer(int pointer);
    float rightMargin() const { return m_rightMargin; }
    void setRightMargin(float margin);
    QString text() const;
    void setText(const QString& text);
    // Options: 2 whole word, 4 match case, 8 no highlight; the offset of the match or -1.
    Q_INVOKABLE int Find(const QString& bstrString, const QVariant& vStart = QVariant(),
                         const QVariant& vEnd = QVariant(), const QVariant& vOptions = QVariant());
    Q_INVOKABLE int GetLineFromChar(int lChar) const;
    // File type 0 (rich text: HTML here) or 1 (text, single-byte characters).
    Q_INVOKABLE void LoadFile(const QString& bstrFilename, const QVariant& vFileType = QVariant());
    Q_INVOKABLE void Refresh();
    Q_INVOKABLE void SaveFile(const QString& bstrFilename, const QVariant& vFlags = QVariant());
    Q_INVOKABLE void SelPrint(int lHDC, const QVariant& vStartDoc = QVariant());
    Q_INVOKABLE void Span(const QString& bstrCharacterSet, const QVariant& vForward = QVariant(),
                          const QVariant& vNegate = QVariant());
    Q_INVOKABLE void UpTo(const QString& bstrCharacterSet, const QVariant& vForward = QVariant(),
                          const QVariant& vNegate = QVariant());
    int selAlignment() const;
    void setSelAlignment(int alignment);
    bool selBold() const;
    void setSelBold(bool on);
    bool selItalic() const;
    void setSelItalic(bool on);
    bool selStrikethru() const;
    void setSelStrikethru(bool on);
    bool selUnderline() const;
    void setSelUnderline(bool on);
    QVariant selBullet() const { return m_selBullet; }
    void setSelBullet(const QVariant& value) { m_selBullet = value; }
    QVariant selCharOffset() const { return m_selCharOffset; }
    void setSelCharOffset(const QVariant& value) { m_selCharOffset = value; }
    QString selRtf() const;
    void setSelRtf(const QString& html);
    int selTabCount() const;
    void setSelTabCount(int count);
    Q_INVOKABLE int SelTabs(int Index) const;
    Q_INVOKABLE void setSelTabs(int Index, int position);
    // r + 256*g + 65536*b of the selection; Null when the selection holds several colours.
    QVariant selColor() const;
    void setSelColor(const QVariant& color);
    int selHangingIndent() const;
    void setSelHangingIndent(int twips);
    int selIndent() const;
    void setSelIndent(int twips);
    int selRightIndent() const;
    void setSelRightIndent(int twips);
    int selLength() const;
    void setSelLength(int length);
    int selStart() const;
    void setSelStart(int start);
    QString selText() const;
    void setSelText(const QString& text);
    QVariant selProtected() const { return m_selProtected; }
    void setSelProtected(const QVariant& value) { m_selProtected = value; }
    QString textRtf() const;
    void setTextRtf(const QString& html);
    QString commentChar() const { return m_commentChar; }
    void setCommentChar(const QString& c);

    // The property bag: the 16 persisted properties by name. Reading applies the values (defaults
    // for missing ones) and colours the text; writing gives the values that differ from their
    // defaults.
    Q_INVOKABLE void ReadProperties(const QVariantMap& bag);
    Q_INVOKABLE QVariantMap WriteProperties() const;

    QPlainTextEdit* rtb() const { return m_rtb; }
    const ColorTable& colorTable() const { return m_colors; }

signals:
    void Change();
    void Click();
    void DblClick();
    void KeyDown(int& KeyCode, int& Shift);
    void KeyUp(int& KeyCode, int& Shift);
    void KeyPress(int& KeyAscii);
    void MouseDown(int& Button, int& Shift, float& x, float& y);
    void MouseMove(int& Button, int& Shift, float& x, float& y);
    void MouseUp(int& Button, int& Shift, float& x, float& y);
    void SelChange();
    // A persisted property was written (the container's stored state changed).
    void PropertyChanged(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void changeHandling();
    void caretTracking();
    // Colours the blocks from `first` to `last` (both included).
    void highlightBlocks(const QTextBlock& first, const QTextBlock& last);
    void highlightBlock(const QTextBlock& block);
    void setRedraw(bool on);
    bool keyDown(QKeyEvent* event);
    bool keyPress(QKeyEvent* event);
    // Ctrl+Z and Ctrl+Y: back or forward by one change of the text.
    void stepHistory(bool redo);
    bool mouseEvent(QEvent* event);
    void applyBackColor();
    void applySelectionVisibility();
    void applyMousePointer();
    void notify(const char* name);
    // Qt positions (a line break is one character) from and to the offsets of the interface.
    int toOffset(int position) const;
    int toPosition(int offset) const;

    QPlainTextEdit* m_rtb;
    ColorTable m_colors;
    QString m_commentChar = DefaultCommentChar;
    bool m_busy = false;
    int m_previousCaret = 0; // Qt positions
    int m_currentCaret = 0;
    bool m_caretMoved = false; // since the last change
    bool m_pressed = false;

    bool m_autoVerbMenu = false;
    uint m_backColor;
    int m_foreColor = 0;
    int m_borderStyle = 1;
    float m_bulletIndent = 0;
    QString m_fileName;
    bool m_hideSelection = true;
    int m_hWnd = 0;
    int m_maxLength = 0;
    QPixmap m_mouseIcon;
    int m_mousePointer = 0;
    float m_rightMargin = 0;
    QVariant m_selBullet;
    QVariant m_selCharOffset;
    QVariant m_selProtected;
};

} // namespace qorx::textbox

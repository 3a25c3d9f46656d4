#include "Qorx21SyntTextBox.h"

#include "ComponentRegistry.h"
#include "KeyMapping.h"
#include "OleColor.h"
#include "PlainTextBox.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Twips.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>

namespace qorx::textbox {

QORX_REGISTER_COMPONENT("Qorx21TextBox.Qorx21SyntTextBox", Qorx21SyntTextBox);

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Qt's separators inside a block's text or a selection, as the interface's CR LF.
QString withCrLf(QString text)
{
    text.replace(QChar::ParagraphSeparator, CrLf);
    text.replace(QChar::LineSeparator, CrLf);
    return text;
}

int mouseButtons(Qt::MouseButtons buttons)
{
    int bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= 1;
    if (buttons & Qt::RightButton)
        bits |= 2;
    if (buttons & Qt::MiddleButton)
        bits |= 4;
    return bits;
}

// The mouse pointers by the numbers hosts set in MousePointer; 99 is the custom MouseIcon.
Qt::CursorShape cursorShape(int pointer)
{
    switch (pointer) {
    case 1:
        return Qt::ArrowCursor;
    case 2:
        return Qt::CrossCursor;
    case 3:
        return Qt::IBeamCursor;
    case 5:
    case 15:
        return Qt::SizeAllCursor;
    case 6:
        return Qt::SizeBDiagCursor;
    case 7:
        return Qt::SizeVerCursor;
    case 8:
        return Qt::SizeFDiagCursor;
    case 9:
        return Qt::SizeHorCursor;
    case 10:
        return Qt::UpArrowCursor;
    case 11:
        return Qt::WaitCursor;
    case 12:
        return Qt::ForbiddenCursor;
    case 13:
        return Qt::BusyCursor;
    case 14:
        return Qt::WhatsThisCursor;
    default:
        return Qt::IBeamCursor;
    }
}

} // namespace

BlockRange recolourRange(const QTextDocument& document, int previousCaret, int caret)
{
    const int a = std::min(previousCaret, caret);
    const int b = std::max(previousCaret, caret);
    const int length = document.characterCount() - 1;
    const int first = a <= 1 ? 0 : document.findBlock(a - 1).blockNumber();
    const int last = b > length ? document.blockCount() - 1 : document.findBlock(caret).blockNumber();
    return {first, last};
}

Qorx21SyntTextBox::Qorx21SyntTextBox(QWidget* parent)
    : QWidget(parent), m_rtb(new controls::PlainTextBox(this)), m_colors(initColors()),
      m_backColor(controls::SystemWindowBackground)
{
    m_rtb->setObjectName(QStringLiteral("RTB"));
    m_rtb->move(0, 0);
    m_rtb->setContextMenuPolicy(Qt::NoContextMenu);
    m_rtb->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Text without a colour of its own shows in the normal colour of the highlighting.
    QPalette p = m_rtb->palette();
    p.setColor(QPalette::Text, m_colors[ColorNormal]);
    m_rtb->setPalette(p);
    setFocusProxy(m_rtb);
    setFocusPolicy(Qt::StrongFocus);
    m_rtb->installEventFilter(this);
    m_rtb->viewport()->installEventFilter(this);
    connect(m_rtb, &QPlainTextEdit::textChanged, this, &Qorx21SyntTextBox::changeHandling);
    connect(m_rtb, &QPlainTextEdit::cursorPositionChanged, this, &Qorx21SyntTextBox::caretTracking);
    applySelectionVisibility();
}

Qorx21SyntTextBox::~Qorx21SyntTextBox() = default;

// --- highlighting -------------------------------------------------------------------------------

void Qorx21SyntTextBox::caretTracking()
{
    emit SelChange();
    m_previousCaret = m_currentCaret;
    m_currentCaret = m_rtb->textCursor().selectionStart();
    m_caretMoved = true;
}

void Qorx21SyntTextBox::changeHandling()
{
    emit Change();
    if (m_busy)
        return;
    QTextDocument* doc = m_rtb->document();
    // Qt tells of the caret's move before the change, so the caret before the edit is the previous
    // one. A change that did not move the caret (the Delete key) touched only the caret's line; the
    // lines back to wherever the caret was before its last move are unchanged and keep their colours.
    const int previous = m_caretMoved ? m_previousCaret : m_currentCaret;
    m_caretMoved = false;
    const BlockRange range = recolourRange(*doc, previous, m_rtb->textCursor().selectionStart());
    highlightBlocks(doc->findBlockByNumber(range.first), doc->findBlockByNumber(range.last));
}

void Qorx21SyntTextBox::HighlightRefresh()
{
    const int start = m_rtb->textCursor().selectionStart();
    QTextDocument* doc = m_rtb->document();
    emit Change();
    if (!m_busy)
        highlightBlocks(doc->firstBlock(), doc->lastBlock());
    // As after moving the caret to the end and back.
    m_previousCaret = doc->characterCount() - 1;
    m_currentCaret = start;
    m_caretMoved = false;
}

void Qorx21SyntTextBox::highlightBlocks(const QTextBlock& first, const QTextBlock& last)
{
    if (!first.isValid() || !last.isValid())
        return;
    m_busy = true;
    setRedraw(false);
    // One edit block: the document lays the changed lines out once at its end, and an undo takes
    // the colours back with the typing they belong to.
    QTextCursor edit(m_rtb->document());
    edit.joinPreviousEditBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        highlightBlock(block);
        if (block == last)
            break;
    }
    edit.endEditBlock();
    setRedraw(true);
    m_busy = false;
}

void Qorx21SyntTextBox::highlightBlock(const QTextBlock& block)
{
    // The colours the characters have now, run by run; a character without a colour of its own is
    // shown in the box's text colour, which is the normal colour.
    struct Shown
    {
        int start, end;
        QColor color;
    };
    std::vector<Shown> shown;
    const int position = block.position();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QTextCharFormat format = f.charFormat();
        shown.push_back({f.position() - position, f.position() - position + f.length(),
                         format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                          : m_colors[ColorNormal]});
    }
    auto alreadyShown = [&](const ColorRun& run) {
        for (const Shown& s : shown)
            if (s.end > run.start && s.start < run.start + run.length && s.color != run.color)
                return false;
        return true;
    };
    // Only runs whose colour differs are written: each write splits the document's fragments, and
    // a text mostly in the normal colour then stays in few of them.
    QTextCursor cursor(block);
    for (const ColorRun& run : colorRuns(block.text(), m_commentChar, m_colors)) {
        if (alreadyShown(run))
            continue;
        cursor.setPosition(position + run.start);
        cursor.setPosition(position + run.start + run.length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(run.color);
        cursor.mergeCharFormat(format);
    }
}

void Qorx21SyntTextBox::setRedraw(bool on)
{
    m_rtb->setUpdatesEnabled(on);
    if (on)
        m_rtb->viewport()->update();
}

// --- events -------------------------------------------------------------------------------------

bool Qorx21SyntTextBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_rtb) {
        if (event->type() == QEvent::KeyPress)
            return keyDown(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            const controls::KeyPress press = controls::KeyPress::from(*key);
            int code = controls::keyCode(press.key);
            int shift = controls::shiftState(press);
            if (code == 0)
                return false;
            emit KeyUp(code, shift);
            return code == 0;
        }
        return false;
    }
    if (watched == m_rtb->viewport())
        return mouseEvent(event);
    return false;
}

bool Qorx21SyntTextBox::keyDown(QKeyEvent* event)
{
    const controls::KeyPress press = controls::KeyPress::from(*event);
    int code = controls::keyCode(press.key);
    int shift = controls::shiftState(press);
    if (code != 0) {
        emit KeyDown(code, shift);
        // A container that sets the code to 0 swallows the key.
        if (code == 0)
            return true;
    }
    const bool redo = controls::PlainTextBox::isRedoKey(*event);
    if (event->matches(QKeySequence::Undo) || redo) {
        if (!m_rtb->isReadOnly())
            stepHistory(redo);
        return true;
    }
    if (code == controls::keys::Tab) {
        // A locked box takes no tab: its text must not change under the user's keys.
        if (!m_rtb->isReadOnly())
            m_rtb->textCursor().insertText(QStringLiteral("\t"));
        return true;
    }
    return keyPress(event);
}

void Qorx21SyntTextBox::stepHistory(bool redo)
{
    // The colours are formats in the document, so its history holds them beside the text: joined
    // to the edit they coloured, or as a step of their own after a typed character (which is no
    // edit block that a colouring could join). One undo or redo is one step of the text, with the
    // colourings next to it; nothing is coloured afresh, which would add a step of its own and cut
    // off whatever could still be redone.
    QTextDocument* doc = m_rtb->document();
    QTextCursor cursor = m_rtb->textCursor();
    const auto step = [&](bool forward) { forward ? doc->redo(&cursor) : doc->undo(&cursor); };
    const auto available = [&](bool forward) {
        return forward ? doc->isRedoAvailable() : doc->isUndoAvailable();
    };
    const QString before = doc->toPlainText();
    m_busy = true;
    int steps = 0;
    bool changed = false;
    while (!changed && available(redo)) {
        step(redo);
        ++steps;
        changed = doc->toPlainText() != before;
    }
    if (!changed) {
        // Only colourings were left: they stay.
        while (steps-- > 0)
            step(!redo);
    } else if (redo) {
        // The colouring of the text just redone comes back with it, up to the next change of text.
        const QString after = doc->toPlainText();
        while (available(true)) {
            step(true);
            if (doc->toPlainText() != after) {
                step(false);
                break;
            }
        }
    }
    m_busy = false;
    m_rtb->setTextCursor(cursor);
    m_rtb->ensureCursorVisible();
}

bool Qorx21SyntTextBox::keyPress(QKeyEvent* event)
{
    const controls::KeyPress press = controls::KeyPress::from(*event);
    int ascii = controls::keyAscii(press);
    if (ascii == 0)
        return false;
    // Alt with a letter is an access key, never typed text.
    if (press.modifiers & Qt::AltModifier)
        return !(press.modifiers & Qt::ControlModifier);
    const int typed = ascii;
    emit KeyPress(ascii);
    if (ascii == 0)
        return true;
    if (m_rtb->isReadOnly())
        return false;
    const bool inserts = ascii >= 32 || ascii == controls::keys::Return;
    if (inserts && m_maxLength > 0 && !m_rtb->textCursor().hasSelection() &&
        toOffset(m_rtb->document()->characterCount() - 1) >= m_maxLength)
        return true;
    if (ascii == controls::keys::Return) {
        // Shift+Enter would make a line separator inside the block; a line break is a new block.
        m_rtb->textCursor().insertBlock();
        m_rtb->ensureCursorVisible();
        return true;
    }
    if (ascii != typed && ascii >= 32 && ascii <= 0xFF) {
        m_rtb->textCursor().insertText(QString(QChar(ascii)));
        return true;
    }
    return false;
}

bool Qorx21SyntTextBox::mouseEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
        break;
    default:
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    const QPoint at = m_rtb->viewport()->mapTo(this, mouse->position().toPoint());
    int button = mouseButtons(event->type() == QEvent::MouseMove ? mouse->buttons() : mouse->button());
    int shift = controls::shiftState({0, mouse->modifiers(), {}});
    float x = float(scale.toTwipsX(at.x()));
    float y = float(scale.toTwipsY(at.y()));
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = true;
        emit MouseDown(button, shift, x, y);
        break;
    case QEvent::MouseButtonRelease:
        emit MouseUp(button, shift, x, y);
        if (m_pressed)
            emit Click();
        m_pressed = false;
        break;
    case QEvent::MouseMove:
        emit MouseMove(button, shift, x, y);
        break;
    default:
        emit DblClick();
        break;
    }
    return false;
}

void Qorx21SyntTextBox::resizeEvent(QResizeEvent*)
{
    m_rtb->setGeometry(0, 0, width(), height());
}

// --- offsets ------------------------------------------------------------------------------------

int Qorx21SyntTextBox::toOffset(int position) const
{
    return position + m_rtb->document()->findBlock(position).blockNumber();
}

int Qorx21SyntTextBox::toPosition(int offset) const
{
    QTextDocument* doc = m_rtb->document();
    if (offset <= 0)
        return 0;
    // The last block whose first character lies at or before the offset: block k starts at
    // offset position + k.
    int low = 0, high = doc->blockCount() - 1;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (doc->findBlockByNumber(mid).position() + mid <= offset)
            low = mid;
        else
            high = mid - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(low);
    return std::min(offset - low, block.position() + block.length() - 1);
}

// --- members ------------------------------------------------------------------------------------

void Qorx21SyntTextBox::notify(const char* name)
{
    emit PropertyChanged(QString::fromLatin1(name));
}

void Qorx21SyntTextBox::setAutoVerbMenu(bool on)
{
    m_autoVerbMenu = on;
    m_rtb->setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    notify("AutoVerbMenu");
}

void Qorx21SyntTextBox::setBackColor(uint color)
{
    m_backColor = color;
    applyBackColor();
    notify("BackColor");
}

void Qorx21SyntTextBox::applyBackColor()
{
    QPalette p = m_rtb->palette();
    const QColor c = controls::fromOleColor(m_backColor, QApplication::palette());
    p.setColor(QPalette::Active, QPalette::Base, c);
    p.setColor(QPalette::Inactive, QPalette::Base, c);
    m_rtb->setPalette(p);
    applySelectionVisibility();
}

void Qorx21SyntTextBox::setForeColor(int color)
{
    // Kept only: the text's colours come from the highlighting.
    m_foreColor = color;
    notify("ForeColor");
}

void Qorx21SyntTextBox::setBorderStyle(int style)
{
    m_borderStyle = style;
    m_rtb->setFrameStyle(style == 0 ? QFrame::NoFrame : QFrame::StyledPanel | QFrame::Sunken);
    notify("BorderStyle");
}

void Qorx21SyntTextBox::setBulletIndent(float indent)
{
    m_bulletIndent = indent;
    notify("BulletIndent");
}

bool Qorx21SyntTextBox::isRtbEnabled() const
{
    return m_rtb->isEnabled();
}

void Qorx21SyntTextBox::setRtbEnabled(bool on)
{
    m_rtb->setEnabled(on);
    notify("Enabled");
}

void Qorx21SyntTextBox::setFileName(const QString& name)
{
    m_fileName = name;
    if (!name.isEmpty()) {
        const QString content = readLatin1File(name);
        if (Qt::mightBeRichText(content))
            setTextRtf(content);
        else
            setText(content);
    }
    notify("FileName");
}

QFont Qorx21SyntTextBox::rtbFont() const
{
    return m_rtb->font();
}

void Qorx21SyntTextBox::setRtbFont(const QFont& font)
{
    m_rtb->setFont(font);
    notify("Font");
}

void Qorx21SyntTextBox::setHideSelection(bool on)
{
    m_hideSelection = on;
    applySelectionVisibility();
    notify("HideSelection");
}

void Qorx21SyntTextBox::applySelectionVisibility()
{
    QPalette p = m_rtb->palette();
    if (m_hideSelection) {
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
    } else {
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   p.color(QPalette::Active, QPalette::HighlightedText));
    }
    m_rtb->setPalette(p);
}

void Qorx21SyntTextBox::setHWnd(int value)
{
    // An ordinary stored number, not the window of the box.
    m_hWnd = value;
    notify("hWnd");
}

bool Qorx21SyntTextBox::locked() const
{
    return m_rtb->isReadOnly();
}

void Qorx21SyntTextBox::setLocked(bool on)
{
    m_rtb->setReadOnly(on);
    if (on)
        m_rtb->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    notify("Locked");
}

void Qorx21SyntTextBox::setMaxLength(int length)
{
    m_maxLength = length;
    notify("MaxLength");
}

void Qorx21SyntTextBox::setMouseIcon(const QPixmap& icon)
{
    m_mouseIcon = icon;
    applyMousePointer();
    notify("MouseIcon");
}

void Qorx21SyntTextBox::setMousePointer(int pointer)
{
    m_mousePointer = pointer;
    applyMousePointer();
    notify("MousePointer");
}

void Qorx21SyntTextBox::applyMousePointer()
{
    QWidget* viewport = m_rtb->viewport();
    if (m_mousePointer == 99 && !m_mouseIcon.isNull())
        viewport->setCursor(QCursor(m_mouseIcon));
    else if (m_mousePointer == 0)
        viewport->setCursor(Qt::IBeamCursor);
    else
        viewport->setCursor(cursorShape(m_mousePointer));
}

void Qorx21SyntTextBox::setRightMargin(float margin)
{
    // Lines wrap at the box's edge with no margin; any margin is wider than a box is shown here.
    m_rightMargin = margin;
    m_rtb->setLineWrapMode(margin > 0 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    notify("RightMargin");
}

QString Qorx21SyntTextBox::text() const
{
    return withCrLf(m_rtb->document()->toRawText());
}

void Qorx21SyntTextBox::setText(const QString& text)
{
    m_busy = true;
    m_rtb->setPlainText(text);
    m_busy = false;
    HighlightRefresh();
    notify("Text");
}

int Qorx21SyntTextBox::selLength() const
{
    const QTextCursor c = m_rtb->textCursor();
    return toOffset(c.selectionEnd()) - toOffset(c.selectionStart());
}

void Qorx21SyntTextBox::setSelLength(int length)
{
    QTextCursor c = m_rtb->textCursor();
    const int start = c.selectionStart();
    const int end = toPosition(toOffset(start) + std::max(0, length));
    c.setPosition(start);
    c.setPosition(std::min(end, m_rtb->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    m_rtb->setTextCursor(c);
}

int Qorx21SyntTextBox::selStart() const
{
    return toOffset(m_rtb->textCursor().selectionStart());
}

void Qorx21SyntTextBox::setSelStart(int start)
{
    QTextCursor c = m_rtb->textCursor();
    c.setPosition(std::min(toPosition(start), m_rtb->document()->characterCount() - 1));
    m_rtb->setTextCursor(c);
}

QString Qorx21SyntTextBox::selText() const
{
    return withCrLf(m_rtb->textCursor().selectedText());
}

void Qorx21SyntTextBox::setSelText(const QString& text)
{
    m_rtb->textCursor().insertText(text);
}

QString Qorx21SyntTextBox::textRtf() const
{
    return m_rtb->document()->toHtml();
}

void Qorx21SyntTextBox::setTextRtf(const QString& html)
{
    m_busy = true;
    m_rtb->document()->setHtml(html);
    m_busy = false;
    HighlightRefresh();
}

void Qorx21SyntTextBox::setCommentChar(const QString& c)
{
    m_busy = true;
    m_commentChar = c;
    m_busy = false;
    HighlightRefresh();
}

// --- property bag -------------------------------------------------------------------------------

namespace {

struct BagEntry
{
    const char* name;
    QVariant defaultValue;
};

QFont ambientFont(const QWidget* self)
{
    return self->parentWidget() ? self->parentWidget()->font() : QApplication::font();
}

std::vector<BagEntry> bagEntries(const QWidget* self)
{
    return {
        {"AutoVerbMenu", false},       {"BackColor", uint(controls::SystemWindowBackground)},
        {"ForeColor", 0},              {"BorderStyle", 1},
        {"BulletIndent", 0.0f},        {"Enabled", true},
        {"FileName", QString()},       {"Font", ambientFont(self)},
        {"HideSelection", true},       {"hWnd", 0},
        {"Locked", false},             {"MaxLength", 0},
        {"MouseIcon", QPixmap()},      {"MousePointer", 0},
        {"RightMargin", 0.0f},         {"Text", QString()},
    };
}

} // namespace

void Qorx21SyntTextBox::ReadProperties(const QVariantMap& bag)
{
    auto value = [&](const BagEntry& e) { return bag.contains(QString::fromLatin1(e.name)) ? bag.value(QString::fromLatin1(e.name)) : e.defaultValue; };
    const std::vector<BagEntry> entries = bagEntries(this);
    m_busy = true;
    m_autoVerbMenu = value(entries[0]).toBool();
    m_rtb->setContextMenuPolicy(m_autoVerbMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    m_backColor = value(entries[1]).toUInt();
    applyBackColor();
    m_foreColor = value(entries[2]).toInt();
    m_borderStyle = value(entries[3]).toInt();
    m_rtb->setFrameStyle(m_borderStyle == 0 ? QFrame::NoFrame : QFrame::StyledPanel | QFrame::Sunken);
    m_bulletIndent = value(entries[4]).toFloat();
    m_rtb->setEnabled(value(entries[5]).toBool());
    m_fileName = value(entries[6]).toString();
    m_rtb->setFont(value(entries[7]).value<QFont>());
    m_hideSelection = value(entries[8]).toBool();
    applySelectionVisibility();
    m_hWnd = value(entries[9]).toInt();
    m_rtb->setReadOnly(value(entries[10]).toBool());
    m_maxLength = value(entries[11]).toInt();
    // The icon goes through its member, so that the container is told as when a host sets it.
    setMouseIcon(value(entries[12]).value<QPixmap>());
    m_mousePointer = value(entries[13]).toInt();
    applyMousePointer();
    m_rightMargin = value(entries[14]).toFloat();
    m_rtb->setLineWrapMode(m_rightMargin > 0 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    m_rtb->setPlainText(value(entries[15]).toString());
    m_busy = false;
    HighlightRefresh();
}

QVariantMap Qorx21SyntTextBox::WriteProperties() const
{
    const QVariantMap current = {
        {QStringLiteral("AutoVerbMenu"), m_autoVerbMenu},
        {QStringLiteral("BackColor"), m_backColor},
        {QStringLiteral("ForeColor"), m_foreColor},
        {QStringLiteral("BorderStyle"), m_borderStyle},
        {QStringLiteral("BulletIndent"), m_bulletIndent},
        {QStringLiteral("Enabled"), isRtbEnabled()},
        {QStringLiteral("FileName"), m_fileName},
        {QStringLiteral("Font"), rtbFont()},
        {QStringLiteral("HideSelection"), m_hideSelection},
        {QStringLiteral("hWnd"), m_hWnd},
        {QStringLiteral("Locked"), locked()},
        {QStringLiteral("MaxLength"), m_maxLength},
        {QStringLiteral("MouseIcon"), m_mouseIcon},
        {QStringLiteral("MousePointer"), m_mousePointer},
        {QStringLiteral("RightMargin"), m_rightMargin},
        {QStringLiteral("Text"), text()},
    };
    QVariantMap bag;
    for (const BagEntry& e : bagEntries(this)) {
        const QString name = QString::fromLatin1(e.name);
        const QVariant v = current.value(name);
        const bool isDefault = e.defaultValue.typeId() == QMetaType::QPixmap
                                   ? v.value<QPixmap>().isNull()
                                   : v == e.defaultValue;
        if (!isDefault)
            bag.insert(name, v);
    }
    return bag;
}

} // namespace qorx::textbox

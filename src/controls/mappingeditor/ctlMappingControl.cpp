/*
 * Connects the widgets with the presenter, which holds the state and makes the decisions. User
 * events go through run(), which queues them and works them off one after another; calls from the
 * host go through member(), which answers at once. Both first pass on what was typed since the
 * last action and paint the presenter's state afterwards. The flags m_running and m_applying keep
 * an event raised by a handler or by the painting from starting a second round inside the first.
 */
#include "ctlMappingControl.h"

#include "ComponentRegistry.h"
#include "EditorKeys.h"
#include "FrmTxtDoc.h"
#include "Qorx21SyntTextBox.h"
#include "TextFit.h"
#include "Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace qorx::mapeditor {

QORX_REGISTER_COMPONENT("QorxMapRuleEditor.ctlMappingControl", ctlMappingControl);

// The members are built in the order of their declaration, and the presenter comes last because it
// is given references to the prompter, the dialogs and the external editor. It is also destroyed
// before them, so keep that order in the header.
ctlMappingControl::ctlMappingControl(QWidget* parent)
    : QWidget(parent), m_widgetPrompter(std::make_unique<controls::WidgetPrompter>(this)),
      m_prompter(std::make_unique<controls::ForwardingPrompter>(m_widgetPrompter.get())),
      m_dialogs(std::make_unique<WidgetEditorDialogs>(*m_prompter, this)),
      m_presenter(std::make_unique<EditorPresenter>(*m_prompter, *m_dialogs, static_cast<EditorHost&>(*this), m_externalEditor))
{
    setObjectName(QStringLiteral("ctlMappingControl"));
    // The layout's twips were measured for captions in an 8-point font.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    resize(scale.toPixelsX(InitialWidth), scale.toPixelsY(InitialHeight));
    // Smaller, a control of the pages would be cut off: the window scrolls instead.
    setMinimumSize(scale.toPixelsX(InitialWidth), scale.toPixelsY(MinimumHeight));
    buildWidgets();
    connectWidgets();
    // One filter for the whole application sees the shortcut overrides of every child and the
    // focus, key and move events of the watched ones; a filter on a child as well would run each
    // handler twice for one event (two messages for one fault when a pane is left).
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &ctlMappingControl::focusChanged);
    apply();
    // Actions queued while the first apply() was painting are worked off here too.
    run([] {}); // the captions' widths measured by the first paint
}

ctlMappingControl::~ctlMappingControl()
{
    // Nothing of the control may run once its members are gone. The base class still clears or
    // moves the focus and destroys the children, which emit as they go; the connections to this
    // object would only be cut after that.
    qApp->removeEventFilter(this);
    QObject::disconnect(qApp, nullptr, this, nullptr);
    const QList<QObject*> children = findChildren<QObject*>();
    for (QObject* child : children)
        QObject::disconnect(child, nullptr, this, nullptr);
}

void ctlMappingControl::setPrompter(controls::Prompter* prompter)
{
    // The presenter and the dialogs hold the forwarding prompter, so changing its target reaches
    // both without rebuilding them. Null brings back the control's own.
    m_prompter->setTarget(prompter ? prompter : m_widgetPrompter.get());
}

// --- forwarding ---------------------------------------------------------------------------------

void ctlMappingControl::run(const std::function<void()>& action)
{
    // An action may run after its caller has returned, so what it captures must be held by value
    // unless the caller has made sure that nothing is running.
    m_queue.push_back(action);
    // The action stays in the queue for the round in progress, whose loops pick it up.
    if (m_running || m_applying)
        return;
    // Within asOneAction() the action has already begun; beginning it again would split the group.
    if (!m_grouped)
        m_presenter->beginAction();
    m_running = true;
    // Painting can itself queue actions, so the outer loop goes on until a paint leaves the queue
    // empty. Several queued actions share one paint.
    do {
        while (!m_queue.empty()) {
            // The action is taken off the queue before it runs, since it may add others.
            const std::function<void()> next = m_queue.front();
            m_queue.pop_front();
            // Done before each action, as the handler before it may have changed a text.
            syncEdits();
            next();
        }
        apply();
    } while (!m_queue.empty());
    m_running = false;
}

template <typename F>
auto ctlMappingControl::member(F f) -> decltype(f())
{
    // A nested call needs its result now and can't be queued; the outer call does the painting.
    if (m_running || m_applying)
        return f();
    if (!m_grouped)
        m_presenter->beginAction();
    struct Paint
    {
        ctlMappingControl* c;
        ~Paint() { c->run([] {}); }
    };
    m_running = true;
    syncEdits();
    struct Done
    {
        bool& running;
        ~Done() { running = false; }
    };
    // The order of these two matters. Locals are destroyed in reverse, so Done clears m_running
    // first and Paint then calls run() with the flag down; the other way round, run() would only
    // queue and nothing would be painted. Both also happen when f throws, and that run() works off
    // the actions queued during f.
    Paint paint{this};
    Done done{m_running};
    return f();
}

void ctlMappingControl::syncEdits()
{
    // The presenter hears of typed text here and not at each key. The cell editor's line ends
    // become CR LF, so "a\nb" is passed on as "a\r\nb"; the text boxes deliver their text as it
    // is.
    for (const QString& name : std::as_const(m_dirty)) {
        QString text;
        if (name == names::CellEditor)
            text = m_cellEditor->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        else if (textbox::Qorx21SyntTextBox* box = m_textBoxes.value(name))
            text = box->text();
        m_presenter->textEdited(name, text);
        // Recorded as shown, because the widget already holds this text.
        m_shown.texts[name] = text;
    }
    m_dirty.clear();
}

// --- members ------------------------------------------------------------------------------------

void ctlMappingControl::setMappingObjectXML(const QString& text)
{
    // The host's calls from here to acceptOpenTextBox() all go through member(). Reading calls do
    // so too where the answer can depend on text still being typed, which has to reach the
    // presenter first. Capturing by reference is fine here, since member() runs the function
    // before it returns.
    member([&] { m_presenter->setMappingObjectXML(text); });
}

QString ctlMappingControl::mappingObjectXML()
{
    return member([&] { return m_presenter->mappingObjectXML(); });
}

void ctlMappingControl::Setfocus()
{
    member([&] { m_presenter->Setfocus(); });
}

void ctlMappingControl::setTargetTable(const QString& name)
{
    member([&] { m_presenter->setTargetTable(name); });
}

void ctlMappingControl::setEdit(bool edit)
{
    member([&] { m_presenter->setEdit(edit); });
}

QString ctlMappingControl::sourceTables()
{
    return member([&] { return m_presenter->sourceTables(); });
}

void ctlMappingControl::setSourceTables(const QString& text)
{
    member([&] { m_presenter->setSourceTables(text); });
}

void ctlMappingControl::setPreCondition(const QString& text)
{
    member([&] { m_presenter->setPreCondition(text); });
}

QString ctlMappingControl::mainQuery()
{
    return member([&] { return m_presenter->mainQuery(); });
}

void ctlMappingControl::setMainQuery(const QString& text)
{
    member([&] { m_presenter->setMainQuery(text); });
}

void ctlMappingControl::setFieldMapping(const QString& text)
{
    member([&] { m_presenter->setFieldMapping(text); });
}

int ctlMappingControl::GetListItemNumber(const QString& strFieldName)
{
    return member([&] { return m_presenter->GetListItemNumber(strFieldName); });
}

void ctlMappingControl::ShowControl()
{
    member([&] { m_presenter->ShowControl(); });
}

void ctlMappingControl::SetTextNumber(const QString& StrType, int LngTextNumber, const QString& StrKey1,
                                      const QString& StrKey2)
{
    member([&] { m_presenter->SetTextNumber(StrType, LngTextNumber, StrKey1, StrKey2); });
}

int ctlMappingControl::GetRowNumber(const QString& i_StrFieldName)
{
    return member([&] { return m_presenter->GetRowNumber(i_StrFieldName); });
}

void ctlMappingControl::GridEdit(int KeyAscii)
{
    // The code is narrowed to 16 bits, so it should lie between -32768 and 32767.
    member([&] { m_presenter->GridEdit(qint16(KeyAscii)); });
}

bool ctlMappingControl::openTextBoxChanged()
{
    return member([&] { return m_presenter->openTextBoxChanged(); });
}

void ctlMappingControl::acceptOpenTextBox()
{
    member([&] { m_presenter->acceptOpenTextBox(); });
}

void ctlMappingControl::asOneAction(const std::function<void()>& f)
{
    // A group within a group joins the outer one, which alone begins the action and ends the
    // grouping.
    if (m_grouped) {
        f();
        return;
    }
    m_presenter->beginAction();
    m_grouped = true;
    // The flag falls even when f throws; otherwise later actions would never begin anew.
    struct Ungroup
    {
        bool& grouped;
        ~Ungroup() { grouped = false; }
    } ungroup{m_grouped};
    f();
}

// --- events -------------------------------------------------------------------------------------

QString ctlMappingControl::focusName(QObject* watched) const
{
    // Focus lands on the inner edit widget of a text box, not on the box, hence the comparison
    // with rtb(). An empty name means that the presenter isn't told of this widget's focus.
    for (auto it = m_textBoxes.begin(); it != m_textBoxes.end(); ++it)
        if (watched == it.value()->rtb())
            return it.key();
    if (watched == m_cellEditor)
        return names::CellEditor;
    if (watched == m_sourceFields)
        return names::SourceFields;
    if (watched == m_grid)
        return names::Grid;
    if (watched == m_dumps)
        return names::Dumps;
    return {};
}

// This sees the events of the whole application, so each branch first makes sure that the widget
// belongs to the control. True is returned only for keys that are used up here; everything else
// goes on to its widget.
bool ctlMappingControl::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || (w != this && !isAncestorOf(w)))
            return false;
        const KeyAction a = mapEditorKey(controls::KeyPress::from(*static_cast<QKeyEvent*>(event)),
                                         KeyEvent::ShortcutOverride, KeyTarget::Other);
        if (a.kind == KeyAction::Preview)
            run([this, a] { m_presenter->previewKeyDown(a.code, a.shift); });
        // The override is only observed: the key still arrives as a shortcut or a key press.
        return false;
    }
    if ((type == QEvent::Move || type == QEvent::Resize) && (watched == m_pages[0] || watched == m_pages[1])) {
        placeFrames();
        return false;
    }
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window taking or giving back the focus is no move within the control.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        const QString name = focusName(watched);
        if (name.isEmpty())
            return false;
        if (type == QEvent::FocusIn)
            run([this, name] { m_presenter->gotFocus(name); });
        else
            run([this, name] { m_presenter->lostFocus(name); });
        return false;
    }
    if (type != QEvent::KeyPress)
        return false;
    KeyTarget target = KeyTarget::Other;
    if (watched == m_grid)
        target = KeyTarget::Grid;
    else if (watched == m_cellEditor)
        target = KeyTarget::CellEditor;
    else if (watched == m_sourceTables)
        target = KeyTarget::SourceTables;
    else if (watched == m_mainTab)
        target = KeyTarget::TabControl;
    else
        return false;
    const KeyAction a = mapEditorKey(controls::KeyPress::from(*static_cast<QKeyEvent*>(event)), KeyEvent::KeyPress, target);
    switch (a.kind) {
    case KeyAction::GridKey:
        run([this, a] { m_presenter->gridKeyPress(a.ascii); });
        return true;
    case KeyAction::KeyDown: {
        // The lambda below refers to locals and its result is needed at once, so it must not be
        // queued. While a handler or the painting runs, the key is left to the widget.
        if (m_running || m_applying)
            return false;
        int code = a.code;
        const QString name = target == KeyTarget::CellEditor ? names::CellEditor : names::SourceTables;
        run([&] { m_presenter->keyDown(name, code, a.shift); });
        // The handler uses up a key by setting its code to 0.
        return code == 0;
    }
    case KeyAction::Swallow:
        return true;
    default:
        return false;
    }
}

void ctlMappingControl::focusChanged(QWidget* old, QWidget* now)
{
    // Leaving the control: the focus moves from one of its children to a widget outside it.
    if (!old || !now || now == this || isAncestorOf(now) || !isAncestorOf(old))
        return;
    run([this] { m_presenter->controlLostFocus(); });
}

void ctlMappingControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Another font needs other caption and column widths.
    if (event->type() == QEvent::FontChange && m_painted) {
        for (QTreeWidget* list : {m_sourceTables, m_migrateSources, m_sourceFields, m_targetFields})
            controls::fitColumnsToTexts(*list);
        run([] {});
    }
}

void ctlMappingControl::resizeEvent(QResizeEvent*)
{
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    const int w = scale.toTwipsX(width());
    const int h = scale.toTwipsY(height());
    // The presenter lays out in twips, 1440 to the inch: at 96 pixels per inch, a width of 100
    // pixels is 1500. Both sizes are captured by value because a resize during a paint is queued.
    run([this, w, h] { m_presenter->resized(w, h); });
}

} // namespace qorx::mapeditor

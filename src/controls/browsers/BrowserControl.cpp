/*
 * Joins one view and one presenter, built from the same definition, into a widget. Host calls go
 * down to the presenter, and its events come back through a callback as names that are invoked on
 * the widget itself. Both sides ask their questions through one forwarding prompter, whose target
 * can be swapped at run time.
 */
#include "BrowserControl.h"

#include "BrowserLayout.h"
#include "BrowserView.h"
#include "Twips.h"

#include <QMetaObject>

namespace qorx::browsers {

// The initialisers follow the declaration order in the class, and each uses the ones before it.
// View and presenter need each other, so the view is built first and gets its presenter through
// attach() in the body.
BrowserControl::BrowserControl(const BrowserDefinition& def, BrowserPresenter::Enablement enable, QWidget* parent)
    : QWidget(parent), m_widgetPrompter(std::make_unique<controls::WidgetPrompter>(this)),
      m_prompter(std::make_unique<controls::ForwardingPrompter>(m_widgetPrompter.get())),
      m_view(new BrowserView(*this, def, *m_prompter)),
      m_presenter(std::make_unique<BrowserPresenter>(def, enable, *m_prompter, *m_view,
                                                     [this](const QString& event) { raiseEvent(event); }))
{
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    const controls::TwipsRect size = designSize(def);
    resize(scale.toPixelsX(size.width), scale.toPixelsY(size.height));
    m_view->attach(*m_presenter);
}

BrowserControl::~BrowserControl()
{
    // The view's connections forward to the presenter, which goes first.
    delete m_view;
}

void BrowserControl::setPrompter(controls::Prompter* prompter)
{
    // Only the forwarder's target changes, so the view and presenter keep the prompter they were
    // built with.
    m_prompter->setTarget(prompter ? prompter : m_widgetPrompter.get());
}

void BrowserControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->layout();
}

void BrowserControl::raiseEvent(const QString& event)
{
    // Every event is a signal of the control's own class, named as the event.
    QMetaObject::invokeMethod(this, event.toLatin1().constData(), Qt::DirectConnection);
}

void BrowserControl::populate(const QString& recordSet, const QString& object, const QString& version,
                              const QString& release, const QString& customer, qint16 profile)
{
    // Cleared first so that an exception from populate(), which skips the last line, leaves no
    // text from an earlier fill.
    m_view->list()->setEmptyText(QString());
    m_presenter->populate(recordSet, object, version, release, customer, profile);
    m_view->list()->setEmptyText(m_emptyListText);
}

bool BrowserControl::search(const QString& object, const QString& version, const QString& release,
                            const QString& customer, qint16 profile)
{
    return m_presenter->search(object, version, release, customer, profile);
}

} // namespace qorx::browsers

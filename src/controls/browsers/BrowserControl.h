#pragma once

#include "BrowserPresenter.h"
#include "Prompter.h"

#include <QWidget>

#include <memory>

namespace qorx::browsers {

class BrowserView;

// What the two browser controls share: the children built from the browser's definition, the
// presenter behind them, the prompter, and events raised as the control's signals of the same
// name. The controls add their own members and events.
class BrowserControl : public QWidget
{
    Q_OBJECT
public:
    ~BrowserControl() override;

    // Where message boxes and the popup menu go; the control's own widget prompter when none is
    // set. The prompter must outlive the control.
    void setPrompter(controls::Prompter* prompter);
    BrowserPresenter& presenter() { return *m_presenter; }
    const BrowserPresenter& presenter() const { return *m_presenter; }
    BrowserView& view() { return *m_view; }

    // The members both controls show under these names; each control declares its properties.
    QString selectedVersion() const { return presenter().selected().version; }
    QString selectedRelease() const { return presenter().selected().release; }
    QString selectedCustomer() const { return presenter().selected().customer; }
    QString selectedStatus() const { return presenter().selected().status; }
    qint16 selectedProfile() const { return presenter().selected().profile; }
    QString selectedUser() const { return presenter().selected().user; }
    // Always empty; a text set is discarded.
    QString downloadScriptofObject() const { return {}; }
    void setDownloadScriptofObject(const QString&) {}
    qint16 showAll() const { return presenter().showAll; }
    void setShowAll(qint16 value) { presenter().showAll = value; }
    qint16 profileType() const { return presenter().profileType; }
    void setProfileType(qint16 value) { presenter().profileType = value; }
    // The function browser keeps it without using it.
    QString ruxUserName() const { return presenter().ruxUserName; }
    void setRuxUserName(const QString& value) { presenter().ruxUserName = value; }
    QString loggedInUser() const { return presenter().loggedInUser; }
    void setLoggedInUser(const QString& value) { presenter().loggedInUser = value; }
    QString scm() const { return presenter().scm(); }
    void setScm(const QString& value) { presenter().setScm(value); }
    qint16 workingProfile() const { return presenter().workingProfile; }
    void setWorkingProfile(qint16 value) { presenter().workingProfile = value; }
    // What the list says after a fill that found no rows ("No conversion objects in profile 5");
    // a fill that fails leaves the list without it.
    void setEmptyListText(const QString& text) { m_emptyListText = text; }

protected:
    BrowserControl(const BrowserDefinition& def, BrowserPresenter::Enablement enable, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

    // The host's calls: errors reach the host as QorxError.
    void populate(const QString& recordSet, const QString& object, const QString& version, const QString& release,
                  const QString& customer, qint16 profile);
    bool search(const QString& object, const QString& version, const QString& release, const QString& customer,
                qint16 profile);

private:
    void raiseEvent(const QString& event);

    std::unique_ptr<controls::WidgetPrompter> m_widgetPrompter;
    std::unique_ptr<controls::ForwardingPrompter> m_prompter;
    BrowserView* m_view;
    std::unique_ptr<BrowserPresenter> m_presenter;
    QString m_emptyListText;
};

} // namespace qorx::browsers

/*
 * Builds the login dialog and passes its four texts to the LoginPresenter, which does the
 * checking. The boxes start with the presenter's defaults, except for the password, which starts
 * empty. OK goes through two gates, the presenter's check and then the proceed callback, and the
 * dialog closes as accepted after both agree. An event filter on the boxes selects their text when
 * they get the focus.
 */
#include "FrmLogin.h"

#include "LoginPresenter.h"
#include "Twips.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qorx::recoding {

namespace {

QLineEdit* box(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QLabel* label(QWidget* parent, const char* name, const char* text)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// The presenter is held by reference and must outlive the dialog. The boxes are created in the
// initialiser list with the dialog as parent, which deletes them with it.
FrmLogin::FrmLogin(LoginPresenter& presenter, std::function<bool()> proceed, QWidget* parent)
    : QDialog(parent), m_presenter(presenter), m_proceed(std::move(proceed)),
      m_server(box(this, "txtServerName")), m_database(box(this, "txtDatabase")),
      m_user(box(this, "txtUserName")), m_password(box(this, "txtPassword"))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Recoding(1) - Wex Database Details"));
    m_password->setEchoMode(QLineEdit::Password);
    const int boxWidth = controls::TwipsScale::of(this).toPixelsX(3600);
    for (QLineEdit* e : {m_server, m_database, m_user, m_password})
        e->setMinimumWidth(boxWidth);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // As the default button, OK is pressed by Enter from any of the boxes.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(this, "lblServer", "Server Name:"), 0, 0);
    grid->addWidget(m_server, 0, 1);
    grid->addWidget(label(this, "lblDatabase", "Database Name:"), 1, 0);
    grid->addWidget(m_database, 1, 1);
    grid->addWidget(label(this, "lblLabels_0", "User Name:"), 2, 0);
    grid->addWidget(m_user, 2, 1);
    grid->addWidget(label(this, "lblLabels_1", "Password:"), 3, 0);
    grid->addWidget(m_password, 3, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    // Row 0, column 2, spanning four rows and one column: the buttons stand beside all four boxes,
    // and the stretch keeps them at the top.
    grid->addLayout(buttons, 0, 2, 4, 1);
    setTabOrder(m_server, m_database);
    setTabOrder(m_database, m_user);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, ok);
    setTabOrder(ok, cancel);

    // Filled in before the event filter is installed and before the window is shown.
    const LoginBoxes defaults = m_presenter.defaults();
    m_server->setText(defaults.server);
    m_database->setText(defaults.database);
    m_user->setText(defaults.user);
    for (QLineEdit* e : {m_server, m_database, m_user, m_password})
        e->installEventFilter(this);

    connect(ok, &QPushButton::clicked, this, &FrmLogin::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool FrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    // A box that gets the focus selects its whole text; after the focus change, which would
    // otherwise put the caret where the mouse clicked.
    if (event->type() == QEvent::FocusIn)
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, e, &QLineEdit::selectAll);
    // The filter only watches: the event goes on, so the box still handles its focus as usual.
    return QDialog::eventFilter(watched, event);
}

void FrmLogin::okClicked()
{
    // On a refusal the dialog stays open with the texts as typed, ready for another try.
    if (!m_presenter.ok({m_server->text(), m_database->text(), m_user->text(), m_password->text()}))
        return;
    // An empty callback counts as agreement. One that answers false keeps the login open, so the
    // user can try again or cancel.
    if (m_proceed && !m_proceed())
        return;
    accept();
}

} // namespace qorx::recoding

#pragma once

// The login window: server, database, user name and password, OK and Cancel. A thin view over
// the LoginPresenter.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qorx::recoding {

class LoginPresenter;

class FrmLogin : public QDialog
{
    Q_OBJECT
public:
    // `proceed` runs once OK's checks have passed: it opens the search window and answers whether
    // that worked; only then does the login window close (accepted). Cancel, Esc or closing the
    // window rejects it: the program ends.
    FrmLogin(LoginPresenter& presenter, std::function<bool()> proceed, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void okClicked();

    LoginPresenter& m_presenter;
    std::function<bool()> m_proceed;
    QLineEdit* m_server;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
};

} // namespace qorx::recoding

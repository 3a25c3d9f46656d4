#pragma once

// What the login window does, without the window: the registry defaults at start-up and the
// checks of OK. Messages go through the prompter.

#include "RecodingSession.h"

#include <QString>

namespace qorx {
class RegistryReader;
}
namespace qorx::controls {
class Prompter;
}

namespace qorx::recoding {

struct LoginBoxes
{
    QString server;
    QString database;
    QString user;
    QString password;
};

class LoginPresenter
{
public:
    LoginPresenter(RecodingSession& session, controls::Prompter& prompter);

    // Reads the registry defaults and the account name. False, after the registry message, when a
    // value is missing: the program then ends.
    bool start(const RegistryReader& registry);
    // What the boxes show at start: the registry's server, database and user; no password.
    LoginBoxes defaults() const;

    // OK: true when the boxes pass the checks and the login variables are stored; otherwise the
    // message of the first failed check has been shown and the window stays as it is.
    bool ok(const LoginBoxes& boxes);

private:
    RecodingSession& m_session;
    controls::Prompter& m_prompter;
};

} // namespace qorx::recoding

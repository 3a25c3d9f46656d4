/*
 * Moves login values between the window and the session: start() fills the session from the
 * registry, defaults() offers those values to the boxes, and ok() has the entries checked and
 * stored. start() has to come first, because defaults() only reads the session.
 */
#include "LoginPresenter.h"

#include "LoginDefaults.h"
#include "Prompter.h"

namespace qorx::recoding {

LoginPresenter::LoginPresenter(RecodingSession& session, controls::Prompter& prompter)
    : m_session(session), m_prompter(prompter)
{
}

bool LoginPresenter::start(const RegistryReader& registry)
{
    if (!LoginDefaults::ReadRegistryDefaults(registry, m_session)) {
        // The program's own title: the message box gets none of its own.
        m_prompter.notify(kRegistryMessage);
        return false;
    }
    m_session.WindowsUser = LoginDefaults::WindowsUser();
    return true;
}

LoginBoxes LoginPresenter::defaults() const
{
    return {m_session.RegServer, m_session.RegDatabase, m_session.RegUser, QString()};
}

bool LoginPresenter::ok(const LoginBoxes& boxes)
{
    const std::optional<QString> refusal =
        LoginDefaults::acceptLogin(m_session, boxes.server, boxes.database, boxes.user, boxes.password);
    // No value means that the login was accepted; otherwise it holds the message to show.
    if (refusal)
        m_prompter.notify(*refusal, controls::PromptIcon::Critical, kLoginTitle);
    return !refusal;
}

} // namespace qorx::recoding

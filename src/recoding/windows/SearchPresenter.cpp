/*
 * Drives the search step without a window: load fills the criteria lists, picking a profile builds
 * its domain tree, checking nodes copies the selection into the shared session, and search checks
 * the input and then localises the mapping objects. Loading comes first, because the profile list
 * and the connection both come from m_criteria. A QorxError from picking a profile or from
 * localising is shown through the prompter, while one from loading passes to the caller.
 */
#include "SearchPresenter.h"

#include "Prompter.h"
#include "QorxError.h"
#include "UserText.h"

#include <optional>

namespace qorx::recoding {

void showError(controls::Prompter& prompter, const QorxError& error, const QString& title)
{
    const controls::UserText shown = controls::userText(error.description());
    controls::PromptMessage box{QStringLiteral("Error %1: %2").arg(error.number()).arg(shown.text), title,
                                controls::PromptIcon::Critical};
    box.details = shown.details;
    prompter.message(box);
}

SearchPresenter::SearchPresenter(RecodingSession& session, controls::Prompter& prompter,
                                 MappingObjectLocaliser::HandlerFactory handlers)
    : m_session(session), m_prompter(prompter), m_handlers(std::move(handlers)), m_criteria(session),
      m_write(prompter, [this](const QString& text) {
          // m_status is looked up at each message, so a callback set after construction still
          // takes effect and an unset one is skipped.
          if (m_status)
              m_status(text);
      })
{
}

void SearchPresenter::load()
{
    m_criteria.load();
}

QStringList SearchPresenter::profileTexts() const
{
    QStringList texts;
    for (const ProfileEntry& p : m_criteria.profiles())
        texts << p.text;
    return texts;
}

void SearchPresenter::profilePicked(int index)
{
    m_tree.clear();
    // An index of -1, as a list without a selection gives, ends here with the tree already
    // emptied.
    if (index < 0 || index >= m_criteria.profiles().size())
        return;
    try {
        const QList<DomainEntry> domains = m_criteria.pickProfile(m_criteria.profiles()[index].mprf);
        m_tree.FillTree(domains);
    } catch (const QorxError& e) {
        m_tree.clear();
        showError(m_prompter, e, kSearchTitle);
    }
}

void SearchPresenter::nodeChecked(int index, bool checked)
{
    m_tree.nodeChecked(index, checked);
    // The session gets both forms of the selection after each change, because search hands over
    // the session and not the tree.
    m_session.SelDomains = m_tree.SelDomains();
    m_session.SelDomainList = m_tree.selectedDomains();
}

bool SearchPresenter::search(const SearchInput& input)
{
    if (const std::optional<QString> refusal = SearchCriteria::search(m_session, input)) {
        m_prompter.notify(*refusal, controls::PromptIcon::Critical, kSearchTitle);
        return false;
    }
    // Carries the error out of the lambda, whose own result is only true or false.
    std::optional<QorxError> failure;
    const auto localise = [&] {
        try {
            MappingObjectLocaliser(m_session, m_criteria.connection(), m_handlers).LocaliseMappingObjects();
            return true;
        } catch (const QorxError& e) {
            failure = e;
            return false;
        }
    };
    // Each copy is whole, and a copied object is the profile's own: a search run again goes on
    // where the last one stopped.
    const std::optional<bool> localised = m_write.run(
        localise, kSearchTitle,
        QStringLiteral(
            "The search did not finish; the objects copied so far stay, and searching again goes on "
            "from there."));
    // No value means the run gave no result, which differs from a localise that returned false.
    // Only the latter is sure to have filled `failure`, so this test must precede the dereference
    // below.
    if (!localised)
        return false;
    if (!*localised) {
        showError(m_prompter, *failure, kSearchTitle);
        return false;
    }
    return true;
}

void SearchPresenter::close()
{
    m_criteria.close();
}

} // namespace qorx::recoding

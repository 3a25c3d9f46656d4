#pragma once

// What the search window does, without the window: its lists, the domain tree and its checks, the
// range boxes and "Search" with the localising of inherited mapping objects. Messages go through
// the prompter.

#include "DomainTree.h"
#include "MappingObjectLocaliser.h"
#include "RecodingSession.h"
#include "RepositoryWrite.h"
#include "SearchCriteria.h"

#include <QString>
#include <QStringList>

namespace qorx {
class QorxError;
}
namespace qorx::controls {
class Prompter;
}

namespace qorx::recoding {

// Shows an error in a box: its number and its description, without what only the details show
// (the statement a repository refused, the repository's place, the rest of an error chain).
void showError(controls::Prompter& prompter, const QorxError& error, const QString& title);

class SearchPresenter
{
public:
    SearchPresenter(RecodingSession& session, controls::Prompter& prompter,
                    MappingObjectLocaliser::HandlerFactory handlers = {});

    // The window's load: opens its connection and reads the lists. Throws QorxError with the
    // reason (nothing shown here: the login window reports it and stays).
    void load();
    QStringList profileTexts() const;
    const QStringList& codes() const { return m_criteria.codes(); }

    // An entry of the profile list picked: the tree is rebuilt for the profile's application
    // (empty when the profile has no row). A failure is shown and leaves an empty tree.
    void profilePicked(int index);
    const DomainTree& tree() const { return m_tree; }

    // A node's check box changed; SelDomains and the domain box follow.
    void nodeChecked(int index, bool checked);
    QString domainText() const { return m_session.SelDomains; }

    // "Search": true when the field mapping window is to be shown. A failed check, or a failed
    // localising (the handler's refusal included), has been shown. The localising runs again while
    // another program holds the repository locked (RepositoryWrite), telling of its wait through
    // `status`.
    bool search(const SearchInput& input);
    void showStatusWith(std::function<void(const QString&)> status) { m_status = std::move(status); }

    // "Cancel": closes the window's connection.
    void close();

private:
    RecodingSession& m_session;
    controls::Prompter& m_prompter;
    MappingObjectLocaliser::HandlerFactory m_handlers;
    SearchCriteria m_criteria;
    DomainTree m_tree;
    std::function<void(const QString&)> m_status;
    controls::RepositoryWrite m_write;
};

} // namespace qorx::recoding

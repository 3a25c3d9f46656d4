#pragma once

#include <QString>

namespace qorx::impexp {

// The folder an export is written into before it takes the place of its export folder: a hidden
// sibling ".<name>.partial-<pid>" in the same parent, so that an export that is killed or fails
// halfway leaves the folder it was to replace as it was, and an export into a new folder leaves no
// folder of that name behind. What interrupted runs left beside the folder is cleared by the next
// one; the folders of an export that still runs are left alone.
class StagedFolder
{
public:
    // Makes the staging folder, readable by its owner only. Throws QorxError when it cannot be
    // made.
    explicit StagedFolder(QString folder);
    // Removes the staging folder unless it was put in place.
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    const QString& path() const { return m_staged; }

    // Copies in the files of the existing folder that this export did not write (they stay, as an
    // export into an existing folder leaves them), then puts the staging folder in the folder's
    // place in one step; the old folder is removed afterwards.
    void putInPlace();

    // Clears what runs that were killed left beside `folder`: their staging folders are removed,
    // and an old folder one of them had moved aside goes back in place when nothing took it.
    // Throws QorxError when one cannot be removed or moved.
    static void clearLeftovers(const QString& folder);

private:
    QString m_folder;
    QString m_parent;
    QString m_name;
    QString m_staged;
    bool m_placed = false;
};

} // namespace qorx::impexp

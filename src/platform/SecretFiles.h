#pragma once

// Files that hold a secret in the clear for a while (a bulk-load file with a password in it), folders
// being written with such files in them (an export), and files a run changes for a while (a user's
// client configuration, kept aside whole beforehand). While one is listed, SIGINT, SIGTERM and
// SIGHUP remove it, or put the kept copy back, before the process ends as the signal would have
// ended it. The handler only renames, lists and unlinks paths stored beforehand, through system
// calls. A SIGKILL cannot be caught: the next run cleans up after that one.

#include <QString>

#include <sys/types.h>

namespace qorx::secrets {

// Lists a file; the first call installs the signal handlers, for each signal only where the host
// has installed no handler of its own. Up to 16 files at a time; more are not covered.
void track(const QString& path);
// Lists a name that those signals remove only while it names the file `device` and `inode` give:
// a name this process may not have got (a lock file it links into place, which another process
// may have linked there first), or may have lost since.
void trackOwnFile(const QString& path, dev_t device, ino_t inode);
// Lists a folder that those signals remove with everything in it (a folder being written that
// holds secrets).
void trackFolder(const QString& path);
// Lists a kept copy of `path` (the whole file as it was before a change) that those signals
// rename back over `path` before they remove the listed files: a file changed for a while is
// whole again after them.
void trackPutBack(const QString& keptCopy, const QString& path);
// Takes a file, a folder or a kept copy off the list (it does not remove it).
void untrack(const QString& path);

} // namespace qorx::secrets

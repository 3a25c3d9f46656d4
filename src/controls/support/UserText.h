#pragma once

#include <QString>

namespace qorx::controls {

// An error's description as a box may show it to the user, and what is kept for the box's details.
// The statement a repository refused, the connection (the repository's place) and the later entries
// of an error chain ("first;\r\nsecond") stay out of the text; `details` then holds the whole
// description, else it is empty.
struct UserText
{
    QString text;
    QString details;
};

UserText userText(const QString& description);

} // namespace qorx::controls

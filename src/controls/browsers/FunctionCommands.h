#pragma once

#include "BrowserDefinition.h"

namespace qorx::browsers {

// The function browser: its definition (columns, image lists, toolbars, popup menu) and which of
// its commands the selected row allows, as pure functions of the row and the settings.
class FunctionCommands
{
public:
    enum Command {
        New,
        Open,
        OpenReadOnly,
        Print,
        Delete,
        Expire,
        EditComment,
        Revisions,
        ViewComment,
        AllIncludes,
        LatestIncludes,
        Copy,
        CheckOut,
        CheckIn,
        UndoCheckOut,
        Help,
    };

    static const BrowserDefinition& definition();
    static QStringList places(Command command);

    // DisableAllCommands followed by what the selected row allows (EnableCommands). The Rux user
    // and the profile type play no part here.
    static CommandState enable(const CommandInputs& in);
};

} // namespace qorx::browsers

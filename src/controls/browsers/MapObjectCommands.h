#pragma once

#include "BrowserDefinition.h"

namespace qorx::browsers {

// The mapping-object browser: its definition (columns, image lists, toolbars, popup menu) and
// which of its commands the selected row allows, as pure functions of the row and the settings.
class MapObjectCommands
{
public:
    // A command is the set of places that are always switched together.
    enum Command {
        Open,
        DefineMScript,
        OpenReadOnly,
        Print,
        Delete,
        Expire,
        EditComment,
        Copy,
        CheckOut,
        CheckIn,
        UndoCheckOut,
        Preview,
        Verify,
        Simulate,
        Download,
        Revisions,
        ViewComment,
        AllMappingObjects,
        OnlyLatestMappingObjects,
        Help,
    };

    static const BrowserDefinition& definition();
    // Button, drop-down entry and popup item of a command, those it has.
    static QStringList places(Command command);

    // DisableAllCommands followed by what the selected row allows (EnableCommands).
    static CommandState enable(const CommandInputs& in);
};

} // namespace qorx::browsers

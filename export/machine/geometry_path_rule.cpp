#include "machine/geometry_path_rule.h"

#include "format/archive_entry_path.h"

bool IsGeometryPathInsideMachine(std::string_view path)
{
    // The payload stores the file under this very name, and the receiver
    // unpacks it below its machine folder: the rule for entry names is the one.
    return EntryPathBelowFolder(path).has_value();
}

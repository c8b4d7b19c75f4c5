// Start of the walk and selection in releases 2023 to 2026.

#include "addin/host/list_entry_refs.h"

namespace host {

EntityRef FirstEntity()
{
    return detail::RefOfEntry(::DbStart());
}

void SelectEntity(EntityRef entity)
{
    ::SelectEntity(detail::EntryOfRef(entity));
}

void UnselectEntity(EntityRef entity)
{
    ::UnselectEntity(detail::EntryOfRef(entity));
}

} // namespace host

/*
 * Lists the host's levels and picked entities by number, and later writes such a level or number
 * list as an STL file. Each writer first clears the host's selection, then selects only the solid,
 * surface and mesh entities it wants. It has the host write the selected set and clears it again,
 * because the host writes whatever is selected. The colour out-parameter is set only once a file
 * has opened.
 */
#include "addin/host_geometry.h"

#include <algorithm>
#include <array>
#include <set>

#include "addin/host/host_view.h"

namespace {

// The entity types that become STL: solids, surfaces and meshes.
constexpr std::array<std::uint32_t, 5> kStlTypes = {0x100, 0x10000, 0x20000, 0x100000, 0x200000};
constexpr std::uint32_t kInteractiveSelectionMask = 0x110100;
// Levels the simulator keeps for itself.
constexpr std::array<const wchar_t*, 2> kReservedLevelNames = {L"Torla", L"TORLAPELORA"};

// True only for a type code equal to one of the five listed; a code that merely shares bits with
// them is left out.
bool BecomesStl(std::uint32_t typeCode)
{
    return std::find(kStlTypes.begin(), kStlTypes.end(), typeCode) != kStlTypes.end();
}

void Unselect(const std::vector<host::EntityRef>& entities)
{
    for (const host::EntityRef entity : entities) {
        host::UnselectEntity(entity);
    }
}

// Selects exactly the entities, has the host write them and clears their
// selection again, also when the file cannot be opened.
StlWriteResult WriteEntities(const std::vector<host::EntityRef>& entities, int highestColourIndex,
                             const std::wstring& path, double tolerance, std::uint32_t& colour)
{
    // Returning here touches no selection and no file, and leaves colour as the caller passed it.
    if (entities.empty()) {
        return StlWriteResult::NothingToWrite;
    }
    for (const host::EntityRef entity : entities) {
        host::SelectEntity(entity);
    }
    host::StlFile file;
    if (!file.Open(path)) {
        Unselect(entities);
        return StlWriteResult::CannotWrite;
    }
    // This is the host colour of the highest colour index among the entities, or 0 without a
    // colour table. For example, indices 3 and 7 give the colour of index 7.
    colour = host::ColourOfIndex(highestColourIndex).value_or(0);
    file.WriteSelected(tolerance);
    Unselect(entities);
    return StlWriteResult::Written;
}

// The live entities whose numbers are listed, in the host's order.
std::vector<host::EntityRef> FindEntitiesByNumber(const std::vector<std::int32_t>& numbers)
{
    // A set, so repeated numbers still find each entity once; entities that are not live are
    // skipped.
    const std::set<std::int32_t> wanted(numbers.begin(), numbers.end());
    std::vector<host::EntityRef> found;
    for (const host::EntityRef entity : host::Entities()) {
        if (host::IsLiveEntity(entity) && wanted.count(host::ReadEntity(entity).entityNumber) != 0) {
            found.push_back(entity);
        }
    }
    return found;
}

} // namespace

LevelList ListLevels()
{
    const std::vector<int> active = host::ActiveLevelNumbers();
    // With no active levels, the reserved-name lookups are skipped.
    if (active.empty()) {
        return {};
    }
    std::set<int> reserved;
    // A level that carries a reserved name is dropped whatever its number, and a name that matches
    // no level adds nothing.
    for (const wchar_t* name : kReservedLevelNames) {
        const std::vector<int> numbers = host::LevelNumbersByName(name);
        reserved.insert(numbers.begin(), numbers.end());
    }
    LevelList levels;
    for (const int number : active) {
        if (reserved.count(number) == 0) {
            levels[number] = host::LevelName(number);
        }
    }
    return levels;
}

std::vector<std::int32_t> SelectInHost()
{
    // Clearing the earlier selection means that afterwards only the user's new picks read as
    // selected.
    for (const host::EntityRef entity : host::Entities()) {
        if (host::ReadEntity(entity).IsSelected()) {
            host::UnselectEntity(entity);
        }
    }
    host::SelectInteractively(kInteractiveSelectionMask);
    std::vector<std::int32_t> numbers;
    // Each picked entity is reported by number and unselected, so the host is left with nothing
    // selected.
    for (const host::EntityRef entity : host::Entities()) {
        const host::EntityFields fields = host::ReadEntity(entity);
        if (fields.IsSelected()) {
            numbers.push_back(fields.entityNumber);
            host::UnselectEntity(entity);
        }
    }
    return numbers;
}

StlWriteResult WriteLevelStl(std::int32_t level, const std::wstring& path, double tolerance, std::uint32_t& colour)
{
    std::vector<host::EntityRef> entities;
    // Starting at 0 means that entities whose indices are all 0 or below give index 0.
    int highestColourIndex = 0;
    for (const host::EntityRef entity : host::Entities()) {
        const host::EntityFields fields = host::ReadEntity(entity);
        // Level, type and liveness must all match; entities on other levels are still unselected
        // below.
        if (fields.level == level && BecomesStl(fields.typeCode) && host::IsLiveEntity(entity)) {
            entities.push_back(entity);
            highestColourIndex = std::max<int>(highestColourIndex, fields.colourIndex);
        }
        // Only the entities of this file may be selected when the host writes it.
        host::UnselectEntity(entity);
    }
    return WriteEntities(entities, highestColourIndex, path, tolerance, colour);
}

StlWriteResult WriteSelectionStl(const std::vector<std::int32_t>& entityNumbers, const std::wstring& path,
                                 double tolerance, std::uint32_t& colour)
{
    // Whatever else is selected in the host by now would land in the file too.
    for (const host::EntityRef entity : host::Entities()) {
        host::UnselectEntity(entity);
    }
    std::vector<host::EntityRef> entities;
    int highestColourIndex = 0;
    for (const host::EntityRef entity : FindEntitiesByNumber(entityNumbers)) {
        const host::EntityFields fields = host::ReadEntity(entity);
        // Numbers that name entities of other types are dropped, so a list of only those gives
        // NothingToWrite.
        if (BecomesStl(fields.typeCode)) {
            entities.push_back(entity);
            highestColourIndex = std::max<int>(highestColourIndex, fields.colourIndex);
        }
    }
    return WriteEntities(entities, highestColourIndex, path, tolerance, colour);
}

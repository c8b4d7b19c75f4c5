/*
 * Holds the one open drawing for the process and exposes it in the host's shapes: entity records
 * linked as a DB_LIST_ENT list, level names as wide text, and an optional 256-entry colour table.
 * Open rebuilds all of these from a Drawing, then writes the new list head into every variable
 * registered through KeepFirstEntryIn, so those variables follow each reopened drawing.
 * IndexOfEntry maps a handle back to its position, which is then used with SetSelected.
 */
#include "host_database.h"

#include <windows.h>

#include <cstdint>
#include <utility>

#include "common/text_encoding.h"

namespace standin {

HostDatabase& HostDatabase::Instance()
{
    // The function-local static is built on first use, and there is one per process.
    static HostDatabase database;
    return database;
}

void HostDatabase::Open(Drawing drawing)
{
    drawing_ = std::move(drawing);
    levelNames_.clear();
    levelIndex_.clear();
    for (const Level& level : drawing_.levels) {
        // levelNames_ follows the order of drawing_.levels, so LevelNumbersNamed can use one index
        // for both. levelIndex_ maps a level number to that position.
        levelIndex_.emplace(level.number, levelNames_.size());
        levelNames_.push_back(Utf8ToWide(level.name));
    }
    records_.clear();
    for (const Entity& entity : drawing_.entities) {
        records_.push_back({entity.typeCode, static_cast<std::uint16_t>(entity.selected ? ENTITY_SELECTED : 0),
                            entity.colourIndex, entity.level, entity.number});
    }
    // entries_ is sized in full before any links are taken, so its addresses stay put while each
    // entry is pointed at the next. The last entry's next is null, and an empty drawing gives an
    // empty list, where EntryAt(0) answers null.
    entries_.assign(records_.size(), DB_LIST_ENT{});
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i] = {i + 1 < entries_.size() ? &entries_[i + 1] : nullptr, &records_[i]};
    }
    colourTable_.reset();
    if (drawing_.colourTable) {
        // Indices missing from the drawing's table stay 0. Each index must be below 256 to fit.
        std::array<std::uint32_t, 256> colours{};
        for (const auto& [index, colour] : *drawing_.colourTable) {
            colours[static_cast<std::size_t>(index)] = colour;
        }
        colourTable_.emplace(colours);
    }
    for (DB_LIST_ENT** variable : firstEntryVariables_) {
        *variable = EntryAt(0);
    }
}

void HostDatabase::KeepFirstEntryIn(DB_LIST_ENT** variable)
{
    // The variable must stay valid for as long as Open may still be called, since each Open writes
    // through it.
    firstEntryVariables_.push_back(variable);
    *variable = EntryAt(0);
}

DB_LIST_ENT* HostDatabase::EntryAt(std::size_t index)
{
    return index < entries_.size() ? &entries_[index] : nullptr;
}

std::optional<std::size_t> HostDatabase::IndexOfEntry(const DB_LIST_ENT* entry) const
{
    // Handles come from outside: work on addresses, without assuming they point into the list.
    const auto address = reinterpret_cast<std::uintptr_t>(entry);
    const auto first = reinterpret_cast<std::uintptr_t>(entries_.data());
    if (entry == nullptr || address < first) {
        return std::nullopt;
    }
    const std::uintptr_t offset = address - first;
    // The address must fall on an entry's start: an offset of twice the entry size gives index 2,
    // while an address inside an entry or past the last one is refused.
    if (offset % sizeof(DB_LIST_ENT) != 0 || offset / sizeof(DB_LIST_ENT) >= entries_.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(offset / sizeof(DB_LIST_ENT));
}

void HostDatabase::SetSelected(std::size_t index, bool selected)
{
    // index must be below the record count, and it is not checked here.
    std::uint16_t& flags = records_[index].selectionFlags;
    flags = static_cast<std::uint16_t>(selected ? flags | ENTITY_SELECTED : flags & ~ENTITY_SELECTED);
}

std::vector<int> HostDatabase::ActiveLevelNumbers() const
{
    std::vector<int> numbers;
    for (const Level& level : drawing_.levels) {
        if (level.active) {
            numbers.push_back(level.number);
        }
    }
    return numbers;
}

std::vector<int> HostDatabase::LevelNumbersNamed(const std::wstring& name) const
{
    std::vector<int> numbers;
    for (std::size_t i = 0; i < levelNames_.size(); ++i) {
        if (levelNames_[i] == name) {
            numbers.push_back(drawing_.levels[i].number);
        }
    }
    return numbers;
}

bool ReportValidity(bool valid, bool report)
{
    // report only decides whether an invalid handle is written to the debugger output. The
    // validity is returned unchanged.
    if (!valid && report) {
        ::OutputDebugStringW(L"Stand-in host: invalid entity handle\n");
    }
    return valid;
}

std::wstring HostDatabase::LevelName(int number) const
{
    // A drawing has a number at most once; looked up by index, since a host
    // answers this once per level and drawings may have tens of thousands.
    const auto found = levelIndex_.find(number);
    // An unknown number gives an empty name.
    return found != levelIndex_.end() ? levelNames_[found->second] : std::wstring();
}

} // namespace standin

/*
 * Starts a helper process that opens the given file and holds it, coordinating with it through two
 * named manual-reset events made unique by a GUID. Release signals the helper to let go and waits
 * for it to end.
 */
#include "tests/export/held_file.h"

#include <stdexcept>

#include "common/guid_text.h"
#include "tests/support/build_tree.h"

HeldFile::HeldFile(const std::wstring& path)
{
    const std::wstring name = L"rigsmith-test-held-" + MakeGuidWString();
    held_.Reset(::CreateEventW(nullptr, TRUE, FALSE, (name + L"-held").c_str()));
    release_.Reset(::CreateEventW(nullptr, TRUE, FALSE, (name + L"-release").c_str()));
    holder_ = std::make_unique<ChildProcess>(BuildTreeFile("rigsmith_test_file_holder.exe").wstring(),
                                             L"\"" + path + L"\" " + name + L"-held " + name + L"-release");
    const HANDLE waits[] = {held_.Get(), holder_->Handle()};
    // Only the held event firing first counts as success. The helper exiting first, or 20 seconds
    // passing, throws.
    if (!holder_->Started() || ::WaitForMultipleObjects(2, waits, FALSE, 20000) != WAIT_OBJECT_0) {
        throw std::runtime_error("the file holder could not open the file");
    }
}

HeldFile::~HeldFile() { Release(); }

void HeldFile::Release()
{
    // holder_ is reset after the first release, so a second Release or the destructor does
    // nothing.
    if (holder_) {
        ::SetEvent(release_.Get());
        holder_->WaitForExit(10000);
        holder_.reset();
    }
}

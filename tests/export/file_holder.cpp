// Opens the file named on the command line without sharing, as another program
// would, and keeps it open:
//   file_holder PATH HELD RELEASE  signals the event named HELD once the file is
//                                  open, and holds it until the event named
//                                  RELEASE is signalled (for GoogleTest tests);
//   file_holder PATH               writes "held" and a line break to standard
//                                  output once the file is open, and holds it
//                                  until its standard input ends (for scripts).
#include <windows.h>

namespace {

int HoldUntilEvent(HANDLE file, const wchar_t* heldName, const wchar_t* releaseName)
{
    const HANDLE held = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, heldName);
    const HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, releaseName);
    if (held == nullptr || release == nullptr) {
        return 3;
    }
    ::SetEvent(held);
    ::WaitForSingleObject(release, 60000);
    ::CloseHandle(file);
    return 0;
}

int HoldUntilEndOfInput(HANDLE file)
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const char held[] = "held\n";
    DWORD written = 0;
    if (!::WriteFile(output, held, sizeof held - 1, &written, nullptr) || written != sizeof held - 1) {
        return 3;
    }
    ::FlushFileBuffers(output);
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    char buffer[256];
    DWORD read = 0;
    while (::ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    ::CloseHandle(file);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 2 && argc != 4) {
        return 2;
    }
    const HANDLE file =
        ::CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    return argc == 4 ? HoldUntilEvent(file, argv[2], argv[3]) : HoldUntilEndOfInput(file);
}

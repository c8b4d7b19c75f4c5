/*
 * Finds each option by a plain substring search of the whole command line, so the first occurrence
 * of a key wins, even inside another option's value. Quoted options take text between the next two
 * double quotes; the integer option uses strtol.
 */
#include "wrapper/wrapper_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

std::optional<std::string> QuotedOption(std::string_view commandLine, std::string_view key)
{
    const size_t keyAt = commandLine.find(key);
    if (keyAt == std::string_view::npos) {
        return std::nullopt;
    }
    // Any text between key and quote is skipped: --language=x"de-DE" gives de-DE.
    const size_t open = commandLine.find('"', keyAt + key.size());
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t close = commandLine.find('"', open + 1);
    // An unclosed quote takes the rest of the line: --pipeName="abc gives abc.
    const size_t end = close == std::string_view::npos ? commandLine.size() : close;
    return std::string(commandLine.substr(open + 1, end - open - 1));
}

std::optional<int> IntegerOption(std::string_view commandLine, std::string_view key)
{
    const size_t keyAt = commandLine.find(key);
    if (keyAt == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string rest(commandLine.substr(keyAt + key.size()));
    size_t start = 0;
    while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t' || rest[start] == '\n' ||
                                   rest[start] == '\r' || rest[start] == '\v' || rest[start] == '\f')) {
        ++start;
    }
    const char* begin = rest.c_str() + start;
    char* end = nullptr;
    // strtol sets errno only on overflow, so a stale ERANGE would reject a valid number.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // Example: --defaultUnit=abc gives 0, not missing, so the caller replaces the default unit
    // with 0.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return 0;
    }
    return static_cast<int>(value);
}

WrapperOptions ParseWrapperOptions(std::string_view commandLine)
{
    WrapperOptions options;
    options.language = QuotedOption(commandLine, "--language=");
    options.machineDirectory = QuotedOption(commandLine, "--machineDirectory=");
    options.defaultUnit = IntegerOption(commandLine, "--defaultUnit=");
    options.pipeName = QuotedOption(commandLine, "--pipeName=");
    return options;
}

/*
 * Loads a drawing, given as JSON text or as a file, into the process-wide HostDatabase, and
 * summarises the drawing that is open. A drawing that fails to parse leaves the open drawing
 * unchanged. On success error is cleared; a parse failure from a file gets the file's path put in
 * front of the message.
 */
#include "standin_host_control.h"

#include <optional>

#include "drawing_json.h"
#include "host_database.h"
#include "common/text_encoding.h"
#include "runtime_file_bytes.h"

using standin::HostDatabase;

bool StandinOpenDrawingText(std::string_view json, std::string& error)
{
    standin::DrawingParseResult parsed = standin::ParseDrawing(json);
    if (!parsed.drawing) {
        error = parsed.error;
        return false;
    }
    HostDatabase::Instance().Open(std::move(*parsed.drawing));
    error.clear();
    return true;
}

bool StandinOpenDrawingFile(const std::wstring& path, std::string& error)
{
    const std::optional<std::string> json = standin::ReadWholeFile(path);
    if (!json) {
        error = "cannot read " + WideToUtf8(path);
        return false;
    }
    if (!StandinOpenDrawingText(*json, error)) {
        error = WideToUtf8(path) + ": " + error;
        return false;
    }
    return true;
}

StandinDrawingSummary StandinDescribeDrawing()
{
    const standin::Drawing& drawing = HostDatabase::Instance().OpenDrawing();
    // The level and entity counts are narrowed to int for the summary.
    return {static_cast<int>(drawing.levels.size()), static_cast<int>(drawing.entities.size()), drawing.metric,
            drawing.colourTable.has_value()};
}

/*
 * Writes a model's shape by running plasticarium-export as a program of its own, with the state
 * handed over in a scratch text file and its output caught in a log. The path and the model are
 * checked first, so a refused request leaves no scratch files. The log's last line becomes the
 * summary or the reason, depending on the exit status.
 */
#include "tools/client/shape_request.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/executable_folder.h"
#include "platform/file_write.h"
#include "platform/program_run.h"
#include "tools/client/log_line.h"
#include "tools/client/output_formats.h"
#include "tools/client/watch_state.h"

namespace {

// Keeps the scratch names of one process apart even when two requests read the same clock value or
// come from two threads.
std::atomic<unsigned> requestCount{0};

}  // namespace

bool writeShape(const ViewerModel& model, const std::string& path, std::string* summary,
                std::string* why)
{
    const std::string problem = outputProblem(OutputShape, path);
    if (!problem.empty()) {
        *why = problem;
        return false;
    }
    if (!model.known) {
        *why = "cannot write " + path +
               ": the state is not known since raw bytes went out (a "
               "mode command makes it known again)";
        return false;
    }
    std::error_code failed;
    const std::filesystem::path scratch = std::filesystem::temp_directory_path(failed);
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string stem =
        (scratch / ("plasticarium-shape-" + std::to_string(stamp % 1000000007) + "-" +
                    std::to_string(requestCount++)))
            .string();
    const std::string input = stem + ".txt";
    const std::string log = stem + ".log";
    if (!writeWholeFile(input, watchStateLines(model), NewFileShared, why)) {
        return false;
    }
    const std::string exporter =
        (std::filesystem::path(executableFolder()) / "plasticarium-export").string();
    int status = 0;
    const bool ran = runProgram(exporter, {"shape", path}, input, log, &status, why);
    // The log has to be read before it is removed; both files go whether or not the exporter ran.
    const std::string said = lastLogLine(log);
    std::filesystem::remove(input, failed);
    std::filesystem::remove(log, failed);
    if (!ran) {
        return false;
    }
    if (status != 0) {
        // The exporter's own name is cut off the front, so "plasticarium-export: no display" is
        // passed on as "no display".
        const std::string prefix = "plasticarium-export: ";
        *why = said.compare(0, prefix.size(), prefix) == 0 ? said.substr(prefix.size()) : said;
        return false;
    }
    *summary = said;
    return true;
}

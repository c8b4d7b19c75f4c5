// Runs every file of the given folders (and the given files) once through a
// fuzz target, in name order: its committed corpus as an ordinary test under
// the sanitizers, without libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> CorpusFiles(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& item : std::filesystem::recursive_directory_iterator(path)) {
                if (item.is_regular_file()) {
                    files.push_back(item.path());
                }
            }
        } else {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::filesystem::path> files = CorpusFiles(argc, argv);
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files given\n");
        return 1;
    }
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        // A buffer of exactly the input's size, so that a read past its end is caught.
        const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[std::max<std::size_t>(read.size(), 1)]);
        std::copy(read.begin(), read.end(), data.get());
        std::printf("%s (%zu bytes)\n", file.c_str(), read.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(data.get(), read.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}

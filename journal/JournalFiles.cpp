// The journal's files, the part common to both systems: paths in UTF-8, the tail of a file, the
// working directory's Logs folder, and when a durable file is forced to the disk. The system's
// own calls are in JournalFilesPosix.cpp and JournalFilesWindows.cpp.
#include <fstream>
#include <system_error>

#include "journal/JournalFiles.h"

namespace rm::journal {

namespace fs = std::filesystem;

namespace {

const char* const kLogsFolder = "Logs";

}  // namespace

fs::path PathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8FromPath(const fs::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

bool ReadTail(const fs::path& path, std::size_t count, std::string& tail, std::uint64_t& size) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    size = static_cast<std::uint64_t>(in.tellg());
    const std::uint64_t from = size > count ? size - count : 0;
    tail.assign(static_cast<std::size_t>(size - from), '\0');
    in.seekg(static_cast<std::streamoff>(from));
    return static_cast<bool>(in.read(tail.data(), static_cast<std::streamsize>(tail.size())));
}

fs::path WorkingLogsFolder() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec || cwd.empty()) {
        return {};
    }
    return cwd / kLogsFolder;
}

DurableFile::~DurableFile() {
    Close();
}

bool DurableFile::SyncDue() {
    return std::chrono::steady_clock::now() - fLastSync >= std::chrono::seconds(1);
}

}  // namespace rm::journal

// Helpers of the settings tests: the shared file helpers, and a file placed in the executable's
// ini folder.
#pragma once

#include <string>

#include "tests/support/TestFiles.h"

namespace rmtest {

// ini/LocalSetting.ini beside the test executable, removed again (with the folder, when this
// created it) at the end of the scope.
class DefaultIniFile {
  public:
    explicit DefaultIniFile(const std::string& bytes) {
        const fs::path dir = ExecutableFolder() / "ini";
        fCreatedDir = !fs::exists(dir);
        fPath = dir / "LocalSetting.ini";
        WriteBytes(fPath, bytes);
    }
    ~DefaultIniFile() {
        std::error_code ec;
        fs::remove(fPath, ec);
        if (fCreatedDir) {
            fs::remove(fPath.parent_path(), ec);
        }
    }
    DefaultIniFile(const DefaultIniFile&) = delete;
    DefaultIniFile& operator=(const DefaultIniFile&) = delete;
    const fs::path& path() const { return fPath; }

  private:
    fs::path fPath;
    bool fCreatedDir = false;
};

}  // namespace rmtest

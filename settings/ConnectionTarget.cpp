#include "settings/ConnectionTarget.h"

#include "platform/Platform.h"
#include "settings/IniSettings.h"
#include "settings/Trim.h"

namespace rm {

namespace {

// Net\ConnectionInfo.ini, with the separator of this platform.
std::string SettingsFileRelative() {
    return std::string("Net") + platform::kPathSeparator + "ConnectionInfo.ini";
}

}  // namespace

std::string Database_GetPathToSettingsFile() {
    std::string dir = platform::WorkingDirectory();
    // Without a working directory the name stays relative; it must not become empty, because an
    // empty name would make the reader fall back to its own default file.
    if (dir.empty()) {
        return SettingsFileRelative();
    }
    if (dir.back() != platform::kPathSeparator) {
        dir += platform::kPathSeparator;
    }
    return dir + SettingsFileRelative();
}

std::string Database_GetSettings() {
    try {
        std::string result;
        std::string DB_HostName;
        std::string DB_Path;
        {
            TIniSettingsLoad SettLoad(Database_GetPathToSettingsFile());
            DB_HostName = SettLoad.GetValue("Connect", "Server", "");
            DB_Path = SettLoad.GetValue("Connect", "Database", "");
        }
        if (!DB_Path.empty()) {
            result = DB_Path;
            if (!DB_HostName.empty()) {
                result = DB_HostName + ":" + DB_Path;
            }
        }
        return result;
    } catch (...) {  // out of memory: no target
        return std::string();
    }
}

std::string GetComputerNetName() {
    try {
        return TrimControl(platform::ComputerName());
    } catch (...) {
        return std::string();
    }
}

}  // namespace rm

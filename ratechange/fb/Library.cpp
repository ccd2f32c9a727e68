// Loading the client library: the platform's loader opens it by file name and looks up
// fb_get_master_interface, nothing else. A loaded library stays loaded for the process; a
// failure raises EOSError with the code and text the operator's workstation shows.
#include <map>
#include <mutex>

#include "Database.h"
#include "internal/Library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace rm::fb {

using Firebird::IMaster;

namespace detail {

namespace {

using GetMasterFn = IMaster* (*)();

#ifdef _WIN32

void* OpenLibrary(const std::string& name) {
    HMODULE h = LoadLibraryA(name.c_str());
    if (!h) {
        const DWORD code = GetLastError();
        char* text = nullptr;
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
        std::string message = text ? text : "";
        LocalFree(text);
        throw EOSError(static_cast<int>(code), message);
    }
    return h;
}

GetMasterFn FindGetMaster(void* library) {
    const auto h = static_cast<HMODULE>(library);
    auto fn = reinterpret_cast<GetMasterFn>(GetProcAddress(h, "fb_get_master_interface"));
    if (!fn) {
        const DWORD code = GetLastError();
        FreeLibrary(h);
        throw EOSError(static_cast<int>(code), "");
    }
    return fn;
}

#else

// The loader of this platform has no system error code: the failures get the codes and texts
// the operator's workstation shows for the same situations.
constexpr int kModuleNotFound = 126;
constexpr int kProcNotFound = 127;
constexpr int kBadModule = 193;

void* OpenLibrary(const std::string& name) {
    dlerror();
    void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* err = dlerror();
        std::string text = err ? err : "";
        // The library itself, or one it needs, is nowhere to be found.
        if (text.find("cannot open shared object file: No such file or directory") !=
            std::string::npos) {
            throw EOSError(kModuleNotFound, "Не найден указанный модуль");
        }
        throw EOSError(kBadModule, text);
    }
    return h;
}

GetMasterFn FindGetMaster(void* library) {
    dlerror();
    auto fn = reinterpret_cast<GetMasterFn>(dlsym(library, "fb_get_master_interface"));
    if (!fn) {
        dlclose(library);
        throw EOSError(kProcNotFound, "Не найдена указанная процедура");
    }
    return fn;
}

#endif

std::mutex gClientsLock;

}  // namespace

const Client& LoadClient(const std::string& name) {
    static std::map<std::string, Client> clients;  // loaded libraries stay loaded
    std::lock_guard lock(gClientsLock);
    if (auto it = clients.find(name); it != clients.end()) {
        return it->second;
    }
    IMaster* master = FindGetMaster(OpenLibrary(name))();
    Client client;
    client.master = master;
    client.util = master->getUtilInterface();
    client.provider = master->getDispatcher();
    return clients.emplace(name, client).first->second;
}

}  // namespace detail

const char* DefaultLibraryName() {
#ifdef _WIN32
    return "fbclient.dll";
#else
    return "libfbclient.so.2";
#endif
}

}  // namespace rm::fb

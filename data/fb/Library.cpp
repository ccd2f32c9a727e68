// Loading the client library: the platform's loader opens it by file name and looks up
// fb_get_master_interface, nothing else. A loaded library stays loaded for the process; a
// failure raises EOSError with the code and text the operator's workstation shows.
#include <map>
#include <mutex>

#include "data/fb/Database.h"
#include "data/fb/internal/Library.h"

#include "platform/Platform.h"

namespace rm::fb {

using Firebird::IMaster;

namespace detail {

namespace {

// The client's own calling convention (stdcall on 32-bit Windows).
using GetMasterFn = IMaster*(ISC_EXPORT*)();

std::mutex gClientsLock;

}  // namespace

const Client& LoadClient(const std::string& name) {
    static std::map<std::string, Client> clients;  // loaded libraries stay loaded
    std::lock_guard lock(gClientsLock);
    if (auto it = clients.find(name); it != clients.end()) {
        return it->second;
    }
    const platform::LibraryProcedure entry =
        platform::LoadLibraryProcedure(name, "fb_get_master_interface");
    if (entry.procedure == nullptr) {
        throw EOSError(entry.errorCode, entry.errorText);
    }
    IMaster* master = reinterpret_cast<GetMasterFn>(entry.procedure)();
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

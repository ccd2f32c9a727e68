// The connection: its attach parameter block, attaching through the loaded client library, and
// closing, which takes down every result, prepared statement and active transaction first.
#include "data/fb/Database.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "data/fb/internal/Impl.h"

namespace rm::fb {

using namespace Firebird;
using detail::DatabaseImpl;

std::vector<std::uint8_t> AttachParameterBlock(const std::vector<std::string>& lines) {
    // The database name is UTF-8, and the client library is told so: without the tag it takes
    // the name for text in the system's code page (the ANSI code page on Windows), and a name
    // with letters outside that code page reaches the wrong file.
    std::vector<std::uint8_t> dpb{isc_dpb_version1, isc_dpb_utf8_filename, 0};
    for (const auto& line : lines) {
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq);
        std::uint8_t item = 0;
        if (key == "lc_ctype") {
            item = isc_dpb_lc_ctype;
        } else if (key == "password") {
            item = isc_dpb_password;
        } else if (key == "user_name") {
            item = isc_dpb_user_name;
        } else {
            continue;
        }
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        const std::size_t length = std::min<std::size_t>(value.size(), 255);
        dpb.push_back(item);
        dpb.push_back(static_cast<std::uint8_t>(length));
        dpb.insert(dpb.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return dpb;
}

namespace {

std::atomic<void (*)()> gExitHook{nullptr};
std::atomic_flag gExitHookRan = ATOMIC_FLAG_INIT;

void RunExitHook() {
    void (*hook)() = gExitHook.load();
    if (hook != nullptr && !gExitHookRan.test_and_set()) {
        hook();
    }
}

}  // namespace

void SetExitHook(void (*hook)()) {
    gExitHook.store(hook);
}

Database::Database(std::string componentPath)
    : LibraryName(DefaultLibraryName()), fImpl(std::make_unique<DatabaseImpl>()) {
    fImpl->componentPath = std::move(componentPath);
}

Database::~Database() {
    Close();
    for (auto* t : fImpl->transactions) {
        t->db = nullptr;
    }
    for (auto* s : fImpl->statements) {
        s->db = nullptr;
    }
}

void Database::SetDBName(const std::string& target) {
    if (Connected()) {
        detail::RaiseDatabaseError(fImpl->componentPath,
                                   "Cannot perform this operation on an active connection");
    }
    fImpl->dbName = target;
}

const std::string& Database::DBName() const {
    return fImpl->dbName;
}

const std::vector<std::string>& Database::DBParams() const {
    return fImpl->params;
}

void Database::SetDBParams(std::vector<std::string> lines) {
    if (Connected()) {
        detail::RaiseDatabaseError(fImpl->componentPath,
                                   "Cannot perform this operation on an active connection");
    }
    fImpl->params = std::move(lines);
}

bool Database::Connected() const {
    return fImpl->Connected();
}

const std::string& Database::ComponentPath() const {
    return fImpl->componentPath;
}

void Database::Open() {
    auto& d = *fImpl;
    if (d.att) {
        return;
    }
    // The library reads the name up to its first NUL: it would open another file than the one
    // named (a settings file's "Database=a.fdb<NUL>b").
    if (d.dbName.find('\0') != std::string::npos) {
        detail::RaiseDatabaseError(d.componentPath, "The database name holds a NUL character");
    }
    const detail::Client& client = detail::LoadClient(LibraryName);
    if (d.client != &client) {
        d.client = &client;
        d.status.reset(client.master->getStatus());
    }
    const auto dpb = AttachParameterBlock(d.params);
    auto st = d.StatusFor(d.componentPath);
    d.att = detail::Ref<IAttachment>(client.provider->attachDatabase(
        &st, d.dbName.c_str(), static_cast<unsigned>(dpb.size()), dpb.data()));
    // Handlers run in the reverse order of their registration: after this one, the hook runs
    // before every exit handler the library has registered so far.
    std::atexit(&RunExitHook);
}

void Database::Close() {
    auto& d = *fImpl;
    if (!d.att) {
        return;
    }
    for (auto* s : d.statements) {
        s->Disconnected();
    }
    for (auto* t : d.transactions) {
        t->RollbackQuietly();
    }
    auto st = d.StatusFor(d.componentPath);
    detail::EndQuietly(d.att, [&st](IAttachment* att) { att->detach(&st); });
}

}  // namespace rm::fb

// The Firebird client library: loaded by file name at the first connect and kept loaded; only
// its master interface is looked up, the rest is reached through it.
#pragma once

#include <firebird/Interface.h>

#include <string>

namespace rm::fb::detail {

struct Client {
    Firebird::IMaster* master = nullptr;
    Firebird::IUtil* util = nullptr;
    Firebird::IProvider* provider = nullptr;
};

// The client library of this file name, loaded at the first call. A failure raises EOSError and
// leaves nothing behind: the next call tries again.
const Client& LoadClient(const std::string& name);

}  // namespace rm::fb::detail

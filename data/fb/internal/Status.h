// The status of the client library's calls, raising by itself: a call that reports an error
// raises EFIBInterBaseError headed by the full name of the component that made the request, so
// no call site looks at a status vector. Also the layer's own errors (EDatabaseError).
#pragma once

#include <firebird/Interface.h>

#include <memory>
#include <string>

#include "data/Errors.h"
#include "data/fb/internal/Library.h"
#include "data/fb/internal/Ref.h"

namespace rm::fb::detail {

// The status object a connection makes once and reuses call after call.
struct StatusDisposer {
    void operator()(Firebird::IStatus* status) const noexcept { status->dispose(); }
};
using StatusHolder = std::unique_ptr<Firebird::IStatus, StatusDisposer>;

class Status : public Firebird::BaseStatusWrapper<Status> {
  public:
    // componentPath must outlive the status: it is the name of the object making the calls.
    Status(const Client& client, Firebird::IStatus* raw, const std::string& componentPath) noexcept
        : BaseStatusWrapper(raw), fClient(client), fPath(componentPath) {}

    // Called by the interfaces' methods after each call.
    static void checkException(Status* status) {
        if (status->dirty && (status->getState() & Firebird::IStatus::STATE_ERRORS)) {
            status->Raise();
        }
    }

  private:
    [[noreturn]] void Raise();

    const Client& fClient;
    const std::string& fPath;
};

// The error of a failed call's status vector: the component path, then the SQL error text of its
// SQLCODE and the library's text of the vector, one sentence a line, all of it in UTF-8.
EFIBInterBaseError StatusError(const Client& client, const intptr_t* vector,
                               const std::string& componentPath);

// EDatabaseError "<own name>: <what>", the own name being the last part of the component path.
[[noreturn]] void RaiseDatabaseError(const std::string& componentPath, const std::string& what);
// "<own name>: Cannot perform this operation on a closed dataset".
[[noreturn]] void RaiseClosed(const std::string& componentPath);

// Runs a call that ends an object and releases it when it succeeds (rollback, close, detach).
// A failure is dropped, and the reference with it: after a lost connection the object is gone
// anyway.
template <typename T, typename Call>
void EndQuietly(Ref<T>& ref, Call&& call) noexcept {
    if (!ref) {
        return;
    }
    try {
        call(ref.Get());
        ref.Ended();
    } catch (...) {
        ref.Reset();
    }
}

}  // namespace rm::fb::detail

// An error as the operator sees it: its type name and text, as the boxes show them and the journal
// records them, and whether it says that the connection went. Shared by the window and the
// console program.
#pragma once

#include <exception>
#include <string>

#include "data/Errors.h"

namespace rm::form {

// The type name the operator sees ("EFIBInterBaseError", "EOSError", ...; "Exception" for an
// error of no type of ours).
inline std::string ErrorTypeName(const std::exception& e) {
    if (const auto* err = dynamic_cast<const EError*>(&e)) {
        return err->TypeName();
    }
    return "Exception";
}

inline std::string ErrorMessage(const std::exception& e) {
    if (const auto* err = dynamic_cast<const EError*>(&e)) {
        return err->Message();
    }
    return e.what();
}

// "<type>:<message>", as a failed run reports an error and the journal records it.
inline std::string ErrorText(const std::exception& e) {
    return ErrorTypeName(e) + ":" + ErrorMessage(e);
}

// The error says that the connection to the server went.
inline bool ConnectionLost(const std::exception& e) {
    const auto* err = dynamic_cast<const EFIBInterBaseError*>(&e);
    return err != nullptr && err->ConnectionLost();
}

}  // namespace rm::form

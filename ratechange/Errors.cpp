// The error types: the message texts of EOSError and the status codes EFIBInterBaseError carries.
#include "Errors.h"

#include <algorithm>

#include "Platform.h"

namespace rm {

EOSError::EOSError(int code, const std::string& systemText)
    : EError("EOSError", platform::OsErrorText(code, systemText)), fCode(code) {}

bool EFIBInterBaseError::HasGdsCode(long code) const noexcept {
    return std::find(fGdsCodes.begin(), fGdsCodes.end(), code) != fGdsCodes.end();
}

}  // namespace rm

// The error types: the message texts of EOSError and the status codes EFIBInterBaseError carries.
#include "Errors.h"

#include <ibase.h>

#include <algorithm>

namespace rm {

namespace {

std::string OsErrorMessage(int code, const std::string& systemText) {
    if (code == 0)
        return "A call to an OS function failed";
    // The system's text loses its trailing blanks, line breaks and full stops.
    std::string text = systemText;
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        if (c > 32 && c != '.')
            break;
        text.pop_back();
    }
    return "System Error.  Code: " + std::to_string(code) + ".\r\n" + text;
}

}  // namespace

EOSError::EOSError(int code, const std::string& systemText)
    : EError("EOSError", OsErrorMessage(code, systemText)), fCode(code) {}

bool EFIBInterBaseError::HasGdsCode(long code) const noexcept {
    return std::find(fGdsCodes.begin(), fGdsCodes.end(), code) != fGdsCodes.end();
}

bool EFIBInterBaseError::ConnectionLost() const noexcept {
    static constexpr long kLost[] = {isc_network_error,      isc_net_read_err, isc_net_write_err,
                                     isc_lost_db_connection, isc_conn_lost,    isc_att_shutdown,
                                     isc_net_server_shutdown};
    return std::any_of(std::begin(kLost), std::end(kLost),
                       [this](long code) { return HasGdsCode(code); });
}

}  // namespace rm

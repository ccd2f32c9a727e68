// The error types: the message texts of EOSError and the status codes EFIBInterBaseError carries.
#include "data/Errors.h"

#include <ibase.h>

#include <algorithm>

#include "platform/Platform.h"

namespace rm {

// EOSError takes its message from platform::OsErrorText, built from the code and the system text.
// EFIBInterBaseError answers its questions by searching the status vector's ISC codes in any
// position. ConnectionLost is true when any of the seven listed network or shutdown codes appears.
// ServerNotAnswering is true only for isc_network_error.
EOSError::EOSError(int code, const std::string& systemText)
    : EError("EOSError", platform::OsErrorText(code, systemText)), fCode(code) {}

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

bool EFIBInterBaseError::ServerNotAnswering() const noexcept {
    // isc_network_error is also in ConnectionLost's list, so whenever this is true, ConnectionLost
    // is true as well.
    return HasGdsCode(isc_network_error);
}

}  // namespace rm

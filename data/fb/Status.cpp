// Error texts. A status vector becomes EFIBInterBaseError: the component path and ":", then the
// server's SQL error text of the SQLCODE, then the client library's text of each status entry,
// each a sentence of its own line. Also the layer's own EDatabaseError texts.
#include <algorithm>

#include "data/fb/internal/Status.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"

namespace rm::fb::detail {

using namespace Firebird;

namespace {

// The SQLCODE of the error codes this utility meets whose status vector carries none (the
// client library holds this mapping; its headers do not).
long SqlCodeOf(ISC_STATUS code) {
    switch (code) {
        case isc_deadlock:
        case isc_lock_conflict:
        case isc_update_conflict:
        case isc_lock_timeout:
            return -913;
        case isc_no_dup:
        case isc_unique_key_violation:
            return -803;
        case isc_not_valid:
            return -625;
        case isc_foreign_key:
            return -530;
        case isc_no_priv:
            return -551;
        case isc_check_constraint:
            return -297;
        case isc_read_only_trans:
            return -817;
        case isc_except:
            return -836;
        case isc_convert_error:
            return -413;
        case isc_arith_except:
            return -802;
        case isc_dsql_relation_err:
            return -204;
        case isc_dsql_field_err:
            return -206;
        case isc_dsql_token_unk_err:
        case isc_dsql_error:
            return -104;
        case isc_bad_db_handle:
        case isc_bad_segstr_handle:
        case isc_bad_trans_handle:
        case isc_bad_db_format:
        case isc_io_error:
        case isc_unavailable:
        case isc_connect_reject:
        case isc_login:
        case isc_shutdown:
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_io_open_err:
        case isc_bad_dpb_content:
            return -902;
        default:
            return 0;
    }
}

std::string FormatVector(const Client& client, const intptr_t* vector) {
    IStatus* st = client.master->getStatus();
    st->setErrors(vector);
    std::string text(2048, '\0');
    const unsigned n =
        client.util->formatStatus(text.data(), static_cast<unsigned>(text.size()), st);
    st->dispose();
    text.resize(std::min<std::size_t>(n, text.size()));
    if (auto z = text.find('\0'); z != std::string::npos) {
        text.resize(z);
    }
    return text;
}

// The SQL error text of an SQLCODE, from the client library's message file.
std::string SqlCodeText(const Client& client, long sqlCode) {
    if (sqlCode == 0) {
        return {};
    }
    const long number = sqlCode < 0 ? 1000 + sqlCode : sqlCode;
    if (number < 0 || number > 0x3FFF) {
        return {};
    }
    // The message code of that number in the SQL facility (the headers name neither).
    constexpr intptr_t kIscMask = 0x14000000;
    constexpr intptr_t kSqlFacility = 13;
    // Some of these texts name an object ("@1"); the SQLCODE alone carries none, so each
    // placeholder gets an empty text instead of the library's "missing argument" remark.
    static const char kNone[] = "";
    const auto none = reinterpret_cast<intptr_t>(kNone);
    const intptr_t vector[] = {isc_arg_gds,    kIscMask | (kSqlFacility << 16) | number,
                               isc_arg_string, none,
                               isc_arg_string, none,
                               isc_arg_string, none,
                               isc_arg_string, none,
                               isc_arg_string, none,
                               isc_arg_end};
    std::string text = FormatVector(client, vector);
    if (text.rfind("unknown ISC error", 0) == 0 || text.rfind("Unknown ISC error", 0) == 0 ||
        text.find("not found") != std::string::npos) {
        return {};
    }
    return text;
}

// One piece of the message: trimmed, its first Latin letter raised, ended by a full stop and a
// line break; an empty piece adds nothing.
void AppendPiece(std::string& out, std::string piece) {
    while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= 32) {
        piece.pop_back();
    }
    std::size_t start = 0;
    while (start < piece.size() && static_cast<unsigned char>(piece[start]) <= 32) {
        ++start;
    }
    piece.erase(0, start);
    if (piece.empty()) {
        return;
    }
    if (piece[0] >= 'a' && piece[0] <= 'z') {
        piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
    }
    if (piece.back() != '.') {
        piece += '.';
    }
    out += piece;
    out += "\r\n";
}

}  // namespace

EFIBInterBaseError StatusError(const Client& client, const intptr_t* v, const std::string& path) {
    std::vector<long> gds;
    long sqlCode = 0;
    for (const intptr_t* p = v; p && *p != isc_arg_end;) {
        const intptr_t tag = *p++;
        if (tag == isc_arg_cstring) {  // length and text
            p += 2;
            continue;
        }
        const intptr_t arg = *p++;
        if (tag == isc_arg_gds) {
            gds.push_back(static_cast<long>(arg));
            if (arg == isc_sqlerr && p[0] == isc_arg_number && sqlCode == 0) {
                sqlCode = static_cast<long>(p[1]);
            }
        }
    }
    if (sqlCode == 0) {
        for (long code : gds) {
            if ((sqlCode = SqlCodeOf(code)) != 0) {
                break;
            }
        }
    }

    std::string message = path + ":\r\n";
    AppendPiece(message, SqlCodeText(client, sqlCode));
    const std::string all = FormatVector(client, v);
    std::size_t pos = 0;
    while (pos <= all.size()) {
        std::size_t end = all.find('\n', pos);
        if (end == std::string::npos) {
            end = all.size();
        }
        std::string line = all.substr(pos, end - pos);
        if (!line.empty() && line[0] == '-') {
            line.erase(0, 1);
        }
        // The server's texts come in UTF-8 (lc_ctype); the system's text of an error code the
        // client library adds itself (Windows: "Соединение отвергнуто.") comes in the system's
        // 8-bit code page.
        if (!utf8::Valid(line)) {
            line = platform::AnsiToUtf8(line);
        }
        AppendPiece(message, line);
        pos = end + 1;
    }
    return EFIBInterBaseError(message, static_cast<int>(sqlCode), std::move(gds));
}

namespace {

std::string ShortName(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

}  // namespace

void Status::Raise() {
    EFIBInterBaseError error = StatusError(fClient, status->getErrors(), fPath);
    clearException();  // the reused status object starts the next call clean
    throw error;
}

void RaiseDatabaseError(const std::string& componentPath, const std::string& what) {
    throw EDatabaseError(ShortName(componentPath) + ": " + what);
}

void RaiseClosed(const std::string& componentPath) {
    RaiseDatabaseError(componentPath, "Cannot perform this operation on a closed dataset");
}

}  // namespace rm::fb::detail

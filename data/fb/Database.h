// The connection to a Firebird database: the client library loaded at the first Open() (and
// tried again at the next one after a failure), the attach parameter lines, the target; closing
// ends every result and rolls back every active transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Errors.h"

namespace rm::fb {

namespace detail {
struct DatabaseImpl;
struct Access;
}  // namespace detail

// Sets what runs when the process ends through exit() while the client library is loaded,
// before the library's own exit handlers: they shut the library down and, with attachments still
// open (the program ended from inside its message loop, say), may crash doing it. The hook may
// end the process itself. Registered anew after every attach, since an attach may load more of
// the library (its providers), each with exit handlers of its own; the hook runs at most once.
void SetExitHook(void (*hook)());

// Default client library file name of this platform.
const char* DefaultLibraryName();  // "libfbclient.so.2" on Linux, "fbclient.dll" on Windows

// The attach parameter block of "name=value" lines: isc_dpb_version1, then one string item per
// line of a known name (lc_ctype, password, user_name), in the order of the lines. Lines of
// other names are left out.
std::vector<std::uint8_t> AttachParameterBlock(const std::vector<std::string>& lines);

class Database {
  public:
    // componentPath: full component name heading its error messages ("RatemendForm.Database").
    explicit Database(std::string componentPath = "RatemendForm.Database");
    ~Database();  // Close(); never throws
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Connection target: path alone or host:path (host/port:path too). Only while closed.
    void SetDBName(const std::string& target);
    const std::string& DBName() const;
    // The attach parameter lines, e.g. "lc_ctype=UTF-8"; none until set. Only while closed.
    const std::vector<std::string>& DBParams() const;
    void SetDBParams(std::vector<std::string> lines);
    int SQLDialect() const { return 3; }
    std::string LibraryName;  // defaults to DefaultLibraryName()

    // Loads the library when needed, attaches. Throws EOSError / EFIBInterBaseError and stays
    // closed on failure.
    void Open();
    bool Connected() const;
    // Closes every open dataset's cursor, rolls back every active transaction, detaches.
    // Never throws (errors on a lost connection are dropped: the attachment is gone anyway).
    void Close();

    const std::string& ComponentPath() const;

  private:
    friend struct detail::Access;
    std::unique_ptr<detail::DatabaseImpl> fImpl;
};

}  // namespace rm::fb

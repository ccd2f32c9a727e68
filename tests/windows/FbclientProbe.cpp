// A probe of a Firebird client library for Windows (fbclient.dll), run under Wine by
// scripts/check-fbclient-windows.sh: loads fbclient.dll from the probe's own folder, attaches
// through the OO API to DATABASE with lc_ctype UTF8, prints the versions the client reports
// (client, server, wire), runs "select count(*) from rdb$relations", prints the count and
// detaches.
//
//   fbclient_probe.exe DATABASE [USER PASSWORD]      (USER and PASSWORD: SYSDBA, vorplin)
//
// Exit status: 0 done; 1 a Firebird error (its text, as the client formats it, on stderr);
// 2 the library could not be loaded or has no fb_get_master_interface; 3 wrong arguments.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Firebird;

using MasterFn = IMaster*(ISC_EXPORT*)();

std::wstring OwnFolder() {
    std::vector<wchar_t> buf(32768);
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    std::wstring path(buf.data(), n);
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::string Narrow(const std::wstring& s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) {
        WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, out.data(), n, nullptr, nullptr);
    }
    return out;
}

// The client's own text of an error, as a program would show it.
bool Failed(IUtil* util, CheckStatusWrapper& st, const char* what) {
    if ((st.getState() & IStatus::STATE_ERRORS) == 0) {
        return false;
    }
    char text[2048] = {};
    util->formatStatus(text, sizeof text, &st);
    std::fprintf(stderr, "fbclient_probe: %s failed: %s\n", what, text);
    return true;
}

// getFbVersion's lines: the client library's version, then the server's and the wire's.
class VersionLines : public IVersionCallbackImpl<VersionLines, CheckStatusWrapper> {
  public:
    void callback(CheckStatusWrapper*, const char* text) override {
        std::printf("fbclient_probe: version: %s\n", text);
    }
};

int Probe(IMaster* master, const char* database, const char* user, const char* password) {
    IUtil* util = master->getUtilInterface();
    IStatus* status = master->getStatus();
    CheckStatusWrapper st(status);
    int result = 1;

    IXpbBuilder* dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, user);
    dpb->insertString(&st, isc_dpb_password, password);
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    IAttachment* att = nullptr;
    if (!Failed(util, st, "building the DPB")) {
        att = master->getDispatcher()->attachDatabase(&st, database, dpb->getBufferLength(&st),
                                                      dpb->getBuffer(&st));
    }
    dpb->dispose();
    if (Failed(util, st, "attach") || att == nullptr) {
        status->dispose();
        return 1;
    }
    std::printf("fbclient_probe: attached to %s as %s\n", database, user);

    VersionLines versions;
    util->getFbVersion(&st, att, &versions);
    Failed(util, st, "getFbVersion");

    const char* sql = "select count(*) from rdb$relations";
    ITransaction* tra = att->startTransaction(&st, 0, nullptr);
    IStatement* stmt = nullptr;
    IMessageMetadata* out = nullptr;
    if (!Failed(util, st, "start transaction")) {
        stmt =
            att->prepare(&st, tra, 0, sql, SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    }
    if (stmt != nullptr && !Failed(util, st, "prepare")) {
        out = stmt->getOutputMetadata(&st);
    }
    if (out != nullptr && !Failed(util, st, "output metadata")) {
        std::vector<unsigned char> row(out->getMessageLength(&st));
        const unsigned type = out->getType(&st, 0) & ~1u;
        const unsigned offset = out->getOffset(&st, 0);
        stmt->execute(&st, tra, nullptr, nullptr, out, row.data());
        if (!Failed(util, st, "execute")) {
            if (type == SQL_INT64) {
                long long count = 0;
                std::memcpy(&count, row.data() + offset, sizeof count);
                std::printf("fbclient_probe: %s: %lld\n", sql, count);
                result = 0;
            } else {
                std::fprintf(stderr, "fbclient_probe: %s: unexpected column type %u\n", sql, type);
            }
        }
        out->release();
    }
    if (stmt != nullptr) {
        stmt->free(&st);
        Failed(util, st, "free statement");
    }
    if (tra != nullptr) {
        tra->commit(&st);
        Failed(util, st, "commit");
    }
    att->detach(&st);
    if (Failed(util, st, "detach")) {
        att->release();
        result = 1;
    } else {
        std::printf("fbclient_probe: detached\n");
    }
    status->dispose();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: fbclient_probe DATABASE [USER PASSWORD]\n");
        return 3;
    }
    const std::wstring dll = OwnFolder() + L"fbclient.dll";
    // The full path, and the DLL's own folder first for what it loads in turn.
    const HMODULE lib = LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (lib == nullptr) {
        std::fprintf(stderr, "fbclient_probe: cannot load %s: error %lu\n", Narrow(dll).c_str(),
                     GetLastError());
        return 2;
    }
    const FARPROC proc = GetProcAddress(lib, "fb_get_master_interface");
    if (proc == nullptr) {
        std::fprintf(stderr, "fbclient_probe: %s has no fb_get_master_interface\n",
                     Narrow(dll).c_str());
        return 2;
    }
    std::printf("fbclient_probe: loaded %s\n", Narrow(dll).c_str());
    // Through void (*)(), to which any procedure's type may be cast without a warning.
    const auto getMaster = reinterpret_cast<MasterFn>(reinterpret_cast<void (*)()>(proc));
    IMaster* master = getMaster();
    const int result =
        Probe(master, argv[1], argc == 4 ? argv[2] : "SYSDBA", argc == 4 ? argv[3] : "vorplin");
    std::fflush(stdout);
    return result;
}

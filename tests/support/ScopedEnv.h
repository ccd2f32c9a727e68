// An environment variable set (or unset, with nullptr) for one scope, and one read. Names and
// values are UTF-8 on every platform.
#pragma once

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <filesystem>
#endif

namespace rm::test {

#ifdef _WIN32
// UTF-8 to the wide text of Windows and back, through the standard library (no <windows.h>
// here: this header may come after the window surface's names).
namespace env_detail {
inline std::wstring Wide(const char* utf8) {
    const std::string s(utf8);
    return std::filesystem::path(std::u8string(s.begin(), s.end())).wstring();
}
inline std::string Utf8(const wchar_t* wide) {
    const std::u8string s = std::filesystem::path(wide).u8string();
    return std::string(s.begin(), s.end());
}
}  // namespace env_detail
#endif

// The value of an environment variable; empty when it is not set.
inline std::string EnvOrEmpty(const char* name) {
#ifdef _WIN32
    const wchar_t* value = _wgetenv(env_detail::Wide(name).c_str());
    return value ? env_detail::Utf8(value) : "";
#else
    const char* value = std::getenv(name);
    return value ? value : "";
#endif
}

// Sets an environment variable of this process, or removes it (nullptr). Windows: through the
// C runtime, which keeps the process's own environment in step (what a DLL reads).
inline bool SetEnv(const char* name, const char* value) {
#ifdef _WIN32
    return _wputenv_s(env_detail::Wide(name).c_str(),
                      env_detail::Wide(value ? value : "").c_str()) == 0;
#else
    return value ? ::setenv(name, value, 1) == 0 : ::unsetenv(name) == 0;
#endif
}

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : fName(name) {
        fHad = HasEnv(name);
        fOld = EnvOrEmpty(name);
        Set(value);
    }
    ~ScopedEnv() { Set(fHad ? fOld.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    static bool HasEnv(const char* name) {
#ifdef _WIN32
        return _wgetenv(env_detail::Wide(name).c_str()) != nullptr;
#else
        return std::getenv(name) != nullptr;
#endif
    }
    void Set(const char* value) {
        SetEnv(fName.c_str(), value);
    }
    std::string fName;
    std::string fOld;
    bool fHad = false;
};

}  // namespace rm::test

// An environment variable set (or unset, with nullptr) for one scope, and one read.
#pragma once

#include <cstdlib>
#include <string>

namespace rm::test {

// The value of an environment variable; empty when it is not set.
inline std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : fName(name) {
        if (const char* old = std::getenv(name)) {
            fOld = old;
            fHad = true;
        }
        Set(value);
    }
    ~ScopedEnv() { Set(fHad ? fOld.c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const char* value) {
        if (value) {
            ::setenv(fName.c_str(), value, 1);
        } else {
            ::unsetenv(fName.c_str());
        }
    }
    std::string fName;
    std::string fOld;
    bool fHad = false;
};

}  // namespace rm::test

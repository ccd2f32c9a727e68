// An environment variable set (or unset, with nullptr) for one scope.
#pragma once

#include <cstdlib>
#include <string>

namespace rm::test {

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

// A counted reference to an interface of the Firebird client library (IReferenceCounted):
// adopts the reference a call hands out, adds one per copy, releases its own when it goes.
#pragma once

#include <utility>

namespace rm::fb::detail {

template <typename T>
class Ref {
  public:
    Ref() noexcept = default;
    explicit Ref(T* adopted) noexcept : fPtr(adopted) {}
    Ref(const Ref& other) noexcept : fPtr(other.fPtr) {
        if (fPtr) {
            fPtr->addRef();
        }
    }
    Ref(Ref&& other) noexcept : fPtr(std::exchange(other.fPtr, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(fPtr, other.fPtr);
        return *this;
    }
    ~Ref() { Reset(); }

    void Reset() noexcept {
        if (T* p = std::exchange(fPtr, nullptr)) {
            p->release();
        }
    }
    // A successful ending call (commit, rollback, close, detach) releases the interface inside
    // the library: the pointer is only forgotten.
    void Ended() noexcept { fPtr = nullptr; }

    T* Get() const noexcept { return fPtr; }
    T* operator->() const noexcept { return fPtr; }
    explicit operator bool() const noexcept { return fPtr != nullptr; }

  private:
    T* fPtr = nullptr;
};

}  // namespace rm::fb::detail

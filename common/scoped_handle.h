#pragma once

#include <utility>

// Owns one handle of any kind (a kernel handle, a registry key, a descriptor,
// memory the system allocated) and gives it back when it goes, in the manner of
// Chromium's ScopedGeneric. Move-only. The traits type says what a handle is:
//
//   struct Traits {
//       static Handle InvalidValue() noexcept;  // what an empty owner holds
//       static void Free(Handle) noexcept;      // gives a valid handle back
//       static bool IsValid(Handle) noexcept;   // optional: when more than the
//                                               // invalid value means "none"
//   };
//
// An owner is then one line: `using RegistryKey = ScopedHandle<HKEY, NullHandleTraits<HKEY, &::RegCloseKey>>;`
template <typename Handle, typename Traits>
class ScopedHandle {
public:
    ScopedHandle() noexcept = default;
    explicit ScopedHandle(Handle value) noexcept : value_(value) {}
    ~ScopedHandle() { FreeIfValid(value_); }

    ScopedHandle(ScopedHandle&& other) noexcept : value_(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept
    {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    [[nodiscard]] Handle Get() const noexcept { return value_; }
    [[nodiscard]] bool IsValid() const noexcept { return IsValidValue(value_); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Gives up ownership without freeing; the owner is empty afterwards.
    [[nodiscard]] Handle Release() noexcept { return std::exchange(value_, Traits::InvalidValue()); }

    // Frees the handle held (if any) and takes `value`. Taking the handle
    // already held changes nothing: freeing it first would leave it dangling.
    void Reset(Handle value = Traits::InvalidValue()) noexcept
    {
        if (value == value_) {
            return;
        }
        FreeIfValid(std::exchange(value_, value));
    }

    static bool IsValidValue(Handle value) noexcept
    {
        if constexpr (requires { Traits::IsValid(value); }) {
            return Traits::IsValid(value);
        } else {
            return value != Traits::InvalidValue();
        }
    }

private:
    static void FreeIfValid(Handle value) noexcept
    {
        if (IsValidValue(value)) {
            Traits::Free(value);
        }
    }

    Handle value_ = Traits::InvalidValue();
};

// The traits of most handles: null when empty, given back by one function,
// such as ::RegCloseKey or ::LocalFree (whose result says nothing worth acting
// on when the handle goes).
template <typename Handle, auto free>
struct NullHandleTraits {
    static Handle InvalidValue() noexcept { return nullptr; }
    static void Free(Handle handle) noexcept { free(handle); }
};

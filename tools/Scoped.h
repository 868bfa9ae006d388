#pragma once
// Owners for Win32 handles and COM pointers: each closes what it holds exactly once.
#include <objbase.h>
#include <windows.h>

#include <type_traits>
#include <utility>

// A kernel handle; both NULL and INVALID_HANDLE_VALUE mean "none".
class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() {
        if (Valid()) CloseHandle(handle_);
    }
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    // Closes the handle now; false when the system reports an error in closing it.
    [[nodiscard]] bool Close() { return !Valid() || CloseHandle(std::exchange(handle_, nullptr)); }

private:
    HANDLE handle_ = nullptr;
};

class ScopedRegKey {
public:
    ScopedRegKey() = default;
    ScopedRegKey(ScopedRegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    ScopedRegKey& operator=(ScopedRegKey&& other) noexcept {
        std::swap(key_, other.key_);
        return *this;
    }
    ScopedRegKey(const ScopedRegKey&) = delete;
    ScopedRegKey& operator=(const ScopedRegKey&) = delete;
    ~ScopedRegKey() {
        if (key_) RegCloseKey(key_);
    }
    [[nodiscard]] bool Open(HKEY root, const char* path, REGSAM access) {
        return RegOpenKeyExA(root, path, 0, access, Put()) == ERROR_SUCCESS;
    }
    [[nodiscard]] bool Create(HKEY root, const char* path, REGSAM access) {
        return RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, Put(), nullptr) ==
               ERROR_SUCCESS;
    }
    HKEY Get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY* Put() {
        if (key_) RegCloseKey(std::exchange(key_, nullptr));
        return &key_;
    }
    HKEY key_ = nullptr;
};

// A COM interface pointer, released once.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (ptr_) ptr_->Release();
    }
    T* operator->() const { return ptr_; }
    T* Get() const { return ptr_; }
    void** PutVoid() {
        if (ptr_) std::exchange(ptr_, nullptr)->Release();
        return reinterpret_cast<void**>(&ptr_);
    }

private:
    T* ptr_ = nullptr;
};

// The COM apartment of the GUI thread; uninitialised only when initialising succeeded.
class ScopedCom {
public:
    ScopedCom() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
    ScopedCom(const ScopedCom&) = delete;
    ScopedCom& operator=(const ScopedCom&) = delete;
    ~ScopedCom() {
        if (initialised_) CoUninitialize();
    }
    bool Initialised() const { return initialised_; }

private:
    bool initialised_;
};

static_assert(!std::is_copy_constructible_v<ScopedHandle>);
static_assert(!std::is_copy_constructible_v<ScopedRegKey>);
static_assert(!std::is_copy_constructible_v<ComPtr<IUnknown>>);

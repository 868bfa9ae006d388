#pragma once
// Puts a stand-in in place of one function that this test program imports from a DLL, for its
// own calls (the setup tools are linked into it): the entry of the program's import address
// table is replaced, and restored at the end. It lets a test make a system call fail the way a
// network share or another program would, and look at the system's state at that moment.
#include <windows.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

class ImportHook {
public:
    ImportHook(const char* dll, const char* function, void* replacement) {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
             ++entry) {
            if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
                base + (entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk));
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
                slot_ = reinterpret_cast<void**>(&slots->u1.Function);
                original_ = *slot_;
                Write(replacement);
                return;
            }
        }
        throw std::runtime_error(std::string("this program does not import ") + function);
    }
    // The hook where this program imports the function, else null.
    static std::unique_ptr<ImportHook> IfImported(const char* dll, const char* function, void* replacement) {
        try {
            return std::make_unique<ImportHook>(dll, function, replacement);
        } catch (const std::runtime_error&) {
            return nullptr;
        }
    }
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    ~ImportHook() { Write(original_); }

    // The function as imported, for the stand-in to call.
    void* Original() const { return original_; }

private:
    void Write(void* value) {
        DWORD protection = 0;
        VirtualProtect(slot_, sizeof(*slot_), PAGE_READWRITE, &protection);
        *slot_ = value;
        VirtualProtect(slot_, sizeof(*slot_), protection, &protection);
    }
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

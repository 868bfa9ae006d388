// The program's code entered on a stack aligned to 4 bytes only, as 32-bit Windows may enter it:
// the checksum, and every callback that the UI layer hands to Windows (window procedures, dialog
// procedures, window enumerations), each called through a stub that misaligns the stack by 4, 8
// and 12 bytes. On a processor that runs 32-bit code, an SSE access that needs 16-byte alignment
// then faults and the test program dies. qemu-i386 does not enforce the alignment: there the
// tests still run everything misaligned and check the results, and then report themselves
// skipped, as they show nothing about alignment.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Driver.h"
#include "ImportHook.h"
#include "MisalignedCall.h"
#include "tools/Crc32.h"
#include "ui/BitBtn.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/FolderDialog.h"
#include "ui/Form.h"
#include "ui/Gauge.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/Panel.h"
#include "ui/RadioGroup.h"

namespace {

const uint32_t kMisalignments[] = {4, 8, 12};

std::string NotEnforced() {
    return "ran misaligned, but this processor does not fault on every misaligned SSE access (" + SseAlignmentFaults() +
           "; qemu-i386 does not enforce the alignment): only a machine that runs 32-bit code natively can show "
           "the fault";
}

uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Bytes i * 7 mod 251, as the checksum's own tests use.
std::vector<unsigned char> Pattern(size_t size) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 % 251);
    return bytes;
}

uint32_t __stdcall SumOfThree(uint32_t a, uint32_t b, uint32_t c) { return a + 2 * b + 3 * c; }

TEST(MisalignedCall, EntersTheCalleeWithTheStackAsAsked) {
    const uint32_t args[] = {1, 2, 3};
    for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
        SCOPED_TRACE(misalign);
        EXPECT_EQ(CallMisaligned(reinterpret_cast<const void*>(&StackAtCall), nullptr, 0, misalign) % 16,
                  (16 - misalign) % 16);
        EXPECT_EQ(CallMisaligned(reinterpret_cast<const void*>(&StackAtCall), args, 3, misalign) % 16,
                  (16 - misalign) % 16);
        EXPECT_EQ(CallMisaligned(reinterpret_cast<const void*>(&SumOfThree), args, 3, misalign), 14u)
            << "a callee that pops its arguments";
    }
}

TEST(MisalignedStack, ChecksumGivesTheTablesValues) {
    const bool folds = CanFoldCrc32();
    // One stream of 64-byte steps; four streams from kCrc32StreamsFrom on.
    for (size_t size : {size_t{64}, size_t{1000}, size_t{100000}, kCrc32StreamsFrom + 77}) {
        std::vector<unsigned char> bytes = Pattern(size);
        const uint32_t expected = Crc32ByTable(bytes.data(), size);
        const uint32_t args[] = {Word(bytes.data()), static_cast<uint32_t>(size), 0};
        for (uint32_t misalign : kMisalignments) {
            SCOPED_TRACE(testing::Message() << size << " bytes, misaligned by " << misalign);
            EXPECT_EQ(CallMisaligned(reinterpret_cast<const void*>(&Crc32), args, 3, misalign), expected);
            if (folds) {
                EXPECT_EQ(CallMisaligned(reinterpret_cast<const void*>(&Crc32ByFolding), args, 3, misalign), expected);
            }
        }
    }
    if (!folds) GTEST_SKIP() << "this processor has no PCLMULQDQ: the folding, the SSE code, never runs here";
    if (!ProcessorEnforcesSseAlignment()) GTEST_SKIP() << NotEnforced();
}

// Every callback that the UI layer hands to Windows, swapped in the import table for a stand-in
// that calls it through the misaligning stub: window classes, subclassed controls, dialogs and
// window enumerations.
class MisalignedCallbacks {
public:
    MisalignedCallbacks()
        : registerClass_("user32.dll", "RegisterClassExW", reinterpret_cast<void*>(&RegisterClassStandIn)),
          classInfo_("user32.dll", "GetClassInfoExW", reinterpret_cast<void*>(&GetClassInfoStandIn)),
          setWindowLong_("user32.dll", "SetWindowLongW", reinterpret_cast<void*>(&SetWindowLongStandIn)),
          dialogBox_("user32.dll", "DialogBoxIndirectParamW", reinterpret_cast<void*>(&DialogBoxStandIn)),
          enumChildren_("user32.dll", "EnumChildWindows", reinterpret_cast<void*>(&EnumChildrenStandIn)),
          enumThread_("user32.dll", "EnumThreadWindows", reinterpret_cast<void*>(&EnumThreadStandIn)) {
        self_ = this;
    }
    MisalignedCallbacks(const MisalignedCallbacks&) = delete;
    MisalignedCallbacks& operator=(const MisalignedCallbacks&) = delete;
    ~MisalignedCallbacks() {
        // Classes registered with the stand-in procedure go, so later tests register their own.
        for (const auto& [name, proc] : classProcs_) UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr));
        self_ = nullptr;
    }

    uint32_t Misalign = 4;
    // How often the program's code was entered through the stub, by kind of callback.
    int WindowCalls = 0, DialogCalls = 0, EnumCalls = 0;
    // Classes that could not be registered again with the stand-in procedure, or whose
    // procedure was not known to it.
    std::vector<std::wstring> Unwrapped;

private:
    template <class Function>
    static Function Original(const ImportHook& hook) {
        return reinterpret_cast<Function>(hook.Original());
    }
    static bool InThisProgram(const void* code) {
        auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
        auto* nt =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        auto* at = static_cast<const BYTE*>(code);
        return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
    }
    static uint32_t Call(const void* function, std::initializer_list<uint32_t> args) {
        return CallMisaligned(function, args.begin(), args.size(), self_->Misalign);
    }

    static LRESULT CALLBACK WindowTrampoline(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        WNDPROC proc = nullptr;
        if (auto sub = self_->subclassProcs_.find(hwnd); sub != self_->subclassProcs_.end()) {
            proc = sub->second;
        } else {
            wchar_t name[256] = {};
            GetClassNameW(hwnd, name, 256);
            auto known = self_->classProcs_.find(name);
            if (known == self_->classProcs_.end()) {
                self_->Unwrapped.push_back(name);
                return DefWindowProcW(hwnd, message, wParam, lParam);
            }
            proc = known->second;
        }
        ++self_->WindowCalls;
        LRESULT result = Call(reinterpret_cast<const void*>(proc),
                              {Word(hwnd), message, wParam, Word(reinterpret_cast<void*>(lParam))});
        if (message == WM_NCDESTROY) self_->subclassProcs_.erase(hwnd);
        return result;
    }
    static ATOM WINAPI RegisterClassStandIn(const WNDCLASSEXW* cls) {
        WNDCLASSEXW wrapped = *cls;
        self_->classProcs_[cls->lpszClassName] = cls->lpfnWndProc;
        wrapped.lpfnWndProc = &WindowTrampoline;
        UnregisterClassW(cls->lpszClassName, cls->hInstance);  // registered by an earlier test
        ATOM atom = Original<decltype(&RegisterClassExW)>(self_->registerClass_)(&wrapped);
        if (!atom) self_->Unwrapped.push_back(cls->lpszClassName);
        return atom;
    }
    // Every class of the layer registers again, with the stand-in procedure.
    static BOOL WINAPI GetClassInfoStandIn(HINSTANCE, LPCWSTR, WNDCLASSEXW*) { return FALSE; }
    static LONG WINAPI SetWindowLongStandIn(HWND hwnd, int index, LONG value) {
        auto set = Original<decltype(&SetWindowLongW)>(self_->setWindowLong_);
        const void* proc = reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
        if (index != GWLP_WNDPROC) return set(hwnd, index, value);
        if (!InThisProgram(proc)) {
            self_->subclassProcs_.erase(hwnd);
            return set(hwnd, index, value);
        }
        self_->subclassProcs_[hwnd] = reinterpret_cast<WNDPROC>(value);
        return set(hwnd, index, static_cast<LONG>(Word(reinterpret_cast<void*>(&WindowTrampoline))));
    }

    static INT_PTR CALLBACK DialogTrampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        auto known = self_->dialogProcs_.find(dialog);
        // The first message of a dialog comes while it is being made, from the newest call.
        DLGPROC proc = known != self_->dialogProcs_.end() ? known->second : self_->pendingDialogs_.back();
        self_->dialogProcs_[dialog] = proc;
        ++self_->DialogCalls;
        INT_PTR result = Call(reinterpret_cast<const void*>(proc),
                              {Word(dialog), message, wParam, Word(reinterpret_cast<void*>(lParam))});
        if (message == WM_NCDESTROY) self_->dialogProcs_.erase(dialog);
        return result;
    }
    static INT_PTR WINAPI DialogBoxStandIn(HINSTANCE instance, LPCDLGTEMPLATEW form, HWND owner, DLGPROC proc,
                                           LPARAM param) {
        self_->pendingDialogs_.push_back(proc);
        INT_PTR result = Original<decltype(&DialogBoxIndirectParamW)>(self_->dialogBox_)(instance, form, owner,
                                                                                         &DialogTrampoline, param);
        self_->pendingDialogs_.pop_back();
        return result;
    }

    struct Enumeration {
        WNDENUMPROC proc;
        LPARAM param;
    };
    static BOOL CALLBACK EnumTrampoline(HWND hwnd, LPARAM context) {
        auto* enumeration = reinterpret_cast<Enumeration*>(context);
        ++self_->EnumCalls;
        return static_cast<BOOL>(Call(reinterpret_cast<const void*>(enumeration->proc),
                                      {Word(hwnd), Word(reinterpret_cast<void*>(enumeration->param))}));
    }
    static BOOL WINAPI EnumChildrenStandIn(HWND parent, WNDENUMPROC proc, LPARAM param) {
        Enumeration enumeration{proc, param};
        return Original<decltype(&EnumChildWindows)>(self_->enumChildren_)(parent, &EnumTrampoline,
                                                                           reinterpret_cast<LPARAM>(&enumeration));
    }
    static BOOL WINAPI EnumThreadStandIn(DWORD thread, WNDENUMPROC proc, LPARAM param) {
        Enumeration enumeration{proc, param};
        return Original<decltype(&EnumThreadWindows)>(self_->enumThread_)(thread, &EnumTrampoline,
                                                                          reinterpret_cast<LPARAM>(&enumeration));
    }

    static MisalignedCallbacks* self_;
    ImportHook registerClass_, classInfo_, setWindowLong_, dialogBox_, enumChildren_, enumThread_;
    std::map<std::wstring, WNDPROC> classProcs_;
    std::map<HWND, WNDPROC> subclassProcs_;
    std::map<HWND, DLGPROC> dialogProcs_;
    std::vector<DLGPROC> pendingDialogs_;
};

MisalignedCallbacks* MisalignedCallbacks::self_ = nullptr;

// A window with a control of every kind the layer has. Next computes the checksum, as the
// installation does inside the click on Next.
class EveryControlForm : public TForm {
public:
    EveryControlForm() {
        CreateForm(L"T42MisalignedForm", 300, 220, TBorderStyle::Single, nullptr, nullptr);
        SetText(L"Misaligned");
        Panel.Create(*this, 100, {0, 0, 300, 180}, {TBevel::Lowered, TBevel::None}, L"");
        Label.Create(Panel, 101, {4, 4, 120, 20}, TAlignment::Center, true, L"Label");
        Memo.Create(Panel, 102, {4, 28, 140, 60}, false, false, true);
        Memo.Lines.Add(L"Memo");
        Edit.Create(Panel, 103, {150, 4, 140, 21}, true);
        Edit.SetTextA("C:\\Program Files\\Vemar");
        Group.Create(Panel, 104, {150, 30, 140, 60}, L"Group", {L"Polska", L"English"}, 1, 110);
        Group.SetItemIndex(0);
        Gauge.Create(Panel, 105, {4, 150, 290, 14}, true);
        Gauge.SetMaxValue(10);
        Browse.Create(Panel, 106, {150, 100, 78, 25}, L"Browse");
        Next.Create(*this, 107, {120, 188, 78, 26}, TBitBtnKind::OK, L"Next");
        Next.OnClick = [this] {
            std::vector<unsigned char> bytes = Pattern(100000);
            Checksum = Crc32(bytes.data(), bytes.size());
        };
        Cancel.Create(*this, 108, {210, 188, 78, 26}, TBitBtnKind::Cancel, L"Cancel");
    }
    TPanel Panel;
    TLabel Label;
    TMemo Memo;
    TEdit Edit;
    TRadioGroup Group;
    TGauge Gauge;
    TButton Browse;
    TBitBtn Next, Cancel;
    uint32_t Checksum = 0;
};

// A dialog closed by a click posted before it shows.
class ModalForm : public TForm {
public:
    explicit ModalForm(HWND owner) {
        CreateForm(L"T42MisalignedModal", 200, 60, TBorderStyle::Single, owner, nullptr);
        OK.Create(*this, 200, {60, 20, 78, 26}, TBitBtnKind::OK, L"OK");
    }
    TBitBtn OK;
};

// The folder dialog, worked from a timer inside its own modal loop: a folder that does not
// exist, OK, "No" in the confirmation, then Cancel.
struct FolderDialogScript {
    static HWND OwnDialog(int withItem) {
        struct Search {
            int item;
            HWND found;
            static BOOL CALLBACK Visit(HWND window, LPARAM context) {
                auto* search = reinterpret_cast<Search*>(context);
                wchar_t name[16] = {};
                GetClassNameW(window, name, 16);
                if (std::wstring(name) != L"#32770" || !IsWindowVisible(window) || !GetDlgItem(window, search->item)) {
                    return TRUE;
                }
                search->found = window;
                return FALSE;
            }
        } search{withItem, nullptr};
        EnumThreadWindows(GetCurrentThreadId(), &Search::Visit, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD) {
        if (HWND confirm = OwnDialog(IDC_FD_CONFIRM_TEXT)) {
            ++confirmations;
            PostMessageW(confirm, WM_COMMAND, IDNO, 0);
        } else if (HWND dialog = OwnDialog(IDC_FD_NAME)) {
            if (confirmations == 0 && okPressed == 0) {
                ++okPressed;
                SetDlgItemTextA(dialog, IDC_FD_NAME, missing.c_str());
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            } else if (confirmations > 0) {
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        }
    }
    static inline std::string missing;
    static inline int okPressed = 0, confirmations = 0;
};

TEST(MisalignedStack, WindowsCallbacksOfTheUiLayer) {
    driver::TempDir dir("misaligned");
    for (uint32_t misalign : kMisalignments) {
        SCOPED_TRACE(testing::Message() << "misaligned by " << misalign);
        MisalignedCallbacks callbacks;
        callbacks.Misalign = misalign;
        {
            EveryControlForm form;
            ASSERT_NE(form.Handle(), nullptr);
            ShowWindow(form.Handle(), SW_SHOWNA);
            UpdateWindow(form.Handle());
            form.Gauge.SetProgress(7);
            form.Group.SetItemIndex(1);
            form.Edit.SetFocus();
            EXPECT_TRUE(form.DialogKey(VK_RETURN)) << "Enter presses the default button";
            EXPECT_EQ(form.Checksum, Crc32ByTable(Pattern(100000).data(), 100000));
            InvalidateRect(form.Handle(), nullptr, TRUE);
            RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);

            ModalForm modal(form.Handle());
            PostMessageW(modal.OK.Handle(), BM_CLICK, 0, 0);
            EXPECT_EQ(modal.ShowModal(), mrOK);

            FolderDialogScript::missing = dir / ("missing" + std::to_string(misalign));
            FolderDialogScript::okPressed = FolderDialogScript::confirmations = 0;
            UINT_PTR timer = SetTimer(nullptr, 0, 50, &FolderDialogScript::Step);
            std::string folder = dir.Path();
            EXPECT_FALSE(SelectDirectory(folder, true, false, true, 0)) << "cancelled";
            KillTimer(nullptr, timer);
            EXPECT_EQ(FolderDialogScript::confirmations, 1) << "the confirmation was shown";
        }
        EXPECT_TRUE(callbacks.Unwrapped.empty()) << "a class kept its own procedure";
        EXPECT_GT(callbacks.WindowCalls, 100);
        EXPECT_GT(callbacks.DialogCalls, 10);
        EXPECT_GT(callbacks.EnumCalls, 0);
    }
    if (!ProcessorEnforcesSseAlignment()) GTEST_SKIP() << NotEnforced();
}

}  // namespace

#include "tools/WriteCheck.h"

#include <restartmanager.h>

#include <algorithm>
#include <exception>

#include "tools/Install.h"
#include "tools/Manifest.h"
#include "tools/Scoped.h"
#include "tools/TargetPath.h"
#include "ui/Control.h"

namespace {

// The target itself, or its nearest parent that exists: the volume the files go to.
std::string NearestExistingFolder(std::string folder) {
    while (!folder.empty()) {
        while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
        DWORD attributes = GetFileAttributesA((folder + "\\").c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return folder + "\\";
        size_t cut = folder.find_last_of("\\/");
        if (cut == std::string::npos) return "";
        folder.erase(cut);
    }
    return "";
}

// The programs that the Restart Manager finds holding files. rstrtmgr.dll is loaded by its full
// path in the system folder (the program allows no other DLL search) and at run time; without it,
// or where it names nobody, the list is empty.
std::vector<std::wstring> ProgramsHolding(const std::vector<std::string>& files) {
    std::vector<std::wstring> programs;
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return programs;
    HMODULE rm = LoadLibraryW((std::wstring(folder, length) + L"\\rstrtmgr.dll").c_str());
    if (!rm) return programs;
    using StartSession = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
    using RegisterResources = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
    using GetList = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, LPDWORD);
    using EndSession = DWORD(WINAPI*)(DWORD);
    auto start = reinterpret_cast<StartSession>(reinterpret_cast<void*>(GetProcAddress(rm, "RmStartSession")));
    auto add = reinterpret_cast<RegisterResources>(reinterpret_cast<void*>(GetProcAddress(rm, "RmRegisterResources")));
    auto list = reinterpret_cast<GetList>(reinterpret_cast<void*>(GetProcAddress(rm, "RmGetList")));
    auto end = reinterpret_cast<EndSession>(reinterpret_cast<void*>(GetProcAddress(rm, "RmEndSession")));
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (start && add && list && end && start(&session, 0, key) == ERROR_SUCCESS) {
        std::vector<std::wstring> names;
        for (const std::string& file : files) names.push_back(Widen(file));
        std::vector<LPCWSTR> pointers;
        for (const std::wstring& name : names) pointers.push_back(name.c_str());
        if (add(session, static_cast<UINT>(pointers.size()), pointers.data(), 0, nullptr, 0, nullptr) ==
            ERROR_SUCCESS) {
            std::vector<RM_PROCESS_INFO> found;
            UINT needed = 0, count = 0;
            DWORD reasons = 0, result = ERROR_MORE_DATA;
            // The list may grow between the two calls: asked again, a few times.
            for (int attempt = 0; attempt < 4 && result == ERROR_MORE_DATA; ++attempt) {
                found.resize(needed);
                count = needed;
                result = list(session, &needed, &count, found.data(), &reasons);
            }
            if (result == ERROR_SUCCESS) {
                for (UINT i = 0; i < count && i < found.size(); ++i) {
                    std::wstring name(found[i].strAppName);
                    if (!name.empty() && std::find(programs.begin(), programs.end(), name) == programs.end()) {
                        programs.push_back(name);
                    }
                }
            }
        }
        end(session);
    }
    FreeLibrary(rm);
    return programs;
}

}  // namespace

// The cluster of the volume that holds folder (with its trailing separator): the file system
// gives each file whole clusters. 1 where it cannot be read, so bytes count as they are.
ULONGLONG ClusterOf(const std::string& folder) {
    std::wstring wide = Widen(folder);
    std::vector<wchar_t> root(wide.size() + 2);
    DWORD sectors = 0, bytes = 0, free = 0, total = 0;
    if (!GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size())) ||
        !GetDiskFreeSpaceW(root.data(), &sectors, &bytes, &free, &total)) {
        return 1;
    }
    return static_cast<ULONGLONG>(sectors) * bytes;
}

TWriteCheck CheckPlan(const TInstallPlan& plan) {
    TWriteCheck check;
    if (!PlanFitsPathLimits(plan)) {
        check.outcome = TWriteCheck::kTooLong;
        check.longestTarget = LongestTargetThatFits(plan);
        return check;
    }

    // Every earlier file under a name the installation writes, deletes or renames onto goes
    // aside first and is deleted at the end: each must be free to move and delete. Opened for
    // writing and deletion with no sharing, as that will need it, then closed: nothing changes.
    // Windows refuses a read-only file whoever asks; Wine as root does not.
    std::vector<std::string> inUse, locked;
    // What an earlier run left to put back and could not yet (a file of it held): the user
    // frees it and retries, and the recovery runs again first.
    if (plan.journalLeft) locked.push_back(FileInFolder(plan.target, kJournalName));
    for (const TTouchedName& name : plan.touched) {
        // Listed as the folder spells it.
        const std::string path = FileInFolder(plan.target, name.existed ? name.onDisk : name.relative);
        if (name.leftover) locked.push_back(path + kUndoSuffix);
        if (!name.existed) continue;
        if (name.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
            locked.push_back(path);
            continue;
        }
        ScopedHandle opened(CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (opened.Valid()) continue;
        DWORD error = GetLastError();
        (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? inUse : locked).push_back(path);
    }

    // Room, as the file system counts it: each new file in whole clusters, and the earlier files,
    // which stay until the end, as taken.
    std::string volume = NearestExistingFolder(plan.target);
    ULARGE_INTEGER available{};
    if (!volume.empty() && GetDiskFreeSpaceExW(Widen(volume).c_str(), &available, nullptr, nullptr)) {
        check.needed = PlannedBytesOnDisk(plan, ClusterOf(volume));
        check.free = available.QuadPart;
        if (check.needed > check.free) {
            check.outcome = TWriteCheck::kNoRoom;
            return check;
        }
    }
    if (!inUse.empty()) {
        check.programs = ProgramsHolding(inUse);
        if (!check.programs.empty()) {
            check.outcome = TWriteCheck::kFilesInUse;
            return check;
        }
    }
    if (inUse.empty() && locked.empty()) return check;
    check.outcome = TWriteCheck::kFilesLocked;
    for (const std::vector<std::string>* files : {&inUse, &locked}) {
        for (const std::string& file : *files) {
            if (check.files.size() < kListedFiles) check.files.push_back(file);
        }
    }
    return check;
}

TWriteCheck CheckBeforeWriting(HMODULE module, const std::string& target) {
    return CheckPlan(PlanInstallation(module, target, kNoLanguageRules, HKEY_CURRENT_USER, ""));
}

TWriteCheck CheckBeforeWriting(const std::string& target) { return CheckBeforeWriting(OwnModule(), target); }

namespace {

struct TCheckTexts {
    const wchar_t* roomNeeded;
    const wchar_t* roomFree;
    const wchar_t* roomEnd;
    const wchar_t* programsFirst;
    const wchar_t* programsEnd;
    const wchar_t* filesFirst;
    const wchar_t* filesEnd;
    const wchar_t* tooLongFirst;
    const wchar_t* tooLongEnd;
};

const TCheckTexts kCheckTexts[2] = {
    {L"Na dysku jest za mało wolnego miejsca: potrzeba ", L" MB, wolne ",
     L" MB. \rWybierz inny folder lub zwolnij miejsce.",
     L"Instalator nie może zastąpić plików, których używają te programy:", L"\rZamknij je i naciśnij Ponów próbę.",
     L"Instalator nie może zastąpić tych plików:", L"\rSprawdź je i naciśnij Ponów próbę.",
     L"Nazwa folderu docelowego jest za długa (dozwolone najwyżej: ", L"). \rWybierz krótszy."},
    {L"There is not enough free space on the disk: ", L" MB needed, ",
     L" MB free. \rChoose another folder or free some space.",
     L"Setup cannot replace files that these programs are using:", L"\rClose them and press Retry.",
     L"Setup cannot replace these files:", L"\rCheck them and press Retry.",
     L"The target folder's name is too long (at most ", L" characters). \rChoose a shorter one."},
};

const ULONGLONG kMB = 1 << 20;

std::wstring Decimal(ULONGLONG value) {
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + value % 10));
        value /= 10;
    } while (value);
    return digits;
}

}  // namespace

std::wstring WriteCheckText(const TWriteCheck& check, int languageIndex) {
    const TCheckTexts& texts = kCheckTexts[languageIndex == 1 ? 1 : 0];
    std::wstring text;
    switch (check.outcome) {
        case TWriteCheck::kReady:
            break;
        case TWriteCheck::kTooLong:
            text = texts.tooLongFirst + Decimal(check.longestTarget) + texts.tooLongEnd;
            break;
        case TWriteCheck::kNoRoom:
            // Needed rounded up, free rounded down: the two never look equal.
            text = texts.roomNeeded + Decimal((check.needed + kMB - 1) / kMB) + texts.roomFree +
                   Decimal(check.free / kMB) + texts.roomEnd;
            break;
        case TWriteCheck::kFilesInUse:
            text = texts.programsFirst;
            for (const std::wstring& program : check.programs) text += L"\r" + program;
            text += texts.programsEnd;
            break;
        case TWriteCheck::kFilesLocked:
            text = texts.filesFirst;
            for (const std::string& file : check.files) text += L"\r" + Widen(file);
            text += texts.filesEnd;
            break;
    }
    return text;
}

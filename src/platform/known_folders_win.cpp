// Windows form of the special folders: the shell's known folder (SHGetKnownFolderPath) of
// each identifier, else its legacy folder id (SHGetFolderPathW, default location).
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/known_folders.h"
#include "platform/windows_support.h"

namespace q7::platform {
namespace {

// Pairs one identifier with both of the shell's names for the folder, so the fallback needs no
// second table.
struct Mapping {
    int id;
    const KNOWNFOLDERID* known;
    int legacy;  // CSIDL
};

// Searched from the top by specialFolderPath, which takes the first match; an identifier without a
// row is reported as unknown.
const Mapping kMappings[] = {
    {kFolderProgramFiles, &FOLDERID_ProgramFiles, CSIDL_PROGRAM_FILES},
    {kFolderProgramFilesX86, &FOLDERID_ProgramFilesX86, CSIDL_PROGRAM_FILESX86},
    {kFolderCommonProgramFiles, &FOLDERID_ProgramFilesCommon, CSIDL_PROGRAM_FILES_COMMON},
    {kFolderCommonProgramFilesX86, &FOLDERID_ProgramFilesCommonX86, CSIDL_PROGRAM_FILES_COMMONX86},
    {kFolderWindows, &FOLDERID_Windows, CSIDL_WINDOWS},
    {kFolderSystem, &FOLDERID_System, CSIDL_SYSTEM},
    {kFolderSystemX86, &FOLDERID_SystemX86, CSIDL_SYSTEMX86},
    {kFolderFonts, &FOLDERID_Fonts, CSIDL_FONTS},
    {kFolderCommonPrograms, &FOLDERID_CommonPrograms, CSIDL_COMMON_PROGRAMS},
    {kFolderProfile, &FOLDERID_Profile, CSIDL_PROFILE},
    {kFolderDocuments, &FOLDERID_Documents, CSIDL_PERSONAL},
    {kFolderRoamingAppData, &FOLDERID_RoamingAppData, CSIDL_APPDATA},
    {kFolderLocalAppData, &FOLDERID_LocalAppData, CSIDL_LOCAL_APPDATA},
    {kFolderCommonAppData, &FOLDERID_ProgramData, CSIDL_COMMON_APPDATA},
    {kFolderCommonDocuments, &FOLDERID_PublicDocuments, CSIDL_COMMON_DOCUMENTS},
};

// KF_FLAG_DONT_VERIFY gives the path even when the folder does not exist, so a result is no proof
// that it does. The shell allocates the string, which must be freed whether the call succeeds or
// fails; CoTaskMemFree accepts null.
bool knownFolder(const KNOWNFOLDERID& id, std::wstring& out) {
    PWSTR path = nullptr;
    const HRESULT hr = ::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    const bool ok = SUCCEEDED(hr) && path;
    if (ok)
        out = path;
    ::CoTaskMemFree(path);
    return ok;
}

bool legacyFolder(int csidl, std::wstring& out) {
    // SHGetFolderPathW is given no length and expects room for MAX_PATH characters.
    wchar_t path[MAX_PATH] = {};
    const HRESULT hr = ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, path);
    if (FAILED(hr))
        return win::fail(static_cast<DWORD>(hr));  // the code a message reports
    out = path;
    return true;
}

}  // namespace

// Asks for the known folder first and for the legacy one only if that fails, so an error left for
// the caller comes from the legacy call. The path is built in a local string, and out changes only
// on success.
bool specialFolderPath(int folderId, std::string& out) {
    for (const Mapping& m : kMappings) {
        if (m.id != folderId)
            continue;
        std::wstring path;
        if (!knownFolder(*m.known, path) && !legacyFolder(m.legacy, path))
            return false;
        out = win::portablePath(path);
        return true;
    }
    return false;
}

}  // namespace q7::platform

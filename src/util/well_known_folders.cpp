#include "util/well_known_folders.h"

#include <iterator>
#include <string>

#include "base/utf.h"
#include "platform/known_folders.h"
#include "platform/module_path.h"
#include "platform/temp_folder.h"

namespace {

using namespace q7::platform;

// The executable's path and the folders of the legacy folder requests come in buffers of
// this many units, terminator included; a longer path fails instead of being cut.
constexpr size_t kMaxPath = 260;

enum class Base {
    None,          // fails
    Special,       // getSpecialFolder(arg)
    Legacy,        // the same folder, bounded by kMaxPath with its suffix
    Temp,          // getTempFolder
    ModulePath,    // getModulePath
    ModuleFolder,  // getModuleFolder
    WellKnown,     // getWellKnownFolder(arg)
};

// A well-known folder: its base, then the suffix (or none).
struct Rule {
    Base base;
    int arg;
    const char16_t* suffix;
};

// Indexed by folder number.
constexpr Rule kRules[] = {
    {Base::Special, kFolderProgramFiles, nullptr},
    {Base::Special, kFolderProgramFilesX86, nullptr},
    {Base::Special, kFolderCommonProgramFiles, nullptr},
    {Base::Special, kFolderCommonProgramFilesX86, nullptr},
    {Base::Special, kFolderWindows, nullptr},
    {Base::Special, kFolderSystem, nullptr},
    {Base::Special, kFolderSystemX86, nullptr},
    {Base::Special, kFolderFonts, nullptr},
    {Base::Special, kFolderCommonPrograms, nullptr},
    {Base::Special, kFolderProfile, nullptr},
    {Base::Special, kFolderDocuments, nullptr},
    {Base::Special, kFolderRoamingAppData, nullptr},
    {Base::Special, kFolderLocalAppData, nullptr},
    {Base::Special, kFolderCommonAppData, nullptr},
    {Base::Special, kFolderCommonDocuments, nullptr},
    {Base::Temp, 0, nullptr},
    {Base::ModulePath, 0, nullptr},
    {Base::ModuleFolder, 0, nullptr},
    {Base::Legacy, kFolderCommonProgramFiles, u"/Zelbo"},
    {Base::Legacy, kFolderLocalAppData, u"/Zelbo"},
    {Base::Special, kFolderCommonAppData, u"/Zelbo"},
    {Base::WellKnown, kWkfSharedComponents, u"/Vantu"},
    {Base::WellKnown, kWkfLocalZelbo, u"/Vantu"},
    {Base::WellKnown, kWkfCommonZelbo, u"/Vantu"},
    {Base::WellKnown, kWkfSharedComponents, u"/Vantu/Kordo"},
    {Base::WellKnown, kWkfSharedComponents, u"/Vantu/Kordo"},
    {Base::WellKnown, kWkfLocalZelbo, u"/Vantu/Kordo"},
    {Base::WellKnown, kWkfSharedComponents, u"/ZelboApplicationManager/TLMRefs"},
    {Base::WellKnown, kWkfSharedComponents, u"/KDSRefs"},
    {Base::WellKnown, kWkfSharedComponents, u"/Zelbo Desktop Common"},
    {Base::Legacy, kFolderProgramFiles, u"/Zelbo/Zelbo Skyloom"},
    {Base::None, 0, nullptr},
    {Base::Temp, 0, nullptr},
};

// Suffixes start with a separator; the root folder does not add a second one.
void appendSuffix(NativeString& path, const char16_t* suffix) {
    if (path == u"/")
        path.clear();
    path += suffix;
}

bool resolve(int id, NativeString& path) {
    if (id < 0 || id >= static_cast<int>(std::size(kRules)))
        return false;
    const Rule& rule = kRules[id];
    bool found = false;
    switch (rule.base) {
        case Base::None:
            return false;
        case Base::Special:
        case Base::Legacy:
            found = getSpecialFolder(rule.arg, path);
            break;
        case Base::Temp:
            found = getTempFolder(path);
            break;
        case Base::ModulePath:
            found = getModulePath(path);
            break;
        case Base::ModuleFolder:
            found = getModuleFolder(path);
            break;
        case Base::WellKnown:
            found = resolve(rule.arg, path);
            break;
    }
    // A failed base fails the folder: a suffix alone is no path.
    if (!found)
        return false;
    if (rule.suffix)
        appendSuffix(path, rule.suffix);
    return rule.base != Base::Legacy || path.size() < kMaxPath;
}

}  // namespace

bool getWellKnownFolder(int id, NativeString& out) {
    NativeString path;
    if (!resolve(id, path))
        return false;
    out.swap(path);
    return true;
}

bool getSpecialFolder(int platformFolderId, NativeString& out) {
    std::string path;
    if (!specialFolderPath(platformFolderId, path))
        return false;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    out = q7::base::toNative(path);
    return true;
}

bool getTempFolder(NativeString& out) {
    std::string path;
    if (!perUserTempFolder(path))
        return false;
    out = q7::base::toNative(path);
    return true;
}

bool getModulePath(NativeString& out) {
    std::string path;
    if (!executablePath(path))
        return false;
    NativeString wide = q7::base::toNative(path);
    if (wide.size() >= kMaxPath)
        return false;
    out.swap(wide);
    return true;
}

bool getModuleFolder(NativeString& out) {
    NativeString path;
    if (!getModulePath(path))
        return false;
    const size_t slash = path.rfind(u'/');
    if (slash == NativeString::npos)
        return false;
    // The root folder keeps its separator.
    path.resize(slash == 0 ? 1 : slash);
    out.swap(path);
    return true;
}

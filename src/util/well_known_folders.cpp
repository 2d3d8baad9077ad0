#include "util/well_known_folders.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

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
    const char* suffix;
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
    {Base::Legacy, kFolderCommonProgramFiles, "/Zelbo"},
    {Base::Legacy, kFolderLocalAppData, "/Zelbo"},
    {Base::Special, kFolderCommonAppData, "/Zelbo"},
    {Base::WellKnown, kWkfSharedComponents, "/Vantu"},
    {Base::WellKnown, kWkfLocalZelbo, "/Vantu"},
    {Base::WellKnown, kWkfCommonZelbo, "/Vantu"},
    {Base::WellKnown, kWkfSharedComponents, "/Vantu/Kordo"},
    {Base::WellKnown, kWkfSharedComponents, "/Vantu/Kordo"},
    {Base::WellKnown, kWkfLocalZelbo, "/Vantu/Kordo"},
    {Base::WellKnown, kWkfSharedComponents, "/ZelboApplicationManager/TLMRefs"},
    {Base::WellKnown, kWkfSharedComponents, "/KDSRefs"},
    {Base::WellKnown, kWkfSharedComponents, "/Zelbo Desktop Common"},
    {Base::Legacy, kFolderProgramFiles, "/Zelbo/Zelbo Skyloom"},
    {Base::None, 0, nullptr},
    {Base::Temp, 0, nullptr},
};

// A folder as UTF-8, the same bytes its UTF-16 form converts back to: text that is not
// ASCII goes through the conversions, so malformed bytes read as U+FFFD in both forms.
void normalise(std::string& path) {
    if (std::any_of(path.begin(), path.end(), [](char c) { return (c & 0x80) != 0; }))
        path = q7::base::toUtf8(q7::base::toNative(path));
}

// The UTF-16 length of normalised UTF-8: one unit a character, two for one beyond U+FFFF.
size_t nativeLength(std::string_view utf8) {
    size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

bool specialFolder(int platformFolderId, std::string& path) {
    if (!specialFolderPath(platformFolderId, path))
        return false;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    normalise(path);
    return true;
}

bool tempFolder(std::string& path) {
    if (!perUserTempFolder(path))
        return false;
    normalise(path);
    return true;
}

bool modulePath(std::string& path) {
    if (!executablePath(path))
        return false;
    normalise(path);
    return nativeLength(path) < kMaxPath;
}

bool moduleFolder(std::string& path) {
    if (!modulePath(path))
        return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    // The root folder keeps its separator.
    path.resize(slash == 0 ? 1 : slash);
    return true;
}

// Suffixes start with a separator; the root folder does not add a second one.
void appendSuffix(std::string& path, const char* suffix) {
    if (path == "/")
        path.clear();
    path += suffix;
}

bool resolve(int id, std::string& path) {
    if (id < 0 || id >= static_cast<int>(std::size(kRules)))
        return false;
    const Rule& rule = kRules[id];
    bool found = false;
    switch (rule.base) {
        case Base::None:
            return false;
        case Base::Special:
        case Base::Legacy:
            found = specialFolder(rule.arg, path);
            break;
        case Base::Temp:
            found = tempFolder(path);
            break;
        case Base::ModulePath:
            found = modulePath(path);
            break;
        case Base::ModuleFolder:
            found = moduleFolder(path);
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
    return rule.base != Base::Legacy || nativeLength(path) < kMaxPath;
}

// out becomes the UTF-16 form of a folder found by find; false (out untouched) otherwise.
template <typename Find>
bool nativeFolder(NativeString& out, Find&& find) {
    std::string path;
    if (!find(path))
        return false;
    out = q7::base::toNative(path);
    return true;
}

}  // namespace

bool getWellKnownFolderUtf8(int id, std::string& out) {
    std::string path;
    if (!resolve(id, path))
        return false;
    out.swap(path);
    return true;
}

bool getWellKnownFolder(int id, NativeString& out) {
    return nativeFolder(out, [id](std::string& path) { return resolve(id, path); });
}

bool getSpecialFolder(int platformFolderId, NativeString& out) {
    return nativeFolder(out, [platformFolderId](std::string& path) {
        return specialFolder(platformFolderId, path);
    });
}

bool getTempFolder(NativeString& out) {
    return nativeFolder(out, tempFolder);
}

bool getModulePath(NativeString& out) {
    return nativeFolder(out, modulePath);
}

bool getModuleFolder(NativeString& out) {
    return nativeFolder(out, moduleFolder);
}

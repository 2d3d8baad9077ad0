// Well-known folders by number (0 to 32; 31 and any other number fail), the platform's
// special folders, the user's temporary folder and the running program's executable.
// Paths have no trailing separator; the out path is replaced only on success. Nothing
// here logs.
#pragma once

#include <string>

#include "base/native_string.h"

// The folder numbers of getWellKnownFolder.
enum WellKnownFolderId : int {
    kWkfProgramFiles = 0,
    kWkfProgramFilesX86 = 1,
    kWkfCommonProgramFiles = 2,
    kWkfCommonProgramFilesX86 = 3,
    kWkfWindows = 4,
    kWkfSystem = 5,
    kWkfSystemX86 = 6,
    kWkfFonts = 7,
    kWkfCommonPrograms = 8,
    kWkfProfile = 9,
    kWkfDocuments = 10,
    kWkfRoamingAppData = 11,
    kWkfLocalAppData = 12,
    kWkfCommonAppData = 13,
    kWkfCommonDocuments = 14,
    kWkfTemp = 15,
    kWkfModulePath = 16,
    kWkfModuleFolder = 17,
    kWkfSharedComponents = 18,  // common program files + "/Zelbo"
    kWkfLocalZelbo = 19,        // local application data + "/Zelbo"
    kWkfCommonZelbo = 20,       // common application data + "/Zelbo"
    kWkfSharedVantu = 21,       // 18 + "/Vantu"
    kWkfLocalVantu = 22,        // 19 + "/Vantu"
    kWkfCommonVantu = 23,       // 20 + "/Vantu"
    kWkfSharedKordo = 24,       // 18 + "/Vantu/Kordo"
    kWkfSharedKordoToo = 25,    // same as 24
    kWkfLocalKordo = 26,        // 19 + "/Vantu/Kordo"
    kWkfTlmRefs = 27,           // 18 + "/ZelboApplicationManager/TLMRefs"
    kWkfKdsRefs = 28,           // 18 + "/KDSRefs"
    kWkfDesktopCommon = 29,     // 18 + "/Zelbo Desktop Common"
    kWkfProductFolder = 30,     // program files + "/Zelbo/Zelbo Skyloom"
    kWkfTempToo = 32,           // same as 15
};

bool getWellKnownFolder(int id, NativeString& out);
// The same folder as UTF-8: the bytes getWellKnownFolder's path converts to.
bool getWellKnownFolderUtf8(int id, std::string& out);

// platformFolderId is one of q7::platform::SpecialFolderId (platform/known_folders.h).
bool getSpecialFolder(int platformFolderId, NativeString& out);
bool getTempFolder(NativeString& out);
// The executable's full path, and its folder.
bool getModulePath(NativeString& out);
bool getModuleFolder(NativeString& out);

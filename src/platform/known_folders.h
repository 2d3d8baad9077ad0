// Stand-in for the shell's special folders: a platform folder identifier gives the folder's
// path (UTF-8). Each folder maps to its nearest Linux counterpart (table in the .cpp);
// a folder that follows an environment variable uses it only when it is an absolute path.
#pragma once

#include <string>

namespace q7::platform {

// Platform folder identifiers (this stand-in's own numbering).
enum SpecialFolderId : int {
    kFolderProgramFiles = 1,
    kFolderProgramFilesX86,
    kFolderCommonProgramFiles,
    kFolderCommonProgramFilesX86,
    kFolderWindows,
    kFolderSystem,
    kFolderSystemX86,
    kFolderFonts,
    kFolderCommonPrograms,
    kFolderProfile,
    kFolderDocuments,
    kFolderRoamingAppData,
    kFolderLocalAppData,
    kFolderCommonAppData,
    kFolderCommonDocuments,
};

// The folder's path; false (out untouched) for an unknown identifier or when the user's
// home folder cannot be determined for a folder below it.
bool specialFolderPath(int folderId, std::string& out);

}  // namespace q7::platform

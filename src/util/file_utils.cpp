#include "util/file_utils.h"

#include <cerrno>
#include <new>

#include "base/utf.h"
#include "log/print.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/last_error.h"
#include "platform/path_syntax.h"
#include "util/text_conversions.h"
#include "util/well_known_folders.h"

namespace Utilities {
namespace {

namespace fs = q7::platform;
using namespace q7::log;

constexpr char16_t kTag[] = u"Utilities";
constexpr char16_t kStoreTag[] = u"VLT";

// Decided on the errno form of the last error; messages report the system's own code.
bool accessRefused() {
    const int cause = fs::lastCause();
    return cause == EACCES || cause == EPERM;
}

bool isTrailingSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// False, with the reason logged, when the entry at path (a link itself) is another user's:
// such a file is never deleted or moved.
bool ownEntry(const NativeString& path) {
    bool own = false;
    if (fs::entryKind(q7::base::toUtf8(path), nullptr, nullptr, &own) == fs::EntryKind::kAbsent ||
        own)
        return true;
    warnW(fileLogger(), kTag, u"File '%s' belongs to another user, it is left alone", path.c_str());
    fs::setLastCause(EACCES);
    return false;
}

// A bare file name has no folder part (nor a drive, where paths have drives).
bool isBareFileName(const NativeString& path) {
    return !fs::hasFolderPart(path);
}

}  // namespace

bool createDirectoryPath(const NativeString& directoryPath) {
    if (directoryPath.empty()) {
        fs::setLastCause(ENOENT);
    } else if (fs::createDirectories(q7::base::toUtf8(directoryPath))) {
        return true;
    }
    warnW(fileLogger(), kTag,
          u"Unable to create directoryPath ...Error Code is:(%d). At desired location:%s",
          fs::lastError(), directoryPath.c_str());
    return false;
}

bool fileExists(const NativeString& path) {
    if (!path.empty() && fs::pathExists(q7::base::toUtf8(path)))
        return true;
    traceW(fileLogger(), kTag, u"File '%s' does not exist", path.c_str());
    return false;
}

bool deleteFile(const NativeString& path, bool allowClearReadOnly) {
    if (!fileExists(path))
        return true;
    const std::string target = q7::base::toUtf8(path);
    if (!ownEntry(path)) {
        errorW(fileLogger(), kTag, u"Failed to delete file: '%s' LastError:%d", path.c_str(),
               fs::lastError());
        return false;
    }
    if (fs::removeFile(target))
        return true;
    int error = fs::lastError();
    if (accessRefused() && allowClearReadOnly) {
        unsigned attributes = 0;
        if (fs::fileAttributes(target, attributes)) {
            if (fs::isReadOnly(target)) {
                if (fs::setNormalAttributes(target) && fs::removeFile(target))
                    return true;
                error = fs::lastError();
            } else {
                infoW(fileLogger(), kTag, u"File '%s' is not read-only. Its attribute is: '%d'",
                      path.c_str(), static_cast<int>(attributes));
            }
        }
    }
    errorW(fileLogger(), kTag, u"Failed to delete file: '%s' LastError:%d", path.c_str(), error);
    return false;
}

bool deleteFileUTF8(const std::string& path) {
    NativeString wide;
    if (!multiByteToWide(path, wide)) {
        errorW(fileLogger(), kTag, u"Failed to convert filePath to unicode\n");
        return false;
    }
    return deleteFile(wide, false);
}

bool getLocalAppDataPath(NativeString& out) {
    if (getSpecialFolder(fs::kFolderLocalAppData, out))
        return true;
    errorW(fileLogger(), kTag,
           u"Unable to retreive Local App Data Path from Win library, error occured  : %d",
           fs::lastError());
    return false;
}

bool getRoamingAppDataPath(NativeString& out) {
    if (getSpecialFolder(fs::kFolderRoamingAppData, out))
        return true;
    errorW(fileLogger(), kTag,
           u"Unable to retreive Roaming App Data Path from Win library, error occured  : %d",
           fs::lastError());
    return false;
}

bool removeFileSpec(NativeString& path) {
    if (path.empty())
        return false;
    const size_t root = fs::pathRootLength(path);
    size_t cut = root;  // a last component right after the root leaves the root
    for (size_t i = path.size(); i > root; --i) {
        if (fs::isPathSeparator(path[i - 1])) {
            cut = i - 1;
            break;
        }
    }
    if (path.size() <= root) {
        errorW(fileLogger(), kTag, u"Failed to remove file spec error:%d", fs::lastError());
        return false;
    }
    path.resize(cut);
    return true;
}

bool utilCopySrcFileToDstFile(const NativeString& source, const NativeString& destination) {
    if (!fileExists(source)) {
        errorW(fileLogger(), kTag, u"Source file does not exist in utilCopySrcFileToDstFile");
        return false;
    }
    const std::string from = q7::base::toUtf8(source);
    const std::string to = q7::base::toUtf8(destination);
    const auto copyFailed = [&destination] {
        errorW(fileLogger(), kTag, u"Failed to copy file at the destination:'%s'. LastError: %d",
               destination.c_str(), fs::lastError());
        return false;
    };
    // Deleting the destination first would destroy a source that is the same file.
    if (fs::sameFile(from, to)) {
        fs::setLastCause(EINVAL);
        return copyFailed();
    }
    // The source is opened before the destination goes: one that is a link, a FIFO or a
    // device is refused without waiting and without costing the destination, and so is
    // another user's file, which is never read.
    if (!ownEntry(source))
        return copyFailed();
    fs::File in;
    if (!in.open(from, fs::File::Access::Read, false))
        return copyFailed();
    if (!deleteFile(destination, true))
        return false;
    // The new copy is flushed to disk and has normal attributes (0600) from its creation.
    if (!fs::copyToNewFile(in, to))
        return copyFailed();
    return true;
}

bool acquirePermission(const NativeString& path) {
    if (path.empty() || !fs::grantUserFullAccess(q7::base::toUtf8(path)))
        return false;
    infoW(fileLogger(), kTag, u"ACQUIRED_PERMISSION: for folder/file %s", path.c_str());
    return true;
}

bool removeDiscriminator(std::string& path) {
    NativeString wide;
    if (!multiByteToWide(path, wide)) {
        infoW(fileLogger(), kTag, u"Failed to convert folder to wide char");
        return false;
    }
    NativeString trimmed;
    try {
        trimmed = wide;
    } catch (const std::bad_alloc&) {
        errorW(fileLogger(), kTag, u"Failed to allocate memory in  removeDiscriminator");
        return false;
    }
    while (trimmed.size() > 1 && isTrailingSeparator(trimmed.back())) trimmed.pop_back();
    std::string narrow;
    if (!wideToMultiByte(trimmed, narrow)) {
        infoW(fileLogger(), kTag, u"Failed to convert wide char to multibyte");
        return false;
    }
    path.swap(narrow);
    return true;
}

bool createBackupFile(const std::string& path, std::string& backupPath) {
    NativeString wide;
    if (!multiByteToWide(path, wide)) {
        traceW(fileLogger(), kTag, u"Failed to get wide string path");
        return false;
    }
    if (!fileExists(wide)) {
        warnW(fileLogger(), kTag, u"File does not exists to create backup");
        return true;
    }
    if (!ownEntry(wide)) {
        errorW(fileLogger(), kTag, u"Failed to create Backup file :%d", fs::lastError());
        return false;
    }
    std::string source = path;
    if (!removeDiscriminator(source)) {
        infoW(fileLogger(), kTag, u"Failed to remove discriminator from the end of file");
        return false;
    }
    backupPath = source + "_bkp";
    NativeString wideBackup;
    if (!multiByteToWide(backupPath, wideBackup)) {
        traceW(fileLogger(), kTag, u"Failed to get wide string backup file path");
        return false;
    }
    if (!deleteFile(wideBackup, true)) {
        errorW(fileLogger(), kTag, u"Failed to remove the backup file already present:%d",
               fs::lastError());
        return false;
    }
    bool moved = fs::moveFile(source, backupPath, false);
    int error = moved ? 0 : fs::lastError();
    if (!moved && accessRefused() && acquirePermission(q7::base::toNative(source))) {
        moved = fs::moveFile(source, backupPath, false);
        if (!moved)
            error = fs::lastError();
    }
    if (moved) {
        infoW(fileLogger(), kTag, u"Backup file Created");
        return true;
    }
    errorW(fileLogger(), kTag, u"Failed to create Backup file :%d", error);
    return false;
}

bool restoreBackupFile(const std::string& backupPath, const std::string& sourcePath) {
    NativeString wideBackup;
    NativeString wideSource;
    if (!multiByteToWide(backupPath, wideBackup) || !multiByteToWide(sourcePath, wideSource)) {
        infoW(fileLogger(), kTag, u"Failed to convert path to wide char");
        return false;
    }
    if (isBareFileName(wideSource) && !deleteFile(wideSource, true)) {
        errorW(fileLogger(), kTag, u"Failed to remove remains of the installation");
        return false;
    }
    infoW(fileLogger(), kTag, u"Backup File %ls Source File :%ls", wideBackup.c_str(),
          wideSource.c_str());
    if (!fs::moveFile(q7::base::toUtf8(wideBackup), q7::base::toUtf8(wideSource), false)) {
        fatalW(fileLogger(), kTag, u"Failed to Restore the Backup File");
        return false;
    }
    infoW(fileLogger(), kTag, u"Backup Folder is restored to original File");
    return true;
}

int setFileAttributesToDefault(const std::string& path) {
    if (path.empty()) {
        infoW(fileLogger(), kStoreTag, u"Invalid arguments to setFileAttributesToDefault");
        return -1;
    }
    NativeString wide;
    if (!multiByteToWide(path, wide)) {
        warnA(fileLogger(), "VLT",
              "Failed to convert string to NativeString in setFileAttributesToDefault");
        return -1;
    }
    if (!fileExists(wide)) {
        infoW(fileLogger(), kStoreTag, u"File Path :%s does not exist", wide.c_str());
        return 0;
    }
    const std::string target = q7::base::toUtf8(wide);
    if (fs::isReadOnly(target)) {
        infoW(fileLogger(), kStoreTag, u"File :%s is read only", wide.c_str());
        if (!fs::clearReadOnly(target)) {
            infoW(fileLogger(), kStoreTag, u"Failed to remove readonly attribute from File :%s ",
                  wide.c_str());
            return -1;
        }
    }
    if (!fs::setNormalAttributes(target)) {
        infoW(fileLogger(), kStoreTag, u"Failed to set default attributes for File :%s ",
              wide.c_str());
        return -1;
    }
    return 0;
}

}  // namespace Utilities

/*
 * Adds the three read bits to a file's mode, so 0600 becomes 0644, and skips chmod when nothing
 * would change.
 */
#include "platform/file_mode.h"

#include <sys/stat.h>

namespace q7::platform {

bool makeReadableByAll(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    const mode_t wanted = (st.st_mode & 07777) | S_IRUSR | S_IRGRP | S_IROTH;
    return wanted == (st.st_mode & 07777) || ::chmod(path.c_str(), wanted) == 0;
}

}  // namespace q7::platform

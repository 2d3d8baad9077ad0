// Windows form: files are readable as their folder's inherited access list allows; what
// the call can still change is the read-only bit, which only takes writing away.
#include "platform/file_mode.h"
#include "platform/windows_support.h"

namespace q7::platform {

bool makeReadableByAll(const std::string& path) {
    DWORD attributes = 0;
    return win::attributesOf(win::widen(path), attributes);
}

}  // namespace q7::platform

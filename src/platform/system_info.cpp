#include "platform/system_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/descriptor.h"

namespace q7::platform::sysinfo {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::optional<std::string> readFact(std::string_view relative) {
    std::string text;
    int error = 0;
    if (!readSystemFile(underRoot(relative), text, error))
        return std::nullopt;
    return text;
}

}  // namespace

std::string root() {
    const char* env = std::getenv("Q7_SYSTEM_ROOT");
    std::string value = (env && *env) ? env : "/";
    while (!value.empty() && value.back() == '/') value.pop_back();
    return value;
}

bool isLiveRoot() {
    return root().empty();
}

std::string underRoot(std::string_view relative) {
    std::string path = root();
    path += '/';
    path += relative;
    return path;
}

bool available() {
    return DirHandle(::opendir(underRoot("sys/class").c_str())) != nullptr;
}

struct Service::Native {
    bool available = false;
};

namespace {

constexpr int32_t kFailed = static_cast<int32_t>(0x80004005u);  // E_FAIL

}  // namespace

Service::Service() : native_(std::make_unique<Native>()) {
    native_->available = available();
}

Service::~Service() = default;

bool Service::connected() const {
    return native_->available;
}

Service::Step Service::failedStep() const {
    return connected() ? Step::Connected : Step::Connect;
}

int32_t Service::failure() const {
    return connected() ? 0 : kFailed;
}

std::optional<std::string> Service::baseBoardSerial() const {
    return connected() ? sysinfo::baseBoardSerial() : std::nullopt;
}

std::optional<std::string> Service::biosSerial() const {
    return connected() ? sysinfo::biosSerial() : std::nullopt;
}

std::optional<std::string> Service::processorName() const {
    return connected() ? sysinfo::processorName() : std::nullopt;
}

std::optional<std::string> baseBoardSerial() {
    return readFact("sys/class/dmi/id/board_serial");
}

std::optional<std::string> biosSerial() {
    return readFact("sys/class/dmi/id/product_serial");
}

std::optional<std::string> processorName() {
    std::optional<std::string> cpuinfo = readFact("proc/cpuinfo");
    if (!cpuinfo)
        return std::nullopt;
    std::string_view text = *cpuinfo;
    constexpr std::string_view kKey = "model name";
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        if (line.substr(0, kKey.size()) == kKey) {
            size_t colon = line.find(':');
            if (colon != std::string_view::npos)
                return std::string(line.substr(colon + 1));
        }
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

bool readSystemFile(const std::string& path, std::string& out, int& error) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = errno;
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    out = std::move(text);
    return true;
}

bool listFolder(const std::string& path, std::vector<std::string>& names, int& error) {
    DirHandle dir(::opendir(path.c_str()));
    if (!dir) {
        error = errno;
        return false;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        found.emplace_back(name);
    }
    std::sort(found.begin(), found.end());
    names = std::move(found);
    return true;
}

bool isUsbBusName(std::string_view part) {
    if (part.size() <= 3 || part.substr(0, 3) != "usb")
        return false;
    for (char c : part.substr(3)) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace q7::platform::sysinfo

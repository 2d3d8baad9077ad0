#include "support/test_env.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace q7test {

ThrowawayHome::ThrowawayHome() {
    // The first home remembers the outer temp folder, since TMPDIR then points inside it.
    std::string base;
    if (const char* outer = std::getenv("Q7_TEST_TMP_BASE")) {
        base = outer;
    } else {
        std::error_code ec;
        base = fs::temp_directory_path(ec).string();
        if (ec || base.empty())
            base = "/tmp";
    }
    std::string tmpl = base + "/q7test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        std::abort();
    root_ = buf.data();
    ::chmod(root_.c_str(), 0755);
    for (const std::string& d :
         {home(), temp(), dataHome(), configHome(), registryRoot(), systemRoot(), programFiles()}) {
        fs::create_directories(d);
    }
    ::chmod(temp().c_str(), 0700);
    if (!std::getenv("Q7_TEST_TMP_BASE"))
        ::setenv("Q7_TEST_TMP_BASE", base.c_str(), 1);
    ::setenv("HOME", home().c_str(), 1);
    ::setenv("TMPDIR", temp().c_str(), 1);
    ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home() + "/.cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home() + "/.local/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", temp().c_str(), 1);
    ::setenv("Q7_REGISTRY_ROOT", registryRoot().c_str(), 1);
    ::setenv("Q7_SYSTEM_ROOT", systemRoot().c_str(), 1);
    ::setenv("Q7_PROGRAM_FILES", programFiles().c_str(), 1);
}

ThrowawayHome::~ThrowawayHome() {
    std::error_code ec;
    // Read-only files and folders are made writable first so the tree can go.
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_symlink())
            ::chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(root_, ec);
}

void ThrowawayHome::chownTree(unsigned uid, unsigned gid) const {
    std::error_code ec;
    if (::lchown(root_.c_str(), uid, gid) != 0)
        return;
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (::lchown(it->path().c_str(), uid, gid) != 0)
            return;
    }
}

bool writeText(const std::string& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << text;
    return static_cast<bool>(out);
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void makeDirs(const std::string& path) {
    fs::create_directories(path);
}

std::string hostPath(std::string path) {
    return path;
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

int waitForChild(int pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        ::_exit(body());
    return waitForChild(pid);
}

std::vector<int> runTogether(int processes, const std::function<int(int)>& body) {
    std::vector<int> statuses(processes, -1);
    int ready[2];
    if (::pipe(ready) != 0)
        return statuses;
    std::vector<pid_t> children(processes, -1);
    for (int p = 0; p < processes; ++p) {
        children[p] = ::fork();
        if (children[p] == 0) {
            ::close(ready[1]);
            // Blocks until the parent closes its end, once every child exists.
            char go;
            if (::read(ready[0], &go, 1) < 0)
                ::_exit(125);
            ::close(ready[0]);
            ::_exit(body(p));
        }
    }
    ::close(ready[0]);
    ::close(ready[1]);
    for (int p = 0; p < processes; ++p) {
        if (children[p] > 0)
            statuses[p] = waitForChild(children[p]);
    }
    return statuses;
}

int runUnprivileged(const std::function<int()>& body) {
    return runInChild([&] {
        if (runningAsRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyGid) != 0 ||
                                ::setuid(kNobodyUid) != 0)) {
            return 125;
        }
        return body();
    });
}

}  // namespace q7test

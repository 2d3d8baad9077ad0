// Test helpers: a throwaway home that points every root the library reads (HOME, XDG_*,
// TMPDIR, Q7_*) into a fresh temporary folder, small file helpers, and a way to run a
// scenario as an unprivileged user when the tests run as root.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace q7test {

class ThrowawayHome {
  public:
    ThrowawayHome();
    ~ThrowawayHome();
    ThrowawayHome(const ThrowawayHome&) = delete;
    ThrowawayHome& operator=(const ThrowawayHome&) = delete;

    const std::string& root() const { return root_; }
    std::string home() const { return root_ + "/home"; }
    std::string temp() const { return root_ + "/tmp"; }
    std::string dataHome() const { return root_ + "/home/.local/share"; }
    std::string configHome() const { return root_ + "/home/.config"; }
    std::string registryRoot() const { return root_ + "/registry"; }
    std::string systemRoot() const { return root_ + "/system"; }
    std::string programFiles() const { return root_ + "/programs"; }
    // The folder of the .prefs files.
    std::string prefsFolder() const { return dataHome() + "/Zelbo/Vantu"; }

    // Hands the whole tree to uid/gid (for scenarios run as another user).
    void chownTree(unsigned uid, unsigned gid) const;

  private:
    std::string root_;
};

// Writes text to path, creating parent folders. Returns false on failure.
bool writeText(const std::string& path, const std::string& text);
// Reads a whole file; empty string when it cannot be read.
std::string readText(const std::string& path);
bool exists(const std::string& path);
void makeDirs(const std::string& path);
// A path as the library hands it to a host: the system's own separators ("\" on Windows).
std::string hostPath(std::string path);

// Runs body in a forked child (same user); returns its exit status, -1 when it died
// abnormally or could not be started.
int runInChild(const std::function<int()>& body);
// Waits for a child and returns its exit status, -1 when it died abnormally.
int waitForChild(int pid);
// Runs body(0) .. body(processes - 1) in as many forked children, all released at the same
// moment so that they overlap; returns their exit statuses in that order (-1 for one that
// died abnormally or could not be started).
std::vector<int> runTogether(int processes, const std::function<int(int)>& body);

// Runs body in a child process; when the tests run as root the child first becomes the
// unprivileged user "nobody" (65534). Returns the child's exit status (body's result),
// or -1 when the child died abnormally.
int runUnprivileged(const std::function<int()>& body);
bool runningAsRoot();
inline constexpr unsigned kNobodyUid = 65534;
inline constexpr unsigned kNobodyGid = 65534;

}  // namespace q7test

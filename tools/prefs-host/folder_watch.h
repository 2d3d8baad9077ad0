// FolderWatch: tells when something in one folder changes (a file written, renamed into
// place or removed), with the system's own notification (inotify on Linux,
// ReadDirectoryChangesW on Windows). Also the user's interrupt (Ctrl+C), which ends a watch
// cleanly instead of killing the process.
#pragma once

#include <string>

namespace prefshost {

class FolderWatch {
  public:
    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when the folder cannot be watched (it may not exist yet).
    bool open(const std::string& folder);
    bool isOpen() const;
    // Waits up to timeoutMs; true when the folder changed meanwhile. Returns early on an
    // interrupt.
    bool wait(int timeoutMs);

  private:
    struct State;
    State* state_ = nullptr;
};

// Installs the interrupt handler; interrupted() is true once the user asked to stop.
void catchInterrupt();
bool interrupted();

}  // namespace prefshost

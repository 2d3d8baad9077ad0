#include "store/store_fixture.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using enum VltStatus;

namespace q7storetest {

std::string shell(const std::string& db, const std::string& sql) {
    static int counter = 0;
    const std::string base =
        db + ".shell" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    q7test::writeText(base + ".sql", sql + "\n");
    const std::string command =
        "sqlite3 -batch '" + db + "' < '" + base + ".sql' > '" + base + ".out' 2>&1";
    const int rc = std::system(command.c_str());
    std::string out = q7test::readText(base + ".out");
    ::unlink((base + ".sql").c_str());
    ::unlink((base + ".out").c_str());
    while (!out.empty() && out.back() == '\n') out.pop_back();
    if (rc != 0)
        out = "shell failed: " + out;
    return out;
}

std::string bytes(const std::string& path) {
    return q7test::readText(path);
}

bool writeBytes(const std::string& path, const std::string& data) {
    return q7test::writeText(path, data);
}

unsigned modeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

unsigned ownerOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : ~0u;
}

RefPtr openAt(const std::string& path, VltStatus* status) {
    RefPtr ref = newRef();
    *status = vld_openSession(ref.get(), path.c_str());
    return ref;
}

std::vector<std::string> values(VltRef* ref, const std::string& domain,
                                const std::string& subDomain, const std::string& key, bool fromV2) {
    VltRecordList records;
    std::vector<std::string> out;
    if (vld_getRecordsWithFields(ref, {"value"}, domain, subDomain, key, records, fromV2) !=
        kVldOk) {
        out.push_back("<read failed>");
        return out;
    }
    for (const VltRecord& record : records) out.push_back(record.value);
    return out;
}

bool StoreTest::logged(const std::string& text) const {
    for (const std::string& line : logLines()) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

Holder::Holder(const std::function<bool()>& setUp) {
    int toParent[2];
    int toChild[2];
    if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(toParent[0]);
        ::close(toChild[1]);
        const char answer = setUp() ? 'y' : 'n';
        if (::write(toParent[1], &answer, 1) != 1)
            ::_exit(2);
        char go;
        while (::read(toChild[0], &go, 1) < 0) {
        }
        ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    release_ = toChild[1];
    char answer = 'n';
    ready_ = pid_ > 0 && ::read(toParent[0], &answer, 1) == 1 && answer == 'y';
    ::close(toParent[0]);
}

Holder::~Holder() {
    release();
}

void Holder::release() {
    if (pid_ <= 0)
        return;
    const char go = 'g';
    if (::write(release_, &go, 1) != 1) {
    }
    ::close(release_);
    q7test::waitForChild(pid_);
    pid_ = -1;
}

void Holder::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::close(release_);
    q7test::waitForChild(pid_);
    pid_ = -1;
}

}  // namespace q7storetest

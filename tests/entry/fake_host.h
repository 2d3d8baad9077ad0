// A fake host for the send operations: records every message the extension sends (as
// owned copies, read during the call) and answers from a script of replies, optionally
// with a release function whose calls it counts.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "q7prefs/host_api.h"

namespace q7test {

struct SentMessage {
    int32_t version = 0;
    std::u16string targetKind, targetAppletId, targetAppletVersion, targetInstanceId;
    std::u16string sourceAppletId, sourceAppletVersion, sourceInstanceId;
    std::u16string methodName, arguments, extraText;
    uint8_t flag1 = 0, flag2 = 0, flag3 = 0, flag4 = 0;
};

struct FakeReply {
    bool null = false;         // answer a null pointer
    std::u16string text;       // else this text
    bool withRelease = false;  // allocated, with a release function
};

class FakeHost {
  public:
    static FakeHost& instance() {
        static FakeHost host;
        return host;
    }

    void reset() {
        relationReply.clear();
        sent.clear();
        replies.clear();
        releases = 0;
        released.clear();
        unowned.clear();
    }

    HostInitRecord record(HostLogCallback log = nullptr) const {
        HostInitRecord r{};
        r.reserved = 0x1111;
        r.sendCallback = &FakeHost::send;
        r.logCallback = log;
        r.hostValue1 = 0x2222;
        r.hostValue2 = 0x3333;
        return r;
    }

    std::vector<SentMessage> sent;
    std::deque<FakeReply> replies;  // used in order; empty: answer the empty text
    // When set, every "GetAppletRelation" is answered with it (allocated, with release).
    std::u16string relationReply;
    int releases = 0;
    std::vector<std::u16string> released;

  private:
    static std::u16string text(const q7_char* t) { return t ? t : u"<null>"; }

    static const q7_char* send(const HostMessage* m, ReleaseFn* releaseOut) {
        FakeHost& host = instance();
        std::lock_guard<std::mutex> lock(host.mutex);
        SentMessage s;
        s.version = m->version;
        s.targetKind = text(m->targetKind);
        s.targetAppletId = text(m->targetAppletId);
        s.targetAppletVersion = text(m->targetAppletVersion);
        s.targetInstanceId = text(m->targetInstanceId);
        s.sourceAppletId = text(m->sourceAppletId);
        s.sourceAppletVersion = text(m->sourceAppletVersion);
        s.sourceInstanceId = text(m->sourceInstanceId);
        s.methodName = text(m->methodName);
        s.arguments = text(m->arguments);
        s.extraText = text(m->extraText);
        s.flag1 = m->flag1;
        s.flag2 = m->flag2;
        s.flag3 = m->flag3;
        s.flag4 = m->flag4;
        host.sent.push_back(std::move(s));

        *releaseOut = nullptr;
        FakeReply reply;
        if (!host.relationReply.empty() && host.sent.back().methodName == u"GetAppletRelation") {
            reply = {false, host.relationReply, true};
        } else if (host.replies.empty()) {
            return u"";
        } else {
            reply = host.replies.front();
            host.replies.pop_front();
        }
        if (reply.null)
            return nullptr;
        auto* copy = new q7_char[reply.text.size() + 1];
        std::copy(reply.text.c_str(), reply.text.c_str() + reply.text.size() + 1, copy);
        if (reply.withRelease) {
            *releaseOut = &FakeHost::release;
        } else {
            host.unowned.push_back(std::unique_ptr<q7_char[]>(copy));
        }
        return copy;
    }

    static bool release(const q7_char* t) {
        FakeHost& host = instance();
        std::lock_guard<std::mutex> lock(host.mutex);
        ++host.releases;
        host.released.push_back(t ? t : u"<null>");
        delete[] t;
        return true;
    }

    std::vector<std::unique_ptr<q7_char[]>> unowned;  // replies the host keeps itself
    std::mutex mutex;                                 // the extension may send from several threads
};

}  // namespace q7test

// A host for the preference tests: initializes the extension through its exports with a
// recording log callback, sends q7prefs messages and keeps what came back (text, whether
// it was allocated, what its release function returned). Finalizes on destruction.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "q7prefs/host_api.h"
#include "support/host_log_recorder.h"
#include "support/test_env.h"

namespace q7test {

struct PrefsAnswer {
    std::u16string text;
    bool allocated = false;  // came with a release function
    bool released = false;   // and that function returned true
};

// "<q7prefs><name>value</name>...</q7prefs>" with the values escaped as XML text.
inline std::u16string q7prefs(
    const std::vector<std::pair<std::u16string, std::u16string>>& fields) {
    std::u16string out = u"<q7prefs>";
    for (const auto& [name, value] : fields) {
        out += u"<" + name + u">";
        for (char16_t c : value) {
            switch (c) {
                case u'&':
                    out += u"&amp;";
                    break;
                case u'<':
                    out += u"&lt;";
                    break;
                case u'>':
                    out += u"&gt;";
                    break;
                case u'"':
                    out += u"&quot;";
                    break;
                case u'\'':
                    out += u"&apos;";
                    break;
                default:
                    out += c;
            }
        }
        out += u"</" + name + u">";
    }
    return out + u"</q7prefs>";
}

class PrefsClient {
  public:
    PrefsClient() {
        record_.logCallback = &HostLogRecorder::callback;
        EXPECT_EQ(initialize(u"<CommandLineArguments><appletID>test</appletID>"
                             u"</CommandLineArguments>",
                             &record_),
                  1);
        HostLogRecorder::clear();
    }
    ~PrefsClient() { finalize(u"test"); }
    PrefsClient(const PrefsClient&) = delete;
    PrefsClient& operator=(const PrefsClient&) = delete;

    static PrefsAnswer send(const std::u16string& method, const std::u16string& arguments) {
        HostMessage m{};
        m.version = 2;
        m.targetKind = u"Core";
        m.targetAppletId = m.targetAppletVersion = m.targetInstanceId = u"";
        m.sourceAppletId = m.sourceAppletVersion = m.sourceInstanceId = u"";
        m.methodName = method.c_str();
        m.arguments = arguments.c_str();
        m.flag2 = 1;
        m.extraText = u"";
        ReleaseFn release = nullptr;
        const q7_char* text = processMessage(&m, &release);
        PrefsAnswer answer;
        answer.text = text ? text : u"";
        answer.allocated = release != nullptr;
        answer.released = release && release(text);
        return answer;
    }

    // GetValue of appID/key; extra fields (default, global, encrypted) follow.
    static std::u16string get(const std::u16string& app, const std::u16string& key,
                              std::vector<std::pair<std::u16string, std::u16string>> extra = {}) {
        extra.insert(extra.begin(), {{u"appID", app}, {u"key", key}});
        return send(u"GetValue", q7prefs(extra)).text;
    }
    static std::u16string set(const std::u16string& app, const std::u16string& key,
                              const std::u16string& value,
                              std::vector<std::pair<std::u16string, std::u16string>> extra = {}) {
        extra.insert(extra.begin(), {{u"appID", app}, {u"key", key}, {u"value", value}});
        return send(u"SetValue", q7prefs(extra)).text;
    }
    static std::u16string save(const std::u16string& app, bool global) {
        return send(u"Save", q7prefs({{u"appID", app}, {u"global", global ? u"true" : u"false"}}))
            .text;
    }
    static std::u16string clear(const std::u16string& app) {
        return send(u"ClearPrefCache", q7prefs({{u"appID", app}})).text;
    }
    static std::u16string person(const std::u16string& guid) {
        return send(u"SetPersonGuid", q7prefs({{u"pguid", guid}})).text;
    }

  private:
    HostInitRecord record_{};
};

// The path of the .prefs file of appID and owner (UTF-8 names).
inline std::string prefsFile(const ThrowawayHome& home, const std::string& app,
                             const std::string& owner) {
    return home.prefsFolder() + "/" + app + "." + owner + ".prefs";
}

inline const std::vector<std::pair<std::u16string, std::u16string>> kGlobal = {
    {u"global", u"true"}};

}  // namespace q7test

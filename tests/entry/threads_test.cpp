// Lifecycle against messages in flight on other host threads: finalize (and initialize)
// wait for the operations inside, and an operation that starts after finalize answers as
// without a preferences manager. Run under ASan and TSan as well.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "entry/host_entry.h"
#include "entry/message_result.h"
#include "entry/method_tables.h"
#include "entry/operation_gate.h"
#include "entry/process_message_manager.h"
#include "prefs/q7prefs_message_processor.h"
#include "support/test_env.h"

namespace {

struct Message {
    Message(const char16_t* method, NativeString args) : args(std::move(args)) {
        m.version = 2;
        m.targetKind = u"Core";
        m.targetAppletId = m.targetAppletVersion = m.targetInstanceId = u"";
        m.sourceAppletId = m.sourceAppletVersion = m.sourceInstanceId = u"";
        m.methodName = method;
        m.arguments = this->args.c_str();
        m.extraText = u"";
        m.flag2 = 1;
    }
    NativeString args;
    HostMessage m{};
};

NativeString answerOf(ProcessMessageManager& (*access)(), const Message& message) {
    ReleaseFn release = nullptr;
    const q7_char* answer = q7::entry::hostProcessMessage(access, &message.m, &release);
    NativeString text = answer ? NativeString(answer) : u"<null>";
    if (release)
        release(answer);
    return text;
}

// A one-shot latch for the deterministic cases.
class Latch {
  public:
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A processor whose one resource finalize frees; its handler holds it while the test says.
class HoldingProcessor : public ProcessMessageManager {
  public:
    int finalize(NativeStringView) override {
        resource.reset();
        return 1;
    }
    std::unique_ptr<int> resource = std::make_unique<int>(7);
    std::atomic<bool> finalized{false};
};

HoldingProcessor* gHolding = nullptr;
Latch* gEntered = nullptr;
Latch* gRelease = nullptr;
ProcessMessageManager& holding() {
    return *gHolding;
}

MessageResult& holdResource(ProcessMessageManager&, MessageResult& result, NativeStringView) {
    int* resource = gHolding->resource.get();
    if (!resource) {
        result.setStatic(kAnswerFailure);
        return result;
    }
    gEntered->open();
    gRelease->wait();
    result.setText(NativeString(1, static_cast<char16_t>(u'0' + *resource)));
    return result;
}

TEST(Lifecycle, FinalizeWaitsForTheOperationInFlight) {
    HoldingProcessor processor;
    Latch entered, release;
    gHolding = &processor;
    gEntered = &entered;
    gRelease = &release;
    q7::entry::methodTable().add(u"Threads.Hold", &holdResource);

    const Message hold(u"Threads.Hold", u"");
    NativeString inFlight;
    std::thread host([&] { inFlight = answerOf(&holding, hold); });
    entered.wait();
    std::thread closer([&] {
        EXPECT_EQ(q7::entry::hostFinalize(&holding, u"bye"), 1);
        processor.finalized = true;
    });
    // The closer must still be waiting while the handler holds the resource.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(processor.finalized.load());
    EXPECT_NE(processor.resource, nullptr);
    release.open();
    host.join();
    closer.join();
    EXPECT_EQ(inFlight, u"7");
    EXPECT_TRUE(processor.finalized.load());
    // An operation that starts afterwards finds nothing to use.
    EXPECT_EQ(answerOf(&holding, hold), u"Failure");
}

TEST(Lifecycle, ALifecycleChangeFromInsideAnOperationIsRefused) {
    q7::entry::OperationGate gate;
    const q7::entry::OperationGate::Operation operation(gate);
    const q7::entry::OperationGate::Operation again(gate);  // re-entry does not wait
    const q7::entry::OperationGate::Exclusive change(gate);
    EXPECT_FALSE(change.granted());
}

// The real processor: host threads send messages while another initializes and
// finalizes over and over. Nothing may crash or race; messages answer as with or without
// a manager, never anything else.
TEST(Lifecycle, MessagesRaceFinalizeAndInitializeOfThePreferencesProcessor) {
    q7test::ThrowawayHome home;
    auto* access = &q7::prefs::messageProcessor;
    const HostInitRecord record{};
    const char16_t* commandLine =
        u"<CommandLineArguments><appletID>t</appletID>"
        u"</CommandLineArguments>";
    ASSERT_EQ(q7::entry::hostInitialize(access, commandLine, &record), 1);

    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; ++t) {
        hosts.emplace_back([&, t] {
            const NativeString app = u"app" + NativeString(1, static_cast<char16_t>(u'0' + t));
            const Message set(u"SetValue", u"<q7prefs><appID>" + app +
                                               u"</appID><key>k</key><value>v</value>"
                                               u"<persist>false</persist></q7prefs>");
            const Message get(u"GetValue", u"<q7prefs><appID>" + app +
                                               u"</appID><key>k</key><default>d</default>"
                                               u"</q7prefs>");
            while (!stop.load()) {
                const NativeString s = answerOf(access, set);
                const NativeString g = answerOf(access, get);
                if ((s != u"Success" && s != u"Failure") ||
                    (g != u"v" && g != u"d" && g != u"Failure")) {
                    ++unexpected;
                }
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        EXPECT_EQ(q7::entry::hostFinalize(access, u"round"), 1);
        EXPECT_EQ(q7::entry::hostInitialize(access, commandLine, &record), 1);
    }
    stop = true;
    for (std::thread& t : hosts) t.join();
    EXPECT_EQ(unexpected.load(), 0);

    EXPECT_EQ(q7::entry::hostFinalize(access, u"end"), 1);
    const Message get(u"GetValue", u"<q7prefs><appID>app0</appID><key>k</key></q7prefs>");
    EXPECT_EQ(answerOf(access, get), u"Failure");
}

}  // namespace

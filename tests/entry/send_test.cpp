#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "entry/fake_host.h"
#include "entry/process_message_manager.h"
#include "support/test_env.h"

namespace {

using q7test::FakeHost;
using q7test::FakeReply;

class Send : public ::testing::Test {
  protected:
    void SetUp() override {
        host().reset();
        const HostInitRecord record = host().record();
        processor.initialize(
            u"<CommandLineArguments><appletID>me</appletID>"
            u"<appletVersion>2.0</appletVersion>"
            u"<appletInstanceID>i1</appletInstanceID></CommandLineArguments>",
            record);
    }
    void TearDown() override { host().reset(); }
    static FakeHost& host() { return FakeHost::instance(); }

    q7test::ThrowawayHome home;
    ProcessMessageManager processor;
};

TEST_F(Send, SourceFieldsAreFilledOnlyWhenEmpty) {
    MessageRecord r;
    r.targetKind = u"Core";
    r.methodName = u"M";
    r.sourceAppletVersion = u"own-version";
    MessageResult result;
    processor.sendMessage(result, r);
    ASSERT_EQ(host().sent.size(), 1u);
    EXPECT_EQ(host().sent[0].sourceAppletId, u"me");
    EXPECT_EQ(host().sent[0].sourceAppletVersion, u"own-version");
    EXPECT_EQ(host().sent[0].sourceInstanceId, u"i1");
    // The caller's record keeps what was filled in.
    EXPECT_EQ(r.sourceAppletId, u"me");
}

TEST_F(Send, BlockCarriesVersionTwoAndEveryField) {
    MessageRecord r;
    r.targetKind = u"Applet";
    r.targetAppletId = u"ta";
    r.targetAppletVersion = u"tv";
    r.targetInstanceId = u"ti";
    r.sourceAppletId = u"sa";
    r.sourceAppletVersion = u"sv";
    r.sourceInstanceId = u"si";
    r.methodName = u"Method";
    r.arguments = u"<args/>";
    r.extraText = u"extra";
    r.flag1 = 1;
    r.flag2 = 0;
    r.flag3 = 5;
    r.flag4 = 6;
    MessageResult result;
    processor.sendMessage(result, r);
    ASSERT_EQ(host().sent.size(), 1u);
    const q7test::SentMessage& s = host().sent[0];
    EXPECT_EQ(s.version, 2);
    EXPECT_EQ(s.targetKind, u"Applet");
    EXPECT_EQ(s.targetAppletId, u"ta");
    EXPECT_EQ(s.targetAppletVersion, u"tv");
    EXPECT_EQ(s.targetInstanceId, u"ti");
    EXPECT_EQ(s.sourceAppletId, u"sa");
    EXPECT_EQ(s.sourceAppletVersion, u"sv");
    EXPECT_EQ(s.sourceInstanceId, u"si");
    EXPECT_EQ(s.methodName, u"Method");
    EXPECT_EQ(s.arguments, u"<args/>");
    EXPECT_EQ(s.extraText, u"extra");
    EXPECT_EQ(s.flag1, 1);
    EXPECT_EQ(s.flag2, 0);
    EXPECT_EQ(s.flag3, 5);
    EXPECT_EQ(s.flag4, 6);
}

TEST_F(Send, RepliesAndTheHostReleaseFunction) {
    struct Case {
        FakeReply reply;
        const char16_t* want;
        int releases;
    } const cases[] = {
        {{false, u"kept by host", false}, u"kept by host", 0},
        {{false, u"allocated", true}, u"allocated", 1},
        {{true, u"", false}, u"", 0},
        {{false, u"", true}, u"", 1},
    };
    for (const Case& c : cases) {
        host().reset();
        host().replies.push_back(c.reply);
        MessageResult result;
        result.setStatic(kAnswerFailure);
        MessageResult& returned = processor.sendCoreMessage(result, u"M", u"");
        EXPECT_EQ(&returned, &result);
        EXPECT_EQ(result.text, c.want);
        EXPECT_EQ(result.staticText, nullptr);
        EXPECT_EQ(host().releases, c.releases);
        if (c.releases) {
            EXPECT_EQ(host().released.front(), c.want);
        }
    }
}

TEST_F(Send, WithoutSendCallbackTheReplyIsEmpty) {
    ProcessMessageManager quiet;
    quiet.initialize(u"<CommandLineArguments/>", HostInitRecord{});
    MessageResult result;
    quiet.sendCoreMessage(result, u"M", u"");
    EXPECT_TRUE(result.text.empty());
    EXPECT_TRUE(host().sent.empty());
}

TEST_F(Send, TargetKindsAndFlagVariants) {
    using Op = MessageResult& (*)(ProcessMessageManager&, MessageResult&);
    struct Case {
        Op op;
        const char16_t* kind;
        uint8_t flag1;
        const char16_t* appletId;
        const char16_t* appletVersion;
    } const cases[] = {
        {[](ProcessMessageManager& p, MessageResult& r) -> MessageResult& {
             return p.sendCoreMessage(r, u"M", u"<a/>");
         },
         u"Core", 0, u"", u""},
        {[](ProcessMessageManager& p, MessageResult& r) -> MessageResult& {
             return p.sendCoreMessageFlagged(r, u"M", u"<a/>");
         },
         u"Core", 1, u"", u""},
        {[](ProcessMessageManager& p, MessageResult& r) -> MessageResult& {
             return p.sendContainerMessage(r, u"M", u"<a/>");
         },
         u"Container", 0, u"", u""},
        {[](ProcessMessageManager& p, MessageResult& r) -> MessageResult& {
             return p.sendContainerMessageFlagged(r, u"M", u"<a/>");
         },
         u"Container", 1, u"", u""},
        {[](ProcessMessageManager& p, MessageResult& r) -> MessageResult& {
             return p.sendAppletMessage(r, u"other", u"9", u"M", u"<a/>");
         },
         u"Applet", 0, u"other", u"9"},
        {[](ProcessMessageManager& p, MessageResult& r) -> MessageResult& {
             return p.sendAppletMessageFlagged(r, u"other", u"9", u"M", u"<a/>");
         },
         u"Applet", 1, u"other", u"9"},
    };
    for (const Case& c : cases) {
        host().reset();
        MessageResult result;
        c.op(processor, result);
        ASSERT_EQ(host().sent.size(), 1u);
        const q7test::SentMessage& s = host().sent[0];
        EXPECT_EQ(s.targetKind, c.kind);
        EXPECT_EQ(s.flag1, c.flag1);
        EXPECT_EQ(s.flag2, 1);
        EXPECT_EQ(s.flag3, 0);
        EXPECT_EQ(s.flag4, 0);
        EXPECT_EQ(s.targetAppletId, c.appletId);
        EXPECT_EQ(s.targetAppletVersion, c.appletVersion);
        EXPECT_EQ(s.targetInstanceId, u"");
        EXPECT_EQ(s.methodName, u"M");
        EXPECT_EQ(s.arguments, u"<a/>");
        EXPECT_EQ(s.extraText, u"");
        EXPECT_EQ(s.sourceAppletId, u"me");
    }
}

TEST_F(Send, RelativeLookupIsCachedOnceItNamesTheApplet) {
    host().replies.push_back({false,
                              u"<relation><relative_name>rel.app</relative_name>"
                              u"<relative_version>3.1</relative_version></relation>",
                              true});
    host().replies.push_back({false, u"first", false});
    host().replies.push_back({false, u"second", false});

    MessageResult result;
    processor.sendRelativeAppletMessage(result, u"Hello", u"<h/>", true);
    EXPECT_EQ(result.text, u"first");
    processor.sendRelativeAppletMessage(result, u"Again", u"", false);
    EXPECT_EQ(result.text, u"second");

    ASSERT_EQ(host().sent.size(), 3u);
    const q7test::SentMessage& lookup = host().sent[0];
    EXPECT_EQ(lookup.targetKind, u"Core");
    EXPECT_EQ(lookup.methodName, u"GetAppletRelation");
    EXPECT_EQ(lookup.arguments, u"");
    EXPECT_EQ(lookup.flag1, 0);
    EXPECT_EQ(host().releases, 1);

    for (size_t i : {1u, 2u}) {
        const q7test::SentMessage& s = host().sent[i];
        EXPECT_EQ(s.targetKind, u"Applet");
        EXPECT_EQ(s.targetAppletId, u"rel.app");
        EXPECT_EQ(s.targetAppletVersion, u"3.1");
        EXPECT_EQ(s.sourceAppletId, u"me");
    }
    EXPECT_EQ(host().sent[1].methodName, u"Hello");
    EXPECT_EQ(host().sent[1].arguments, u"<h/>");
    EXPECT_EQ(host().sent[1].flag1, 1);
    EXPECT_EQ(host().sent[2].flag1, 0);
    EXPECT_EQ(processor.relativeApplet().relativeName, u"rel.app");
}

TEST_F(Send, UnusableRelationRepliesAreAskedAgain) {
    // Each reply leaves the name empty: the message still goes out, unaddressed, and the
    // next relative send asks again.
    const FakeReply replies[] = {
        {false, u"not xml", false},
        {true, u"", false},
        {false, u"", false},
        {false, u"<relation><relative_version>2</relative_version></relation>", true},
    };
    for (const FakeReply& reply : replies) {
        host().reset();
        host().replies.push_back(reply);
        host().replies.push_back({false, u"sent", false});
        MessageRecord r;
        r.targetKind = u"Applet";
        r.targetAppletId = u"overwritten";
        r.methodName = u"Ping";
        MessageResult result;
        processor.sendToRelativeApplet(result, r);
        EXPECT_EQ(result.text, u"sent");
        ASSERT_EQ(host().sent.size(), 2u);
        EXPECT_EQ(host().sent[0].methodName, u"GetAppletRelation");
        EXPECT_EQ(host().sent[1].methodName, u"Ping");
        EXPECT_EQ(host().sent[1].targetAppletId, u"");
        EXPECT_TRUE(processor.relativeApplet().relativeName.empty());
    }
    EXPECT_EQ(processor.relativeApplet().relativeVersion, u"2");
}

TEST_F(Send, RelativeSendLeavesTheCallersRecordAlone) {
    host().replies.push_back(
        {false, u"<relation><relative_name>n</relative_name></relation>", false});
    MessageRecord r;
    r.targetKind = u"Applet";
    r.methodName = u"Ping";
    MessageResult result;
    processor.sendToRelativeApplet(result, r);
    EXPECT_TRUE(r.targetAppletId.empty());
    EXPECT_TRUE(r.sourceAppletId.empty());
    ASSERT_EQ(host().sent.size(), 2u);
    EXPECT_EQ(host().sent[1].targetAppletId, u"n");
    EXPECT_EQ(host().sent[1].targetAppletVersion, u"");
}

TEST_F(Send, ConcurrentRelativeSendsShareOneCachedRelation) {
    host().relationReply =
        u"<relation><relative_name>rel</relative_name>"
        u"<relative_version>7</relative_version></relation>";
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 50; ++i) {
                MessageResult result;
                processor.sendRelativeAppletMessage(result, u"Ping", u"", false);
            }
        });
    }
    for (std::thread& t : threads) t.join();

    int lookups = 0;
    for (const q7test::SentMessage& s : host().sent) {
        if (s.methodName == u"GetAppletRelation") {
            ++lookups;
            continue;
        }
        EXPECT_EQ(s.targetAppletId, u"rel");
        EXPECT_EQ(s.targetAppletVersion, u"7");
    }
    // Threads that started before the first reply may each have asked; later sends did not.
    EXPECT_GE(lookups, 1);
    EXPECT_LE(lookups, 8);
    EXPECT_EQ(host().releases, lookups);
    EXPECT_EQ(host().sent.size(), 400u + lookups);
}

}  // namespace

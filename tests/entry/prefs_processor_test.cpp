#include <gtest/gtest.h>

#include <memory>

#include "entry/processor_registry.h"
#include "prefs/q7prefs_message_processor.h"
#include "support/test_env.h"

namespace {

TEST(PrefsProcessor, IsOneSingletonOfThePreferencesClass) {
    q7test::ThrowawayHome home;
    ProcessMessageManager& first = q7::prefs::messageProcessor();
    EXPECT_EQ(&first, &q7::prefs::messageProcessor());
    EXPECT_NE(dynamic_cast<Q7PrefsMessageProcessor*>(&first), nullptr);
    EXPECT_FALSE(first.reservedQuery());
}

TEST(PrefsProcessor, InitializeReadsTheIdentityAndSucceeds) {
    q7test::ThrowawayHome home;
    Q7PrefsMessageProcessor p;
    EXPECT_EQ(p.initialize(u"<CommandLineArguments><appletID>x</appletID>"
                           u"<isHighDPI>1</isHighDPI></CommandLineArguments>",
                           HostInitRecord{}),
              1);
    EXPECT_EQ(p.appletIdentity().appletID, u"x");
    EXPECT_TRUE(p.appletIdentity().isHighDPI);
    EXPECT_EQ(p.initialize(u"garbage", HostInitRecord{}), 1);
}

TEST(PrefsProcessor, FinalizeSucceedsWithoutTheBaseCleanup) {
    q7test::ThrowawayHome home;
    Q7PrefsMessageProcessor p;
    EXPECT_EQ(p.finalize(u"never initialized"), 1);
    q7::entry::processorRegistry().add(u"kept", std::make_unique<ProcessMessageManager>());
    EXPECT_EQ(p.finalize(u"bye"), 1);
    EXPECT_NE(q7::entry::processorRegistry().find(u"kept"), nullptr);
    q7::entry::processorRegistry().clear();
}

}  // namespace

#include <gtest/gtest.h>

#include "entry/fake_host.h"
#include "entry/process_message_manager.h"
#include "support/test_env.h"

namespace {

NativeString commandLine(const NativeString& body) {
    return u"<CommandLineArguments>" + body + u"</CommandLineArguments>";
}

TEST(Identity, ReadFromTheCommandLine) {
    q7test::ThrowawayHome home;
    ProcessMessageManager p;
    const HostInitRecord record = q7test::FakeHost::instance().record();
    EXPECT_EQ(p.initialize(commandLine(u"<appletID>app.one</appletID>"
                                       u"<appletVersion>1.2.3</appletVersion>"
                                       u"<appletInstanceID>inst &amp; co</appletInstanceID>"
                                       u"<appletDIR>C:\\Apps\\One</appletDIR>"
                                       u"<isHighDPI>1</isHighDPI>"),
                           record),
              1);
    const AppletIdentity& id = p.appletIdentity();
    EXPECT_EQ(id.appletID, u"app.one");
    EXPECT_EQ(id.appletVersion, u"1.2.3");
    EXPECT_EQ(id.appletInstanceID, u"inst & co");
    EXPECT_EQ(id.appletDIR, u"C:\\Apps\\One");
    EXPECT_TRUE(id.isHighDPI);

    const HostContext& ctx = p.hostContext();
    EXPECT_EQ(ctx.sendCallback, record.sendCallback);
    EXPECT_EQ(ctx.logCallback, record.logCallback);
    EXPECT_EQ(ctx.hostValue1, 0x2222u);
    EXPECT_EQ(ctx.hostValue2, 0x3333u);
}

TEST(Identity, HighDpiOnlyForExactlyOne) {
    q7test::ThrowawayHome home;
    struct Case {
        const char16_t* element;
        bool want;
    } const cases[] = {
        {u"<isHighDPI>1</isHighDPI>", true},
        {u"<isHighDPI>true</isHighDPI>", false},
        {u"<isHighDPI> 1</isHighDPI>", false},
        {u"<isHighDPI>1 </isHighDPI>", false},
        {u"<isHighDPI>01</isHighDPI>", false},
        {u"<isHighDPI></isHighDPI>", false},
        {u"<isHighDPI>0</isHighDPI>", false},
        {u"<isHighDPI>TRUE</isHighDPI>", false},
        {u"", false},
    };
    const HostInitRecord record{};
    for (const Case& c : cases) {
        ProcessMessageManager p;
        EXPECT_EQ(p.initialize(commandLine(c.element), record), 1);
        EXPECT_EQ(p.appletIdentity().isHighDPI, c.want);
    }
}

TEST(Identity, CommandLinesWithoutTheDocumentLeaveItEmpty) {
    q7test::ThrowawayHome home;
    const char16_t* const lines[] = {
        u"<Other><appletID>x</appletID><isHighDPI>1</isHighDPI></Other>",
        u"not xml at all",
        u"",
        u"<CommandLineArguments><appletID>unclosed",
    };
    const HostInitRecord record{};
    for (const char16_t* line : lines) {
        ProcessMessageManager p;
        EXPECT_EQ(p.initialize(line, record), 1);
        const AppletIdentity& id = p.appletIdentity();
        EXPECT_TRUE(id.appletID.empty());
        EXPECT_TRUE(id.appletVersion.empty());
        EXPECT_TRUE(id.appletInstanceID.empty());
        EXPECT_TRUE(id.appletDIR.empty());
        EXPECT_FALSE(id.isHighDPI);
    }
}

TEST(Identity, EmptyBeforeInitialize) {
    const ProcessMessageManager p;
    EXPECT_TRUE(p.appletIdentity().appletID.empty());
    EXPECT_FALSE(p.appletIdentity().isHighDPI);
    EXPECT_EQ(p.hostContext().sendCallback, nullptr);
    EXPECT_TRUE(p.relativeApplet().relativeName.empty());
    EXPECT_FALSE(p.reservedQuery());
}

}  // namespace

#include <gtest/gtest.h>

#include "entry/message_record.h"
#include "entry/message_result.h"
#include "support/test_env.h"

namespace {

HostMessage hostMessage(int32_t version, const q7_char* extraText) {
    HostMessage m{};
    m.version = version;
    m.targetKind = u"Core";
    m.targetAppletId = u"tid";
    m.targetAppletVersion = u"tver";
    m.targetInstanceId = u"tinst";
    m.sourceAppletId = u"sid";
    m.sourceAppletVersion = u"sver";
    m.sourceInstanceId = u"sinst";
    m.methodName = u"GetValue";
    m.arguments = u"<q7prefs/>";
    m.flag1 = 7;
    m.flag2 = 8;
    m.flag3 = 9;
    m.extraText = extraText;
    m.flag4 = 10;
    return m;
}

TEST(MessageRecord, DefaultsAndZeroFilledBlock) {
    q7test::ThrowawayHome home;
    const MessageRecord r;
    EXPECT_EQ(r.targetKind, u"Invalid");
    for (const NativeString* s :
         {&r.targetAppletId, &r.targetAppletVersion, &r.targetInstanceId, &r.sourceAppletId,
          &r.sourceAppletVersion, &r.sourceInstanceId, &r.extraText, &r.methodName, &r.arguments}) {
        EXPECT_TRUE(s->empty());
    }
    EXPECT_EQ(r.flag1, 0);
    EXPECT_EQ(r.flag2, 1);
    EXPECT_EQ(r.flag3, 0);
    EXPECT_EQ(r.flag4, 0);
    EXPECT_EQ(r.block().version, 1);
    EXPECT_EQ(r.block().targetKind, nullptr);
    EXPECT_EQ(r.block().methodName, nullptr);
    EXPECT_EQ(r.block().extraText, nullptr);
    EXPECT_EQ(r.block().flag2, 0);
}

TEST(MessageRecord, CopyTakesTextsAndFlagsButGetsAFreshBlock) {
    q7test::ThrowawayHome home;
    MessageRecord original(hostMessage(2, u"extra"));
    original.fillBlock();

    MessageRecord copy(original);
    EXPECT_EQ(copy.targetKind, u"Core");
    EXPECT_EQ(copy.targetAppletId, u"tid");
    EXPECT_EQ(copy.sourceInstanceId, u"sinst");
    EXPECT_EQ(copy.methodName, u"GetValue");
    EXPECT_EQ(copy.arguments, u"<q7prefs/>");
    EXPECT_EQ(copy.extraText, u"extra");
    EXPECT_EQ(copy.flag1, 7);
    EXPECT_EQ(copy.flag4, 10);
    EXPECT_EQ(copy.block().version, 0);
    EXPECT_EQ(copy.block().methodName, nullptr);

    // The copy's block points at the copy's own texts, not the original's.
    copy.methodName = u"Other";
    EXPECT_EQ(NativeString(copy.fillBlock().methodName), u"Other");
    EXPECT_EQ(NativeString(original.block().methodName), u"GetValue");

    MessageRecord assigned;
    assigned = original;
    EXPECT_EQ(assigned.targetInstanceId, u"tinst");
    EXPECT_EQ(assigned.block().arguments, nullptr);
}

TEST(MessageRecord, ExtraTextIsReadOnlyFromVersionTwo) {
    q7test::ThrowawayHome home;
    // A version-1 record ends before extraText: whatever the field holds is never read.
    const auto* garbage = reinterpret_cast<const q7_char*>(uintptr_t{0x10});
    struct Case {
        int32_t version;
        const q7_char* extra;
        const char16_t* want;
    } const cases[] = {
        {1, garbage, u""}, {0, garbage, u""}, {-3, garbage, u""},
        {2, u"x", u"x"},   {3, u"y", u"y"},   {2, nullptr, u""},
    };
    for (const Case& c : cases) {
        const MessageRecord r(hostMessage(c.version, c.extra));
        EXPECT_EQ(r.extraText, c.want) << "version " << c.version;
        EXPECT_EQ(r.methodName, u"GetValue");
        EXPECT_EQ(r.flag3, 9);
    }
}

TEST(MessageRecord, FillBlockPointsAtTheTexts) {
    q7test::ThrowawayHome home;
    MessageRecord r(hostMessage(2, u"extra"));
    const HostMessage& b = r.fillBlock();
    EXPECT_EQ(b.version, 2);
    EXPECT_EQ(b.targetKind, r.targetKind.c_str());
    EXPECT_EQ(b.targetAppletId, r.targetAppletId.c_str());
    EXPECT_EQ(b.targetAppletVersion, r.targetAppletVersion.c_str());
    EXPECT_EQ(b.targetInstanceId, r.targetInstanceId.c_str());
    EXPECT_EQ(b.sourceAppletId, r.sourceAppletId.c_str());
    EXPECT_EQ(b.sourceAppletVersion, r.sourceAppletVersion.c_str());
    EXPECT_EQ(b.sourceInstanceId, r.sourceInstanceId.c_str());
    EXPECT_EQ(b.methodName, r.methodName.c_str());
    EXPECT_EQ(b.arguments, r.arguments.c_str());
    EXPECT_EQ(b.extraText, r.extraText.c_str());
    EXPECT_EQ(b.flag1, 7);
    EXPECT_EQ(b.flag2, 8);
    EXPECT_EQ(b.flag3, 9);
    EXPECT_EQ(b.flag4, 10);
}

TEST(MessageResult, ExactlyOneAnswerIsSet) {
    MessageResult r;
    r.setText(u"computed");
    r.setStatic(kAnswerSuccess);
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(r.staticText, kAnswerSuccess);
    r.setText(u"again");
    EXPECT_EQ(r.staticText, nullptr);
    EXPECT_EQ(r.text, u"again");
}

}  // namespace

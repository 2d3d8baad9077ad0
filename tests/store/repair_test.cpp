// The repair a read derives from what it saw: written only while both tables still hold
// exactly those rows, so that a write made in between is never rolled back.
#include "store/record_operations.h"
#include "store/store_fixture.h"

using enum VltStatus;

namespace q7storetest {
namespace {

using RepairTest = OpenStoreTest;

VltRecordList rowsAt(VltRef* ref, bool fromV2) {
    VltRecordList rows;
    EXPECT_EQ(vld_getRecordsWithFields(ref, {"value"}, "VRMT", "app", "k", rows, fromV2), kVldOk);
    return rows;
}

TEST_F(RepairTest, ARepairIsWrittenOnlyOverTheRowsItWasDerivedFrom) {
    struct Case {
        const char* name;
        const char* between;  // a write made after the read, when given
        bool written;
        const char* after;  // the new table's value afterwards
    };
    const Case cases[] = {
        {"nothing written in between", nullptr, true, "repair"},
        {"a newer value written in between", "newer", false, "newer"},
        {"the same value written again in between", "seen", true, "repair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "k", "seen"), kVldOk);
        VltRecordList seenData = rowsAt(ref.get(), true);
        VltRecordList seenOld = rowsAt(ref.get(), false);
        if (c.between != nullptr) {
            VltStatus status{-1};
            RefPtr other = openAt(store(), &status);
            ASSERT_EQ(vld_setValueWithFields(other.get(), "VRMT", "app", "k", c.between), kVldOk);
        }
        bool written = !c.written;
        EXPECT_EQ(vld_repairValueWithFields(ref.get(), "VRMT", "app", "k", "repair", seenData,
                                            seenOld, written),
                  kVldOk);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(values(ref.get(), "VRMT", "app", "k", true), std::vector<std::string>{c.after});
        EXPECT_EQ(values(ref.get(), "VRMT", "app", "k", false), std::vector<std::string>{c.after});
        if (c.written) {
            EXPECT_EQ(seenData.size(), 1u);
            EXPECT_EQ(seenData.front().value, "repair") << "what the tables hold now";
        }
    }
}

// A row that is gone, or one that appeared, is a change as well.
TEST_F(RepairTest, ARowAddedOrRemovedInBetweenStopsTheRepair) {
    VltRecordList none;
    ASSERT_EQ(vld_setValueWithFields(ref.get(), "VRMT", "app", "k", "appeared"), kVldOk);
    VltRecordList seenOld;
    bool written = true;
    EXPECT_EQ(
        vld_repairValueWithFields(ref.get(), "VRMT", "app", "k", "repair", none, seenOld, written),
        kVldOk);
    EXPECT_FALSE(written);
    EXPECT_EQ(values(ref.get(), "VRMT", "app", "k"), std::vector<std::string>{"appeared"});

    VltRecordList seenData = rowsAt(ref.get(), true);
    seenOld = rowsAt(ref.get(), false);
    ASSERT_EQ(vld_deleteRecordWithFields(ref.get(), "VRMT", "app", "k"), kVldOk);
    EXPECT_EQ(vld_repairValueWithFields(ref.get(), "VRMT", "app", "k", "repair", seenData, seenOld,
                                        written),
              kVldOk);
    EXPECT_FALSE(written);
    EXPECT_TRUE(values(ref.get(), "VRMT", "app", "k").empty());
}

}  // namespace
}  // namespace q7storetest

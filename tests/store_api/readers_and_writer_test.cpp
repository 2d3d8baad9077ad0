// Readers and a writer of one key in separate processes, each operation through a
// reference of its own as the preferences manager makes them. A read that found the two
// tables apart (in the middle of the writer's commit) wrote what it had seen back, over the
// writer's next value: the store ended on a value older than the last acknowledged one.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/key_set.h"
#include "store_api_support.h"

namespace {

using q7storeapitest::Ref;

class ReadersAndWriter : public q7storeapitest::StoreApiTest {
  protected:
    std::string doneFlag() const { return home.root() + "/writer.done"; }
    std::string lastAcknowledged() const { return home.root() + "/writer.last"; }

    // Writes key 40 times, noting the last value the store acknowledged.
    int writer() {
        std::string last;
        for (int i = 0; i < 40; ++i) {
            const std::string value = "value " + std::to_string(i);
            if (set("k", value) == 0)
                last = value;
        }
        std::ofstream(lastAcknowledged()) << last;
        std::ofstream(doneFlag()) << "done";
        return last.empty() ? 1 : 0;
    }

    // Reads key until the writer is done; every read answers a value or "no record yet".
    int reader() {
        while (!q7test::exists(doneFlag())) {
            std::string value;
            const int answer = get("k", value);
            if (answer != 0 && answer != -8)
                return 2;
        }
        return 0;
    }
};

TEST_F(ReadersAndWriter, TheStoreEndsOnTheLastAcknowledgedValue) {
    install("one_adapter");
    // Log lines would serialise the processes on the log's lock.
    std::filesystem::remove(home.temp() + "/Kordo.trace");
    constexpr int kReaders = 3;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove_all(home.dataHome() + "/Zelbo/Vantu");
        std::filesystem::remove(doneFlag());
        std::filesystem::remove(lastAcknowledged());
        ASSERT_EQ(set("k", "before"), 0);

        const std::vector<int> statuses = q7test::runTogether(
            kReaders + 1, [this](int p) { return p == 0 ? writer() : reader(); });
        ASSERT_EQ(statuses, std::vector<int>(kReaders + 1, 0));

        const std::string last = q7test::readText(lastAcknowledged());
        ASSERT_FALSE(last.empty());
        std::string value;
        ASSERT_EQ(get("k", value), 0);
        EXPECT_EQ(value, last);
        const std::string both = rows("k");
        const std::string v2 = both.substr(0, both.find('|'));
        EXPECT_EQ(both, v2 + "|" + v2) << "both tables hold one value";
        EXPECT_EQ(openWith(q7::store::currentKeys()->key2, v2), last);
    }
}

}  // namespace

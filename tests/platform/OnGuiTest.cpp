#include "platform/OnGui.h"

#include <QMessageBox>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// What the GUI-thread call throws reaches the worker that asked for it.
TEST(OnGui, RethrowsInTheWorker) {
    std::string caught;
    bool after = false;
    std::thread worker([&] {
        try {
            fs::onGui([]() -> int { throw std::runtime_error("no such page"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        after = fs::onGui([] { return true; });
    });
    fs::joinPumping(worker);
    EXPECT_EQ(caught, "no such page");
    EXPECT_TRUE(after);
}

// Several workers may wait on the GUI thread at once; each gets its own answer.
TEST(OnGui, ManyWorkersEachGetTheirOwnResult) {
    std::vector<std::thread> workers;
    std::vector<int> got(8, 0);
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([i, &got] {
            for (int k = 0; k < 50; ++k)
                got[i] += fs::onGui([i, k] {
                    EXPECT_TRUE(fs::isGuiThread());
                    return i * 1000 + k;
                });
        });
    for (auto& w : workers)
        fs::joinPumping(w);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(got[i], 50 * i * 1000 + 49 * 50 / 2);
}

}  // namespace

#include "app/Workers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stopping runs every step once, newest first; a step may remove a worker that has not been
// stopped yet (it ended with the one being stopped) or register one more, which is stopped too.
TEST(WorkerSet, StopsNewestFirstOnceWhileStepsChangeTheList) {
    fs::WorkerSet workers;
    std::vector<QString> ran;
    workers.Add(QStringLiteral("turn"), [&] { ran.push_back(QStringLiteral("turn")); });
    const fs::WorkerSet::Id panel =
        workers.Add(QStringLiteral("panel"), [&] { ran.push_back(QStringLiteral("panel")); });
    workers.Add(QStringLiteral("camera"), [&] {
        ran.push_back(QStringLiteral("camera"));
        workers.Remove(panel);
        workers.Add(QStringLiteral("late"), [&] { ran.push_back(QStringLiteral("late")); });
    });
    EXPECT_EQ(workers.Names(),
              (std::vector<QString>{QStringLiteral("turn"), QStringLiteral("panel"), QStringLiteral("camera")}));

    workers.StopAll();
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("camera"), QStringLiteral("late"), QStringLiteral("turn")}));
    EXPECT_EQ(workers.Count(), 0u);

    workers.StopAll();
    EXPECT_EQ(ran.size(), 3u);
}

TEST(WorkerSet, RemovedWorkerIsNotStopped) {
    fs::WorkerSet workers;
    int stops = 0;
    const fs::WorkerSet::Id id = workers.Add(QStringLiteral("reader"), [&] { ++stops; });
    workers.Remove(id);
    workers.Remove(id);
    workers.StopAll();
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(workers.Names().empty());
}

}  // namespace

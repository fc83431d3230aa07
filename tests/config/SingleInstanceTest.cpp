// One copy of the program per program folder.

#include "config/SingleInstance.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SingleInstance, OneCopyPerProgramFolder) {
    QTemporaryDir a, b;
    EXPECT_NE(CSingleInstance::InstanceName(a.path()), CSingleInstance::InstanceName(b.path()));
    EXPECT_EQ(CSingleInstance::InstanceName(a.path()),
              CSingleInstance::InstanceName(a.path() + "/./"));
    CSingleInstance first;
    ASSERT_TRUE(first.Acquire(a.path()));
    QWidget window;
    window.showMinimized();
    first.Check(&window);
    int requests = 0;
    QObject::connect(&first, &CSingleInstance::activationRequested, [&] { ++requests; });

    CSingleInstance other;
    EXPECT_TRUE(other.Acquire(b.path())) << "another program folder runs its own copy";
    CSingleInstance same;
    EXPECT_FALSE(same.Acquire(a.path()));
    ASSERT_TRUE(fs::test::waitUntil([&] { return requests == 1; }));
    EXPECT_FALSE(window.isMinimized()) << "brought forward";

    // After Remove, requests bring nothing forward.
    first.Remove();
    window.showMinimized();
    CSingleInstance again;
    EXPECT_FALSE(again.Acquire(a.path()));
    ASSERT_TRUE(fs::test::waitUntil([&] { return requests == 2; }));
    EXPECT_TRUE(window.isMinimized());
}

TEST(SingleInstance, TheNextCopyRunsAsTheFirstOnceTheFirstHasEnded) {
    QTemporaryDir a;
    auto first = std::make_unique<CSingleInstance>();
    ASSERT_TRUE(first->Acquire(a.path()));
    first.reset();
    CSingleInstance next;
    EXPECT_TRUE(next.Acquire(a.path()));
}

}  // namespace

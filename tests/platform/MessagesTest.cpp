/*
 * Checks the messages passed to windows and the calls that worker threads hand to the GUI thread.
 * A Recorder keeps each message it handles, so a test can compare what went out with what arrived.
 * Posted messages need the event loop: a test has to turn it, through waitUntil or processEvents,
 * before it looks at the record. Workers that use onGui are joined with joinPumping, because they
 * wait for the very thread that joins them.
 */
#include "platform/Messages.h"
#include "platform/OnGui.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace {

using fs::Message;

class Recorder : public fs::MessageWindow<QObject> {
public:
    struct Seen {
        Message m;
        bool onGui;
    };
    // Has no lock: it relies on messages being handled on the GUI thread, where the tests read it.
    // The onGui flag records whether that held.
    std::vector<Seen> seen;
    qintptr reply = 0;

protected:
    qintptr OnMessage(const Message& m) override {
        seen.push_back({m, QThread::currentThread() == qApp->thread()});
        return reply;
    }
};

TEST(Messages, PostedFromWorkersArriveOnceOnGuiThreadInOrderPerSender) {
    Recorder r;
    constexpr int kSenders = 4;
    constexpr int kPerSender = 500;
    std::vector<std::thread> workers;
    for (int s = 0; s < kSenders; ++s)
        workers.emplace_back([&r, s]() {
            // wParam names the sender and lParam counts its messages, which is enough to check the
            // order of each sender later.
            for (int i = 0; i < kPerSender; ++i)
                fs::PostMessage(&r, fs::WM_SelectListItem, static_cast<quintptr>(s), i);
        });
    for (auto& w : workers)
        w.join();
    ASSERT_TRUE(fs::test::waitUntil([&] { return r.seen.size() >= kSenders * kPerSender; }));
    // waitUntil stops as soon as 2000 messages are there; this extra turn lets a message delivered
    // twice arrive before the exact count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(r.seen.size(), static_cast<size_t>(kSenders * kPerSender));

    // The number expected next from each sender, 0 at first because operator[] creates it so.
    // After 0 and 1 from sender 2 only 2 will do, so a lost, repeated or swapped message fails,
    // while the senders may mix freely.
    std::map<quintptr, qintptr> next;
    for (const auto& s : r.seen) {
        EXPECT_TRUE(s.onGui);
        EXPECT_EQ(s.m.msg, fs::WM_SelectListItem);
        EXPECT_EQ(s.m.lParam, next[s.m.wParam]) << "sender " << s.m.wParam;
        next[s.m.wParam] = s.m.lParam + 1;
    }
    for (int s = 0; s < kSenders; ++s)
        EXPECT_EQ(next[static_cast<quintptr>(s)], kPerSender);
}

TEST(Messages, PostIsQueuedAndCarriesValuePayload) {
    Recorder r;
    QImage img(3, 2, QImage::Format_Grayscale8);
    img.fill(7);
    ASSERT_TRUE(fs::PostMessage(&r, fs::WM_ScanAppendImage, 0, 0, QVariant::fromValue(img)));
    img.fill(9);  // the posted copy is a value and does not change
    EXPECT_TRUE(r.seen.empty()) << "a posted message must not be delivered inside PostMessage";
    ASSERT_TRUE(fs::test::waitUntil([&] { return !r.seen.empty(); }));
    const QImage got = r.seen[0].m.payload.value<QImage>();
    ASSERT_EQ(got.size(), QSize(3, 2));
    EXPECT_EQ(got.pixelColor(0, 0).red(), 7);
}

TEST(Messages, SendIsDirectAndReturnsTheHandlersResult) {
    Recorder r;
    r.reply = 1234;
    EXPECT_EQ(fs::SendMessage(&r, fs::WM_ListLButtonDown, 5, 6), 1234);
    // The event loop has not turned since the call, so this entry can only come from direct
    // delivery.
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].m.wParam, 5u);
    EXPECT_EQ(r.seen[0].m.lParam, 6);
}

TEST(Messages, NullTargetIsRefused) {
    EXPECT_FALSE(fs::PostMessage(nullptr, fs::WM_USER));
    EXPECT_EQ(fs::SendMessage(nullptr, fs::WM_USER), 0);
}

TEST(Messages, PendingMessagesOfADeletedWindowAreDropped) {
    // The deleted window must not be touched (the sanitizer build sees it); a live window posted
    // to after it still gets its message, once.
    Recorder live;
    // On the heap, so that it can be deleted while its message is still queued.
    auto* r = new Recorder;
    fs::PostMessage(r, fs::WM_CheckListItem);
    fs::PostMessage(&live, fs::WM_OcrPercent);
    delete r;
    QCoreApplication::processEvents();
    ASSERT_EQ(live.seen.size(), 1u);
    EXPECT_EQ(live.seen[0].m.msg, fs::WM_OcrPercent);
}

TEST(Messages, NumbersKeepTheirValues) {
    EXPECT_EQ(fs::WM_OcrPercent, 0x401u);
    EXPECT_EQ(fs::WM_TakePictureFromDevice, 0x400u + 1013);
    EXPECT_EQ(fs::WM_ScrollPosChanged, 0x464u);
    EXPECT_EQ(fs::WM_OpenResultFile, 10013u);
    EXPECT_EQ(fs::WM_ImgPreview_NextImage, 11032u);
}

TEST(OnGui, RunsDirectlyOnTheGuiThread) {
    int calls = 0;
    EXPECT_EQ(fs::onGui([&] { ++calls; return 5; }), 5);
    EXPECT_EQ(calls, 1);
}

TEST(OnGui, WorkerGetsTheValueWhileTheGuiThreadRunsAModalDialog) {
    QDialog dlg;
    std::thread::id ranOn;
    int got = 0;
    std::thread worker;
    // The timer fires only once exec() runs its event loop, so the worker asks while the dialog is
    // open; 42 confirms it.
    QTimer::singleShot(0, [&] {
        worker = std::thread([&] {
            got = fs::onGui([&] {
                ranOn = std::this_thread::get_id();
                return dlg.isVisible() ? 42 : -1;
            });
            // Widgets belong to the GUI thread, so the worker has the dialog closed there, which
            // lets exec() return.
            fs::onGui([&] { dlg.accept(); });
        });
    });
    QTimer::singleShot(60000, &dlg, &QDialog::reject);  // a hang fails instead of blocking
    const int result = dlg.exec();
    fs::joinPumping(worker);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(got, 42);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(OnGui, JoinPumpingLetsAJoinedWorkerFinishItsOnGuiCall) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fs::onGui([] {});
        done = true;
    });
    // A plain join() could block for good: the worker's onGui call waits for this thread while
    // this thread waits for the worker.
    fs::joinPumping(worker);
    EXPECT_TRUE(done);
    EXPECT_FALSE(worker.joinable());
}

}  // namespace

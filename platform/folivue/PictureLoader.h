#pragma once
// Reads the page views' pictures on worker threads and keeps the recent ones.
//
// A view asks for its file at the detail its size needs (or at full resolution when its zoom
// needs it); the answer comes back on the GUI thread, unless the view cancelled the request
// first (a new picture, or the view closed): then it is dropped. Requests for what is shown
// now go before prefetches of the neighbouring pages, and the newest first; one reader serves
// them, the others read ahead at a lower priority than the GUI thread's. Every decoded
// picture goes into a cache bounded in bytes, so stepping back and forth shows pages at once.
//
// load, prefetch, cancel and the callbacks belong to the GUI thread; cached may be asked
// anywhere.

#include "platform/folivue/Picture.h"

#include <QObject>
#include <QSize>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace fs::folivue {

class PictureLoader {
public:
    struct Result {
        FileStamp file;
        Picture picture;  // null on failure
        QString error;
    };
    using Done = std::function<void(const Result&)>;
    using Ticket = std::uint64_t;

    // The cache's bound: a few full pages and the reduced pictures of many.
    static constexpr std::size_t kCacheBytes = std::size_t{384} << 20;

    explicit PictureLoader(int threads = 2, std::size_t cacheBytes = kCacheBytes);
    // Drops every pending request and waits for the workers.
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Reads file for a fitted view of viewSize (full: at full resolution) and calls done with
    // the result on the GUI thread. A picture already cached is still answered through the
    // event loop, never from inside load.
    Ticket load(const FileStamp& file, QSize viewSize, bool full, Done done);
    // Reads file into the cache for a view of viewSize, after every load.
    void prefetch(const FileStamp& file, QSize viewSize);
    // The request's callback will not run.
    void cancel(Ticket ticket);

    // A cached picture of file with detail enough for a fitted view of viewSize (full: the full
    // resolution), or a null picture.
    Picture cached(const FileStamp& file, QSize viewSize, bool full) const;
    // A cached picture of file at any detail (the most detailed), or a null picture.
    Picture anyCached(const FileStamp& file) const;

    // Requests waiting or being read (tests and benchmarks wait for 0).
    int busyCount() const;
    // Runs on the worker before each read (tests hold a read back with it); null: nothing.
    void setBeforeRead(std::function<void(const QString& path)> hook);

private:
    struct Job {
        FileStamp file;
        QSize viewSize;
        bool full = false;
        bool prefetch = false;
        std::vector<Ticket> tickets;
    };
    struct CacheEntry {
        FileStamp file;
        Picture picture;
    };

    // aheadOnly: the thread reads only prefetches, at a lower priority.
    void run(bool aheadOnly);
    Picture cachedLocked(const FileStamp& file, QSize viewSize, bool full) const;
    void storeLocked(const FileStamp& file, const Picture& picture);
    void deliver(std::vector<Ticket> tickets, Result result);
    void drainInbox();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::deque<std::shared_ptr<Job>> m_queue;  // loads first (newest first), then prefetches
    std::vector<std::shared_ptr<Job>> m_running;
    mutable std::list<CacheEntry> m_cache;  // most recently used first
    std::size_t m_cacheBytes = 0;
    std::size_t m_cacheLimit;
    std::function<void(const QString&)> m_beforeRead;
    std::vector<std::pair<std::vector<Ticket>, Result>> m_inbox;
    bool m_drainPosted = false;

    // GUI thread only.
    std::unordered_map<Ticket, Done> m_live;
    Ticket m_nextTicket = 1;

    std::unique_ptr<QObject> m_context;  // the GUI-thread object results are delivered through
    std::vector<std::thread> m_threads;
};

}  // namespace fs::folivue

/*
 * Reads pictures on background threads and hands them to callbacks on the thread that created the
 * loader. load and prefetch queue jobs; run takes one, reads it, stores it in the cache and passes
 * its tickets to deliver, which fills the inbox that drainInbox empties. m_mutex guards the queue,
 * the running jobs, the cache and the inbox. m_live and m_nextTicket have no lock, so load, cancel
 * and the destructor must be called on the thread that runs the callbacks.
 */
#include "platform/folivue/PictureLoader.h"

#include <QMetaObject>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace fs::folivue {

namespace {

// The priority of the readers that read ahead, below the GUI thread's (a nice value).
constexpr int kReaderNice = 5;
// Prefetches waiting at most: the neighbours of the last few pages shown.
constexpr long kMaxPrefetches = 8;

// A job reading for one view size serves another view that needs no more detail.
bool covers(QSize done, QSize wanted) {
    // Both sides must suffice: a job for 1200 x 900 serves 800 x 600 but not 1000 x 1000.
    return done.width() >= wanted.width() && done.height() >= wanted.height();
}

}  // namespace

PictureLoader::PictureLoader(int threads, std::size_t cacheBytes)
    : m_cacheLimit(cacheBytes), m_context(std::make_unique<QObject>()) {
    // The first reader serves the views at once; the others only read ahead, below the GUI
    // thread's priority, so that reading ahead never slows what the user looks at.
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back([this, i] { run(i > 0); });
}

PictureLoader::~PictureLoader() {
    {
        // Set under the lock, so that a reader about to sleep cannot miss the wake-up that
        // follows.
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    // A read in progress is finished first, so this can wait for a whole decode. Callbacks still
    // outstanding are then dropped without being called.
    for (std::thread& t : m_threads)
        t.join();
    m_live.clear();
    // Deliveries still queued for the context are dropped with it.
    m_context.reset();
}

// Even a cache hit goes through the inbox, so done does not run inside load and the caller has its
// ticket first.
PictureLoader::Ticket PictureLoader::load(const FileStamp& file, QSize viewSize, bool full,
                                          Done done) {
    const Ticket ticket = m_nextTicket++;
    m_live.emplace(ticket, std::move(done));
    {
        std::unique_lock lock(m_mutex);
        Picture hit = cachedLocked(file, viewSize, full);
        if (!hit.isNull()) {
            // deliver locks m_mutex itself, so holding it here would deadlock.
            lock.unlock();
            deliver({ticket}, Result{file, std::move(hit), {}});
            return ticket;
        }
        const auto same = [&](const std::shared_ptr<Job>& j) {
            return j->file == file && j->full == full && (full || covers(j->viewSize, viewSize));
        };
        for (const auto& j : m_running) {
            if (same(j)) {
                // Joining a running job is in time: run takes the tickets under the same lock that
                // removes the job from m_running.
                j->tickets.push_back(ticket);
                return ticket;
            }
        }
        std::shared_ptr<Job> job;
        const auto queued = std::find_if(m_queue.begin(), m_queue.end(), same);
        // A queued job, often a prefetch, is pulled out and put in front as a proper load. It
        // keeps its own view size, which covers this one. The newest load is thus read first.
        if (queued != m_queue.end()) {
            job = *queued;
            m_queue.erase(queued);
        } else {
            job = std::make_shared<Job>();
            job->file = file;
            job->viewSize = viewSize;
            job->full = full;
        }
        job->prefetch = false;
        job->tickets.push_back(ticket);
        m_queue.push_front(std::move(job));
    }
    // Wakes all readers, since one that only reads ahead would ignore a load and a single wake-up
    // could be lost on it.
    m_wake.notify_all();
    return ticket;
}

// Has no ticket or callback: the result only goes to the cache, where a later load finds it.
void PictureLoader::prefetch(const FileStamp& file, QSize viewSize) {
    if (!file.exists())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!cachedLocked(file, viewSize, false).isNull())
            return;
        const auto same = [&](const std::shared_ptr<Job>& j) {
            // Unlike in load, a full read counts here too, since its cached result serves any view
            // size.
            return j->file == file && (j->full || covers(j->viewSize, viewSize));
        };
        if (std::any_of(m_running.begin(), m_running.end(), same) ||
            std::any_of(m_queue.begin(), m_queue.end(), same))
            return;
        auto job = std::make_shared<Job>();
        job->file = file;
        job->viewSize = viewSize;
        job->prefetch = true;
        m_queue.push_back(std::move(job));
        // Stepping fast leaves the neighbours of pages long passed behind: the oldest go.
        const auto waiting = [](const std::shared_ptr<Job>& j) { return j->prefetch; };
        // Only prefetches are counted and dropped: a ninth one waiting pushes out the oldest,
        // while loads stay.
        while (std::count_if(m_queue.begin(), m_queue.end(), waiting) > kMaxPrefetches)
            m_queue.erase(std::find_if(m_queue.begin(), m_queue.end(), waiting));
    }
    m_wake.notify_all();
}

// Without its entry in m_live a ticket gets no callback, even when its result is already in the
// inbox. A job that is already running goes on, and its picture can still be cached.
void PictureLoader::cancel(Ticket ticket) {
    m_live.erase(ticket);
    std::lock_guard lock(m_mutex);
    const auto drop = [ticket](const std::shared_ptr<Job>& j) {
        j->tickets.erase(std::remove(j->tickets.begin(), j->tickets.end(), ticket),
                         j->tickets.end());
    };
    std::for_each(m_running.begin(), m_running.end(), drop);
    std::for_each(m_queue.begin(), m_queue.end(), drop);
    // A load nobody waits for any more is not worth reading.
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [](const std::shared_ptr<Job>& j) {
                                     return !j->prefetch && j->tickets.empty();
                                 }),
                  m_queue.end());
}

Picture PictureLoader::cached(const FileStamp& file, QSize viewSize, bool full) const {
    std::lock_guard lock(m_mutex);
    return cachedLocked(file, viewSize, full);
}

// Gives the finest picture held, whether or not it is enough for a view, and leaves the cache
// order as it is.
Picture PictureLoader::anyCached(const FileStamp& file) const {
    std::lock_guard lock(m_mutex);
    const CacheEntry* best = nullptr;
    for (const CacheEntry& e : m_cache)
        if (e.file == file && (!best || e.picture.reduction() < best->picture.reduction()))
            best = &e;
    return best ? best->picture : Picture();
}

int PictureLoader::busyCount() const {
    std::lock_guard lock(m_mutex);
    // Results waiting for their callbacks count as busy too, until drainInbox takes them out.
    return static_cast<int>(m_queue.size() + m_running.size() + m_inbox.size());
}

void PictureLoader::setBeforeRead(std::function<void(const QString&)> hook) {
    std::lock_guard lock(m_mutex);
    // Readers copy the hook under the lock and call it outside, on their own thread, so the old
    // hook may still run after this returns.
    m_beforeRead = std::move(hook);
}

Picture PictureLoader::cachedLocked(const FileStamp& file, QSize viewSize, bool full) const {
    auto best = m_cache.end();
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->file != file)
            continue;
        const Picture& p = it->picture;
        const int need = full ? 1 : reductionFor(p.fullSize(), viewSize);
        // Picks the coarsest picture that is fine enough: when a view needs reduction 4 and 1, 2
        // and 8 are held, 2 is returned.
        if (p.reduction() <= need &&
            (best == m_cache.end() || p.reduction() > best->picture.reduction()))
            best = it;
    }
    if (best == m_cache.end())
        return {};
    // Moves the hit to the front, so that storeLocked drops the least recently used pictures
    // first.
    m_cache.splice(m_cache.begin(), m_cache, best);
    return m_cache.front().picture;
}

void PictureLoader::storeLocked(const FileStamp& file, const Picture& picture) {
    // Older versions of the file and the same detail read before go.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        const bool stale = it->file.path == file.path &&
                           (it->file != file || it->picture.reduction() == picture.reduction());
        if (stale) {
            m_cacheBytes -= it->picture.bytes();
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
    m_cache.push_front(CacheEntry{file, picture});
    m_cacheBytes += picture.bytes();
    // The newest picture stays even when it alone exceeds the limit.
    while (m_cacheBytes > m_cacheLimit && m_cache.size() > 1) {
        m_cacheBytes -= m_cache.back().picture.bytes();
        m_cache.pop_back();
    }
}

void PictureLoader::run(bool aheadOnly) {
    if (aheadOnly)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kReaderNice);
    const auto mine = [aheadOnly](const std::shared_ptr<Job>& j) {
        return !aheadOnly || j->prefetch;
    };
    for (;;) {
        std::shared_ptr<Job> job;
        std::function<void(const QString&)> hook;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(
                lock, [&] { return m_stop || std::any_of(m_queue.begin(), m_queue.end(), mine); });
            if (m_stop)
                return;
            const auto next = std::find_if(m_queue.begin(), m_queue.end(), mine);
            job = *next;
            m_queue.erase(next);
            // Leaves the queue and joins m_running under one lock, so load and prefetch can always
            // find the job and do not start a second read.
            m_running.push_back(job);
            hook = m_beforeRead;
        }
        if (hook)
            hook(job->file.path);
        Result result{job->file, {}, {}};
        {
            std::lock_guard lock(m_mutex);
            // Looks again, because another job may have stored a suitable picture while this one
            // waited.
            result.picture = cachedLocked(job->file, job->viewSize, job->full);
        }
        if (result.picture.isNull()) {
            // Runs without the lock, so the other threads can go on during the decode. A failure
            // is delivered with its error but not cached, so the next load tries again.
            ReadResult read = readPicture(job->file.path, job->full ? QSize() : job->viewSize);
            result.picture = std::move(read.picture);
            result.error = std::move(read.error);
        }
        std::vector<Ticket> tickets;
        {
            std::lock_guard lock(m_mutex);
            // What changed on disk while it was read is not kept under the old stamp.
            if (!result.picture.isNull() && FileStamp::of(job->file.path) == job->file)
                storeLocked(job->file, result.picture);
            // Done under the same lock as the store: a load coming in sees either the running job
            // or the cached picture.
            m_running.erase(std::find(m_running.begin(), m_running.end(), job));
            tickets = std::move(job->tickets);
            if (m_stop)
                return;
        }
        if (!tickets.empty())
            deliver(std::move(tickets), std::move(result));
    }
}

void PictureLoader::deliver(std::vector<Ticket> tickets, Result result) {
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        m_inbox.emplace_back(std::move(tickets), std::move(result));
        // One posted call serves all results that arrive before it runs; only the first of them
        // posts.
        post = !m_drainPosted;
        m_drainPosted = true;
    }
    if (post)
        QMetaObject::invokeMethod(
            m_context.get(), [this] { drainInbox(); }, Qt::QueuedConnection);
}

void PictureLoader::drainInbox() {
    std::vector<std::pair<std::vector<Ticket>, Result>> inbox;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out and the flag cleared under one lock, so a later result posts a new call. The
        // callbacks then run unlocked and may call load or cancel.
        inbox.swap(m_inbox);
        m_drainPosted = false;
    }
    for (auto& [tickets, result] : inbox) {
        for (Ticket t : tickets) {
            // Looked up for each ticket in turn, as an earlier callback may have cancelled it.
            const auto it = m_live.find(t);
            if (it == m_live.end())
                continue;  // cancelled: the view moved on or closed
            // Taken out of m_live before the call, because the callback may change the map.
            Done done = std::move(it->second);
            m_live.erase(it);
            done(result);
        }
    }
}

}  // namespace fs::folivue

#pragma once
// Buffers handed out again instead of allocated anew. Freshly touched memory is expensive, and a
// camera fills buffers of one size many times a second: take() gives a buffer that nobody holds
// any more, or a new one; when the last copy of the returned pointer goes, the buffer comes back
// (up to `keep` spares are kept). The hand-back goes through the recycler's lock, so a buffer is
// filled again only after every reader has let go of it.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace fs::zq {

template <class T>
class Recycler {
public:
    explicit Recycler(std::size_t keep = 2) : m_pool(std::make_shared<Pool>()) { m_pool->keep = keep; }
    Recycler(const Recycler&) = delete;
    Recycler& operator=(const Recycler&) = delete;

    std::shared_ptr<T> take() {
        std::unique_ptr<T> buffer;
        {
            std::lock_guard<std::mutex> lock(m_pool->mutex);
            if (!m_pool->spares.empty()) {
                buffer = std::move(m_pool->spares.back());
                m_pool->spares.pop_back();
            } else {
                ++m_pool->made;
            }
        }
        if (!buffer)
            buffer = std::make_unique<T>();
        std::weak_ptr<Pool> pool = m_pool;
        return std::shared_ptr<T>(buffer.release(), [pool](T* p) {
            std::unique_ptr<T> back(p);
            if (const auto owner = pool.lock()) {
                std::lock_guard<std::mutex> lock(owner->mutex);
                if (owner->spares.size() < owner->keep)
                    owner->spares.push_back(std::move(back));
            }
        });
    }

    // Buffers made since the start (a measure of how well they are reused).
    std::size_t made() const {
        std::lock_guard<std::mutex> lock(m_pool->mutex);
        return m_pool->made;
    }

private:
    struct Pool {
        std::mutex mutex;
        std::vector<std::unique_ptr<T>> spares;
        std::size_t keep = 2;
        std::size_t made = 0;
    };
    std::shared_ptr<Pool> m_pool;
};

}  // namespace fs::zq

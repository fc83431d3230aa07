#pragma once
// The worker threads that run while the main window runs (page-turn detection, control-panel
// readers, camera restart, flattening). Each owner registers how to stop its worker and wait for
// its end; closing the main window runs every registered step once, newest first, before any
// panel is destroyed. A step that waits for a thread which may be inside onGui must wait with
// fs::joinPumping.

#include <QString>

#include <functional>
#include <vector>

namespace fs {

class WorkerSet {
public:
    using Id = int;

    WorkerSet() = default;
    WorkerSet(const WorkerSet&) = delete;
    WorkerSet& operator=(const WorkerSet&) = delete;

    // GUI thread. Returns the id to Remove with.
    Id Add(const QString& name, std::function<void()> stopAndJoin);
    // The owner has ended its worker itself.
    void Remove(Id id);
    // Runs every registered step, newest first, and forgets them.
    void StopAll();

    std::size_t Count() const { return m_steps.size(); }
    // Names of the registered workers, oldest first.
    std::vector<QString> Names() const;

private:
    struct Step {
        Id id;
        QString name;
        std::function<void()> stopAndJoin;
    };
    std::vector<Step> m_steps;
    Id m_nextId = 1;
};

}  // namespace fs

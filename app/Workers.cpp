#include "app/Workers.h"

#include <algorithm>

namespace fs {

WorkerSet::Id WorkerSet::Add(const QString& name, std::function<void()> stopAndJoin) {
    const Id id = m_nextId++;
    m_steps.push_back({id, name, std::move(stopAndJoin)});
    return id;
}

void WorkerSet::Remove(Id id) {
    std::erase_if(m_steps, [id](const Step& s) { return s.id == id; });
}

void WorkerSet::StopAll() {
    // A step may add or remove others: each is taken off the list before it runs.
    while (!m_steps.empty()) {
        Step step = std::move(m_steps.back());
        m_steps.pop_back();
        if (step.stopAndJoin)
            step.stopAndJoin();
    }
}

std::vector<QString> WorkerSet::Names() const {
    std::vector<QString> names;
    for (const Step& s : m_steps)
        names.push_back(s.name);
    return names;
}

}  // namespace fs

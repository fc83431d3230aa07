/*
 * Keeps the image path and curve dots of each view number in one process-wide map, guarded by a
 * single mutex. Setters create a missing entry; getters return copies, or an empty value for an
 * unknown view without adding it.
 */
#include "platform/folivue/ViewState.h"

#include <map>
#include <mutex>

namespace fs::folivue {

namespace {

struct State {
    QString path;
    CurveDots dots;
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::map<int, State>& states() {
    static std::map<int, State> s;
    return s;
}

std::function<void(int)>& listener() {
    static std::function<void(int)> l;
    return l;
}

}  // namespace

void setViewImagePath(int view, const QString& path) {
    std::lock_guard g(lock());
    states()[view].path = path;
}

QString viewImagePath(int view) {
    std::lock_guard g(lock());
    const auto it = states().find(view);
    return it == states().end() ? QString() : it->second.path;
}

void setViewCurveDots(int view, const CurveDots& dots) {
    std::function<void(int)> tell;
    {
        std::lock_guard g(lock());
        states()[view].dots = dots;
        // Copied under the lock but called after its release: the mutex is not recursive, so a
        // listener that reads the dots back through viewCurveDots would otherwise deadlock.
        tell = listener();
    }
    if (tell)
        tell(view);
}

void setCurveDotsListener(std::function<void(int view)> l) {
    std::lock_guard g(lock());
    listener() = std::move(l);
}

CurveDots viewCurveDots(int view) {
    std::lock_guard g(lock());
    const auto it = states().find(view);
    return it == states().end() ? CurveDots{} : it->second.dots;
}

void clearViewState(int view) {
    std::lock_guard g(lock());
    states().erase(view);
}

}  // namespace fs::folivue

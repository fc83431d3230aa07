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
    std::lock_guard g(lock());
    states()[view].dots = dots;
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

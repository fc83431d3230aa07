// Video recording: taps the preview of a device, scales to the recording size and writes at the
// chosen frame rate by the library clock (frames repeated or dropped to keep time).

#include "platform/zq/Clock.h"
#include "platform/zq/Devices.h"
#include "platform/zq/zq.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace {

struct Recorder {
    std::mutex mutex;
    std::condition_variable wake;
    int dev = 0;
    cv::Size size;
    bool prepared = false;
    bool recording = false;
    QString path;
    double fps = 10;
    cv::VideoWriter writer;
    int tap = 0;
    std::deque<std::pair<cv::Mat, fs::zq::Clock::Duration>> queue;
    fs::zq::Clock::Duration start{0};
    fs::zq::Clock::Duration stopAt{-1};
    long written = 0;
    cv::Mat last;
    std::thread thread;
};

std::mutex g_mutex;
std::map<int, std::shared_ptr<Recorder>> g_recorders;
int g_next = 1;

std::shared_ptr<Recorder> find(int cap) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_recorders.find(cap);
    return it == g_recorders.end() ? nullptr : it->second;
}

int fourccFor(const QString& suffix) {
    if (suffix == "mp4")
        return cv::VideoWriter::fourcc('m', 'p', '4', 'v');
    if (suffix == "wmv")
        return cv::VideoWriter::fourcc('W', 'M', 'V', '2');
    if (suffix == "flv")
        return cv::VideoWriter::fourcc('F', 'L', 'V', '1');
    return cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
}

// Frames due by time t since the start.
long due(const Recorder& r, fs::zq::Clock::Duration t) {
    const double secs = std::chrono::duration<double>(t - r.start).count();
    return std::max<long>(0, static_cast<long>(secs * r.fps)) + 1;
}

void writeUpTo(Recorder& r, long target) {
    while (r.written < target && !r.last.empty()) {
        r.writer.write(r.last);
        ++r.written;
    }
}

// Encodes on its own thread. While recording only this thread touches the writer, last and
// written; the lock guards the queue and stopAt, which the capture thread's tap needs, and is
// never held while a frame is scaled or encoded.
void writerLoop(const std::shared_ptr<Recorder>& r) {
    for (;;) {
        cv::Mat frame;
        fs::zq::Clock::Duration t{0};
        bool haveFrame = false;
        {
            std::unique_lock<std::mutex> lock(r->mutex);
            r->wake.wait(lock, [&] { return !r->queue.empty() || r->stopAt.count() >= 0; });
            if (!r->queue.empty()) {
                std::tie(frame, t) = std::move(r->queue.front());
                r->queue.pop_front();
                haveFrame = true;
            } else {
                t = r->stopAt;
            }
        }
        if (!haveFrame) {
            writeUpTo(*r, due(*r, t) - 1);
            return;
        }
        cv::Mat scaled;
        if (frame.size() != r->size)
            cv::resize(frame, scaled, r->size, 0, 0, cv::INTER_AREA);
        else
            scaled = frame;
        // A frame stands for the time from its arrival on: fill up to it with the one before.
        writeUpTo(*r, due(*r, t) - 1);
        r->last = scaled;
        writeUpTo(*r, due(*r, t));
    }
}

QString outputPath(const char* raw) {
    QString path = QString::fromUtf8(raw, static_cast<int>(strnlen(raw, 260)));
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).isDir() || QFileInfo(path).suffix().isEmpty())
        path = QDir(path).filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                   QStringLiteral(".avi"));
    return path;
}

}  // namespace

int zqVideoCapInit() {
    // The writer must be able to make at least the default container.
    return cv::videoio_registry::hasBackend(cv::CAP_FFMPEG) ? 0 : -1;
}

int zqCreatVideoCap() {
    std::lock_guard<std::mutex> lock(g_mutex);
    const int id = g_next++;
    g_recorders[id] = std::make_shared<Recorder>();
    return id;
}

int zqVideoCapRemoveAllVideoSrc(int cap) {
    const auto r = find(cap);
    if (!r)
        return -1;
    std::lock_guard<std::mutex> lock(r->mutex);
    if (r->recording)
        return -1;
    r->dev = 0;
    r->prepared = false;
    return 0;
}

int zqVideoCapAddVideoSrc(int cap, int dev, int, int, int width, int height, int, int) {
    const auto r = find(cap);
    if (!r || !fs::zq::cameraOf(dev) || width <= 0 || height <= 0)
        return -1;
    std::lock_guard<std::mutex> lock(r->mutex);
    if (r->recording)
        return -1;
    r->dev = dev;
    r->size = cv::Size(width & ~1, height & ~1);
    return 0;
}

int zqVideoCapPreCap(int cap, const ZqVideoCapParam* param) {
    const auto r = find(cap);
    if (!r || !param)
        return -1;
    std::lock_guard<std::mutex> lock(r->mutex);
    if (r->recording || !r->dev)
        return -1;
    const QString path = outputPath(param->path);
    if (path.isEmpty())
        return -1;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "avi" && suffix != "mp4" && suffix != "wmv" && suffix != "flv") {
        zqWriteInfo(ZQ_LOG_INFO, "(%s) unsupported video format: %s", "zqVideoCapPreCap",
                    path.toUtf8().constData());
        return -1;
    }
    if (r->size.width <= 0)
        r->size = cv::Size(std::max(2, param->width) & ~1, std::max(2, param->height) & ~1);
    r->fps = std::clamp(param->frameRate, 1, 60);
    r->writer.release();
    const bool ok = r->writer.open(QFile::encodeName(path).toStdString(), cv::CAP_FFMPEG, fourccFor(suffix),
                                   r->fps, r->size, true);
    if (!ok) {
        zqWriteInfo(ZQ_LOG_INFO, "(%s) cannot write %s", "zqVideoCapPreCap", path.toUtf8().constData());
        QFile::remove(path);
        return -1;
    }
    // Compression 0 is the strongest, 4 the weakest (for the codecs that take a quality).
    r->writer.set(cv::VIDEOWRITER_PROP_QUALITY, 35 + 15 * std::clamp(param->compression, 0, 4));
    r->path = path;
    r->prepared = true;
    return 0;
}

int zqVideoCapStart(int cap) {
    const auto r = find(cap);
    if (!r)
        return -1;
    {
        std::lock_guard<std::mutex> lock(r->mutex);
        if (!r->prepared || r->recording)
            return -1;
        r->recording = true;
        r->queue.clear();
        r->written = 0;
        r->last.release();
        r->stopAt = fs::zq::Clock::Duration(-1);
        r->start = fs::zq::clock()->now();
        r->thread = std::thread(writerLoop, r);
    }
    std::weak_ptr<Recorder> weak = r;
    const int tap = fs::zq::addFrameTap(r->dev, [weak](const cv::Mat& frame) {
        if (const auto rec = weak.lock()) {
            const auto now = fs::zq::clock()->now();
            std::lock_guard<std::mutex> lock(rec->mutex);
            if (rec->stopAt.count() >= 0)
                return;
            if (rec->queue.size() > 8)
                rec->queue.pop_front();  // the writer is behind: keep the newest
            rec->queue.emplace_back(frame.clone(), now);
            rec->wake.notify_all();
        }
    });
    std::lock_guard<std::mutex> lock(r->mutex);
    r->tap = tap;
    return 0;
}

int zqVideoCapStop(int cap) {
    const auto r = find(cap);
    if (!r)
        return -1;
    std::thread t;
    int dev, tap;
    {
        std::lock_guard<std::mutex> lock(r->mutex);
        if (!r->recording)
            return -1;
        r->stopAt = fs::zq::clock()->now();
        r->wake.notify_all();
        t = std::move(r->thread);
        dev = r->dev;
        tap = r->tap;
    }
    fs::zq::removeFrameTap(dev, tap);
    if (t.joinable())
        t.join();
    std::lock_guard<std::mutex> lock(r->mutex);
    r->writer.release();
    r->recording = false;
    r->prepared = false;
    r->tap = 0;
    if (r->written == 0) {
        // No frame ever came: there is no video.
        QFile::remove(r->path);
        zqWriteInfo(ZQ_LOG_INFO, "(%s) no frames recorded", "zqVideoCapStop");
        return -1;
    }
    zqWriteInfo(ZQ_LOG_INFO, "(%s) %ld frames written to %s", "zqVideoCapStop", r->written,
                r->path.toUtf8().constData());
    return 0;
}

int zqDestroyVideoCap(int cap) {
    const auto r = find(cap);
    if (!r)
        return -1;
    bool recording;
    {
        std::lock_guard<std::mutex> lock(r->mutex);
        recording = r->recording;
    }
    if (recording)
        zqVideoCapStop(cap);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recorders.erase(cap);
    return 0;
}

// Video recording: taps the preview of a device, scales to the recording size and writes at the
// chosen frame rate by the library clock (frames repeated or dropped to keep time). A recording
// whose camera goes, or whose disk runs out of room, ends by itself with a finished file; a file
// that cannot be read back is removed rather than kept as a video.

#include "platform/zq/Clock.h"
#include "platform/zq/Devices.h"
#include "platform/zq/Video.h"
#include "platform/zq/zq.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>

#include <atomic>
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
    bool stopping = false;  // zqVideoCapStop is finishing the file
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
    std::atomic<int> ended{0};  // ZQ_VIDEO_ENDED_... once it ended by itself
};

std::atomic<long long> g_diskReserve{32LL * 1024 * 1024};
std::mutex g_mutex;
std::map<int, std::shared_ptr<Recorder>> g_recorders;
int g_next = 1;

std::shared_ptr<Recorder> find(int cap) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_recorders.find(cap);
    return it == g_recorders.end() ? nullptr : it->second;
}

// AVI goes through OpenCV's own Motion JPEG writer, which takes a quality; the others through
// FFmpeg.
int backendFor(const QString& suffix) { return suffix == "avi" ? cv::CAP_OPENCV_MJPEG : cv::CAP_FFMPEG; }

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

bool roomLeft(const Recorder& r) {
    const QStorageInfo disk(QFileInfo(r.path).absolutePath());
    return !disk.isValid() || disk.bytesAvailable() < 0 || disk.bytesAvailable() >= g_diskReserve.load();
}

// False once the disk has no room left: the recording ends there.
bool writeUpTo(Recorder& r, long target) {
    const long perCheck = std::max(1L, static_cast<long>(r.fps));
    while (r.written < target && !r.last.empty()) {
        if (r.written % perCheck == 0 && !roomLeft(r))
            return false;
        r.writer.write(r.last);
        ++r.written;
    }
    return true;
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
            break;
        }
        cv::Mat scaled;
        if (frame.size() != r->size)
            cv::resize(frame, scaled, r->size, 0, 0, cv::INTER_AREA);
        else
            scaled = frame;
        // A frame stands for the time from its arrival on: fill up to it with the one before.
        bool room = writeUpTo(*r, due(*r, t) - 1);
        if (room) {
            r->last = scaled;
            room = writeUpTo(*r, due(*r, t));
        }
        if (!room) {
            zqWriteInfo(ZQ_LOG_INFO, "(%s) the disk is full: the recording ends", "zqVideoCapStart");
            std::lock_guard<std::mutex> lock(r->mutex);
            r->ended = ZQ_VIDEO_ENDED_DISK;
            r->stopAt = fs::zq::clock()->now();
            break;
        }
    }
    // The file is finished at once, whoever stops the recording later.
    r->writer.release();
}

// Whether the file reads back as a video with at least one frame.
bool readsBack(const QString& path) {
    cv::VideoCapture video(QFile::encodeName(path).toStdString(), cv::CAP_FFMPEG);
    cv::Mat frame;
    return video.isOpened() && video.read(frame) && !frame.empty();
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
    const bool ok = r->writer.open(QFile::encodeName(path).toStdString(), backendFor(suffix), fourccFor(suffix),
                                   r->fps, r->size, true);
    if (!ok) {
        zqWriteInfo(ZQ_LOG_INFO, "(%s) cannot write %s", "zqVideoCapPreCap", path.toUtf8().constData());
        QFile::remove(path);
        return -1;
    }
    // Compression 0 is the strongest, 4 the weakest (the Motion JPEG of AVI takes a quality; the
    // FFmpeg codecs keep their own).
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
        r->ended = 0;
        r->start = fs::zq::clock()->now();
        r->thread = std::thread(writerLoop, r);
    }
    std::weak_ptr<Recorder> weak = r;
    const int tap = fs::zq::addFrameTap(r->dev, [weak](const cv::Mat& frame) {
        if (const auto rec = weak.lock()) {
            const auto now = fs::zq::clock()->now();
            // Copied outside the lock, which the writer thread also takes.
            cv::Mat copy = frame.clone();
            std::lock_guard<std::mutex> lock(rec->mutex);
            if (rec->stopAt.count() >= 0)
                return;
            if (rec->queue.size() > 8)
                rec->queue.pop_front();  // the writer is behind: keep the newest
            rec->queue.emplace_back(std::move(copy), now);
            rec->wake.notify_all();
        }
    }, [weak] {
        // The camera went: the video ends with its last frame.
        if (const auto rec = weak.lock()) {
            zqWriteInfo(ZQ_LOG_INFO, "(%s) the camera went: the recording ends", "zqVideoCapStart");
            std::lock_guard<std::mutex> lock(rec->mutex);
            if (rec->stopAt.count() < 0) {
                rec->ended = ZQ_VIDEO_ENDED_DEVICE;
                rec->stopAt = fs::zq::clock()->now();
                rec->wake.notify_all();
            }
        }
    });
    std::lock_guard<std::mutex> lock(r->mutex);
    r->tap = tap;
    if (!tap && r->stopAt.count() < 0) {
        // The camera went before its frames could be tapped: the recording ends as if it had
        // gone while recording.
        zqWriteInfo(ZQ_LOG_INFO, "(%s) the camera is gone: the recording ends", "zqVideoCapStart");
        r->ended = ZQ_VIDEO_ENDED_DEVICE;
        r->stopAt = fs::zq::clock()->now();
        r->wake.notify_all();
    }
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
        if (!r->recording || r->stopping)
            return -1;
        r->stopping = true;
        if (r->stopAt.count() < 0)
            r->stopAt = fs::zq::clock()->now();
        r->wake.notify_all();
        t = std::move(r->thread);
        dev = r->dev;
        tap = r->tap;
    }
    if (tap)
        fs::zq::removeFrameTap(dev, tap);
    if (t.joinable())
        t.join();
    QString path;
    long written;
    {
        std::lock_guard<std::mutex> lock(r->mutex);
        r->writer.release();
        path = r->path;
        written = r->written;
    }
    // Read back without the lock: still recording (and stopping), nothing else touches the file.
    const bool video = written > 0 && readsBack(path);
    if (!video)
        QFile::remove(path);
    {
        std::lock_guard<std::mutex> lock(r->mutex);
        r->recording = false;
        r->stopping = false;
        r->prepared = false;
        r->tap = 0;
    }
    if (!video) {
        // No frame ever came, or the file is not a video: there is no video.
        zqWriteInfo(ZQ_LOG_INFO, "(%s) no readable video recorded (%ld frames)", "zqVideoCapStop", written);
        return -1;
    }
    zqWriteInfo(ZQ_LOG_INFO, "(%s) %ld frames written to %s", "zqVideoCapStop", written,
                path.toUtf8().constData());
    return 0;
}

int zqVideoCapState(int cap) {
    const auto r = find(cap);
    if (!r)
        return -1;
    std::lock_guard<std::mutex> lock(r->mutex);
    if (!r->recording)
        return ZQ_VIDEO_IDLE;
    return r->ended ? r->ended.load() : ZQ_VIDEO_RECORDING;
}

int zqVideoCapCanWrite(const char* extension) {
    static std::mutex mutex;
    static std::map<QString, int> known;
    const QString suffix = QString::fromUtf8(extension ? extension : "").toLower();
    if (suffix != "avi" && suffix != "mp4" && suffix != "wmv" && suffix != "flv")
        return 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = known.find(suffix); it != known.end())
        return it->second;
    // A short clip written and read back tells whether this build's writer makes the format.
    int can = 0;
    QTemporaryDir dir;
    if (dir.isValid()) {
        const QString path = dir.filePath(QStringLiteral("probe.") + suffix);
        cv::VideoWriter w;
        if (w.open(QFile::encodeName(path).toStdString(), backendFor(suffix), fourccFor(suffix), 10,
                   cv::Size(64, 48), true)) {
            const cv::Mat frame(48, 64, CV_8UC3, cv::Scalar(40, 80, 160));
            for (int i = 0; i < 3; ++i)
                w.write(frame);
            w.release();
            can = readsBack(path) ? 1 : 0;
        }
    }
    known[suffix] = can;
    return can;
}

namespace fs::zq {

void setVideoDiskReserve(long long bytes) { g_diskReserve = std::max(0LL, bytes); }

}  // namespace fs::zq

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

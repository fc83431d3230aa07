#pragma once
// The imaging library: plain functions over integer handles for cameras, preview and stills,
// camera controls, video recording, image files, OCR, barcodes and the library log.
//
// Conventions: a handle is a positive int, 0 is "none". Unless a function says otherwise it
// returns non-zero on success and 0 on failure. Paths are UTF-8. Every function is safe to call
// from any thread; different image handles may be worked on by different threads at once.
//
// Cameras come from one of two backends: V4L2 (with udev hot-plug) or the simulated camera
// (platform/zq/SimCamera.h). FOLIOSCRIBE_CAMERA=simulated or =v4l2 chooses one; otherwise real
// cameras are used and a simulated camera stands in when none is present at zqInitDevs.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>

class QWidget;

// Device events: kind 1 with event 1 (arrival) or 2 (removal) of a device index. Indices are
// positions in the current device list; on removal the later ones shift down by one.
using ZqDevCallback = void (*)(int kind, int index, int event, void* user);
// Frames and still-button presses: the device handle, an image handle that the library owns and
// reuses after the callback returns, an event code (0 for plain frames) and the user pointer.
using ZqFrameCallback = void (*)(int dev, int image, int event, void* user);
// OCR progress: type 2 with a percentage while recognising, type 1 with 100 when done.
using ZqOcrProgressCallback = void (*)(int type, int percent, void* user);

enum : int {
    ZQ_DEVKIND_CAMERA = 1,
    ZQ_DEVKIND_MESSAGE = 2,
    ZQ_DEV_ARRIVAL = 1,
    ZQ_DEV_REMOVAL = 2,

    // Resolution lists.
    ZQ_RES_YUY2 = 0,     // sizes offered as YUY2
    ZQ_RES_PREVIEW = 1,  // preview sizes (MJPG when the camera has it, else YUY2)
    ZQ_RES_STILL = 2,    // still sizes
    ZQ_RES_MJPG = 4,     // sizes offered as MJPG

    // Preview codecs; zqGetSubtype bit (codec - 1).
    ZQ_CODEC_YUY2 = 1,
    ZQ_CODEC_MJPG = 2,

    ZQ_SDK_DEVICE_STILL = 3,  // zqGetSDKtype: the device delivers stills itself

    // Image properties.
    ZQ_PROP_WIDTH = 1,
    ZQ_PROP_HEIGHT = 2,
    ZQ_PROP_CHANNELS = 3,
    ZQ_PROP_DPI_X = 5,
    ZQ_PROP_DPI_Y = 6,

    // Camera controls and what to read of them.
    ZQ_CTRL_EXPOSURE = 1,  // log2 seconds: -6 is 1/64 s
    ZQ_CTRL_FOCUS = 7,
    ZQ_AMP_GAIN = 10,
    ZQ_GET_MIN = 1,
    ZQ_GET_MAX = 2,
    ZQ_GET_STEP = 3,
    ZQ_GET_DEFAULT = 4,
    ZQ_GET_CURRENT = 5,
    ZQ_GET_AUTO = 6,
    ZQ_AMP_SET_VALUE = 1,  // zqSetVideoProcAmp flags: set the value (manual)
    ZQ_AMP_SET_AUTO = 2,   // switch to automatic

    // Frame events.
    ZQ_EVENT_FRAME = 0,
    ZQ_EVENT_STILL_BUTTON = 1,

    // Log levels.
    ZQ_LOG_INFO = 2,
    ZQ_LOG_DEBUG = 4,

    // OCR progress types.
    ZQ_OCR_DONE = 1,
    ZQ_OCR_PROGRESS = 2,
};

// ---- devices ---------------------------------------------------------------------------------

// Starts device discovery; cameras present now arrive through the callback after this returns,
// later ones when they are plugged in. Called again, it hands the events to the new callback, and
// the cameras present then arrive through it. 0 on success.
int zqInitDevs(ZqDevCallback callback, void* user);
// Stops discovery and every preview, and releases every device (end of program, tests).
void zqUninitDevs();
// Number of present devices of a kind (1: cameras).
int zqGetDevCount(int kind);
// Opens the device at index; 0 when there is none. The handle stays valid after the device is
// unplugged (calls then fail) until zqReleaseDevice.
int zqCreateDevice(int kind, int index);
int zqReleaseDevice(int dev);
// "\\?\usb#vid_xxxx&pid_yyyy&mi_00#..." and the product name; fill at most size bytes
// (zero-terminated). Return the length written, 0 on failure.
int zqGetDevDisplayName(int dev, char* buffer, int size = 128);
int zqGetDevFriendlyName(int dev, char* buffer, int size = 128);

// Bit mask of the preview codecs (bit 0 YUY2, bit 1 MJPG); -1 when none.
int zqGetSubtype(int dev);
int zqGetResolutionCountEx(int dev, int kind);
// Width or height of a list entry; -1 for a missing entry.
int zqGetResolutionWidthEx(int dev, int kind, int index);
int zqGetResolutionHeightEx(int dev, int kind, int index);
int zqGetSDKtype(int dev);

// Starts the preview at an entry of the list of codec (falling back to the other codec when the
// camera lacks it; an index past the end takes the last entry). frameCallback is called for every
// frame on the library's capture thread. stillCallback (may be null) is called when the camera's
// still button is pressed: with stillMode 2 it gets a still at entry stillIndex of the still list,
// otherwise the current frame. 0 on success, negative on failure.
int zqStartPreview(int dev, ZqFrameCallback frameCallback, void* user, int reserved1, int reserved2,
                   int previewIndex, int codec, ZqFrameCallback stillCallback, void* stillUser,
                   int stillIndex, int stillMode);
// Pause keeps the stream open and stops delivering frames; 0 on success.
int zqPausePreview(int dev);
int zqStopPreview(int dev);
// A new still image at the still size chosen by zqStartPreview (the caller releases it); 0 when
// the camera fails to deliver one.
int zqGetImageFromDev(int dev);

// Camera controls: property ZQ_CTRL_EXPOSURE or ZQ_CTRL_FOCUS, what ZQ_GET_*; -1 on failure.
int zqGetCameraControl(int dev, int property, int what);
// Sets a manual value (automatic 0) or automatic mode (automatic 1). 0 on success.
int zqSetCameraControl(int dev, int property, int value, int automatic);
// Video processing amplifier: property ZQ_AMP_GAIN. Get: -1 on failure; set: 0 on success.
int zqGetVideoProcAmp(int dev, int property, int what);
int zqSetVideoProcAmp(int dev, int property, int value, int flags);
// Shows the camera's controls in a modal dialog (GUI thread). 0 on success.
int zqShowProperty(int dev, QWidget* parent = nullptr);
// Frames per second of the preview (of the camera's default when not previewing); 0 on failure.
int zqGetFrameRate(int dev);

// ---- video recording -------------------------------------------------------------------------

// Recording parameters, 288 bytes.
struct ZqVideoCapParam {
    char path[260];            // file (.avi, .mp4, .wmv, .flv) or a folder
    int32_t source = -1;
    int32_t frameRate = 10;
    int32_t compression = 2;   // 0 strongest .. 4 weakest
    int32_t width = 800;
    int32_t height = 600;
    int32_t reserved = 1;
    int32_t window = 0;
};
static_assert(sizeof(ZqVideoCapParam) == 288, "recording parameters are 288 bytes");

int zqVideoCapInit();                 // 0 on success
int zqCreatVideoCap();                // recorder handle, 0 on failure
int zqVideoCapRemoveAllVideoSrc(int cap);  // 0 on success
int zqVideoCapAddVideoSrc(int cap, int dev, int x, int y, int width, int height, int alpha,
                          int reserved);   // 0 on success
int zqVideoCapPreCap(int cap, const ZqVideoCapParam* param);  // 0 on success
int zqVideoCapStart(int cap);         // 0 on success
int zqVideoCapStop(int cap);          // 0 when a recording was written, closed and reads back
int zqDestroyVideoCap(int cap);       // 0 on success
// What a recorder is doing: -1 no such recorder, or one of ZQ_VIDEO_... A recording that ended
// by itself has finished its file; zqVideoCapStop still ends it and tells whether it is a video.
enum { ZQ_VIDEO_IDLE = 0, ZQ_VIDEO_RECORDING = 1, ZQ_VIDEO_ENDED_DEVICE = 2, ZQ_VIDEO_ENDED_DISK = 3 };
int zqVideoCapState(int cap);
// 1 when this build writes videos of the extension ("avi", "mp4", "wmv", "flv"), else 0.
int zqVideoCapCanWrite(const char* extension);

// ---- images ----------------------------------------------------------------------------------

// Loads an image file (its resolution too; 96 dpi when the file has none). 0 on failure.
int zqLoadImage(const char* path, int flags = 0);
// Saves by the extension (.jpg .jpeg .png .bmp .tif .tiff), writing the resolution into the file.
int zqSaveImage(int image, const char* path, int flags = 0);
int zqReleaseImage(int image);
int zqCloneImage(int image);
// A copy as a top-down QImage (Grayscale8, RGB32 or ARGB32) with the image's resolution; null on
// failure.
QImage zqCreateDIB(int image);
int zqGetImageProperty(int image, int property);
int zqSetImageProperty(int image, int property, int value);
// Resizes in place (area averaging when shrinking).
int zqResizeImage(int image, int width, int height, int flags = 0);
// Rotates in place by degrees; positive turns counter-clockwise as seen on screen. Multiples of 90
// are exact and swap width and height. Other angles: with expand 1 the canvas grows to hold the
// whole picture, and uncovered corners get colour fill (0x00BBGGRR).
int zqRotateImage(int image, float degrees, int expand = 1, int fill = 0, int reserved = 0);
// Draws text with its cell's top-left corner at *pos in the colour (r, g, b).
int zqDrawText(int image, const QFont& font, const QPoint* pos, const QString& text, int r, int g,
               int b);

// ---- OCR (one recognition module per process) ------------------------------------------------

int zqInitOcr();                          // 0 on success (Tesseract data found)
int zqDeinitOcr();                        // 0; stops and waits for a running recognition
int zqGetOcrLanguagesCount();             // languages with installed data
int zqGetOcrLanguageName(int index, char* buffer, int size);  // tessdata name, length written
int zqReleaseOcrImages();                 // 0
int zqSetSaveOcrPath(const char* path);   // 0
// Comma-separated names ("English,ChinesePRC") or tessdata names; 0 on success, -1 when a name is
// unknown or its data is not installed (zqGetOcrError says which).
int zqSetOcrLanguageName(const char* names);
int zqAddOcrImage(const char* path);      // 0; -1 when the file does not exist
// Starts recognising the added images on a library thread: page segmentation mode (3 automatic),
// two reserved values, progress callback and user pointer. 0 when started.
int zqDiscernOcr(int pageSegMode, int reserved1, int reserved2, ZqOcrProgressCallback progress,
                 void* user);
// Waits for the recognition: 0 finished, 1 stopped, -1 failed or nothing was started.
int zqWaitOcrDiscern();
// Stops a running recognition (also fine when none runs). 0.
int zqStopOcrDiscern();
// Writes the recognised text to path (null: the path of zqSetSaveOcrPath) in the format of its
// extension: .txt UTF-8, .pdf searchable PDF, .xlsx spreadsheet, .doc RTF, .docx Word document.
// type is reserved (0). 0 on success.
int zqSaveOcr(const char* path, int type = 0);
// The last OCR error as text (empty when none).
QString zqGetOcrError();

// ---- barcodes (results per calling thread) ---------------------------------------------------

int zqInitBarcode();                      // 0 on success
// Reads every barcode of the image (all common 1D and 2D symbologies). 0 on success, also when
// none is found; non-zero for an invalid image.
int zqDiscernBarcode(int image, int flags = 0);
int zqGetBarcodeCount();
// Length of barcode index in characters; -1 for no such barcode.
int zqGetBarcodeData(int index);
// Copies at most bufferChars - 1 characters and a terminating 0; returns the characters copied.
int zqGetBarcodeData(int index, wchar_t* buffer, int bufferChars);
// Symbology of barcode index ("QRCode", "Code128", ...), empty for no such barcode.
QString zqGetBarcodeFormat(int index);

// ---- log -------------------------------------------------------------------------------------

// printf-style line into the library log (level 2 information, 4 debugging). Returns the number
// of bytes written, 0 on failure.
int zqWriteInfo(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

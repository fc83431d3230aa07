#pragma once
// The image-view library's processing calls: flattening, curve dots, colour modes, adjustment
// and page-turn detection. None of them touches a widget; all may run on worker threads.
// Paths are UTF-8 (QString); images are cv::Mat.

#include <QString>
#include <opencv2/core.hpp>

// Results of Folivue_AutoFlat and Folivue_ManualFlat besides the milliseconds taken.
constexpr int kFolivueFlatFailed = -1;        // nothing written
constexpr int kFolivueFlatUnflattened = -2;   // written, a page of it unflattened

// Flattens the image file src into flat pages: for a spread (bDoublePage) the left page goes to
// left and the right page to right (pageOrder 2 swaps them: the right page is the first);
// for one page the result goes to left. An empty output path is not written. Each output is
// written in the format of its file name's extension (nOutputFormat, always 2, asks for just
// that). bRemoveFinger fills fingers that hold the page's outer side; bRemoveEdge paints dark
// strips along the borders in the paper's colour; bColorPicture (the pages hold pictures) and
// bSeal keep the captured colours, otherwise the light on the paper is evened out; bBlankCheck
// writes a half without any ink inside its margins as bare paper, with threshold (1..100) as
// the block of its black and white. bExtra1, bExtra2 and reserved have no meaning yet.
// Returns the milliseconds taken, or -1 (kFolivueFlatFailed) when the file cannot be read, no page
// is found or an output cannot be written; on -1 no output file is written or changed. When a
// page is found but its flattening cannot be right (see fs::folivue::flattenPages), the outputs
// are written with that page deskewed and unflattened and the result is -2
// (kFolivueFlatUnflattened): the caller tells the user and may keep the source. view names the
// calling view (unused).
int Folivue_AutoFlat(int view, const QString& src, const QString& left, const QString& right,
                     int bRemoveFinger, int nOutputFormat, int bExtra1, int bDoublePage, int bSeal,
                     int bExtra2, int threshold, int pageOrder, int bRemoveEdge, int reserved,
                     int bBlankCheck, int bColorPicture);

// As Folivue_AutoFlat (with the same results), along the curve dots placed on the view (one page of dots, or two for
// a spread, matching bDoublePage).
int Folivue_ManualFlat(int view, const QString& src, const QString& left, const QString& right,
                       int bRemoveFinger, int nOutputFormat, int bDoublePage, int bSeal,
                       int bExtra2, int threshold, int pageOrder, int bRemoveEdge, int reserved1,
                       int reserved2);

// Places curve dots on the page edges of the image the view shows: 0 done, -1 no image or no
// page found (the view's dots are then left as they were). bRemoveEdge sets the dots a little
// inside the page so that its edge stays out of the flat page.
int Folivue_SetCurveDotAuto(int view, int bDoublePage, int bRemoveEdge, int reserved);

// Black and white of src into dst (8-bit, one channel): 0, or -1 for an empty or unsupported
// image. block: the neighbourhood in pixels (made odd, at least 3).
int Folivue_bw(const cv::Mat& src, cv::Mat& dst, int block);
// Background removed: paper white, ink and stamps in their colours. 0 or -1.
int Folivue_DelBackground(const cv::Mat& src, cv::Mat& dst);
// White paper with seal: red stamps in colour, the rest black on white. 0 or -1.
int Folivue_bzyz(const cv::Mat& src, cv::Mat& dst);
// Saturation, contrast and sharpness, each -3..+3, in place; (0, 0, 0) changes nothing.
// 0 or -1.
int Folivue_SaturaionContrastSharpen2(cv::Mat& img, int saturation, int contrast, int sharpness);

// Page-turn test on the latest frame (null: none), taken at frameTimeMs (milliseconds on a
// steady clock; the imaging library's clock where it is not given). Non-zero when a turned page
// has come to rest and should be captured now: once per turn, never while a hand or anything
// else that is not the book's pages lies in the picture. The same frame may be tested again
// later. *bPage is set while something moves or the picture has not cleared since it moved,
// *fDif to the part of the picture that changed since it last held still (percent). reset
// re-bases the detector on this frame (or on the next one when frame is null).
int Folivue_AutoPage(const cv::Mat* frame, bool* bPage, float* fDif, int reset, double frameTimeMs);
int Folivue_AutoPage(const cv::Mat* frame, bool* bPage, float* fDif, int reset);
// While the capture Folivue_AutoPage reported waits to be taken (its countdown): the latest frame
// (null: none) is tested for movement only. 1 while the picture holds still; 0 when something
// moved: the capture is taken back and Folivue_AutoPage reports the same turn again once the
// picture is at rest and clear. *fDif as for Folivue_AutoPage.
int Folivue_AutoPageHold(const cv::Mat* frame, float* fDif, double frameTimeMs);
// Just before the held capture is taken (and now and then during its countdown): the latest frame
// (null: none) is looked at as Folivue_AutoPage looks at a picture at rest. 1 while it shows
// nothing foreign; 0 when it does (a hand that came in without moving enough for
// Folivue_AutoPageHold): the capture is taken back as on a movement.
int Folivue_AutoPageClear(const cv::Mat* frame, double frameTimeMs);

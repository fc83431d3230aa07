#pragma once
// Page-turn detection on live frames. The detector keeps a reference picture of the book as it
// lay before anything came into view. A frame is reported for capture once the picture has held
// still for a while (measured in time, so the frame rate does not matter), shows other pages
// than the reference on both sides of the book and holds nothing foreign: no hand, arm or lifted
// sheet. A foreign thing is told by what it is, not by how much it changes: it comes from outside
// the book and stays joined to where it came from, so it reaches the picture's edge, lies on the
// table around the book or covers the page block's light edges round the pages. New pages, with
// whatever print, pictures or dark paper, change the picture only inside those edges and leave
// the table as it was. The captured picture becomes the reference, so one turn gives one capture. While a reported capture waits (a countdown before the picture is
// taken) the frames are only tested for movement; a movement takes the capture back, so that the
// same turn is reported again once the picture is at rest and clear.

#include <opencv2/core.hpp>

namespace fs::folivue {

// Small copies of a frame, as the detector compares them.
struct Signature {
    cv::Mat grey;    // 8-bit, lightly smoothed
    cv::Mat colour;  // 8-bit BGR (grey frames repeated), as large as grey
    cv::Mat detail;  // 8-bit grey, half as large again (at most the frame's size): the print
    bool empty() const { return grey.empty(); }
};
// full: also the colour and the detail, which only the comparison with the reference needs.
Signature pageTurnSignature(const cv::Mat& frame, bool full = false);

// Percentage of the picture that changed between two signatures beyond the sensor's noise, a
// small shake and an overall change of exposure.
float changedPercent(const Signature& a, const Signature& b);

// How a still picture compares with the reference picture (full signatures of the same size;
// others count as foreign). A shake or nudge of the whole picture is laid back first.
struct PageTurnVerdict {
    bool foreign = false;  // something that is not the book's pages lies in the picture
    // Percentage of the print that differs from the reference, on the half of the book (left or
    // right of its middle) that changed least, doubled: a turn changes both pages.
    float changed = 0;
};
PageTurnVerdict comparePageTurn(const Signature& still, const Signature& reference);

class PageTurnDetector {
public:
    struct Result {
        bool capture = false;   // a turned page has come to rest: take a picture now
        bool turning = false;   // something moves, or moved and the picture is not clear yet
        // Changed part of the picture since it last held still (the previous frame while
        // something moves), percent.
        float difference = 0;
    };

    // One test on the next frame (8-bit, 1, 3 or 4 channels) taken at timeMs, milliseconds on a
    // steady clock. reset re-bases: the frame (or the next one, when frame is empty) becomes the
    // reference. An empty frame without reset changes nothing.
    Result test(const cv::Mat& frame, bool reset, double timeMs);
    // Between a capture that test reported and the picture being taken: the next frame is tested
    // for movement only, against the picture at rest, and the reference is left alone. When
    // something moved (turning is set) the capture is taken back: the reference is again the
    // picture from before it, and test reports the turn again once the picture is at rest and
    // clear. The next call of test settles the capture. An empty frame changes nothing.
    Result hold(const cv::Mat& frame, double timeMs);
    // Before a held capture is taken: whether the frame still shows nothing foreign against the
    // picture at rest, as test judges it. A hand that came in too slowly or too small to count as
    // movement (a dark glove over a dark table, reaching over a page's edge) is found here. When
    // something is there the capture is taken back as hold does on a movement. An empty frame
    // changes nothing.
    bool clear(const cv::Mat& frame, double timeMs);

    // A picture must hold still this long before it counts as at rest.
    static constexpr double kStillMs = 500;
    // While something foreign lies still in the picture it is looked at again this often...
    static constexpr double kRecheckMs = 500;
    // ...and after this long it counts as part of the scene (an object put down beside the book):
    // the picture becomes the reference without a capture.
    static constexpr double kRebaseMs = 15000;
    // A book at rest is taken again as the reference this often, to follow slow changes of light.
    static constexpr double kRefreshMs = 5000;
    // Something moves when this percentage of the picture changed since it last held still.
    static constexpr float kMovingPercent = 0.8f;
    // A picture shows other pages when this percentage of its print differs from the reference.
    static constexpr float kChangedPercent = 1.0f;

private:
    void restart(const Signature& sig, double timeMs);

    // Whether sig differs from the picture at rest by a movement; if so it becomes that picture.
    bool moved(const Signature& sig, double timeMs, Result& r);
    // The held capture is taken back: the reference is again the one from before it.
    void takeBack();

    Signature m_reference;     // the book as it lay before anything came
    Signature m_before;        // the reference before the capture last reported, until settled
    Signature m_anchor;        // the picture since which nothing moved
    double m_stillSince = 0;   // when m_anchor was taken
    double m_lastLook = 0;     // when the still picture was last compared with the reference
    double m_foreignSince = -1;  // when something foreign was first seen lying still (< 0: not)
    bool m_moved = false;      // something moved since the last look
    bool m_pendingReset = false;
};

}  // namespace fs::folivue

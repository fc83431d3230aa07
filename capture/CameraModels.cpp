/*
 * Keeps one table of camera rows and answers lookups from it by vendor and product id. Id texts
 * are parsed to numbers, findModel picks the row, and the rule values in that row steer the switch
 * statements that work out start indices and list entries. A row therefore holds only choices,
 * while the arithmetic behind each choice sits in applyPreviewRule, applyStillRule and
 * resolutionEntries. The table is built on first use and is constant afterwards, so pointers to
 * its rows stay valid while the program runs.
 */
#include "capture/CameraModels.h"

#include "config/SettingValues.h"

#include <algorithm>

namespace fs::camera {

namespace {

using P = PreviewRule;
using F = PreviewFloor;
using S = StillRule;
using L = ListRule;

CameraModel row(uint16_t pid, int type) {
    CameraModel m;
    m.vid = kMakerVid;
    m.pid = pid;
    m.devType = type;
    return m;
}
// Leaves the still rule at None, which startIndices reads as "not in the still list".
CameraModel preview(uint16_t pid, int type, P rule) {
    CameraModel m = row(pid, type);
    m.preview = rule;
    return m;
}
CameraModel still(uint16_t pid, int type, F floor, S rule, L list = L::Plain) {
    CameraModel m = row(pid, type);
    m.floor = floor;
    m.still = rule;
    m.list = list;
    return m;
}
CameraModel other(uint16_t vid, uint16_t pid, int type) {
    CameraModel m;
    m.vid = vid;
    m.pid = pid;
    m.devType = type;
    return m;
}

// The restart loop compares product ids alone, so it runs while the table holds only kMakerVid
// rows. The other vendors are added after it, since their product ids are numbered independently.
std::vector<CameraModel> makeTable() {
    std::vector<CameraModel> t = {
        // The simulated camera: stills from the device, preview at index 5 of its list.
        row(0x0101, 2),
        // Preview-frame models, one per preview rule.
        preview(0x0102, 1, P::R),
        preview(0x0103, 3, P::AtLeast2),
        preview(0x0104, 5, P::RMinus1),
        preview(0x0105, 7, P::ZeroBelow2ElseRMinus1),
        preview(0x0106, 1, P::Two),
        preview(0x0107, 3, P::Zero),
        preview(0x0120, 5, P::Keep),
        preview(0x0121, 7, P::Keep),
        // Models of the still list.
        still(0x0108, 4, F::Five, S::P5S0),
        still(0x0109, 6, F::SixWhenAtMost6, S::AtLeast1, L::Show4898As5456),
        still(0x010a, 8, F::SixWhenAtMost6, S::AtLeast2, L::Show4898As5880),
        still(0x010b, 2, F::Six, S::AtLeast3, L::Show4656As5456),
        still(0x010c, 2, F::Five, S::TwoWhenAtMost3, L::Add5776Before),
        still(0x010d, 4, F::Five, S::OneBelow2ThenSkip2, L::Add5456Before4608),
        still(0x010e, 6, F::Five, S::RAndLowerTo3, L::Add5880First),
        still(0x010f, 8, F::Five, S::RAndLower, L::FirstAs4656),
        still(0x0110, 2, F::Five, S::TwoOrFour, L::Skip2048And2320),
        still(0x0111, 4, F::Five, S::Zero),
        // Device-still models outside the still list.
        row(0x0112, 6),
        row(0x0113, 8),
        // Preview-frame models without rules, and the model with its own indices.
        row(0x0114, 13),
        row(0x0115, 14),
        row(0x0116, 15),
    };
    // The two special models.
    CameraModel special1 = row(0x0117, 1);
    special1.special = true;
    CameraModel special2 = row(0x0118, 2);
    special2.special = true;
    t.push_back(special1);
    t.push_back(special2);
    // The model whose stills are brought to 5900 x 4400.
    CameraModel big = row(0x0119, 2);
    big.stillTo5900 = true;
    t.push_back(big);
    // The restart groups: their rules give the first indices the same start.
    for (CameraModel& m : t) {
        // The groups follow from the rules. For 0x0105, indices 0 and 1 both give preview 0; for
        // 0x0109 and 0x010d both give still 1; for 0x0110 both give still 2. For 0x010a, indices
        // 0, 1 and 2 all give still 2. A changed rule or floor in one of these rows means checking
        // its group again.
        if (m.pid == 0x0105 || m.pid == 0x0109 || m.pid == 0x010d || m.pid == 0x0110)
            m.restartGroup = RestartGroup::A;
        else if (m.pid == 0x010a)
            m.restartGroup = RestartGroup::B;
    }
    // Cameras of other vendors.
    t.push_back(other(kSecondVid, 0x0001, 2));
    t.push_back(other(kSecondVid, 0x0002, 1));
    t.push_back(other(0x2d40, 0x0001, 1));
    return t;
}

// Parses in 32 bits and checks the range before narrowing: 12d3e would otherwise be cut to 2d3e
// and match a wrong vendor. The returned number counts only when ok is true.
uint16_t hexId(const QString& text, bool* ok) {
    const uint v = text.toUInt(ok, 16);
    *ok = *ok && !text.isEmpty() && v <= 0xFFFF;
    return static_cast<uint16_t>(v);
}

}  // namespace

const std::vector<CameraModel>& cameraModels() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const std::vector<CameraModel> table = makeTable();
    return table;
}

const CameraModel* findModel(const QString& vid, const QString& pid) {
    bool okV = false, okP = false;
    const uint16_t v = hexId(vid, &okV);
    const uint16_t p = hexId(pid, &okP);
    if (!okV || !okP)
        return nullptr;
    const CameraModel* found = nullptr;
    // Runs to the end without stopping at a match, so that a later row can override an earlier one
    // with the same ids.
    for (const CameraModel& m : cameraModels())
        if (m.vid == v && m.pid == p)
            found = &m;
    return found;
}

int deviceTypeFor(const QString& vid, const QString& pid) {
    const CameraModel* m = findModel(vid, pid);
    // Unparsable ids end up here as a null row too, so they get type 1 just like unlisted ones.
    return m && m->devType > 0 ? m->devType : 1;
}

RestartGroup restartGroupFor(const QString& vid, const QString& pid) {
    const CameraModel* m = findModel(vid, pid);
    return m ? m->restartGroup : RestartGroup::None;
}

// startIndices tests the type numbers itself and does not call this, so a new still type has to be
// entered in both places.
bool isDeviceStillType(int t) { return t == 2 || t == 4 || t == 6 || t == 8 || t == 15; }

namespace {

// R is the stored index as read, not yet raised to 0. RMinus1 turns 0 into -1, and startIndices
// relies on its final step to bring that back to 0. Keep leaves the value the caller has put into
// p.
void applyPreviewRule(PreviewRule rule, int R, int* p) {
    switch (rule) {
    case P::Keep: break;
    case P::Two: *p = 2; break;
    case P::AtLeast2: *p = std::max(R, 2); break;
    case P::R: *p = R; break;
    case P::RMinus1: *p = R - 1; break;
    case P::ZeroBelow2ElseRMinus1: *p = R < 2 ? 0 : R - 1; break;
    case P::Zero: *p = 0; break;
    }
}

// On entry s equals R and p already satisfies the row's floor. A rule that sets p itself replaces
// that floor.
void applyStillRule(StillRule rule, int R, int* p, int* s) {
    switch (rule) {
    case S::None: break;
    case S::P5S0:
        *p = 5;
        *s = std::max(*s, 0);
        break;
    case S::AtLeast1: *s = std::max(*s, 1); break;
    case S::AtLeast2: *s = std::max(*s, 2); break;
    case S::AtLeast3: *s = std::max(*s, 3); break;
    case S::TwoWhenAtMost3:
        if (*s <= 3)
            *s = 2;
        break;
    case S::OneBelow2ThenSkip2:
        if (*s < 2)
            *s = 1;
        // Tests s after the step above, which can only have made it 1, so the two cases never
        // combine. Stored 1 gives still 1, 3 stays 3, and 4 gives still 6 with preview 6.
        if (*s > 3) {
            *s += 2;
            *p = *s;
        }
        break;
    case S::RAndLowerTo3:
    case S::RAndLower:
        *p = R;
        if (R > 0) {
            // The value before the decrement decides. With RAndLowerTo3, stored 5 and 6 both give
            // still 3, while 7 gives 6. With RAndLower, 5 gives 4. Stored 0 is not lowered, so it
            // cannot become -1.
            const int old = *s;
            *s -= 1;
            if (rule == S::RAndLowerTo3 && (old == 5 || old == 6))
                *s = 3;
        }
        // Assigning R to p has overwritten the caller's floor, so the minimum of 5 is set again
        // here.
        if (*p <= 5)
            *p = 5;
        break;
    // Stored 2, 3 and 4 pass through unchanged, and so does anything above 6.
    case S::TwoOrFour:
        if (*s <= 1)
            *s = 2;
        else if (*s == 5 || *s == 6)
            *s = 4;
        break;
    case S::Zero: *s = 0; break;
    }
}

}  // namespace

// The branch follows the devType passed in, not the row's own type, so a row's preview rule takes
// effect only for types 1, 3, 5 and 7 and its still rule only for 2, 4, 6 and 8. Types outside all
// branches, such as 13 and 14, keep the stored index as preview and still 0.
StartIndices startIndices(int devType, const QString& vid, const QString& pid,
                          const QString& resolutionIndex) {
    const int R = fs::decimalValue(resolutionIndex);
    const CameraModel* model = findModel(vid, pid);
    StartIndices out;
    int p = R < 0 ? 0 : R;
    int s = 0;
    if (devType == 1 || devType == 3 || devType == 5 || devType == 7) {
        out.codec = 2;
        s = 1;
        if (model)
            applyPreviewRule(model->preview, R, &p);
    } else if (devType == 2 || devType == 4 || devType == 6 || devType == 8) {
        out.codec = 2;
        s = 0;
        p = 5;
        // Order matters: the stored index is taken, the floor applied, the index kept for writing
        // back, and the row's rule run last. For 0x0109 a stored 3 gives preview 6 and still 3; a
        // stored 8 gives 8 for both.
        if (model && model->still != S::None) {
            s = R;
            if (s >= 5)
                p = s;
            switch (model->floor) {
            case F::SixWhenAtMost6:
                if (p <= 6)
                    p = 6;
                break;
            case F::Six: p = 6; break;
            case F::Five:
                if (p <= 5)
                    p = 5;
                break;
            }
            out.writeBack = true;
            // Taken before the rule changes s, so the setting keeps the chosen index. For 0x010d a
            // stored 4 starts still 6 but 4 is written; writing 6 would make the next start use 8.
            out.stillWritten = s;  // "%d" and read again: the same number
            applyStillRule(model->still, R, &p, &s);
        } else {
            s = R;
            if (s > 5)
                p = s;
        }
    } else if (devType == 15) {
        out.codec = 2;
        // A listed model starts at 2 and 2 whatever is stored; unlisted ids keep the stored index
        // as preview and still 0.
        if (model) {
            p = 2;
            s = 2;
        }
    }
    // Catches the -1 that RMinus1 makes of a stored 0.
    out.preview = p < 1 ? 0 : p;
    out.still = s;
    return out;
}

// Rules may add or drop entries, so an entry's position in the result need not match the size's
// position in reported. An empty reported list gives an empty result, even for the rules that put
// something first.
QStringList resolutionEntries(const QString& vid, const QString& pid,
                              const std::vector<ReportedSize>& reported) {
    const CameraModel* model = findModel(vid, pid);
    const ListRule rule = model ? model->list : L::Plain;
    const auto text = [](int w, int h) { return QStringLiteral("%1*%2").arg(w).arg(h); };
    QStringList out;
    for (size_t i = 0; i < reported.size(); ++i) {
        int w = reported[i].width, h = reported[i].height;
        switch (rule) {
        case L::Plain: break;
        case L::Show4898As5456:
            if (w == 4898 && h == 3672)
                w = 5456, h = 4092;
            break;
        case L::Show4898As5880:
            if (w == 4898 && h == 3672)
                w = 5880, h = 4412;
            break;
        case L::Show4656As5456:
            if (w == 4656 && h == 3496)
                w = 5456, h = 4092;
            break;
        case L::Add5776Before:
            // The extra entry is appended at once and the reported size follows through the shared
            // line below the switch. It appears once for each matching size.
            if ((w == 5312 && h == 3984) || (w == 4656 && h == 3496))
                out << text(5776, 4330);
            break;
        case L::Add5456Before4608:
            if (w == 4608 && h == 3456)
                out << text(5456, 4092);
            break;
        case L::Add5880First:
            if (i == 0)
                out << text(5880, 4412);
            break;
        case L::FirstAs4656:
            if (i == 0)
                w = 4656, h = 3496;
            break;
        case L::Skip2048And2320:
            if ((w == 2048 && h == 1536) || (w == 2320 && h == 1744))
                continue;
            break;
        }
        out << text(w, h);
    }
    return out;
}

}  // namespace fs::camera

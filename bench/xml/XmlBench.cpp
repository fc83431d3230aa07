// A timed run over a generated Config.xml: load, walk every Node, change 1,000 attributes, add and
// remove 100 elements, save; the same with pugixml on the same text; then the same at ten times the
// pages. Prints the median of several rounds per phase and the ratios.
//
// Measure in a build without sanitizers:
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/rel xml_bench
//   build/rel/bench/xml_bench [rounds]

#include "config/XmlDoc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The layout Config.xml has: settings, then the library tree (root, categories, books, pages).
QByteArray generateConfig(int books, int pagesPerBook) {
    QString t = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Setting>\r\n");
    const char* settings[] = {"LanguageMode",  "OutputImageFormat", "FlatOutputFormat", "AutoFlat",
                              "RemoveFinger",  "RemoveEdge",        "AddPageIndex",     "DeskVal",
                              "ColorPicture",  "Log",               "OcrSaveType",      "DPIX",
                              "DPIY",          "ImageNamePrefix",   "SaveImagePath",    "ImageQuality",
                              "PDFQuality",    "BlankPaperCheck",   "OcrLanguage",      "OutputDir"};
    for (const char* s : settings)
        t += QStringLiteral("<%1>1</%1>\r\n").arg(QLatin1String(s));
    t += QStringLiteral("<CameraSetting ClrMode=\"0\" ScanType=\"0\" ImageProcessType=\"2\" "
                        "DeskewCrop=\"0\" MultiDeskewCrop=\"0\"/>\r\n"
                        "<WaterMark Type=\"0\" FontSize=\"60\" FontColor=\"255\" ShowText=\"vadiv\" "
                        "Angle=\"0\" Alpha=\"0\" x=\"0\" y=\"0\"/>\r\n");
    t += QStringLiteral("<Node name=\"KVOutput\" type=\"0\" createTime=\"20240101080000000\">\r\n");
    // A category holds ten books: 200 books give 20 categories and 2000 give 200. Fewer than ten
    // books still get one category, which also keeps the division in the book loop from dividing
    // by zero.
    const int categories = std::max(1, books / 10);
    int book = 0;
    for (int c = 0; c < categories; ++c) {
        // The second placeholder is the index padded with zeros to seven digits, so category 12
        // gets the time 20240101080000012. That keeps the 17 digits of the library root's own
        // time.
        t += QStringLiteral("<Node name=\"分类 %1\" type=\"1\" createTime=\"2024010108%2\">\r\n")
                 .arg(c)
                 .arg(c, 7, 10, QLatin1Char('0'));
        for (int b = 0; b < books / categories; ++b, ++book) {
            t += QStringLiteral("<Node name=\"Book %1\" type=\"2\" createTime=\"2024010109%2\">\r\n")
                     .arg(book)
                     .arg(book, 7, 10, QLatin1Char('0'));
            // Pages are numbered through the whole library and not per book, so names do not
            // repeat: page 7 of book 3 with 50 pages per book is 3 * 50 + 7 = 157, written as
            // 20240102000000157.jpg.
            for (int p = 0; p < pagesPerBook; ++p)
                t += QStringLiteral("<Node name=\"20240102%1.jpg\" type=\"3\" Seal=\"0\" PaperType=\"1\" "
                                    "ScanPaperType=\"0\" ColorMode=\"0\" ItemType=\"0\" "
                                    "ShenFenZhengType=\"0\"/>\r\n")
                         .arg(book * pagesPerBook + p, 9, 10, QLatin1Char('0'));
            t += QStringLiteral("</Node>\r\n");
        }
        t += QStringLiteral("</Node>\r\n");
    }
    t += QStringLiteral("</Node>\r\n</Setting>\r\n");
    // The encoding matches the declaration in the first line of the text. Category names hold
    // characters outside ASCII, so the size in bytes is larger than the number of characters.
    return t.toUtf8();
}

// Milliseconds for one run. The change field is a difference between two walks and not a span
// measured directly.
struct Times {
    double load = 0, walk = 0, change = 0, addRemove = 0, save = 0;
    double tree = 0;  // not in the total: the tree written anew, as every tree save does
    double total() const { return load + walk + change + addRemove + save; }
};

double msSince(Clock::time_point start) {
    // A duration counted in double keeps the fractions of a millisecond, which the short phases
    // need; a cast to whole milliseconds would round them away.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- CXmlDoc

// Walks every Node below the current parent; on every tenth page one attribute changes (ColorMode,
// same length, or name, longer) until `changes` are made.
void walkDoc(CXmlDoc& doc, int& nodes, int& pages, int& changes) {
    // The document carries one current position, so each search goes on from the sibling found
    // last. IntoElem and OutOfElem have to stay paired, or the caller's own loop would continue on
    // the wrong level.
    while (doc.FindElem("Node")) {
        ++nodes;
        if (doc.GetAttrib("type") == QLatin1String("3")) {
            // The page count rises whether or not a change is made, and the first page has number
            // 0, so pages 0, 10, 20 and so on are picked. 10,000 pages offer exactly the 1,000
            // places that 1,000 changes need.
            if (pages++ % 10 == 0 && changes > 0) {
                // The parity of the remaining count picks the kind of edit. Starting from 1000 the
                // first page is renamed, the next (999) gets a new ColorMode, and so on, 500 of
                // each.
                if (changes-- % 2)
                    doc.SetAttrib("ColorMode", 3);
                else
                    doc.SetAttrib("name", doc.GetAttrib("name") + QStringLiteral(".edited"));
            }
        } else {
            doc.IntoElem();
            // The counters are references shared by all levels, so the step of ten pages and the
            // remaining changes run on from one book into the next.
            walkDoc(doc, nodes, pages, changes);
            doc.OutOfElem();
        }
    }
}

// The library tree as the tree save writes it: root, categories, books with their pages.
void writeTreeDoc(CXmlDoc& doc, int nodes) {
    // A book with its 50 pages makes 51 elements. 200 books give 10221 elements with the root and
    // 20 categories, and 10221 / 51 is 200. For 2000 books the result is 2003, which the division
    // by ten below still turns into 200 categories. The divisor holds for 50 pages per book only.
    const int books = nodes / 51;
    doc.AddElem("Node");
    doc.SetAttrib("name", "KVOutput");
    doc.SetAttrib("type", 0);
    doc.SetAttrib("createTime", "20240101080000000");
    doc.IntoElem();
    for (int c = 0; c < std::max(1, books / 10); ++c) {
        doc.AddElem("Node");
        doc.SetAttrib("name", QStringLiteral("Category %1").arg(c));
        doc.SetAttrib("type", 1);
        doc.SetAttrib("createTime", "20240101080000000");
        doc.IntoElem();
        for (int b = 0; b < 10; ++b) {
            doc.AddElem("Node");
            doc.SetAttrib("name", QStringLiteral("Book %1").arg(b));
            doc.SetAttrib("type", 2);
            doc.SetAttrib("createTime", "20240101080000000");
            doc.IntoElem();
            // Page numbers start again in each book, so names repeat across books here, unlike in
            // the generated input. Pages are not entered, so each AddElem puts the next one on the
            // same level.
            for (int p = 0; p < 50; ++p) {
                doc.AddElem("Node");
                doc.SetAttrib("name", QStringLiteral("20240102%1.jpg").arg(p, 9, 10, QLatin1Char('0')));
                doc.SetAttrib("type", 3);
                for (const char* a : {"Seal", "PaperType", "ScanPaperType", "ColorMode", "ItemType",
                                      "ShenFenZhengType"})
                    doc.SetAttrib(a, 0);
            }
            // Back on the book's level, the next AddElem makes a sibling book and not a child of
            // this one.
            doc.OutOfElem();
        }
        doc.OutOfElem();
    }
    doc.OutOfElem();
}

// The phases work on one document in a fixed order: the plain walk comes first because the change
// phase subtracts it, saving sees the edited tree, and the rewrite comes last because it throws
// the library away. The element count goes out through nodesSeen.
Times runDoc(const QString& in, const QString& out, int changes, int addRemove, int& nodesSeen) {
    Times t;
    CXmlDoc doc;
    auto start = Clock::now();
    // Abort also works in a release build, where an assert would be compiled out, so a failed load
    // can't show up as a very fast one.
    if (!doc.Load(in))
        std::abort();
    t.load = msSince(start);

    // Walk (with the changes made on the way: timed apart below by a walk without them).
    start = Clock::now();
    // With no changes left to make, walkDoc only reads, which gives the cost of the bare walk.
    int nodes = 0, pages = 0, none = 0;
    doc.ResetPos();
    doc.FindElem();
    doc.IntoElem();
    walkDoc(doc, nodes, pages, none);
    t.walk = msSince(start);
    nodesSeen = nodes;

    start = Clock::now();
    nodes = pages = 0;
    int left = changes;
    doc.OutOfElem();
    doc.ResetPos();
    doc.FindElem();
    doc.IntoElem();
    walkDoc(doc, nodes, pages, left);
    // The second pass walks and edits. If it takes 12 ms and the bare walk took 8 ms, 4 ms count
    // as the changes, so the walk is not counted twice in the total.
    t.change = msSince(start) - t.walk;

    // Add a page to and remove a page from books spread over the library.
    start = Clock::now();
    doc.OutOfElem();
    doc.ResetPos();
    doc.FindElem();
    doc.IntoElem();
    // One level further down than for the walks: inside the library's root Node, the searches
    // below find categories.
    doc.FindElem("Node");
    doc.IntoElem();
    int done = 0;
    // The quota is tested before the search, so the position does not move on once enough edits
    // are made. Each book gets at most one edit, in document order: 100 edits use the first ten
    // categories of ten books.
    while (done < addRemove && doc.FindElem("Node")) {  // categories
        doc.IntoElem();
        while (done < addRemove && doc.FindElem("Node")) {  // books
            doc.IntoElem();
            // The operands run in order, so a page is added only after one was found and removed.
            // A book where a step fails does not count towards the quota.
            if (doc.FindElem("Node") && doc.RemoveElem() && doc.AddElem("Node")) {
                doc.SetAttrib("name", "added.jpg");
                doc.SetAttrib("type", 3);
                ++done;
            }
            doc.OutOfElem();
        }
        doc.OutOfElem();
    }
    t.addRemove = msSince(start);

    start = Clock::now();
    if (!doc.Save(out))
        std::abort();
    t.save = msSince(start);

    // Every Node removed and the whole tree written again at the end of the root element.
    start = Clock::now();
    doc.ResetPos();
    // The phase before ended inside the library, so every open level is left before the root is
    // entered again.
    while (doc.OutOfElem()) {
    }
    doc.ResetPos();
    doc.FindElem();
    doc.IntoElem();
    // Searching by name leaves the settings in place. Removing the library's root Node takes its
    // categories, books and pages with it.
    while (doc.FindElem("Node"))
        doc.RemoveElem();
    doc.ResetPos();
    while (doc.FindElem()) {
    }
    writeTreeDoc(doc, nodesSeen);
    // The time includes removing the old tree, as it does in runPugi.
    t.tree = msSince(start);
    return t;
}

// ---- pugixml, the same work

void walkPugi(pugi::xml_node parent, int& nodes, int& pages, int& changes) {
    // Each level holds its own node handle, so nothing has to be restored after the recursion. The
    // rules for picking and editing pages must stay the same as in walkDoc, or the two libraries
    // would no longer do equal work.
    for (pugi::xml_node n = parent.child("Node"); n; n = n.next_sibling("Node")) {
        ++nodes;
        // The view compares the characters; comparing the plain pointers would not. A missing
        // attribute yields an empty text in pugixml, so such a Node is walked as a container.
        if (std::string_view(n.attribute("type").value()) == "3") {
            if (pages++ % 10 == 0 && changes > 0) {
                if (changes-- % 2)
                    n.attribute("ColorMode").set_value(3);
                else
                    n.attribute("name").set_value((std::string(n.attribute("name").value()) + ".edited").c_str());
            }
        } else {
            walkPugi(n, nodes, pages, changes);
        }
    }
}

// nodesSeen comes from runDoc on the same input, so that run has to come first.
Times runPugi(const std::string& in, const std::string& out, int changes, int addRemove,
               int nodesSeen) {
    Times t;
    pugi::xml_document doc;
    auto start = Clock::now();
    if (!doc.load_file(in.c_str()))
        std::abort();
    t.load = msSince(start);

    start = Clock::now();
    int nodes = 0, pages = 0, none = 0;
    walkPugi(doc.document_element(), nodes, pages, none);
    t.walk = msSince(start);

    start = Clock::now();
    nodes = pages = 0;
    int left = changes;
    walkPugi(doc.document_element(), nodes, pages, left);
    t.change = msSince(start) - t.walk;

    start = Clock::now();
    int done = 0;
    // The two child calls skip the library's root Node and land on the first category. If either
    // is missing, pugixml returns a null handle and the loop does not start.
    for (pugi::xml_node c = doc.document_element().child("Node").child("Node"); c && done < addRemove;
         c = c.next_sibling("Node")) {
        for (pugi::xml_node b = c.child("Node"); b && done < addRemove; b = b.next_sibling("Node")) {
            pugi::xml_node first = b.child("Node");
            // The new page goes in before the old one is removed, because the old one marks the
            // place. After remove_child that handle must not be used.
            pugi::xml_node added = b.insert_child_after("Node", first);
            added.append_attribute("name") = "added.jpg";
            added.append_attribute("type") = 3;
            b.remove_child(first);
            ++done;
        }
    }
    t.addRemove = msSince(start);

    start = Clock::now();
    // The raw format writes no indentation or line breaks between elements.
    if (!doc.save_file(out.c_str(), "", pugi::format_raw))
        std::abort();
    t.save = msSince(start);

    start = Clock::now();
    pugi::xml_node root = doc.document_element();
    // The search starts again from the root each time, since a removed node can't be asked for its
    // next sibling.
    while (pugi::xml_node n = root.child("Node"))
        root.remove_child(n);
    // The same formula as in writeTreeDoc; both must build trees of the same size for the times to
    // compare.
    const int books = nodesSeen / 51;
    pugi::xml_node lib = root.append_child("Node");
    lib.append_attribute("name") = "KVOutput";
    lib.append_attribute("type") = 0;
    lib.append_attribute("createTime") = "20240101080000000";
    for (int c = 0; c < std::max(1, books / 10); ++c) {
        pugi::xml_node cat = lib.append_child("Node");
        cat.append_attribute("name") = ("Category " + std::to_string(c)).c_str();
        cat.append_attribute("type") = 1;
        cat.append_attribute("createTime") = "20240101080000000";
        for (int b = 0; b < 10; ++b) {
            pugi::xml_node book = cat.append_child("Node");
            book.append_attribute("name") = ("Book " + std::to_string(b)).c_str();
            book.append_attribute("type") = 2;
            book.append_attribute("createTime") = "20240101080000000";
            for (int p = 0; p < 50; ++p) {
                pugi::xml_node page = book.append_child("Node");
                // Eight digits, nine padded digits, the extension and the final zero take 22 of
                // the 32 bytes.
                char name[32];
                std::snprintf(name, sizeof name, "20240102%09d.jpg", p);
                page.append_attribute("name") = name;
                page.append_attribute("type") = 3;
                for (const char* a : {"Seal", "PaperType", "ScanPaperType", "ColorMode", "ItemType",
                                      "ShenFenZhengType"})
                    page.append_attribute(a) = 0;
            }
        }
    }
    t.tree = msSince(start);
    return t;
}

// Each phase gets its own median, so the result can mix rounds, and its total is the sum of the
// medians and not the median of the totals. At least one run is required.
Times median(std::vector<Times> runs) {
    Times m;
    const auto pick = [&](double Times::*field) {
        std::vector<double> v;
        for (const Times& t : runs)
            v.push_back(t.*field);
        std::sort(v.begin(), v.end());
        // With nine runs this is the fifth smallest value; with an even number it is the upper of
        // the two middle ones, for four runs the third.
        return v[v.size() / 2];
    };
    m.load = pick(&Times::load);
    m.walk = pick(&Times::walk);
    m.change = pick(&Times::change);
    m.addRemove = pick(&Times::addRemove);
    m.save = pick(&Times::save);
    m.tree = pick(&Times::tree);
    return m;
}

void print(const char* who, const Times& t) {
    std::printf("  %-9s load %8.2f  walk %7.2f  change %7.2f  add/remove %7.2f  save %7.2f  total %8.2f ms"
                "   (tree written anew %7.2f ms)\n",
                who, t.load, t.walk, t.change, t.addRemove, t.save, t.total(), t.tree);
}

struct Result {
    Times doc, pugi;
};

Result measure(const QTemporaryDir& dir, int books, int pagesPerBook, int changes, int addRemove,
               int rounds) {
    // The name carries the number of pages, such as Config-10000.xml for 200 books of 50. Two
    // measurements of the same size write the same file, and the later one replaces it.
    const QString in = dir.filePath(QStringLiteral("Config-%1.xml").arg(books * pagesPerBook));
    const QString out = dir.filePath(QStringLiteral("saved.xml"));
    const QByteArray text = generateConfig(books, pagesPerBook);
    QFile f(in);
    // Comparing the count catches a short write, which would otherwise make both libraries load a
    // cut-off text.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        std::abort();
    // Closing flushes what QFile still buffers, so the loads below see the whole file.
    f.close();
    std::vector<Times> docRuns, pugiRuns;
    int nodes = 0;
    // The libraries take turns within a round, so a slow spell of the machine tends to hit both.
    // The edited documents are saved under other names, so each round loads the same input.
    for (int r = 0; r < rounds; ++r) {
        docRuns.push_back(runDoc(in, out, changes, addRemove, nodes));
        pugiRuns.push_back(runPugi(in.toStdString(), dir.filePath(QStringLiteral("pugi.xml")).toStdString(),
                                   changes, addRemove, nodes));
    }
    std::printf("%d pages in %d books (%d Node elements, %.1f MB), %d changes, %d added and removed, "
                "median of %d:\n",
                books * pagesPerBook, books, nodes, text.size() / 1e6, changes, addRemove, rounds);
    Result r{median(docRuns), median(pugiRuns)};
    print("CXmlDoc", r.doc);
    print("pugixml", r.pugi);
    // Ratios above 1 mean that CXmlDoc took longer: 20 ms against 10 ms prints 2.00x.
    std::printf("  CXmlDoc / pugixml: load %.2fx, load+save %.2fx, whole run %.2fx\n\n",
                r.doc.load / r.pugi.load, (r.doc.load + r.doc.save) / (r.pugi.load + r.pugi.save),
                r.doc.total() / r.pugi.total());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to 1, so median has a run to pick from.
    // Without an argument there are nine rounds.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const Result one = measure(dir, 200, 50, 1000, 100, rounds);
    const Result ten = measure(dir, 2000, 50, 1000, 100, rounds);
    // The edits grow with the pages here: 10,000 changes on 100,000 pages is the same density as
    // in the first measurement, so a time that grows in step with the input shows about 10x.
    const Result tenScaled = measure(dir, 2000, 50, 10000, 1000, rounds);
    std::printf("10x the pages, CXmlDoc: load %.1fx, whole run %.1fx the time (same edits); "
                "whole run %.1fx with 10x the edits; tree written anew %.1fx\n",
                ten.doc.load / one.doc.load, ten.doc.total() / one.doc.total(),
                tenScaled.doc.total() / one.doc.total(), ten.doc.tree / one.doc.tree);
    return 0;
}

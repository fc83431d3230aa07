// A stand-in for the OCR program in tests. It takes the OCR program's six arguments; the first
// (the caption) names how it behaves:
//   echo      writes its arguments, one per line, and then its standard input into the output
//             file and ends with 0 (5 with the reason when it cannot)
//   crash     writes part of a document, then aborts
//   hang      reports progress (with malformed lines between), then waits for ever, ignoring
//             SIGTERM
//   stoppable reports progress, then waits until SIGTERM ends it
//   garbage   writes lines that are not progress and ends with 0 without a document
//   fail      writes a document and ends with 4
//   race      writes a document, and a file of the same name where the document is to go (the
//             folder above the output file's) as if another program wrote it meanwhile; ends
//             with 0

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

void line(const char* s) {
    std::fputs(s, stdout);
    std::fflush(stdout);
}

bool writeFile(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::fwrite(text.data(), 1, text.size(), f);
    return std::fclose(f) == 0;
}

[[noreturn]] void waitForever() {
    for (;;)
        ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7)
        return 1;
    const std::string mode = argv[1];
    const char* output = argv[3];
    if (mode == "echo") {
        std::string text;
        for (int i = 1; i < argc; ++i)
            text += std::string(argv[i]) + "\n";
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;)
            text.append(buf, n);
        line("progress 50\n");
        if (writeFile(output, text))
            return 0;
        // As the OCR program says it.
        std::fprintf(stderr, "OCRProcess: Cannot write %s: %s\n", output, std::strerror(errno));
        return 5;
    }
    if (mode == "crash") {
        line("progress 30\n");
        writeFile(output, "%PDF-1.5\n% half a docu");
        std::abort();
    }
    if (mode == "hang" || mode == "stoppable") {
        if (mode == "hang")
            std::signal(SIGTERM, SIG_IGN);
        writeFile(output, "partial");
        line("progress 10\n");
        line("this is not progress\n");
        line("progress 099\n");
        line("progress 99\n");
        waitForever();
    }
    if (mode == "garbage") {
        line("progress\n");
        line("progress -5\n");
        line("progress 101\n");
        line("PROGRESS 40\n");
        line(" progress 40\n");
        std::string longLine(100000, 'x');
        line((longLine + "\n").c_str());
        const char binary[] = {'\x01', '\xff', '\0', 'p', '\n'};
        std::fwrite(binary, 1, sizeof binary, stdout);
        line("no line end at the close");
        return 0;
    }
    if (mode == "race") {
        const std::string out = output;
        const std::string work = out.substr(0, out.rfind('/'));
        const std::string place = work.substr(0, work.rfind('/')) + out.substr(out.rfind('/'));
        return writeFile(output, "the document") && writeFile(place.c_str(), "written meanwhile") ? 0 : 5;
    }
    if (mode == "fail") {
        writeFile(output, "a document the program does not stand by");
        line("progress 80\n");
        return 4;
    }
    return 1;
}

// The page rasteriser against pdftoppm on the same page: the large metafile of the EMF
// benchmark converted onto an A4 landscape page (fitted, as a vector metafile picture is),
// rendered at 150 dpi by ours and by `pdftoppm -r 150`, in alternating rounds. Prints each
// side's median, the ratio, and how far apart the two renderings are.
//   bench_render BIG.EMF WORK_FOLDER [ROUNDS]
// Ours is timed in process, from the page's content to the finished bitmap (fonts, images
// and the content stream read as for any page); pdftoppm as a whole process, which adds
// its start and the reading and writing of files, so a second figure leaves those out:
// `pdftoppm` on an empty A4 page of the same size.

#include "pdf/PDFDocument.h"
#include "pdf/metafile/EMWParser.h"
#include "pdf/metafile/EmfReader.h"
#include "pdf/page/PDFPage.h"
#include "platform/PictureProbe.h"
#include "render/PageRasteriser.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

using namespace folianth;

namespace {

constexpr int WidthPt = 842, HeightPt = 595, Dpi = 150;

// Wall time, and processor time (ours: this process's; pdftoppm's: its children's), the
// second steadier on a machine shared with other work.
struct TClock {
    std::chrono::steady_clock::time_point Wall = std::chrono::steady_clock::now();
    double Cpu = CpuSeconds();

    static double CpuSeconds() {
        rusage self{}, children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
               seconds(children.ru_stime);
    }
    std::pair<double, double> Elapsed() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - Wall).count(),
                CpuSeconds() - Cpu};
    }
};

struct TTimes {
    std::vector<double> Wall, Cpu;
    template <typename F> void Measure(F&& f) {
        const TClock clock;
        f();
        const auto [wall, cpu] = clock.Elapsed();
        Wall.push_back(wall);
        Cpu.push_back(cpu);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The metafile's frame fitted into the page, keeping its proportions, at the top left.
void ConvertOnto(TPDFPage& page, const emf::TEmfReader& metafile) {
    page.SetWidth(WidthPt);
    page.SetHeight(HeightPt);
    TEMWParser parser(page);
    parser.LoadMetafile(metafile);
    const emf::TPointL size = parser.GetMetafileSize();
    const double scale = std::min(double(WidthPt) / size.X, double(HeightPt) / size.Y);
    page.RawConcat(scale, 0, 0, scale, 0, HeightPt * (1 - scale));
    parser.Execute();
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench_render: failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// Mean |difference| per colour sample between our pixels and a PPM of the same size.
double MeanDifference(const std::vector<std::uint8_t>& ours, const std::string& ppm) {
    const std::vector<std::uint8_t> file = ReadWholeFile(ppm);
    // "P6\nW H\n255\n": the samples follow the third line end.
    std::size_t at = 0;
    for (int lines = 0; lines < 3 && at < file.size(); ++at)
        lines += file[at] == '\n';
    if (file.size() - at != ours.size()) return -1;
    double sum = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        sum += std::abs(int(ours[i]) - int(file[at + i]));
    return sum / double(ours.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_render BIG.EMF WORK_FOLDER [ROUNDS]\n");
        return 2;
    }
    const std::string work = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::vector<std::uint8_t> bytes = ReadWholeFile(argv[1]);
    const emf::TEmfReader metafile(bytes);
    // pdftoppm's own size for the page: whole pixels, rounded up.
    const int width = int(std::ceil(WidthPt * Dpi / 72.0));
    const int height = int(std::ceil(HeightPt * Dpi / 72.0));

    // The written page, for pdftoppm, and an empty one of the same size.
    const std::string pdf = work + "/page.pdf", empty = work + "/empty.pdf";
    for (const std::string& name : {pdf, empty}) {
        TPDFDocument doc;
        doc.SetFileName(name);
        doc.SetCompression(ctFlate);
        doc.BeginDoc();
        if (name == pdf)
            ConvertOnto(*doc.CurrentPage(), metafile);
        else {
            doc.CurrentPage()->SetWidth(WidthPt);
            doc.CurrentPage()->SetHeight(HeightPt);
        }
        doc.EndDoc();
    }
    // The same page kept open for ours.
    TPDFDocument doc;
    doc.SetFileName(work + "/open.pdf");
    doc.BeginDoc();
    ConvertOnto(*doc.CurrentPage(), metafile);
    const TPDFPage& page = *doc.CurrentPage();
    std::printf("page: A4 landscape, %zu content bytes; %d x %d pixels (%d dpi)\n",
                page.Content().size(), width, height, Dpi);

    const std::string poppler = "pdftoppm -r 150 -singlefile '" + pdf + "' '" + work + "/poppler'";
    const std::string popplerEmpty =
        "pdftoppm -r 150 -singlefile '" + empty + "' '" + work + "/empty'";
    TTimes ours, theirs, baseline;
    std::vector<std::uint8_t> pixels;
    for (int round = 0; round < rounds; ++round) {
        ours.Measure([&] { pixels = RenderPageRgb(page, width, height); });
        theirs.Measure([&] { Run(poppler); });
        baseline.Measure([&] { Run(popplerEmpty); });
    }
    doc.Abort();
    std::printf("%d rounds, medians (wall / processor):\n", rounds);
    const auto row = [](const char* what, const TTimes& t) {
        std::printf("  %-38s %8.3f s / %8.3f s\n", what, Median(t.Wall), Median(t.Cpu));
    };
    row("ours (page rasteriser, in process)", ours);
    row("pdftoppm -r 150 (whole process)", theirs);
    row("pdftoppm on an empty A4 page", baseline);
    std::printf("  ratio pdftoppm / ours                  %8.2f   / %8.2f   (goal: at least 1)\n",
                Median(theirs.Wall) / Median(ours.Wall), Median(theirs.Cpu) / Median(ours.Cpu));
    std::printf("  the same without pdftoppm's start-up   %8.2f   / %8.2f\n",
                (Median(theirs.Wall) - Median(baseline.Wall)) / Median(ours.Wall),
                (Median(theirs.Cpu) - Median(baseline.Cpu)) / Median(ours.Cpu));
    std::printf("  mean difference of the two renderings  %.2f of 255 a sample\n",
                MeanDifference(pixels, work + "/poppler.ppm"));
    return 0;
}

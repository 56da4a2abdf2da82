// Converting one large metafile onto a page and writing the PDF, the path emf2pdf takes:
// about half a million records of mixed paths, shapes, polylines, curves, clips, saved
// states, pens and brushes, recorded once by our recorder. Reports records per second and
// the memory the conversion adds (peak resident set during the conversion minus the
// resident set before it, the metafile's own bytes being resident already).
//   bench_emf                      the benchmark
//   bench_emf --write-emf=FILE     only writes the metafile (bench/bench_emf.sh gives the
//                                  same file to other programs)

#include "platform/EmfFormat.h"
#include "platform/Metafile.h"
#include "tools/EmfToPdf.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace folianth;
using namespace folianth::emf;

namespace {

constexpr int PictureWidth = 1600, PictureHeight = 1200;
constexpr int Cells = 24000; // about 22 records each

// A small linear congruential generator: the same metafile on every machine.
class TSequence {
public:
    int Next(int below) {
        FState = FState * 6364136223846793005ull + 1442695040888963407ull;
        return int((FState >> 33) % std::uint64_t(below));
    }

private:
    std::uint64_t FState = 20240601;
};

std::vector<std::uint8_t> RecordBigMetafile() {
    TMetafile metafile(PictureWidth, PictureHeight);
    TMetafileCanvas c(metafile);
    TSequence r;
    const std::uint32_t penStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_SOLID};
    for (int i = 0; i < Cells; ++i) {
        const int x = r.Next(PictureWidth - 80), y = r.Next(PictureHeight - 80);
        const TColorRef colour = TColorRef(r.Next(0x1000000));
        c.SaveDC();
        c.IntersectClipRect(x + r.Next(10), y + r.Next(10), x + 70 + r.Next(10),
                            y + 70 + r.Next(10));
        const std::uint32_t pen = c.CreatePen(penStyles[i % 5], 1 + r.Next(4), colour ^ 0xFFFFFF);
        const std::uint32_t brush = c.CreateSolidBrush(colour);
        c.SelectObject(pen);
        c.SelectObject(brush);
        switch (i % 4) {
        case 0:
            c.Rectangle(x, y, x + 40 + r.Next(30), y + 30 + r.Next(40));
            break;
        case 1:
            c.Ellipse(x, y, x + 40 + r.Next(30), y + 30 + r.Next(40));
            break;
        case 2:
            c.RoundRect(x, y, x + 60, y + 50, 10 + r.Next(10), 10 + r.Next(10));
            break;
        default:
            c.Pie(x, y, x + 60, y + 60, {x + r.Next(60), y}, {x, y + r.Next(60)});
            break;
        }
        std::vector<TEmfPoint> line;
        for (int k = 0; k < 16; ++k)
            line.push_back({x + k * 5, y + 20 + r.Next(40)});
        c.Polyline(line);
        std::vector<TEmfPoint> polygon;
        for (int k = 0; k < 6; ++k)
            polygon.push_back({x + r.Next(80), y + r.Next(80)});
        c.SetPolyFillMode(i % 2 ? WINDING : ALTERNATE);
        c.Polygon(polygon);
        c.PolyBezier({{x, y + 70},
                      {x + r.Next(80), y + r.Next(80)},
                      {x + r.Next(80), y + r.Next(80)},
                      {x + 80, y + 10}});
        c.BeginPath();
        c.MoveTo(x + 10, y + 10);
        c.LineTo(x + 70, y + 15);
        c.PolyBezierTo({{x + 80, y + 40}, {x + 40, y + 80}, {x + 15, y + 60}});
        c.LineTo(x + 5, y + 40);
        c.CloseFigure();
        c.EndPath();
        if (i % 8 == 0) {
            c.SelectClipPath(RGN_AND);
            c.Ellipse(x, y, x + 80, y + 80);
        } else {
            c.StrokeAndFillPath();
        }
        c.RestoreDC(-1);
        c.DeleteObject(pen);
        c.DeleteObject(brush);
        if (i % 64 == 0) {
            const float turn[6] = {0.96f, 0.28f, -0.28f, 0.96f, float(r.Next(100)), 0.0f};
            c.SetWorldTransform(turn);
        } else if (i % 64 == 32) {
            const float identity[6] = {1, 0, 0, 1, 0, 0};
            c.ModifyWorldTransform(identity, MWT_IDENTITY);
        }
    }
    return metafile.Bytes();
}

const std::vector<std::uint8_t>& BigMetafile() {
    static const std::vector<std::uint8_t> bytes = RecordBigMetafile();
    return bytes;
}

// The kernel keeps the resident set's peak in /proc/self/status (VmHWM); writing 5 to
// clear_refs sets that peak back to the current resident set, so that the peak of one
// conversion can be read on its own.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
    return 0;
}

bool ResetPeak() {
    // Memory the allocator kept from an earlier iteration would be reused unseen.
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

void ConvertBigMetafile(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = BigMetafile();
    const std::string path = "/tmp/bench-emf-" + std::to_string(getpid()) + ".pdf";
    std::size_t records = 0;
    long growthKiB = 0;
    bool peakKnown = true;
    for (auto _ : state) {
        state.PauseTiming();
        peakKnown = ResetPeak() && peakKnown;
        const long before = StatusKiB("VmRSS");
        state.ResumeTiming();
        const TEmfReader reader(bytes);
        records = WriteEmfAsPdf(reader, path).Records;
        state.PauseTiming();
        growthKiB = std::max(growthKiB, StatusKiB("VmHWM") - before);
        state.ResumeTiming();
    }
    std::ifstream pdf(path, std::ios::binary | std::ios::ate);
    state.counters["PDF_MB"] = double(pdf.tellg()) / 1e6;
    std::remove(path.c_str());
    state.counters["EMF_MB"] = double(bytes.size()) / 1e6;
    state.counters["records"] = double(records);
    state.counters["records/s"] = benchmark::Counter(double(records) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    // Without a resettable peak the figure would be the process's, generation included.
    state.counters["growth_MB"] = peakKnown ? double(growthKiB) / 1024 : -1;
    state.counters["growth/EMF"] = peakKnown ? double(growthKiB) * 1024 / double(bytes.size()) : -1;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxRSS_MB"] = double(usage.ru_maxrss) / 1024;
}

} // namespace

BENCHMARK(ConvertBigMetafile)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    const std::string write = "--write-emf=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).compare(0, write.size(), write) == 0) {
            const std::string file = argv[i] + write.size();
            std::ofstream out(file, std::ios::binary);
            const std::vector<std::uint8_t>& bytes = BigMetafile();
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!out.flush()) {
                std::fprintf(stderr, "bench_emf: cannot write %s\n", file.c_str());
                return 1;
            }
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

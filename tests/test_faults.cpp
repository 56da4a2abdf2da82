// folianth-cli when the machine lets it down: writes, syncs, closes and renames that fail
// (through a preloaded library, tests/faults/FaultShim.cpp), pictures that change while
// the run reads them, output places it cannot write, and hostile pictures under a memory
// limit. Whatever happens, the run ends with a message naming the cause, no partial file
// and no temporary file, and an earlier output of the same name stays as it was.
#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/JpegImage.h"
#include "tests/support/JpegMaker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

using namespace folianth::test;
namespace fs = std::filesystem;

namespace {

const std::string Cli = FOLIANTH_CLI;
const std::string Shim = FOLIANTH_FAULT_SHIM;

std::string Q(const std::string& s) {
    return "'" + s + "'";
}

std::string NoisePicture(int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    std::uint32_t x = 2463534242u;
    for (auto& b : rgb) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = std::uint8_t(x);
    }
    return MakeJpeg(w, h, JpegKind::RGB, rgb);
}

// Environment assignments for the shell, in front of the command.
using Env = std::map<std::string, std::string>;

std::string EnvPrefix(const Env& env) {
    std::string s;
    for (const auto& [name, value] : env)
        s += name + "=" + Q(value) + " ";
    return s;
}

// Every entry under `dir`, as paths relative to it, sorted.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The three pictures of every run: two small, one large enough (about 150 KB) that the
// output is written in several pieces.
struct Pictures {
    ScratchDir dir;
    fs::path in, out;
    std::vector<std::string> files;
    std::map<std::string, std::string> bytes;

    Pictures() : in(dir.Dir() / "in"), out(dir.Dir() / "out") {
        fs::create_directories(in);
        fs::create_directories(out);
        in = fs::canonical(in);
        out = fs::canonical(out);
        for (const auto& [name, jpeg] :
             {std::pair<std::string, std::string>{"a.jpg", NoisePicture(24, 16)},
              {"b.jpg", NoisePicture(260, 240)},
              {"c.jpg", NoisePicture(16, 24)}}) {
            files.push_back((in / name).string());
            bytes[files.back()] = jpeg;
        }
        Restore();
    }
    // Puts the pictures back as they were made.
    void Restore() const {
        for (const auto& [path, jpeg] : bytes) {
            if (fs::is_directory(path)) fs::remove(path);
            WriteFile(path, jpeg);
        }
    }
    std::string Arguments() const {
        std::string s;
        for (const auto& f : files)
            s += " " + Q(f);
        return s;
    }
};

// A kind of run and the files it makes in the output folder.
struct RunKind {
    const char* name;
    std::string options; // before the output
    std::string output;  // relative to the output folder ("" for the folder itself)
    std::vector<std::string> outputs;
};

const RunKind RunKinds[] = {
    {"merged", "-p picture", "all.pdf", {"all.pdf"}},
    {"separate on A4", "-s", "", {"a.pdf", "b.pdf", "c.pdf"}},
    // No user password: qpdf opens the file to check it.
    {"encrypted",
     "-p picture --owner-password o --permissions print --key-length 128",
     "secret.pdf",
     {"secret.pdf"}},
};

CommandResult RunCli(const RunKind& kind, const Pictures& p, const Env& env) {
    return RunCommand(EnvPrefix(env) + Q(Cli) + " " + kind.options + " -o " +
                      Q((p.out / kind.output).string()) + p.Arguments());
}

std::map<std::string, long> ReadCounts(const std::string& report) {
    std::map<std::string, long> counts;
    std::istringstream in(ReadFile(report));
    std::string kind;
    long n;
    while (in >> kind >> n)
        counts[kind] = n;
    return counts;
}

std::string Previous(const std::string& name) {
    return "an earlier " + name + ", to be kept\n";
}

struct ErrnoCase {
    const char* name;
    int value;
};
const ErrnoCase Errnos[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}};

} // namespace

// Counts the file operations of each kind of run on its output folder, then makes each of
// them fail in turn, with each error.
TEST(OutputFaults, EveryFailingOperationLeavesTheEarlierFiles) {
    Pictures p;
    const std::string report = p.dir.Path("counts");
    for (const RunKind& kind : RunKinds) {
        SCOPED_TRACE(kind.name);
        Env env = {{"LD_PRELOAD", Shim},
                   {"FOLIANTH_FAULT_PATH", p.out.string() + "/"},
                   {"FOLIANTH_FAULT_REPORT", report}};
        const CommandResult clean = RunCli(kind, p, env);
        ASSERT_EQ(clean.exitCode, 0) << clean.output;
        for (const std::string& name : kind.outputs)
            ASSERT_TRUE(QpdfCheckClean((p.out / name).string())) << name;
        std::map<std::string, long> counts = ReadCounts(report);
        const long files = long(kind.outputs.size());
        EXPECT_EQ(counts["create"], files);
        EXPECT_GE(counts["write"], files);
        // Each file reaches the disk before it takes its name: an error the file system
        // holds back until then (a quota, a full disk behind a cache) is still reported.
        EXPECT_EQ(counts["fsync"], files);
        EXPECT_EQ(counts["rename"], files);
        EXPECT_GE(counts["close"], files);
        env.erase("FOLIANTH_FAULT_REPORT");
        for (const char* op : {"create", "write", "fsync", "close", "rename"}) {
            for (long n = 1; n <= counts[op]; ++n) {
                for (const ErrnoCase& error : Errnos) {
                    SCOPED_TRACE(std::string(op) + " " + std::to_string(n) + " " + error.name);
                    fs::remove_all(p.out);
                    fs::create_directory(p.out);
                    for (const std::string& name : kind.outputs)
                        WriteFile((p.out / name).string(), Previous(name));
                    env["FOLIANTH_FAULT_OP"] = op;
                    env["FOLIANTH_FAULT_AT"] = std::to_string(n);
                    env["FOLIANTH_FAULT_ERRNO"] = error.name;
                    const CommandResult r = RunCli(kind, p, env);
                    EXPECT_EQ(r.exitCode, 1) << r.output;
                    EXPECT_EQ(r.output.rfind("folianth-cli: ", 0), 0u) << r.output;
                    EXPECT_NE(r.output.find(std::strerror(error.value)), std::string::npos)
                        << r.output;
                    EXPECT_NE(r.output.find(p.out.string()), std::string::npos) << r.output;
                    // Only the outputs' names: no temporary file beside them.
                    EXPECT_EQ(Listing(p.out), kind.outputs);
                    // A file written before the failing one is complete; the others are
                    // the earlier files, untouched.
                    int kept = 0;
                    for (const std::string& name : kind.outputs) {
                        const std::string path = (p.out / name).string();
                        if (ReadFile(path) == Previous(name))
                            ++kept;
                        else
                            EXPECT_TRUE(QpdfCheckClean(path)) << name;
                    }
                    EXPECT_GE(kept, 1);
                }
            }
        }
        EXPECT_EQ(Listing(p.in), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    }
}

// The middle picture is changed just before each of its openings in turn, from the list's
// look at it to the copy into the PDF ("grow" appends while the copy reads it). The run
// either stops with a message naming the picture, leaving the earlier PDF, or writes a
// sound PDF holding the picture as it now is: never half the old file and half the new.
TEST(ChangingInputs, APictureChangedUnderTheRunIsReportedOrWrittenWhole) {
    Pictures p;
    const std::string watched = p.files[1];
    const std::string report = p.dir.Path("counts");
    const RunKind kinds[] = {{"picture size", "-p picture", "all.pdf", {"all.pdf"}},
                             {"on A4", "", "all.pdf", {"all.pdf"}},
                             {"separate", "-s -p picture", "", {"a.pdf", "b.pdf", "c.pdf"}}};
    for (const RunKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Env env = {{"LD_PRELOAD", Shim},
                   {"FOLIANTH_FAULT_INPUT", watched},
                   {"FOLIANTH_FAULT_REPORT", report}};
        ASSERT_EQ(RunCli(kind, p, env).exitCode, 0);
        const long openings = ReadCounts(report)["input"];
        EXPECT_GE(openings, 2); // the list's look and the conversion
        env.erase("FOLIANTH_FAULT_REPORT");
        const std::string result =
            (p.out / (kind.outputs.size() == 1 ? "all.pdf" : "b.pdf")).string();
        for (const char* change : {"delete", "truncate", "folder", "unreadable", "grow"}) {
            for (long n = 1; n <= openings; ++n) {
                SCOPED_TRACE(std::string(change) + " before opening " + std::to_string(n));
                p.Restore();
                fs::remove_all(p.out);
                fs::create_directory(p.out);
                for (const std::string& name : kind.outputs)
                    WriteFile((p.out / name).string(), Previous(name));
                env["FOLIANTH_FAULT_INPUT_AT"] = std::to_string(n);
                env["FOLIANTH_FAULT_INPUT_CHANGE"] = change;
                const CommandResult r = RunCli(kind, p, env);
                EXPECT_EQ(Listing(p.out), kind.outputs);
                // An opening refused once ("unreadable") may be one the program can do
                // without (a look for a second kind, the orientation): the run may then
                // finish, as long as what it writes is the picture as it is.
                const bool mayFinish = std::strcmp(change, "truncate") == 0 ||
                                       std::strcmp(change, "grow") == 0 ||
                                       std::strcmp(change, "unreadable") == 0;
                if (r.exitCode == 0 && mayFinish) {
                    ASSERT_TRUE(QpdfCheckClean(result)) << r.output;
                    if (kind.options.find("picture") != std::string::npos) {
                        // The picture's bytes go into the PDF as they are: they must be the
                        // file's bytes now.
                        const std::string prefix = p.dir.Path("img");
                        ASSERT_EQ(
                            RunCommand("pdfimages -all " + Q(result) + " " + Q(prefix)).exitCode,
                            0);
                        const std::string image =
                            prefix + (kind.outputs.size() == 1 ? "-001.jpg" : "-000.jpg");
                        EXPECT_TRUE(ReadFile(image) == ReadFile(watched))
                            << "the PDF holds other bytes than the picture's";
                    }
                    continue;
                }
                EXPECT_EQ(r.exitCode, 1) << r.output;
                EXPECT_EQ(r.output.rfind("folianth-cli: ", 0), 0u) << r.output;
                EXPECT_NE(r.output.find(watched), std::string::npos) << r.output;
                EXPECT_EQ(ReadFile(result), Previous(fs::path(result).filename().string()));
            }
        }
    }
}

namespace {

bool RunningAsRoot() {
    return geteuid() == 0;
}

// Root writes where permissions forbid it: its runs drop to nobody for those cases.
std::string AsNobody() {
    return RunningAsRoot() ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// A read-only view of `dir` in a mount namespace of the command's own, which disappears
// with it: nothing is left mounted whatever the test does. Empty when this machine cannot
// make one (not root, or no mount namespaces).
std::string ReadOnlyMountOf(const std::string& dir) {
    if (!RunningAsRoot()) return {};
    const std::string probe = "unshare -m sh -c " +
                              Q("mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\"") +
                              " " + Q(dir);
    if (RunCommand(probe).exitCode != 0) return {};
    return "unshare -m sh -c " +
           Q("mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" && shift && "
             "exec \"$@\"") +
           " " + Q(dir) + " sh ";
}

} // namespace

// Output places that cannot take the PDF: each run ends with exit status 1 and a message
// naming the place and the reason, and leaves what was there as it was.
TEST(UnusableOutput, EachPlaceIsRefusedWithItsReason) {
    Pictures p;
    const std::string out = p.out.string();
    fs::create_directories(p.out / "folder.pdf");
    fs::create_directories(p.out / "locked");
    WriteFile((p.out / "locked" / "all.pdf").string(), Previous("all.pdf"));
    WriteFile((p.out / "a-file").string(), Previous("a-file"));
    // nobody must be able to read the pictures and reach the folders.
    fs::permissions(p.dir.Dir(), fs::perms::owner_all | fs::perms::group_exec |
                                     fs::perms::others_exec | fs::perms::others_read);
    fs::permissions(p.out / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    const std::string readOnly = ReadOnlyMountOf(out);
    struct Case {
        const char* what;
        std::string wrapper, options, output, reason, named;
        bool needsMount = false;
    } cases[] = {
        {"a folder without write permission", AsNobody(), "", out + "/locked/all.pdf",
         std::strerror(EACCES), out + "/locked/all.pdf"},
        {"separate PDFs into a folder without write permission", AsNobody(), "-s", out + "/locked",
         std::strerror(EACCES), out + "/locked/"},
        {"the output is a folder", "", "", out + "/folder.pdf", std::strerror(EISDIR),
         out + "/folder.pdf"},
        {"the output's folder is missing", "", "", out + "/missing/all.pdf", std::strerror(ENOENT),
         out + "/missing/all.pdf"},
        {"separate PDFs into a file", "", "-s", out + "/a-file", std::strerror(ENOTDIR),
         out + "/a-file"},
        {"a read-only file system", readOnly, "", out + "/locked/all.pdf", std::strerror(EROFS),
         out + "/locked/all.pdf", true},
        {"separate PDFs on a read-only file system", readOnly, "-s", out + "/locked",
         std::strerror(EROFS), out + "/locked/", true},
    };
    const std::vector<std::string> before = Listing(p.out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsMount && readOnly.empty()) {
            std::cout << "[ SKIPPED  ] " << c.what << ": needs root and mount namespaces\n";
            continue;
        }
        const CommandResult r =
            RunCommand(c.wrapper + Q(Cli) + " " + c.options + " -o " + Q(c.output) + p.Arguments());
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_EQ(r.output.rfind("folianth-cli: ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << r.output;
        EXPECT_EQ(Listing(p.out), before);
        EXPECT_EQ(ReadFile((p.out / "locked" / "all.pdf").string()), Previous("all.pdf"));
    }
}

namespace {

// A JPEG with its frame header's size replaced: the decoder sees a picture of w x h whose
// data ends almost at once. `fullChroma` samples every component at full resolution.
std::string WithFrameSize(std::string jpeg, int w, int h, bool fullChroma = false) {
    for (std::size_t i = 2; i + 10 < jpeg.size(); ++i) {
        const auto m = std::uint8_t(jpeg[i + 1]);
        if (std::uint8_t(jpeg[i]) == 0xFF && (m == 0xC0 || m == 0xC2)) {
            jpeg[i + 5] = char(h >> 8), jpeg[i + 6] = char(h);
            jpeg[i + 7] = char(w >> 8), jpeg[i + 8] = char(w);
            if (fullChroma) jpeg[i + 11] = 0x11; // the first component's sampling factors
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

std::string ProgressiveJpeg() {
    folianth::TBitmap bmp(16, 16, folianth::TPixelFormat::pf24bit);
    folianth::TJPEGImage jpeg;
    jpeg.ProgressiveEncoding = true;
    jpeg.Assign(bmp);
    const auto data = jpeg.Data();
    return {data.begin(), data.end()};
}

void PutU16(std::string& s, std::size_t at, unsigned v) {
    s[at] = char(v), s[at + 1] = char(v >> 8);
}
void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + std::size_t(i)] = char(v >> (8 * i));
}

// A BMP file header and info header declaring w x h at `bits` with `compression`,
// followed by `data`.
std::string BmpDeclaring(std::int32_t w, std::int32_t h, unsigned bits, unsigned compression,
                         const std::string& data) {
    const std::size_t palette = bits <= 8 ? (std::size_t(4) << bits) : 0;
    std::string s(14 + 40 + palette, '\0');
    s[0] = 'B', s[1] = 'M';
    PutU32(s, 2, std::uint32_t(s.size() + data.size()));
    PutU32(s, 10, std::uint32_t(s.size()));
    PutU32(s, 14, 40);
    PutU32(s, 18, std::uint32_t(w));
    PutU32(s, 22, std::uint32_t(h));
    PutU16(s, 26, 1);
    PutU16(s, 28, bits);
    PutU32(s, 30, compression);
    return s + data;
}

} // namespace

// Pictures whose headers ask for absurd sizes, converted under an address-space limit of
// 1 GiB (`ulimit -v`), at their own size and on A4 (which decodes them): each is refused
// with a message naming it, before anything of its size is allocated; never an abort, a
// crash or a failed allocation. (Nothing is written, so no reader has to decode them.)
TEST(MemoryLimit, HostileSizesAreRefusedBeforeAllocation) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
#endif
#endif
    ScratchDir dir;
    // Run-length data of 8-bit pixels: end of line, end of picture.
    const std::string rleEnd("\0\0\0\1", 4);
    const std::string small = MakeJpeg(8, 8, JpegKind::RGB, std::vector<std::uint8_t>(192, 90));
    const std::pair<const char*, std::string> cases[] = {
        {"baseline-65500.jpg", WithFrameSize(small, 65500, 65500)},
        {"progressive-65500.jpg", WithFrameSize(ProgressiveJpeg(), 65500, 65500)},
        {"progressive-30000.jpg", WithFrameSize(ProgressiveJpeg(), 30000, 20000)},
        {"huge.bmp", BmpDeclaring(60000, 60000, 24, 0, std::string(64, '\0'))},
        {"rows-missing.bmp", BmpDeclaring(10000, 10000, 24, 0, std::string(64, '\0'))},
        {"rle-huge.bmp", BmpDeclaring(16384, 8192, 8, 1, rleEnd)},
        {"top-down-huge.bmp", BmpDeclaring(40000, -40000, 32, 0, std::string(64, '\0'))},
    };
    for (const auto& [name, bytes] : cases) {
        const std::string picture = dir.Path(name);
        WriteFile(picture, bytes);
        for (const char* paper : {"picture", "a4"}) {
            SCOPED_TRACE(std::string(name) + " on " + paper);
            const std::string pdf = dir.Path("out.pdf");
            const CommandResult r = RunCommand("ulimit -v 1048576 && exec " + Q(Cli) + " --paper " +
                                               paper + " -o " + Q(pdf) + " " + Q(picture));
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_EQ(r.output.rfind("folianth-cli: ", 0), 0u) << r.output;
            EXPECT_NE(r.output.find(picture), std::string::npos) << r.output;
            EXPECT_EQ(r.output.find("bad_alloc"), std::string::npos) << r.output;
            EXPECT_FALSE(fs::exists(pdf));
        }
    }
}

// A progressive JPEG within the pixel budget whose decoding would still need 768 MiB of
// coefficients (16,384 x 8,192, every component at full resolution): the decoder stops at
// its memory budget with its own error instead of taking it.
TEST(MemoryLimit, TheJpegDecoderKeepsToItsBudget) {
    folianth::TJPEGImage jpeg;
    const std::string bytes = WithFrameSize(ProgressiveJpeg(), 16384, 8192, true);
    jpeg.LoadFromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_LE(std::int64_t(jpeg.Width()) * jpeg.Height(), folianth::TBitmap::MaxPixels);
    EXPECT_THROW(jpeg.ToBitmap(8), folianth::EJPEG);
}

#include "tests/support/JpegMaker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace folianth::test;

namespace {

const std::string Cli = FOLIANTH_CLI;

std::string Picture(const ScratchDir& dir, const std::string& name, int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = std::uint8_t(i * 7 % 251);
    const std::string path = dir.Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, MakeJpeg(w, h, JpegKind::RGB, rgb));
    return path;
}

// Runs folianth-cli with the arguments (each already quoted where needed).
CommandResult Cli_(const std::string& args) {
    return RunCommand("'" + Cli + "' " + args);
}

std::string Q(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

TEST(Cli, HelpAndVersion) {
    const CommandResult help = Cli_("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("Usage: folianth-cli [OPTIONS] [PICTURE ...]", 0), 0u);
    EXPECT_NE(help.output.find("--separate"), std::string::npos);
    const CommandResult version = Cli_("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "folianth-cli 1.5.0.0\n");
}

TEST(Cli, UsageErrorsExitWithTwo) {
    ScratchDir dir;
    const std::string pic = Picture(dir, "a.jpg", 20, 20);
    const char* cases[] = {
        "",           // no output
        "-o out.txt", // merged output must end in .pdf
        "-o x.pdf --paper b5",
        "-o x.pdf --sort colour",
        "-o x.pdf --folder . --types tga",
        "-o x.pdf --recursive", // only with --folder
        "-o x.pdf --frobnicate",
        "-o",
    };
    for (const char* args : cases) {
        const CommandResult r =
            RunCommand("cd " + Q(dir.Dir().string()) + " && '" + Cli + "' " + args + " " + Q(pic));
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_EQ(r.output.rfind("folianth-cli: ", 0), 0u) << args << ": " << r.output;
        EXPECT_NE(r.output.find("Try 'folianth-cli --help'"), std::string::npos) << args;
    }
    const CommandResult badEpoch = RunCommand("cd " + Q(dir.Dir().string()) +
                                              " && SOURCE_DATE_EPOCH=soon '" + Cli + "' -o x.pdf");
    EXPECT_EQ(badEpoch.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("x.pdf")));
}

TEST(Cli, ConversionErrorsExitWithOneAndLeaveNoFile) {
    ScratchDir dir;
    const std::string good = Picture(dir, "good.jpg", 20, 20);
    WriteFile(dir.Path("bad.jpg"), "not a picture at all");
    const std::string out = dir.Path("out.pdf");
    CommandResult r = Cli_("-o " + Q(out) + " " + Q(good) + " " + Q(dir.Path("missing.jpg")));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "folianth-cli: Cannot open file \"" + dir.Path("missing.jpg") +
                            "\". No such file or directory\n");
    r = Cli_("-o " + Q(out) + " " + Q(good) + " " + Q(dir.Path("bad.jpg")));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output.rfind("folianth-cli: JPEG error #", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("bad.jpg"), std::string::npos);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(Cli, MergedOutputsOnSheetsAndAtPictureSize) {
    ScratchDir dir;
    const std::string a = Picture(dir, "a.jpg", 400, 300), b = Picture(dir, "b.jpg", 300, 400);
    const std::string a4 = dir.Path("a4.pdf"), pic = dir.Path("pic.pdf");
    CommandResult r = Cli_("-o " + Q(a4) + " " + Q(a) + " " + Q(b));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, ""); // no progress bar when stderr is not a terminal
    ASSERT_TRUE(ValidPdf(a4));
    EXPECT_EQ(PdfInfoField(a4, "Pages"), "2");
    EXPECT_EQ(PdfInfoField(a4, "Page size"), "842 x 595 pts (A4)");

    r = Cli_("-q -p picture --compress -o " + Q(pic) + " " + Q(a) + " " + Q(b));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(ValidPdf(pic));
    EXPECT_NE(ReadFile(pic).find("/Filter /FlateDecode"), std::string::npos);
    ASSERT_EQ(RunCommand("pdfimages -all " + Q(pic) + " " + Q(dir.Path("img"))).exitCode, 0);
    EXPECT_EQ(ReadFile(dir.Path("img-000.jpg")), ReadFile(a));
    EXPECT_EQ(ReadFile(dir.Path("img-001.jpg")), ReadFile(b));

    // A3 stretched: the pictures fill the sheet.
    const std::string a3 = dir.Path("a3.pdf");
    EXPECT_EQ(Cli_("-p a3 --stretch -o " + Q(a3) + " " + Q(a)).exitCode, 0);
    EXPECT_NE(RunCommand("pdfimages -list " + Q(a3)).output.find(" 1190   842 "),
              std::string::npos);
}

TEST(Cli, SeparateOutputsFromFoldersInOrder) {
    ScratchDir dir;
    Picture(dir, "in/z.jpg", 30, 20);
    Picture(dir, "in/sub/y.jpg", 20, 30);
    Picture(dir, "other/x.jpg", 20, 20);
    WriteFile(dir.Path("in/skip.png"), "png");
    const std::string out = dir.Path("out/nested");
    const CommandResult r =
        Cli_("-s -p picture -o " + Q(out) + " --folder " + Q(dir.Path("in")) +
             " --recursive --types jpg,bmp --sort name " + Q(dir.Path("other/x.jpg")));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* name : {"x.pdf", "y.pdf", "z.pdf"}) {
        ASSERT_TRUE(ValidPdf(out + "/" + name)) << name;
        EXPECT_EQ(PdfInfoField(out + "/" + name, "Pages"), "1");
    }
    EXPECT_EQ(PdfInfoField(out + "/y.pdf", "Page size"), "20 x 30 pts");
}

TEST(Cli, ProgressBarOnATerminalOnly) {
    ScratchDir dir;
    const std::string a = Picture(dir, "a.jpg", 32, 24), b = Picture(dir, "b.jpg", 24, 32);
    // `script` gives the program a terminal for its standard error.
    const std::string run = "'" + Cli + "' -o " + Q(dir.Path("t.pdf")) + " " + Q(a) + " " + Q(b);
    const CommandResult tty = RunCommand("script -qec \"" + run + "\" /dev/null");
    EXPECT_EQ(tty.exitCode, 0) << tty.output;
    EXPECT_NE(tty.output.find("[####################....................] 1/2"), std::string::npos)
        << tty.output;
    EXPECT_NE(tty.output.find("] 2/2"), std::string::npos);
    const CommandResult quiet = RunCommand("script -qec \"" + run + " -q\" /dev/null");
    EXPECT_EQ(quiet.output.find("1/2"), std::string::npos) << quiet.output;
    EXPECT_TRUE(ValidPdf(dir.Path("t.pdf")));
}

// A run that fails keeps the earlier file of its output's name, merged or separate.
TEST(Cli, AFailedRunKeepsTheEarlierOutput) {
    ScratchDir dir;
    const std::string good = Picture(dir, "good.jpg", 32, 24);
    WriteFile(dir.Path("bad.jpg"), "not a picture at all");
    WriteFile(dir.Path("keep.pdf"), "earlier merged");
    const CommandResult merged =
        Cli_("-q -o " + Q(dir.Path("keep.pdf")) + " " + Q(good) + " " + Q(dir.Path("bad.jpg")));
    EXPECT_EQ(merged.exitCode, 1) << merged.output;
    EXPECT_EQ(ReadFile(dir.Path("keep.pdf")), "earlier merged");
    std::filesystem::create_directory(dir.Path("out"));
    WriteFile(dir.Path("out/bad.pdf"), "earlier separate");
    const CommandResult separate =
        Cli_("-q -s -o " + Q(dir.Path("out")) + " " + Q(good) + " " + Q(dir.Path("bad.jpg")));
    EXPECT_EQ(separate.exitCode, 1) << separate.output;
    EXPECT_EQ(ReadFile(dir.Path("out/bad.pdf")), "earlier separate");
    EXPECT_TRUE(ValidPdf(dir.Path("out/good.pdf"))); // finished before the failure
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("out")),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(Cli, SourceDateEpochMakesRunsIdentical) {
    ScratchDir dir;
    const std::string a = Picture(dir, "a.jpg", 64, 48), b = Picture(dir, "b.jpg", 48, 64);
    const std::string out = dir.Path("r.pdf");
    const std::string cmd =
        "SOURCE_DATE_EPOCH=1700000000 '" + Cli + "' -o " + Q(out) + " " + Q(a) + " " + Q(b);
    ASSERT_EQ(RunCommand(cmd).exitCode, 0);
    const std::string first = ReadFile(out);
    ASSERT_EQ(RunCommand(cmd).exitCode, 0);
    EXPECT_EQ(ReadFile(out), first);
    EXPECT_NE(first.find("/CreationDate (D:20231114221320)"), std::string::npos);
    EXPECT_TRUE(ValidPdf(out));
}

namespace {

// folianth-cli run with its standard error on a terminal of the test's own, so that the
// progress bar says when the first of `count` pictures is done: `signal` is sent then,
// while the run is under way, whatever the machine's speed. Returns the wait status.
int SignalAfterFirstPicture(const ScratchDir& dir, const std::string& output, int count,
                            int signal) {
    const std::string pic = Picture(dir, "big.jpg", 1600, 1200);
    std::vector<std::string> args = {Cli, "-o", output};
    for (int i = 0; i < count; ++i)
        args.push_back(pic);
    std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, terminal, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, Cli.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    close(terminal);
    if (spawned != 0) {
        close(master);
        return -1;
    }
    const std::string first = "] 1/" + std::to_string(count);
    std::string progress;
    char buffer[256];
    bool sent = false;
    // Read until the program has gone (EIO once the terminal's last user closed it).
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        progress.append(buffer, std::size_t(n));
        if (!sent && progress.find(first) != std::string::npos) {
            kill(pid, signal);
            sent = true;
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(sent) << progress;
    return status;
}

} // namespace

TEST(Cli, InterruptFinishesTheMergedPdfWithThePagesMade) {
    ScratchDir dir;
    const int status = SignalAfterFirstPicture(dir, dir.Path("int.pdf"), 400, SIGINT);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    ASSERT_TRUE(ValidPdf(dir.Path("int.pdf")));
    const int pages = std::stoi(PdfInfoField(dir.Path("int.pdf"), "Pages"));
    EXPECT_GE(pages, 1);
    EXPECT_LT(pages, 400);
}

// Termination and hang-up stop at once: the shell's status for the signal, and neither a
// partial PDF nor the file in the making is left; an earlier file of that name stays.
TEST(Cli, TerminationStopsAtOnceAndLeavesNothingPartial) {
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        ScratchDir dir;
        WriteFile(dir.Path("out.pdf"), "earlier");
        const int status = SignalAfterFirstPicture(dir, dir.Path("out.pdf"), 400, c.signal);
        ASSERT_TRUE(WIFEXITED(status)) << c.signal;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(ReadFile(dir.Path("out.pdf")), "earlier");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"big.jpg", "out.pdf"})) << c.signal;
    }
}

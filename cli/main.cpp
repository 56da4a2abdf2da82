// folianth-cli: pictures to PDF from the command line, through the same conversion
// driver and picture list as the desktop program.

#include "app/ConversionDriver.h"
#include "app/PictureErrors.h"
#include "app/PictureList.h"
#include "cli/CliOptions.h"
#include "cli/TerminalProgress.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>

#include <sys/random.h>
#include <unistd.h>

using namespace folianth;
using namespace folianth::cli;

namespace {

// True when any of the eight permissions is missing, so an empty set restricts everything and only
// the full set restricts nothing.
bool RestrictsAnything(const TPDFCtiptoOptions& allowed) {
    for (TPDFCriptoOption o : {coPrint, coModifyStructure, coCopyInformation, coModifyAnnotation,
                               coPrintHi, coFillAnnotation, coExtractInfo, coAssemble})
        if (!allowed.Contains(o)) return true;
    return false;
}

// 128 bits from the system's random source, as hexadecimal text.
std::string RandomOwnerPassword() {
    unsigned char bytes[16];
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so it is called until all 16 are filled. A
    // call interrupted by a signal is retried; any other failure, or a zero return, throws.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Exception("Cannot read the system's random source");
        got += std::size_t(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Each byte becomes two lower-case hex digits, high nibble first, so the password is 32
    // characters: byte 0xa5 gives "a5".
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// These codes are the exit statuses listed in the help text.
constexpr int ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitSkipped = 3, ExitInterrupted = 130;

int UsageError(const EUsage& e) {
    std::cerr << "folianth-cli: " << e.what()
              << "\nTry 'folianth-cli --help' for more information.\n";
    return ExitUsage;
}

// SOURCE_DATE_EPOCH, when set, fixes the creation date, the identifier's time and the
// stamp colours' seed.
std::optional<long long> SourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    // An unset or empty variable means the current time.
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(text, &end, 10);
    // The whole text must be a number: "12abc" stops at 'a'. errno catches values beyond long
    // long, and negative times are refused.
    if (*end != '\0' || errno != 0 || seconds < 0)
        throw EUsage("SOURCE_DATE_EPOCH must be a number of seconds");
    return seconds;
}

TPDFPageSize PaperSize(TPaper paper) {
    // The picture paper maps to psCustom, which makes pages take each picture's size.
    return paper == TPaper::A3 ? psA3 : paper == TPaper::A4 ? psA4 : psCustom;
}

void Convert(const TCliOptions& o, TConversionDriver& driver,
             const std::vector<TPictureRef>& pictures) {
    const TPDFPageSize paper = PaperSize(o.Paper);
    // Stretching applies only to the fixed sheets.
    const int stretch = paper != psCustom && o.Stretch ? 1 : 0;
    if (o.Separate) {
        // create_directories also succeeds when the folder already exists, which the help text's
        // "created if missing" relies on.
        std::filesystem::create_directories(o.Output);
        driver.WriteSeparate(pictures, o.Output, paper, stretch);
    } else {
        driver.WriteMerged(pictures, o.Output, paper, stretch);
    }
}

void Warn(const std::string& text) {
    std::cerr << "folianth-cli: warning: " << text << "\n";
}

// A folder given where a picture belongs: the user most likely meant --folder.
class EFolderAsPicture : public EUsage {
public:
    explicit EFolderAsPicture(const std::string& folder)
        : EUsage("'" + folder +
                 "' is a folder, not a picture; to convert the pictures in it, use --folder '" +
                 folder + "'") {}
};

// The list of the run: the folders' pictures, then the pictures named. With --keep-going a
// picture that cannot be opened is left out and listed in `skipped`; without, it ends the
// run. A folder that gives no picture is worth a warning: the run may be empty by mistake.
TPictureList CollectPictures(const TCliOptions& o, std::vector<TSkippedPicture>& skipped) {
    TPictureList list;
    for (const std::string& folder : o.Folders) {
        const int before = list.Count();
        list.AddFolder(folder, o.Types, o.Recursive, false);
        if (list.Count() == before)
            Warn("no pictures of the chosen types in folder '" + folder + "'" +
                 (o.Recursive ? "" : " (not counting its subfolders: --recursive)"));
    }
    // Named pictures come after the folders' pictures, as the help text says.
    for (const std::string& picture : o.Pictures) {
        try {
            // Checked before AddPictureFile, so that a folder gets the usage message rather than a
            // read error.
            if (std::filesystem::is_directory(picture)) throw EFolderAsPicture(picture);
            list.AddPictureFile(picture);
        } catch (const std::exception& e) {
            if (!o.KeepGoing) throw;
            skipped.push_back({picture, DescribePictureError(picture, e)});
            // The list keeps a row for a file it could not open: drop it.
            if (list.Count() > 0 && list.Row(list.Count() - 1).FileName == picture &&
                list.Row(list.Count() - 1).SizeText.empty()) {
                list.ClearSelection();
                list.SetSelected(list.Count() - 1, true);
                list.DeleteSelected();
            }
        }
    }
    // Sorting after both loops mixes the folders' pictures and the named ones into one order.
    if (o.Sort >= 0) list.Sort(o.Sort);
    return list;
}

// " (page 2 of 5)" after what is said about a page of a multi-page file.
std::string PageNote(int page, int pageCount) {
    if (pageCount <= 1) return {};
    // page is counted from 0, so page 1 of 5 reads " (page 2 of 5)".
    return " (page " + std::to_string(page + 1) + " of " + std::to_string(pageCount) + ")";
}

void ReportSkipped(const std::vector<TSkippedPicture>& skipped, std::size_t total) {
    if (skipped.empty()) return;
    std::cerr << "folianth-cli: skipped " << skipped.size() << " of " << total
              << (total == 1 ? " picture:\n" : " pictures:\n");
    for (const TSkippedPicture& s : skipped)
        std::cerr << "  " << s.Reason << PageNote(s.Page, s.PageCount) << "\n";
}

// --open: the desktop's viewer, with one warning when none can be started.
TLauncher WarningLauncher() {
    // The flag is shared through a pointer, so every copy of the launcher sees it and a run gives
    // at most one warning.
    auto warned = std::make_shared<bool>(false);
    return [warned](const std::string& path) {
        try {
            OpenWithDesktop(path);
        } catch (const std::exception& e) {
            if (!*warned)
                Warn("--open: no viewer could be started for '" + path + "': " + e.what());
            *warned = true;
        }
    };
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // The user's locale is kept for everything except numbers, so that std::stod in ParseDpi
    // always reads "72.5" with a point.
    std::setlocale(LC_NUMERIC, "C");
    TCliOptions options;
    TDriverOptions driverOptions;
    try {
        options = ParseCommandLine(argc, argv);
        // Read inside the try so that a bad SOURCE_DATE_EPOCH ends the run with the usage status,
        // 2.
        if (const auto epoch = SourceDateEpoch()) {
            driverOptions.FixedTime = TDateTime::FromUnixTime(std::time_t(*epoch));
            driverOptions.StampSeed = std::uint32_t(*epoch);
        }
    } catch (const EUsage& e) {
        return UsageError(e);
    }
    if (options.Help) {
        std::cout << HelpText();
        return ExitDone;
    }
    if (options.Version) {
        std::cout << VersionText();
        return ExitDone;
    }

    InstallInterruptHandler();
    // The bar is drawn only when standard error is a terminal and -q was not given, so redirected
    // output gets no bar.
    TTerminalProgress progress(stderr, !options.Quiet && isatty(STDERR_FILENO));
    driverOptions.AutoLaunch = options.Open;
    if (options.Open) driverOptions.Launcher = WarningLauncher();
    driverOptions.Compression = options.Compress ? ctFlate : ctNone;
    driverOptions.Stamp = options.Stamp;
    driverOptions.Footers = options.Footers;
    driverOptions.KeepGoing = options.KeepGoing;
    driverOptions.Bookmarks = options.Bookmarks;
    driverOptions.SheetDpi = options.SheetDpi;
    driverOptions.Texts = {options.Title, options.Author, options.Subject, options.Keywords};
    driverOptions.Warn = [](const std::string& file, const std::string& warning) {
        Warn(file + ": " + warning + " (converted as far as its data goes)");
    };
    driverOptions.VectorMetafiles = options.VectorMetafiles;
    driverOptions.AutoOrient = options.AutoOrient;
    driverOptions.PictureDpi = options.Dpi;
    if (options.UserPassword || options.OwnerPassword) {
        // Reached with either password: an absent user password becomes "", and an absent owner
        // password becomes "" unless one is made below.
        std::string owner = options.OwnerPassword.value_or("");
        // Without an owner password the user password stands in for it, and whoever can
        // open the file could lift its restrictions: a random one keeps them.
        if (!options.OwnerPassword && RestrictsAnything(options.Permissions)) {
            owner = RandomOwnerPassword();
            std::cerr << "folianth-cli: no owner password given: the restrictions are kept by "
                         "a random owner password\n";
        }
        driverOptions.Protection = TProtection{options.UserPassword.value_or(""), owner,
                                               options.Permissions, options.KeyLength};
    }
    TConversionDriver driver(progress, driverOptions);
    std::vector<TSkippedPicture> skipped;
    // The initial total is the number of named pictures. It is the count reported when
    // CollectPictures throws, before any folder could be counted.
    std::size_t total = options.Pictures.size();
    try {
        const TPictureList list = CollectPictures(options, skipped);
        total = std::size_t(list.Count()) + skipped.size();
        // Every candidate failed to open: there is nothing to write, so the run fails with status
        // 1.
        if (list.Count() == 0 && !skipped.empty()) {
            ReportSkipped(skipped, total);
            std::cerr << "folianth-cli: No picture could be converted\n";
            return ExitFailed;
        }
        // An empty list with nothing skipped is still converted; the warning tells what comes out.
        if (list.Count() == 0)
            Warn(options.Separate
                     ? "no pictures to convert: nothing is written"
                     : "no pictures to convert: '" + options.Output + "' gets one blank A4 page");
        Convert(options, driver, list.Pictures());
    } catch (const EUsage& e) {
        return UsageError(e);
    } catch (const std::exception& e) {
        // Pictures skipped while collecting and those skipped by the driver are reported together.
        // The failing page comes from the driver's CurrentPage.
        skipped.insert(skipped.end(), driver.Skipped().begin(), driver.Skipped().end());
        ReportSkipped(skipped, total);
        const TPictureRef& page = driver.CurrentPage();
        std::cerr << "folianth-cli: " << DescribePictureError(page.File, e)
                  << PageNote(page.Page, page.PageCount) << "\n";
        return ExitFailed;
    }
    skipped.insert(skipped.end(), driver.Skipped().begin(), driver.Skipped().end());
    ReportSkipped(skipped, total);
    // Either the driver stopped on the cancel that StepIt returned, or a SIGINT came in after the
    // last step. Both end with status 130.
    if (driver.Cancelled() || InterruptRequested) {
        std::cerr << "folianth-cli: interrupted: " << driver.PicturesWritten() << " of " << total
                  << " pictures written to '" << options.Output << "'\n";
        return ExitInterrupted;
    }
    if (!skipped.empty()) {
        // Skipped pictures with nothing written is a failure (1); with at least one picture
        // written the status is 3.
        if (driver.PicturesWritten() == 0) {
            std::cerr << "folianth-cli: No picture could be converted\n";
            return ExitFailed;
        }
        return ExitSkipped;
    }
    return ExitDone;
}

// folianth-cli: pictures to PDF from the command line, through the same conversion
// driver and picture list as the desktop program.

#include "app/ConversionDriver.h"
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

#include <sys/random.h>
#include <unistd.h>

using namespace folianth;
using namespace folianth::cli;

namespace {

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
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Exception("Cannot read the system's random source");
        got += std::size_t(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

constexpr int ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitInterrupted = 130;

// SOURCE_DATE_EPOCH, when set, fixes the creation date, the identifier's time and the
// stamp colours' seed.
std::optional<long long> SourceDateEpoch() {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(text, &end, 10);
    if (*end != '\0' || errno != 0 || seconds < 0)
        throw EUsage("SOURCE_DATE_EPOCH must be a number of seconds");
    return seconds;
}

TPDFPageSize PaperSize(TPaper paper) {
    return paper == TPaper::A3 ? psA3 : paper == TPaper::A4 ? psA4 : psCustom;
}

void Convert(const TCliOptions& o, TConversionDriver& driver,
             const std::vector<std::string>& pictures) {
    const int stretch = o.Stretch ? 1 : 0;
    if (o.Separate) {
        std::filesystem::create_directories(o.Output);
        if (o.Paper == TPaper::Picture)
            driver.WriteSeparatePdfs(pictures, o.Output);
        else
            driver.WriteSeparatePdfsOnPaper(pictures, PaperSize(o.Paper), stretch, o.Output);
    } else if (o.Paper == TPaper::Picture) {
        driver.WriteMergedPdf(pictures, o.Output);
    } else {
        driver.WriteMergedPdfOnPaper(pictures, o.Output, PaperSize(o.Paper), stretch);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    TCliOptions options;
    TDriverOptions driverOptions;
    try {
        options = ParseCommandLine(argc, argv);
        if (const auto epoch = SourceDateEpoch()) {
            driverOptions.FixedTime = TDateTime::FromUnixTime(std::time_t(*epoch));
            driverOptions.StampSeed = std::uint32_t(*epoch);
        }
    } catch (const EUsage& e) {
        std::cerr << "folianth-cli: " << e.what()
                  << "\nTry 'folianth-cli --help' for more information.\n";
        return ExitUsage;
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
    TTerminalProgress progress(stderr, !options.Quiet && isatty(STDERR_FILENO));
    driverOptions.AutoLaunch = options.Open;
    driverOptions.Compression = options.Compress ? ctFlate : ctNone;
    driverOptions.AutoOrient = options.AutoOrient;
    driverOptions.PictureDpi = options.Dpi;
    if (options.UserPassword || options.OwnerPassword) {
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
    try {
        TPictureList list;
        for (const std::string& folder : options.Folders)
            list.AddFolder(folder, options.Types, options.Recursive, false);
        for (const std::string& picture : options.Pictures)
            list.AddPictureFile(picture);
        if (options.Sort >= 0) list.Sort(options.Sort);
        Convert(options, driver, list.FileNames());
    } catch (const std::exception& e) {
        std::cerr << "folianth-cli: " << e.what();
        if (!driver.CurrentPicture().empty()) std::cerr << " (" << driver.CurrentPicture() << ")";
        std::cerr << "\n";
        return ExitFailed;
    }
    return driver.Cancelled() || InterruptRequested ? ExitInterrupted : ExitDone;
}

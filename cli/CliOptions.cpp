/*
 * Turns folianth-cli's arguments into a TCliOptions. getopt_long walks the options and each case
 * fills one field. Values that need checking go through small parsers, which throw EUsage with a
 * message naming the accepted forms. After the loop, the leftover arguments become pictures and
 * the combinations are checked: help and version return first, then the output, the folder
 * options, --dpi and the encryption options. HelpText and VersionText supply the texts printed for
 * --help and --version.
 */
#include "cli/CliOptions.h"

#include "app/ConversionDriver.h"
#include "app/PictureList.h"

#include <getopt.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#ifndef FOLIANTH_VERSION
// Used when the build defines no version, so VersionText still prints a complete line.
#define FOLIANTH_VERSION "unknown"
#endif

namespace folianth::cli {

namespace {

// Long-only options start at 1000 so that getopt_long's return values for them can never equal a
// short option's character ('o', 's', 'p', 'q', 'h'), nor the '?' and ':' it returns on errors.
enum LongOnly {
    optStretch = 1000,
    optFolder,
    optRecursive,
    optTypes,
    optSort,
    optOpen,
    optCompress,
    optVersion,
    optUserPassword,
    optOwnerPassword,
    optUserPasswordFile,
    optOwnerPasswordFile,
    optPermissions,
    optKeyLength,
    // for batches
    optKeepGoing,
    optBookmarks,
    optNoStamp,
    optNoFooter,
    optSheetDpi,
    optTitle,
    optAuthor,
    optSubject,
    optKeywords,
    optMetafiles,
    // picture kinds
    optDpi,
    optNoAutoOrient
};

// Each character goes through unsigned char before std::tolower, which is undefined for negative
// values other than EOF. Only ASCII letters change in the "C" locale that main sets for numbers;
// the collation of other bytes follows the user's locale.
std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "original" matches in any case and maps to 0, the value TCliOptions reads as "the pictures' own
// data".
int ParseSheetDpi(const std::string& text) {
    if (Lower(text) == "original") return 0;
    char* end = nullptr;
    // Base 10 only. The whole text must be digits: "300dpi" stops with end at 'd' and is rejected,
    // and "0" or "2401" fail the range check.
    const long dpi = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || dpi < 1 || dpi > 2400)
        throw EUsage("unknown sheet resolution '" + text +
                     "' (use 1 to 2400 dots per inch, or original)");
    return int(dpi);
}

// A --folder that is not there is a typo, not an empty batch.
void CheckFolder(const std::string& folder) {
    // Passing an error_code keeps std::filesystem from throwing; a missing or unreachable path
    // gives a status for which exists() is false, so it is reported as "no such folder".
    std::error_code ec;
    const auto status = std::filesystem::status(folder, ec);
    if (!std::filesystem::exists(status)) throw EUsage("--folder '" + folder + "': no such folder");
    if (!std::filesystem::is_directory(status))
        throw EUsage("--folder '" + folder + "' is not a folder");
}

// Empty items are dropped, so "jpg,,png," gives two items and an empty text gives none.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

// The text is lowered first, so "JPG,Tiff" is accepted. Aliases share a flag (tif/tiff,
// heic/heif/avif), and the flags are OR'd, so repeats are harmless. For example, "jpg,png,tiff"
// gives pkfJpg | pkfPng | pkfTif.
unsigned ParseTypes(const std::string& text) {
    static const struct {
        const char* name;
        TPictureKindFlag kind;
    } names[] = {{"jpg", pkfJpg},   {"bmp", pkfBmp},   {"emf", pkfEmf},   {"wmf", pkfWmf},
                 {"png", pkfPng},   {"tif", pkfTif},   {"tiff", pkfTif},  {"gif", pkfGif},
                 {"webp", pkfWebp}, {"heic", pkfHeic}, {"heif", pkfHeic}, {"avif", pkfHeic}};
    const char* const known = "jpg, bmp, emf, wmf, png, tif, tiff, gif, webp, heic";
    unsigned kinds = 0;
    for (const std::string& t : SplitList(Lower(text))) {
        const auto* n = std::find_if(std::begin(names), std::end(names),
                                     [&](const auto& entry) { return t == entry.name; });
        if (n == std::end(names))
            throw EUsage("unknown picture type '" + t + "' (use " + known + ")");
        kinds |= n->kind;
    }
    // Reached for "--types ''" or "--types ,", whose list has no items; an unknown name has
    // already thrown inside the loop.
    if (kinds == 0) throw EUsage(std::string("--types needs at least one of ") + known);
    return kinds;
}

// --dpi: "file" or a number of dots per inch from 10 to 10000.
double ParseDpi(const std::string& text) {
    // Only the lower-case word "file" is accepted, unlike the paper and sort names.
    if (text == "file") return PictureDpiFromFile;
    std::size_t used = 0;
    double dpi = 0;
    try {
        // std::stod reports how many characters it read. "72dpi" reads 2 of 5 and is rejected
        // below. Text with no number at all throws, and the catch sets used to 0, so that text
        // fails too.
        dpi = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The range test is negated rather than written as dpi < 10 || dpi > 10000 so that NaN, for
    // which every comparison is false, is rejected. "inf" is rejected as out of range; "" gives
    // used 0 equal to size 0, but dpi 0 fails the range.
    if (used != text.size() || !(dpi >= 10 && dpi <= 10000))
        throw EUsage("--dpi takes 'file' or a resolution from 10 to 10000 dots per inch, not '" +
                     text + "'");
    return dpi;
}

// Names are matched case-sensitively. An empty text gives an empty set, that is, no permissions.
// Each call builds a new set, so a later --permissions replaces an earlier one rather than adding
// to it.
TPDFCtiptoOptions ParsePermissions(const std::string& text) {
    static const struct {
        const char* name;
        TPDFCriptoOption option;
    } names[] = {{"print", coPrint},          {"modify", coModifyStructure},
                 {"copy", coCopyInformation}, {"annotate", coModifyAnnotation},
                 {"print-high", coPrintHi},   {"fill", coFillAnnotation},
                 {"extract", coExtractInfo},  {"assemble", coAssemble}};
    TPDFCtiptoOptions options;
    for (const std::string& item : SplitList(text)) {
        bool known = false;
        for (const auto& n : names)
            if (item == n.name) options.Include(n.option), known = true;
        if (!known)
            throw EUsage("unknown permission '" + item +
                         "' (use print, modify, copy, annotate, print-high, fill, extract, "
                         "assemble)");
    }
    return options;
}

// The first line of a file, so that a password need not appear on the command line.
std::string FirstLine(const std::string& file) {
    // Only opening is checked. An empty file leaves line empty, which becomes an empty password.
    std::ifstream in(file);
    if (!in) throw EUsage("cannot read the password file '" + file + "'");
    std::string line;
    std::getline(in, line);
    // Drops a carriage return left by a file with CRLF line ends, which would otherwise become
    // part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool EndsWithPdf(const std::string& name) {
    // The suffix is lowered, so "Album.PDF" passes. The size check keeps substr in range for names
    // shorter than four characters.
    return name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".pdf";
}

} // namespace

TCliOptions ParseCommandLine(int argc, char* const argv[]) {
    static const option longOptions[] = {
        {"output", required_argument, nullptr, 'o'},
        {"separate", no_argument, nullptr, 's'},
        {"paper", required_argument, nullptr, 'p'},
        {"stretch", no_argument, nullptr, optStretch},
        {"folder", required_argument, nullptr, optFolder},
        {"recursive", no_argument, nullptr, optRecursive},
        {"types", required_argument, nullptr, optTypes},
        {"sort", required_argument, nullptr, optSort},
        {"open", no_argument, nullptr, optOpen},
        {"compress", no_argument, nullptr, optCompress},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, optVersion},
        {"user-password", required_argument, nullptr, optUserPassword},
        {"owner-password", required_argument, nullptr, optOwnerPassword},
        {"user-password-file", required_argument, nullptr, optUserPasswordFile},
        {"owner-password-file", required_argument, nullptr, optOwnerPasswordFile},
        {"permissions", required_argument, nullptr, optPermissions},
        {"key-length", required_argument, nullptr, optKeyLength},
        {"keep-going", no_argument, nullptr, optKeepGoing},
        {"bookmarks", no_argument, nullptr, optBookmarks},
        {"no-stamp", no_argument, nullptr, optNoStamp},
        {"no-footer", no_argument, nullptr, optNoFooter},
        {"sheet-dpi", required_argument, nullptr, optSheetDpi},
        {"title", required_argument, nullptr, optTitle},
        {"author", required_argument, nullptr, optAuthor},
        {"subject", required_argument, nullptr, optSubject},
        {"keywords", required_argument, nullptr, optKeywords},
        {"metafiles", required_argument, nullptr, optMetafiles},
        {"dpi", required_argument, nullptr, optDpi},
        {"no-auto-orient", no_argument, nullptr, optNoAutoOrient},
        {nullptr, 0, nullptr, 0}};
    TCliOptions o;
    std::string message;
    // Resetting optind makes the scan start at argv[1] whatever an earlier getopt call left.
    // opterr = 0 stops getopt from printing its own messages, so every error goes through EUsage.
    optind = 1;
    opterr = 0;
    int c;
    // The leading ':' in the short-option string makes getopt_long return ':' for an option
    // missing its value and '?' for an unknown one, so the two cases below can give different
    // messages.
    while ((c = getopt_long(argc, argv, ":o:sp:qh", longOptions, nullptr)) != -1) {
        // optarg is null for options without a value, so arg is empty there.
        const std::string arg = optarg ? optarg : "";
        switch (c) {
        case 'o':
            o.Output = arg;
            break;
        case 's':
            o.Separate = true;
            break;
        case 'p':
            // Paper names match in any case; the default A4 comes from TCliOptions.
            if (Lower(arg) == "picture")
                o.Paper = TPaper::Picture;
            else if (Lower(arg) == "a4")
                o.Paper = TPaper::A4;
            else if (Lower(arg) == "a3")
                o.Paper = TPaper::A3;
            else
                throw EUsage("unknown paper '" + arg + "' (use picture, a4 or a3)");
            break;
        case optStretch:
            o.Stretch = true;
            break;
        case optFolder:
            o.Folders.push_back(arg);
            break;
        case optRecursive:
            o.Recursive = true;
            break;
        case optTypes:
            o.Types = ParseTypes(arg);
            break;
        case optSort:
            // The numbers 0 to 3 are the sort keys that TCliOptions documents and CollectPictures
            // passes to the picture list; -1, the default, keeps the given order.
            if (Lower(arg) == "name")
                o.Sort = 0;
            else if (Lower(arg) == "size")
                o.Sort = 1;
            else if (Lower(arg) == "date")
                o.Sort = 2;
            else if (Lower(arg) == "natural")
                o.Sort = 3;
            else
                throw EUsage("unknown sort key '" + arg + "' (use name, size, date or natural)");
            break;
        case optOpen:
            o.Open = true;
            break;
        case optCompress:
            o.Compress = true;
            break;
        case 'q':
            o.Quiet = true;
            break;
        case 'h':
            o.Help = true;
            break;
        case optVersion:
            o.Version = true;
            break;
        case optUserPassword:
            o.UserPassword = arg;
            break;
        case optOwnerPassword:
            o.OwnerPassword = arg;
            break;
        case optUserPasswordFile:
            // The file variants write to the same field as the direct ones, so whichever of the
            // two options comes last wins.
            o.UserPassword = FirstLine(arg);
            break;
        case optOwnerPasswordFile:
            o.OwnerPassword = FirstLine(arg);
            break;
        case optPermissions:
            o.Permissions = ParsePermissions(arg);
            // The flag is kept apart from the set itself, because an empty --permissions is still
            // an explicit choice that needs a password, as checked after the loop.
            o.PermissionsGiven = true;
            break;
        case optKeyLength:
            // The key length must be exactly "40" or "128"; "040" is rejected.
            if (arg == "40")
                o.KeyLength = kl40;
            else if (arg == "128")
                o.KeyLength = kl128;
            else
                throw EUsage("unknown key length '" + arg + "' (use 40 or 128)");
            o.KeyLengthGiven = true;
            break;
        case optKeepGoing:
            o.KeepGoing = true;
            break;
        case optBookmarks:
            o.Bookmarks = true;
            break;
        case optNoStamp:
            o.Stamp = false;
            break;
        case optNoFooter:
            o.Footers = false;
            break;
        case optSheetDpi:
            o.SheetDpi = ParseSheetDpi(arg);
            break;
        case optTitle:
            o.Title = arg;
            break;
        case optAuthor:
            o.Author = arg;
            break;
        case optSubject:
            o.Subject = arg;
            break;
        case optKeywords:
            o.Keywords = arg;
            break;
        case optMetafiles:
            if (arg == "vector")
                o.VectorMetafiles = true;
            else if (arg == "raster")
                o.VectorMetafiles = false;
            else
                throw EUsage("unknown metafile mode '" + arg + "' (use vector or raster)");
            break;
        case optDpi:
            o.Dpi = ParseDpi(arg);
            break;
        case optNoAutoOrient:
            o.AutoOrient = false;
            break;
        case ':':
            // argv[optind - 1] is the argument getopt_long just consumed, that is, the option
            // missing its value.
            throw EUsage(std::string("option '") + argv[optind - 1] + "' needs a value");
        default:
            throw EUsage(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    // Whatever getopt_long did not consume is a picture. With GNU getopt_long, options may also
    // follow the picture names.
    for (int i = optind; i < argc; ++i)
        o.Pictures.push_back(argv[i]);
    // Help and version skip every later check, so "folianth-cli --help" works without -o.
    if (o.Help || o.Version) return o;
    if (o.Output.empty()) throw EUsage("the output is missing (-o FILE.pdf, or -o FOLDER with -s)");
    // With -s the output is a folder, so only the merged output must end in .pdf.
    if (!o.Separate && !EndsWithPdf(o.Output))
        throw EUsage("the merged output must be a file name ending in \".pdf\"");
    // This test has to come before the default below: once Types is set to jpg, it could no longer
    // tell whether --types was given.
    if (o.Folders.empty() && (o.Recursive || o.Types != 0))
        throw EUsage("--recursive and --types apply to --folder");
    if (o.Types == 0) o.Types = pkfJpg;
    // Folders are checked only after every option is read, so a bad option is reported before a
    // missing folder.
    for (const std::string& folder : o.Folders)
        CheckFolder(folder);
    // Dpi stays 0 unless --dpi was given, so this rejects only an explicit --dpi on A4 or A3.
    if (o.Dpi != 0 && o.Paper != TPaper::Picture)
        throw EUsage("--dpi applies to pages of picture size (-p picture)");
    if ((o.PermissionsGiven || o.KeyLengthGiven) && !o.UserPassword && !o.OwnerPassword)
        throw EUsage("--permissions and --key-length apply to encryption: give a password");
    return o;
}

std::string HelpText() {
    return R"(Usage: folianth-cli [OPTIONS] [PICTURE ...]
Convert pictures (JPEG, BMP, EMF, WMF, PNG, TIFF, GIF, WebP, HEIC/AVIF) into one
merged PDF or one PDF per picture. Each page of a multi-page TIFF is a picture
of its own: its own page, counted, skipped and bookmarked on its own.

Pictures are converted in the order given, after those found by --folder options
(in option order), and sorted first when --sort is given.

Output:
  -o, --output PATH      merged: the PDF file (must end in .pdf);
                         with --separate: the output folder (created if missing)
  -s, --separate         one PDF per picture, named after the picture
  -p, --paper SIZE       page size: picture, a4 or a3 (default: a4)
      --stretch          on A4/A3, stretch pictures to the sheet
                         (default: keep their proportions)
      --sheet-dpi N|original
                         on A4/A3, re-encode pictures at N dots per inch
                         (placement unchanged), or place each picture's own
                         data as at picture size (JPEG bytes unchanged, PNG
                         and TIFF data kept), BMPs lossless (original)
                         (default: 72)
      --metafiles MODE   EMF and WMF pictures as raster (a JPEG of the picture's
                         box) or vector (the drawing itself: sharp, with its text
                         searchable) (default: raster)
      --dpi file|N       with -p picture: pages as large as the pictures at the
                         resolution their files state ('file'; one unit a pixel
                         where they state none or below 10 or above 10000 dpi)
                         or at N dots per inch (default: one unit a pixel)
      --no-auto-orient   keep photos as stored instead of turning them upright
                         as their EXIF orientation says
      --compress         compress page content streams
      --no-stamp         leave out the contact stamp (default: on every page)
      --no-footer        leave out the footer (default: every page after the
                         first has its number, a link and the contact line)
      --bookmarks        one bookmark per picture, titled with its file name (a
                         TIFF's pages with theirs: "scan.tif, page 2")
      --title TEXT, --author TEXT, --subject TEXT, --keywords TEXT
                         the document's properties (default: the program's own)
      --open             open each finished PDF with the desktop's viewer

Encryption (RC4, the standard security handler):
      --user-password PW        password needed to open the PDF
      --owner-password PW       password that lifts the restrictions (default:
                                random, when --permissions restricts anything)
      --user-password-file F    the user password from the first line of F
      --owner-password-file F   the owner password from the first line of F
      --permissions LIST        comma list of print, modify, copy, annotate,
                                print-high, fill, extract, assemble (default: none)
      --key-length 40|128       RC4 key length; 128 raises the PDF version to 1.4
                                (default: 40)

Pictures:
      --folder DIR       add the pictures of DIR (repeatable)
      --recursive        with --folder: include subfolders
      --types LIST       with --folder: comma list of jpg, bmp, emf, wmf, png,
                         tif (or tiff), gif, webp, heic (.heic, .heif, .avif)
                         (default: jpg; jpg also takes .jpeg, .jpe and .jfif)
      --sort KEY         sort the pictures first: name, size, date, or natural
                         (names with numbers in counting order: 2 before 10)
      --keep-going       skip pictures that cannot be read and list them at the
                         end (default: the first such picture ends the run)

Other:
  -q, --quiet            no progress bar
  -h, --help             show this help and exit
      --version          show the version and exit

Exit status: 0 done; 1 conversion error, or with --keep-going nothing could be
written; 2 usage error; 3 with --keep-going, written with pictures skipped;
130 interrupted (Ctrl-C: the current picture is finished, and a merged PDF is
completed with the pages made so far).
An existing output file is replaced only by a complete new one.
With SOURCE_DATE_EPOCH set, the output is reproducible byte for byte.

Examples:
  folianth-cli -o album.pdf *.jpg
  folianth-cli -p picture -o scans.pdf --folder ~/Scans --sort natural
  folianth-cli -s -o pdfs/ --folder photos --types jpg,bmp --keep-going
  folianth-cli --sheet-dpi 300 --bookmarks --title "Trip" -o print.pdf *.jpg
  folianth-cli -o drawings.pdf --metafiles vector --folder charts --types emf,wmf
)";
}

std::string VersionText() {
    return std::string("folianth-cli ") + FOLIANTH_VERSION + "\n";
}

} // namespace folianth::cli

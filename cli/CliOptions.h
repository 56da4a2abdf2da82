#pragma once
// The command line of folianth-cli, parsed into options; usage errors raise EUsage.

#include "pdf/PDFTypes.h"
#include "platform/Exception.h"

#include <optional>

#include <string>
#include <vector>

namespace folianth::cli {

class EUsage : public Exception {
public:
    using Exception::Exception;
};

enum class TPaper { Picture, A4, A3 };

struct TCliOptions {
    std::string Output;
    bool Separate = false;
    TPaper Paper = TPaper::A4;
    bool Stretch = false;
    double Dpi = 0;         // picture size: 0 one unit a pixel, -1 the files' own, else dpi
    bool AutoOrient = true; // off with --no-auto-orient
    std::vector<std::string> Folders;
    bool Recursive = false;
    unsigned Types = 0; // TPictureKindFlag bits; 0 until --types is given
    int Sort = -1;      // -1 keeps the list order; 0 name, 1 size, 2 date, 3 natural
    bool Open = false;
    bool Compress = false;
    bool VectorMetafiles = false; // --metafiles vector
    bool Quiet = false;
    std::optional<std::string> UserPassword;
    std::optional<std::string> OwnerPassword;
    TPDFCtiptoOptions Permissions;
    bool PermissionsGiven = false;
    TPDFKeyLength KeyLength = kl40;
    bool KeyLengthGiven = false;
    bool KeepGoing = false;
    bool Bookmarks = false;
    bool Stamp = true;
    bool Footers = true;
    int SheetDpi = 72; // 0: the pictures' own data ("original")
    std::optional<std::string> Title, Author, Subject, Keywords;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Pictures;
};

TCliOptions ParseCommandLine(int argc, char* const argv[]);
std::string HelpText();
std::string VersionText();

} // namespace folianth::cli

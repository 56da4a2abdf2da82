// libFuzzer target: the settings file as the desktop program reads it at start-up, into its
// three windows. Any bytes must either be applied or refused with an Exception (which the
// program shows in a box), never touch memory outside a buffer, loop without end, or leave
// a control in a state its own code cannot handle.
#include "app/Settings.h"
#include "app/gui/Dialogs.h"
#include "app/gui/MainWindow.h"
#include "platform/Exception.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using namespace folianth;

namespace {

// The windows in the program's order. They are made once: building them for each input
// would cost more than reading it, and every value the file can set is set again by the
// next input that names it.
struct Windows {
    TfrmFolianth main;
    TFrmCreatePDF createPdf;
    Tfrmpicdir picdir;
    Windows() { main.SetDialogs(&createPdf, &picdir); }
    std::vector<QObject*> All() { return {&main, &createPdf, &picdir}; }
};

// The input as a file the reader opens by name, kept in memory.
class MemoryFile {
public:
    MemoryFile() : FFd(memfd_create("folianth-settings", 0)) {}
    std::string Write(const std::uint8_t* data, std::size_t size) {
        if (ftruncate(FFd, 0) != 0 || pwrite(FFd, data, size, 0) != ssize_t(size)) abort();
        return "/proc/self/fd/" + std::to_string(FFd);
    }

private:
    int FFd;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Windows windows;
    static MemoryFile file;
    const std::string name = file.Write(data, size);
    try {
        LoadSettings(name, windows.All());
    } catch (const Exception&) {
    }
    return 0;
}

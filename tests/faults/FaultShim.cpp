// A preloaded library that makes the file operations of a program under test fail on
// purpose, so that a test can see what the program does when the disk fills up, a quota
// runs out or the device reports an error, and when a picture changes while it is read.
// Everything is chosen by environment variables read once at start-up:
//
//   FOLIANTH_FAULT_PATH    only files whose path contains this text take part
//   FOLIANTH_FAULT_OP      create | write | fsync | close | rename: the kind of call that fails
//   FOLIANTH_FAULT_AT      which call of that kind fails (1 = the first); 0 or unset: none
//   FOLIANTH_FAULT_ERRNO   ENOSPC | EIO | EDQUOT (default EIO)
//   FOLIANTH_FAULT_REPORT  a file that receives "KIND COUNT" lines at exit: how many calls
//                          of each kind touched the files that take part (or the picture)
//
//   FOLIANTH_FAULT_INPUT         a picture's path: its openings are counted (kind "input")
//   FOLIANTH_FAULT_INPUT_AT      the opening before which the picture is changed
//   FOLIANTH_FAULT_INPUT_CHANGE  delete | truncate | folder | unreadable | grow: how
//                                ("grow" appends to the picture at the first read()
//                                after that opening, while it is being copied)
//
// "write" counts every call that puts bytes into a file: write, pwrite, writev, pwritev,
// copy_file_range, sendfile and fwrite. A failing close still closes the descriptor, as
// Linux's close does.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum Kind { kCreate, kWrite, kFsync, kClose, kRename, kInput, kKinds };
const char* const KindNames[kKinds] = {"create", "write", "fsync", "close", "rename", "input"};

struct Settings {
    const char* path = nullptr;
    int failKind = -1;
    long failAt = 0;
    int error = EIO;
    const char* report = nullptr;
    const char* input = nullptr;
    long inputAt = 0;
    const char* change = nullptr;
};

Settings& Config() {
    static Settings s = [] {
        Settings c;
        c.path = std::getenv("FOLIANTH_FAULT_PATH");
        if (const char* op = std::getenv("FOLIANTH_FAULT_OP"))
            for (int k = 0; k < kKinds; ++k)
                if (std::strcmp(op, KindNames[k]) == 0) c.failKind = k;
        if (const char* at = std::getenv("FOLIANTH_FAULT_AT")) c.failAt = std::atol(at);
        if (const char* e = std::getenv("FOLIANTH_FAULT_ERRNO")) {
            if (std::strcmp(e, "ENOSPC") == 0) c.error = ENOSPC;
            if (std::strcmp(e, "EDQUOT") == 0) c.error = EDQUOT;
        }
        c.report = std::getenv("FOLIANTH_FAULT_REPORT");
        c.input = std::getenv("FOLIANTH_FAULT_INPUT");
        if (const char* at = std::getenv("FOLIANTH_FAULT_INPUT_AT")) c.inputAt = std::atol(at);
        c.change = std::getenv("FOLIANTH_FAULT_INPUT_CHANGE");
        return c;
    }();
    return s;
}

std::atomic<long> Counts[kKinds];
std::atomic<int> GrowFd{-1};

template <typename F> F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool PathTakesPart(const char* path) {
    const char* wanted = Config().path;
    return wanted && *wanted && path && std::strstr(path, wanted);
}

bool FdTakesPart(int fd) {
    if (fd < 0 || !Config().path) return false;
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    return PathTakesPart(target);
}

// Counts a call of `kind`; true when it is the one that must fail (errno is then set).
bool Fails(Kind kind) {
    const long n = ++Counts[kind];
    if (Config().failKind != kind || Config().failAt != n) return false;
    errno = Config().error;
    return true;
}

bool WriteFails(int fd) {
    return FdTakesPart(fd) && Fails(kWrite);
}

void Append(const char* path) {
    const int fd = Real<int (*)(const char*, int, ...)>("open")(path, O_WRONLY | O_APPEND);
    if (fd < 0) return;
    static const char tail[4096] = {};
    Real<ssize_t (*)(int, const void*, size_t)>("write")(fd, tail, sizeof tail);
    Real<int (*)(int)>("close")(fd);
}

// Before the chosen opening of the watched picture, changes it as asked. Returns false
// when the opening itself must fail (errno set).
bool BeforeOpeningInput(const char* path, bool& growAfter) {
    const Settings& c = Config();
    growAfter = false;
    if (!c.input || !path || std::strcmp(path, c.input) != 0) return true;
    if (++Counts[kInput] != c.inputAt || !c.change) return true;
    const char* change = c.change;
    if (std::strcmp(change, "delete") == 0) {
        unlink(path);
    } else if (std::strcmp(change, "truncate") == 0) {
        struct stat st {};
        if (stat(path, &st) == 0) truncate(path, st.st_size / 2);
    } else if (std::strcmp(change, "folder") == 0) {
        unlink(path);
        mkdir(path, 0755);
    } else if (std::strcmp(change, "unreadable") == 0) {
        // chmod would not stop root: the refusal is the kernel's answer, given here.
        errno = EACCES;
        return false;
    } else if (std::strcmp(change, "grow") == 0) {
        growAfter = true;
    }
    return true;
}

void AfterOpeningInput(int fd, bool growAfter) {
    if (growAfter && fd >= 0) GrowFd = fd;
}

void GrowIfWatched(int fd) {
    int expected = fd;
    if (fd >= 0 && GrowFd.compare_exchange_strong(expected, -1) && Config().input)
        Append(Config().input);
}

mode_t ModeOf(int flags, va_list args) {
    const bool takesMode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    return takesMode ? mode_t(va_arg(args, int)) : 0;
}

template <typename Open> int OpenCommon(const char* path, int flags, Open&& open) {
    bool grow = false;
    if (!BeforeOpeningInput(path, grow)) return -1;
    if ((flags & O_CREAT) && PathTakesPart(path) && Fails(kCreate)) return -1;
    const int fd = open();
    AfterOpeningInput(fd, grow);
    return fd;
}

FILE* FopenCommon(const char* name, const char* path, const char* mode) {
    bool grow = false;
    if (!BeforeOpeningInput(path, grow)) return nullptr;
    if (mode && (mode[0] == 'w' || mode[0] == 'a') && PathTakesPart(path) && Fails(kCreate))
        return nullptr;
    FILE* f = Real<FILE* (*)(const char*, const char*)>(name)(path, mode);
    // Reads through a FILE are the C library's own calls, out of this library's reach:
    // the picture grows as soon as it is opened.
    if (f && grow) Append(path);
    return f;
}

// Written only by a process that touched the files: a helper the program starts (a
// sanitizer's symbolizer) inherits the library and must not overwrite the program's report.
struct Reporter {
    ~Reporter() {
        if (!Config().report) return;
        bool touched = false;
        for (const auto& count : Counts)
            touched = touched || count.load() > 0;
        if (!touched) return;
        FILE* f = Real<FILE* (*)(const char*, const char*)>("fopen")(Config().report, "w");
        if (!f) return;
        for (int k = 0; k < kKinds; ++k)
            std::fprintf(f, "%s %ld\n", KindNames[k], Counts[k].load());
        std::fclose(f);
    }
} TheReporter;

} // namespace

extern "C" {

#define FOLIANTH_OPEN(name)                                                                        \
    int name(const char* path, int flags, ...) {                                                   \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = ModeOf(flags, args);                                                   \
        va_end(args);                                                                              \
        return OpenCommon(path, flags, [&] {                                                       \
            return Real<int (*)(const char*, int, ...)>(#name)(path, flags, mode);                 \
        });                                                                                        \
    }
#define FOLIANTH_OPENAT(name)                                                                      \
    int name(int dirfd, const char* path, int flags, ...) {                                        \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = ModeOf(flags, args);                                                   \
        va_end(args);                                                                              \
        return OpenCommon(path, flags, [&] {                                                       \
            return Real<int (*)(int, const char*, int, ...)>(#name)(dirfd, path, flags, mode);     \
        });                                                                                        \
    }
FOLIANTH_OPEN(open)
FOLIANTH_OPEN(open64)
FOLIANTH_OPENAT(openat)
FOLIANTH_OPENAT(openat64)

FILE* fopen(const char* path, const char* mode) {
    return FopenCommon("fopen", path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    return FopenCommon("fopen64", path, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
    GrowIfWatched(fd);
    return Real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    if (WriteFails(fd)) return -1;
    return Real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (WriteFails(fd)) return -1;
    return Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    if (WriteFails(fd)) return -1;
    return Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(fd, buffer, count,
                                                                            offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    if (WriteFails(fd)) return -1;
    return Real<ssize_t (*)(int, const struct iovec*, int)>("writev")(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset) {
    if (WriteFails(fd)) return -1;
    return Real<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev")(fd, iov, count,
                                                                              offset);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t count,
                        unsigned flags) {
    GrowIfWatched(in); // the kernel reads the picture on the program's behalf
    if (WriteFails(out)) return -1;
    return Real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range")(
        in, inOffset, out, outOffset, count, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
    GrowIfWatched(in);
    if (WriteFails(out)) return -1;
    return Real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile")(out, in, offset, count);
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    if (WriteFails(fileno(stream))) return 0;
    return Real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite")(buffer, size, count,
                                                                          stream);
}

int fsync(int fd) {
    if (FdTakesPart(fd) && Fails(kFsync)) return -1;
    return Real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    if (FdTakesPart(fd) && Fails(kFsync)) return -1;
    return Real<int (*)(int)>("fdatasync")(fd);
}

int close(int fd) {
    GrowIfWatched(fd); // opened and never read: it grows before it is closed
    const bool fails = FdTakesPart(fd) && Fails(kClose);
    const int error = errno;
    const int result = Real<int (*)(int)>("close")(fd);
    if (!fails) return result;
    errno = error;
    return -1;
}

int rename(const char* from, const char* to) {
    if ((PathTakesPart(from) || PathTakesPart(to)) && Fails(kRename)) return -1;
    return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    if ((PathTakesPart(from) || PathTakesPart(to)) && Fails(kRename)) return -1;
    return Real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if ((PathTakesPart(from) || PathTakesPart(to)) && Fails(kRename)) return -1;
    return Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        fromDir, from, toDir, to, flags);
}

} // extern "C"

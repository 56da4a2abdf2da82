#include "pdf/PDFOutput.h"

#include "platform/Exception.h"
#include "platform/FileReference.h"
#include "platform/PartialFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folianth {

namespace {

constexpr std::size_t BufferSize = 1 << 16;

EFileError CannotCreate(const std::string& fileName, int error) {
    return EFileError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
}

EFileError CannotWrite(const std::string& fileName, int error) {
    return EFileError("Cannot write file \"" + fileName + "\". " + std::strerror(error));
}

// A symbolic link is replaced through: the file it points to gets the new contents, as
// writing the link's name always did, and the link stays.
std::string ResolvedTarget(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(fileName, ec)) return fileName;
    const std::filesystem::path target = std::filesystem::weakly_canonical(fileName, ec);
    return ec ? fileName : target.string();
}

// ".NAME.XXXXXX.part" in the final file's folder: the same file system, so the rename at
// the end is atomic, and hidden, so that a file browser does not offer a file in the making.
std::string TemporaryNameFor(const std::string& fileName, std::mt19937_64& random) {
    const std::filesystem::path path(fileName);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix(6, '0');
    for (char& c : suffix)
        c = digits[random() % 36];
    return (path.parent_path() / ("." + path.filename().string() + "." + suffix + ".part"))
        .string();
}

} // namespace

TPDFOutput::TPDFOutput(const std::string& fileName) : FFileName(ResolvedTarget(fileName)) {
    struct stat existing {};
    const bool exists = ::stat(FFileName.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw CannotCreate(fileName, EISDIR);
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; FFd < 0; ++attempt) {
        FTempName = TemporaryNameFor(FFileName, random);
        FFd = ::open(FTempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FFd < 0 && (errno != EEXIST || attempt == 100)) throw CannotCreate(fileName, errno);
    }
    RegisterPartialFile(FTempName);
    // A replaced file keeps its permissions (the new one gets the umask's otherwise).
    if (exists) ::fchmod(FFd, existing.st_mode & 07777);
    FBuffer.reserve(BufferSize);
}

std::unique_ptr<TPDFOutput> TPDFOutput::Discarding() {
    std::unique_ptr<TPDFOutput> output(new TPDFOutput());
    output->FDiscarding = true;
    return output;
}

TPDFOutput::~TPDFOutput() {
    Discard();
}

void TPDFOutput::Discard() noexcept {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (!FTempName.empty()) {
        ::unlink(FTempName.c_str());
        UnregisterPartialFile(FTempName);
    }
    FTempName.clear();
}

void TPDFOutput::Write(const void* data, std::size_t size) {
    FPosition += size;
    if (FDiscarding) return;
    const auto* p = static_cast<const char*>(data);
    if (FBuffer.size() + size > BufferSize) Flush();
    if (size >= BufferSize) {
        // Large pieces go out from where they are, without a copy into the buffer.
        WriteThrough(p, size);
        return;
    }
    FBuffer.insert(FBuffer.end(), p, p + size);
}

void TPDFOutput::WriteFile(const TFileReference& file) {
    if (FDiscarding) {
        FPosition += file.Size;
        return;
    }
    Flush();
    file.CopyToDescriptor(FFd, FFileName);
    FPosition += file.Size;
}

void TPDFOutput::WriteThrough(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(FFd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw CannotWrite(FFileName, n < 0 ? errno : ENOSPC);
        done += std::size_t(n);
    }
}

void TPDFOutput::Flush() {
    WriteThrough(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
}

void TPDFOutput::Close() {
    if (FFd < 0) return;
    try {
        Flush();
    } catch (...) {
        Discard();
        throw;
    }
    // The contents reach the disk before the file takes its name: an error that a file
    // system holds back until then (a quota, a full disk behind its cache, a failing
    // device) is reported while the earlier file of that name is still there, and a crash
    // after the rename cannot leave an empty file under it.
    while (::fsync(FFd) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        Discard();
        throw CannotWrite(FFileName, error);
    }
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        Discard();
        throw CannotWrite(FFileName, error);
    }
    if (::rename(FTempName.c_str(), FFileName.c_str()) != 0) {
        const int error = errno;
        Discard();
        throw CannotWrite(FFileName, error);
    }
    UnregisterPartialFile(FTempName);
    FTempName.clear();
}

} // namespace folianth

/*
 * Names a file's kind from its leading bytes for refusal messages. KindOfFile reads at most 512
 * bytes and hands them to KindOfFileHead. That function returns empty for readable pictures, then
 * tries fixed signatures at their offsets, then a text test with a few markup checks.
 */
#include "platform/FileKind.h"

#include "platform/PictureKinds.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace folianth {

namespace {

bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic,
                std::size_t offset = 0) {
    // The length is checked first, so a head shorter than offset plus magic is no match rather
    // than a read past its end: the EMF signature needs at least 44 bytes.
    return head.size() >= offset + magic.size() &&
           std::memcmp(head.data() + offset, magic.data(), magic.size()) == 0;
}

// Printable ASCII, white space and the bytes of UTF-8 sequences, with no NUL: text.
bool LooksLikeText(std::span<const std::uint8_t> head) {
    return std::all_of(head.begin(), head.end(), [](std::uint8_t b) {
        // Control bytes other than tab, newline, carriage return and form feed, and DEL, mark the
        // head as binary; every byte from 0x80 up passes without a check of its UTF-8 form.
        return b >= 0x20 ? b != 0x7F : b == '\t' || b == '\n' || b == '\r' || b == '\f';
    });
}

} // namespace

std::string KindOfFileHead(std::span<const std::uint8_t> head) {
    static const struct {
        std::string_view magic;
        std::size_t offset;
        const char* kind;
    } signatures[] = {
        {"%PDF-", 0, "a PDF document"},
        {"%!PS", 0, "a PostScript document"},
        {" EMF", 40, "an EMF metafile"},
        {"\xD7\xCD\xC6\x9A", 0, "a WMF metafile"},
        {"PK\x03\x04", 0, "a ZIP archive (or an office document)"},
        {"\x1F\x8B", 0, "a gzip archive"},
        {"\x7F"
         "ELF",
         0, "a program"},
        {"<svg", 0, "an SVG drawing"},
    };
    if (head.empty()) return "empty";
    // The picture kinds the program reads are no explanation of why it refused one.
    if (StartsWith(head, "\xFF\xD8") || SniffContentKind(head) != TContentKind::Unknown) return {};
    for (const auto& s : signatures)
        if (StartsWith(head, s.magic, s.offset)) return s.kind;
    if (LooksLikeText(head)) {
        const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
        // This searches anywhere, not only at the start, so an SVG behind an XML declaration or
        // comments is still named as a drawing.
        if (text.find("<svg") != std::string_view::npos) return "an SVG drawing";
        if (text.starts_with("<?xml")) return "an XML document";
        if (text.starts_with("<!DOCTYPE html") || text.starts_with("<html")) return "a web page";
        return "text";
    }
    return {};
}

std::string KindOfFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return {};
    std::vector<std::uint8_t> head(512);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    // This shrinks the buffer to the bytes actually read, so a short file passes only its real
    // bytes and an empty one yields "empty".
    head.resize(std::size_t(in.gcount()));
    return KindOfFileHead(head);
}

} // namespace folianth

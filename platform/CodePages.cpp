#include "platform/CodePages.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <iconv.h>

namespace folianth {

namespace {

// glibc's names for the Windows code pages (SHIFT_JIS would refuse the NEC and IBM
// extensions that code page 932 has; MACROMAN is not a name glibc knows).
const char* IconvName(int codePage) {
    switch (codePage) {
    case 874:
        return "CP874";
    case 932:
        return "WINDOWS-31J";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1252:
        return "CP1252";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    case 1361:
        return "JOHAB";
    case 10000:
        return "MACINTOSH";
    default:
        return nullptr;
    }
}

} // namespace

std::u16string CodePageToUTF16(std::string_view text, int codePage) {
    const char* name = IconvName(codePage);
    if (!name || text.empty()) return {};
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1)) return {};
    std::vector<char> out(text.size() * 4 + 16);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != std::size_t(-1)) break;
        if (errno == EILSEQ || errno == EINVAL) { // an undefined or cut byte: skip it
            ++in;
            --inLeft;
            continue;
        }
        break;
    }
    // Code pages that combine characters (1255, 1258) hold the last one back until flushed.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    std::u16string result;
    for (const char* p = out.data(); p + 1 < outPtr; p += 2)
        result += char16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
    return result;
}

std::optional<std::string> UTF8ToUTF16BE(std::string_view text) {
    iconv_t cd = iconv_open("UTF-16BE", "UTF-8");
    if (cd == iconv_t(-1)) return std::nullopt;
    std::string out(text.size() * 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    // Strict: a malformed or cut sequence fails the whole text.
    const bool converted = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != std::size_t(-1);
    iconv_close(cd);
    if (!converted || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace folianth

/*
 * Computes the entries of the standard security handler and enciphers strings and streams with
 * RC4. CalcOwnerPassword gives /O. CalcKey needs that /O, the permission value and the file
 * identifier to derive the file key. CalcUserPassword then needs the key to produce /U. ObjectKey
 * turns the file key into one key per object, which CryptString, CryptHexString and CryptStream
 * use. kl128 differs from kl40 by 50 extra MD5 rounds, 19 extra RC4 passes and a 16-byte key.
 */
#include "pdf/PDFSecurity.h"

#include "pdf/fonts/TextCodes.h"
#include "pdf/pdfMD5.h"
#include "platform/Exception.h"

#include <cerrno>
#include <cstring>

#include <sys/random.h>

namespace folianth {

namespace {

// The 32 bytes that follow a password to fill it out, and the base of the 40-bit /U value.
constexpr std::uint8_t Pad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                  0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                  0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// MD5 of the parts fed in order, the same as the MD5 of their concatenation.
TMD5Digest Digest(std::initializer_list<std::span<const std::uint8_t>> parts) {
    TMD5 md5;
    for (auto part : parts)
        md5.Update(part.data(), part.size());
    return md5.Final();
}

// Revision 3 hashes its digests 50 more times.
TMD5Digest Strengthen(TMD5Digest digest, TPDFKeyLength keyLength) {
    // For kl40 the digest is returned unchanged.
    if (keyLength == kl128)
        for (int i = 0; i < 50; ++i)
            digest = Digest({digest});
    return digest;
}

std::size_t KeyBytes(TPDFKeyLength keyLength) {
    return keyLength == kl128 ? 16 : 5;
}

// Enciphers data 20 times (revision 3), pass i with every byte of the key XORed with i.
void Rc4Passes(const TBytes& key, std::span<std::uint8_t> data, int from, int to) {
    // Each pass starts a fresh RC4 state and `to` is inclusive. CalcOwnerPassword's plain first
    // pass plus passes 1..19, and CalcUserPassword's passes 0..19, both come to 20.
    for (int i = from; i <= to; ++i) {
        TBytes passKey = key;
        for (std::uint8_t& b : passKey)
            b ^= std::uint8_t(i);
        TRC4(passKey).Process(data);
    }
}

} // namespace

int CalcPermissions(TPDFKeyLength keyLength, TPDFCtiptoOptions options) {
    // Each granted option adds a bit that the start leaves clear. For example, kl40 with print and
    // copy gives -64+4+16 = -44, and kl128 with all eight options gives -3904+3900 = -4.
    int p = keyLength == kl40 ? -64 : -3904;
    if (options.Contains(coPrint)) p += 4;
    if (options.Contains(coModifyStructure)) p += 8;
    if (options.Contains(coCopyInformation)) p += 16;
    if (options.Contains(coModifyAnnotation)) p += 32;
    // The last four options add nothing at 40 bits.
    if (keyLength == kl128) {
        if (options.Contains(coFillAnnotation)) p += 256;
        if (options.Contains(coExtractInfo)) p += 512;
        if (options.Contains(coAssemble)) p += 1024;
        if (options.Contains(coPrintHi)) p += 2048;
    }
    return p;
}

std::array<std::uint8_t, 32> PadPassword(const std::string& password) {
    std::array<std::uint8_t, 32> padded{};
    // Longer passwords are cut to 32 bytes. A 5-byte password keeps its 5 bytes, followed by the
    // first 27 pad bytes.
    const std::size_t n = std::min<std::size_t>(password.size(), 32);
    std::memcpy(padded.data(), password.data(), n);
    std::memcpy(padded.data() + n, Pad, 32 - n);
    return padded;
}

TBytes CalcOwnerPassword(const std::string& ownerPassword, const std::string& userPassword,
                         TPDFKeyLength keyLength) {
    const auto owner = PadPassword(ownerPassword);
    // The RC4 key comes from the owner password alone; the user password is the data it enciphers.
    const TMD5Digest digest = Strengthen(Digest({owner}), keyLength);
    const TBytes key(digest.begin(), digest.begin() + std::ptrdiff_t(KeyBytes(keyLength)));
    const auto user = PadPassword(userPassword);
    TBytes value(user.begin(), user.end());
    TRC4(key).Process(value);
    if (keyLength == kl128) Rc4Passes(key, value, 1, 19);
    return value;
}

TBytes CalcKey(const std::string& userPassword, const TBytes& ownerValue, int permissions,
               const TBytes& fileId, TPDFKeyLength keyLength) {
    const auto user = PadPassword(userPassword);
    // The permission value enters the hash as four bytes, low byte first: -44 is 0xFFFFFFD4 and
    // gives D4 FF FF FF.
    const std::uint32_t p = std::uint32_t(permissions);
    const std::uint8_t pBytes[4] = {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16),
                                    std::uint8_t(p >> 24)};
    // The order of the parts is fixed: padded user password, /O, permission bytes, file
    // identifier.
    const TMD5Digest digest = Strengthen(Digest({user, ownerValue, pBytes, fileId}), keyLength);
    return TBytes(digest.begin(), digest.begin() + std::ptrdiff_t(KeyBytes(keyLength)));
}

TBytes CalcUserPassword(const TBytes& key, const TBytes& fileId, TPDFKeyLength keyLength,
                        const std::array<std::uint8_t, 16>& arbitrary) {
    // The 40-bit /U is the pad enciphered once with the file key, 32 bytes long.
    if (keyLength == kl40) {
        TBytes value(Pad, Pad + 32);
        TRC4(key).Process(value);
        return value;
    }
    // The 128-bit /U is the MD5 of pad and identifier, enciphered in 20 passes, then followed by
    // 16 arbitrary bytes, making 32 bytes.
    const TMD5Digest digest = Digest({Pad, fileId});
    TBytes value(digest.begin(), digest.end());
    Rc4Passes(key, value, 0, 19);
    value.insert(value.end(), arbitrary.begin(), arbitrary.end());
    return value;
}

TBytes ObjectKey(const TBytes& key, int objectNumber, TPDFKeyLength keyLength) {
    TBytes material = key;
    const std::uint32_t n = std::uint32_t(objectNumber);
    // The object number is taken as its three low bytes, low first, followed by generation 0 as
    // two bytes. Object 300 appends 2C 01 00 00 00.
    material.insert(material.end(),
                    {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), 0, 0});
    const TMD5Digest digest = Digest({material});
    // The key is the file key's length plus 5, capped at 16: 5+5 = 10 for 40 bits, and 16 for 128.
    return TBytes(digest.begin(), digest.begin() + (keyLength == kl128 ? 16 : 10));
}

std::string CryptString(bool enabled, const TBytes& key, TPDFKeyLength keyLength, int objectNumber,
                        std::string text) {
    // RC4 keeps the length, so the result takes the text's place; callers still escape it, as the
    // outline does.
    if (!enabled || text.empty()) return text;
    TRC4(ObjectKey(key, objectNumber, keyLength))
        .Process({reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
    return text;
}

TBytes HexToBytes(const std::string& hex) {
    TBytes bytes;
    // Reads two digits at a time; an odd last digit is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string CryptHexString(bool enabled, const TBytes& key, TPDFKeyLength keyLength,
                           int objectNumber, const std::string& hexText) {
    if (!enabled || hexText.empty()) return hexText;
    TBytes bytes = HexToBytes(hexText);
    TRC4(ObjectKey(key, objectNumber, keyLength)).Process(bytes);
    std::string out;
    for (std::uint8_t b : bytes)
        out += ByteToHex(b);
    return out;
}

void CryptStream(bool enabled, const TBytes& key, TPDFKeyLength keyLength,
                 std::span<std::uint8_t> stream, int objectNumber) {
    if (!enabled || stream.empty()) return;
    TRC4(ObjectKey(key, objectNumber, keyLength)).Process(stream);
}

std::array<std::uint8_t, 16> ArbitraryBytes() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        std::uint8_t b;
        const ssize_t n = getrandom(&b, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) throw Exception("No random source for the encryption");
        // Values 200..255 are dropped rather than folded, so each of the 200 results 32..231 is
        // equally likely.
        if (b < 200) bytes[filled++] = std::uint8_t(32 + b); // 32..231 without bias
    }
    return bytes;
}

} // namespace folianth

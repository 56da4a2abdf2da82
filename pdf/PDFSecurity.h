#pragma once
// The standard security handler: revision 2 (40-bit RC4 key) and revision 3 (128-bit),
// with the owner (/O) and user (/U) entries, the file key and the per-object keys with which
// every string and stream of an encrypted file is enciphered.

#include "pdf/PDFTypes.h"
#include "pdf/pdfRC4.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace folianth {

using TBytes = std::vector<std::uint8_t>;

// The permission value: reserved bits set, plus the bit of each granted option the key
// length knows.
int CalcPermissions(TPDFKeyLength keyLength, TPDFCtiptoOptions options);

// Cut to 32 bytes and completed with the standard pad.
std::array<std::uint8_t, 32> PadPassword(const std::string& password);

// The /O value from the owner and user passwords.
TBytes CalcOwnerPassword(const std::string& ownerPassword, const std::string& userPassword,
                         TPDFKeyLength keyLength);
// The file key (5 or 16 bytes).
TBytes CalcKey(const std::string& userPassword, const TBytes& ownerValue, int permissions,
               const TBytes& fileId, TPDFKeyLength keyLength);
// The /U value; `arbitrary` supplies the last 16 bytes of a 128-bit /U.
TBytes CalcUserPassword(const TBytes& key, const TBytes& fileId, TPDFKeyLength keyLength,
                        const std::array<std::uint8_t, 16>& arbitrary);
// The RC4 key of one object: the file key, the object number's three low bytes, generation 0.
TBytes ObjectKey(const TBytes& key, int objectNumber, TPDFKeyLength keyLength);

// Text or data enciphered with an object's key; unchanged when not enabled or empty.
std::string CryptString(bool enabled, const TBytes& key, TPDFKeyLength keyLength, int objectNumber,
                        std::string text);
std::string CryptHexString(bool enabled, const TBytes& key, TPDFKeyLength keyLength,
                           int objectNumber, const std::string& hexText);
void CryptStream(bool enabled, const TBytes& key, TPDFKeyLength keyLength,
                 std::span<std::uint8_t> stream, int objectNumber);

// 16 bytes from the system's cryptographic random source, each 32..231.
std::array<std::uint8_t, 16> ArbitraryBytes();

// The 16 bytes of a file identifier given as 32 hexadecimal digits.
TBytes HexToBytes(const std::string& hex);

} // namespace folianth

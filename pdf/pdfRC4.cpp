/*
 * The constructor permutes FS with the key bytes repeated cyclically. Process then advances FI and
 * FJ, swaps their entries, and XORs the selected byte into each data byte.
 */
#include "pdf/pdfRC4.h"

#include <utility>

namespace folianth {

TRC4::TRC4(std::span<const std::uint8_t> key) {
    for (int i = 0; i < 256; ++i)
        FS[i] = std::uint8_t(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = std::uint8_t(j + FS[i] + key[std::size_t(i) % key.size()]);
        std::swap(FS[i], FS[j]);
    }
}

void TRC4::Process(std::span<std::uint8_t> data) {
    for (std::uint8_t& b : data) {
        FI = std::uint8_t(FI + 1);
        FJ = std::uint8_t(FJ + FS[FI]);
        std::swap(FS[FI], FS[FJ]);
        b ^= FS[std::uint8_t(FS[FI] + FS[FJ])];
    }
}

} // namespace folianth

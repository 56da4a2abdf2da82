#pragma once
// Checks that a buffer a reader hands back is as large as the reader says. Under
// AddressSanitizer one query covers the whole region and a bad byte is then read on
// purpose, so that the report names it; reading every byte through instrumented code
// instead costs more than decoding the input. Without the sanitizer every byte is read.

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define FOLIANTH_FUZZ_HAS_ASAN 1
#endif
#endif

namespace folianth::fuzz {

inline void CheckReadable(const void* data, std::size_t size) {
    if (size == 0) return;
#ifdef FOLIANTH_FUZZ_HAS_ASAN
    if (void* bad = __asan_region_is_poisoned(const_cast<void*>(data), size)) [[maybe_unused]]
        volatile unsigned char byte = *static_cast<volatile unsigned char*>(bad);
#else
    volatile unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum = sum + static_cast<const unsigned char*>(data)[i];
#endif
}

} // namespace folianth::fuzz

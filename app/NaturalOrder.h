#pragma once
// The order people expect of numbered names: "photo 2" before "photo 10".

#include <string_view>

namespace folianth {

// Compares names letter by letter ignoring ASCII case, and runs of digits by their value
// ("007" equals "7"; the shorter run then comes first). Not a total order on different
// texts that compare equal: sort with a stable sort.
bool NaturalLess(std::string_view a, std::string_view b);

} // namespace folianth

#pragma once
// Driver options for tests: no viewer launched, and a fixed clock and stamp seed so that two
// runs write the same bytes.

#include "app/ConversionDriver.h"
#include "platform/DateTime.h"

namespace folianth::test {

inline TDriverOptions QuietDriverOptions() {
    TDriverOptions o;
    o.AutoLaunch = false;
    o.FixedTime = TDateTime::FromUnixTime(1700000000);
    o.StampSeed = 1700000000;
    return o;
}

} // namespace folianth::test

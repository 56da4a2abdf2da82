#pragma once
// Resizes 24-bit pictures to an exact size with a separable filter: area averaging (each
// output pixel the mean of the input area it covers) when shrinking, bilinear
// interpolation when enlarging.

#include "platform/Bitmap.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace folianth {

TBitmap ResampleBitmap(const TBitmap& source, int width, int height);

// The same filter fed one input row at a time, top to bottom, handing out each output row
// as soon as the input rows under it have arrived: a picture being decoded is resized
// without ever being held whole. Its buffers stay between pictures.
class TRowResampler {
public:
    using TRowSink = std::function<void(const std::uint8_t* row)>;

    // Starts a picture of inWidth x inHeight pixels to be resized to outWidth x outHeight.
    void Start(int inWidth, int inHeight, int outWidth, int outHeight);
    // One input row (blue, green, red); output rows that it completes go to `sink`, in
    // order.
    void PushRow(const std::uint8_t* row, const TRowSink& sink);

    struct Contribution {
        int first = 0;
        std::vector<float> weights;
    };

private:
    int FInWidth = 0, FInHeight = 0, FOutWidth = 0, FOutHeight = 0;
    int FInputRow = 0; // rows pushed so far
    int FNextOut = 0;  // first output row not yet handed out
    int FOpenEnd = 0;  // output rows below this one have begun to accumulate
    std::vector<Contribution> FAcross, FDown;
    std::vector<float> FWide;               // the current input row, resized across
    std::deque<std::vector<float>> FOpen;   // sums of the begun rows, FNextOut first
    std::vector<std::vector<float>> FSpare; // sums of finished rows, for reuse
    std::vector<std::uint8_t> FOutRow;
};

} // namespace folianth

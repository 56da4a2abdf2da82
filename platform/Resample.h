#pragma once
// Resizes 24-bit pictures to an exact size with a separable filter: area averaging (each
// output pixel the mean of the input area it covers) when shrinking, bilinear
// interpolation when enlarging. The arithmetic is fixed-point: within one level of the
// exact filter, and a picture of one colour stays exactly that colour.

#include "platform/Bitmap.h"

#include <cstdint>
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

    // The filter along one axis: output sample i is the sum over k < Count of
    // Weights[i * Count + k] times input sample First[i] + k. Every output sample has the
    // same number of taps (the narrower ones padded with zero weights), so the loops over
    // them have a fixed length; the weights of a sample sum to exactly 1 << WeightBits.
    struct TTaps {
        int Count = 0;
        std::vector<int> First;
        std::vector<std::int16_t> Weights;
    };
    static constexpr int WeightBits = 14;

private:
    void EmitRow(int out, const TRowSink& sink);

    int FInWidth = 0, FInHeight = 0, FOutWidth = 0, FOutHeight = 0;
    int FInputRow = 0; // rows pushed so far
    int FNextOut = 0;  // first output row not yet handed out
    TTaps FAcross, FDown;
    // The last FDown.Count input rows resized across, input row y in slot y % FDown.Count.
    std::vector<std::int16_t> FRing;
    std::vector<std::int32_t> FSum; // one output row being summed down
    std::vector<std::uint8_t> FOutRow;
};

} // namespace folianth

#pragma once
// The common base of in-memory pictures handed to the PDF library: a bitmap or a JPEG image.

namespace folianth {

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

protected:
    TGraphic() = default;
    TGraphic(const TGraphic&) = default;
    TGraphic& operator=(const TGraphic&) = default;
};

} // namespace folianth

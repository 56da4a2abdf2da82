#pragma once
// Runs a page's content stream on a Cairo context: one handler per operator of the
// closed set our library writes (and the few plain relatives a reader expects beside
// them). Any other operator raises ERenderError naming it, never silently skipped.

#include "render/ContentTokenizer.h"
#include "render/GraphicsState.h"
#include "render/RenderFonts.h"

#include <cairo.h>

#include <string_view>
#include <vector>

namespace folianth {

class TRenderFonts;
class TRenderImages;
struct TRenderImage;

class TContentInterpreter {
public:
    // `pageToDevice` takes the page's default space to the surface's pixels.
    TContentInterpreter(cairo_t* cr, const TMatrix& pageToDevice, TRenderFonts& fonts,
                        TRenderImages& images);

    void Run(std::string_view content);

private:
    void Execute(std::string_view op);
    bool ExecuteState(std::string_view op);
    bool ExecutePath(std::string_view op);
    bool ExecutePaint(std::string_view op);
    bool ExecuteText(std::string_view op);

    // Operand access: the count must be exactly `count`.
    void Require(std::size_t count) const;
    double Number(std::size_t index) const;
    TMatrix MatrixOperands() const;
    TRgb GreyOperand() const;
    TRgb RgbOperands() const;
    TRgb CmykOperands() const;

    void Concat(const TMatrix& m);
    // Sets Cairo's matrix to user space (the CTM) or, with `inner`, to `inner` within it;
    // false when that matrix is singular (nothing it maps can be seen).
    bool UseMatrix(const TMatrix& inner = {});
    void SaveState();
    void RestoreState();

    void Paint(bool fill, bool evenOdd, bool stroke);
    void ApplyStrokeStyle();
    double PathLength() const;
    void FillWith(const TRgb& colour, bool evenOdd, bool preserve);

    void ShowText(const std::string& bytes);
    double SnapSteps(const TRenderFont& font, const TMatrix& toDevice) const;
    void AppendGlyph(const TGlyphOutline& outline, double x0, double y0, double sx, double sy);
    void MoveToNextLine(double tx, double ty);
    void ShowArray(const TOperand& array);

    void DrawImage(std::string_view name);
    bool Drawable(const TRenderImage& image);

    cairo_t* FCr;
    TMatrix FPageToDevice;
    TRenderFonts& FFonts;
    TRenderImages& FImages;
    TGraphicsState FState;
    std::vector<TGraphicsState> FStack;
    bool FSingular = false; // the CTM maps everything onto a line or a point
    int FPendingClip = 0;   // 1 after W, 2 after W*: applied by the next painting
    bool FInText = false;
    TMatrix FTextMatrix, FLineMatrix;
    std::vector<TOperand> FOperands;
    std::string_view FOperator;
};

} // namespace folianth

#pragma once
// The graphics state of the page rasteriser: what "q" saves and "Q" brings back, apart
// from the clip, which lives in the Cairo context (saved and restored with it).

#include <array>
#include <vector>

namespace folianth {

class TRenderFont;

// A PDF matrix [a b c d e f]: (x, y) maps to (a x + c y + e, b x + d y + f).
struct TMatrix {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;

    // This matrix applied first, then `outer` (the PDF product this x outer).
    TMatrix Then(const TMatrix& outer) const;
    static TMatrix Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    // The area scale: how many square device units one square unit covers.
    double Determinant() const { return A * D - B * C; }
};

struct TRgb {
    double R = 0, G = 0, B = 0;
};

struct TTextState {
    double CharSpacing = 0; // Tc, unscaled text space units
    double WordSpacing = 0; // Tw
    double Scaling = 1;     // Tz / 100
    double Leading = 0;     // TL
    double Rise = 0;        // Ts
    int RenderMode = 0;     // Tr
    TRenderFont* Font = nullptr;
    double FontSize = 0;
};

struct TGraphicsState {
    TMatrix Ctm; // user space to the page's default space
    TRgb Fill, Stroke;
    double LineWidth = 1;
    int LineCap = 0, LineJoin = 0;
    double MiterLimit = 10;
    std::vector<double> Dash;
    double DashPhase = 0;
    TTextState Text;
};

} // namespace folianth

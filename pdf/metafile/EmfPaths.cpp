// The path bracket: between EMR_BEGINPATH and the record that ends the bracket, drawing
// records add figures to one path without painting it; the ending record fills, strokes,
// clips to or discards that path.

#include "pdf/metafile/EMWParser.h"

#include "pdf/page/PDFPage.h"

namespace folianth {

void TEMWParser::BeginPath() {
    FInPath = true;
    FPage.NewPath();
    FPathMark = FPage.ContentSize();
    const TExtPoint from = Map(FCurrentPos);
    FPage.MoveTo(from.X, from.Y);
}

// The path stays in the content for the record that paints it.
void TEMWParser::EndPath() {
    FInPath = false;
}

void TEMWParser::AbortPath() {
    FPage.NewPath();
    FInPath = false;
}

void TEMWParser::CloseFigure() {
    FPage.ClosePath();
}

// Always with the non-zero winding rule.
// The fill mode in force chooses the rule: filled with the non-zero rule alone, a path
// drawn for ALTERNATE (an even-odd star, a ring of two same-direction circles) would lose
// its holes.
void TEMWParser::FillPath() {
    FInPath = false;
    if (!FNullBrush) {
        if (FAlternateFill)
            FPage.EoFill();
        else
            FPage.Fill();
    }
    FPage.NewPath();
}

void TEMWParser::StrokeAndFillPath() {
    FInPath = false;
    PaintClosed();
    FPage.NewPath();
}

void TEMWParser::StrokePath() {
    FInPath = false;
    PaintStroke();
    FPage.NewPath();
}

} // namespace folianth

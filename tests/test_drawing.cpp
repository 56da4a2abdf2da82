#include "pdf/PDFDocument.h"
#include "pdf/page/PDFPage.h"
#include "tests/support/RunningDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace folianth;
using namespace folianth::test;

namespace {

using Lines = std::vector<std::string>;

} // namespace

TEST(Drawing, RectangleEllipseAndLines) {
    RunningDocument r;
    r.page().Rectangle(100, 50, 10, 10);
    EXPECT_EQ(r.Drawn(), Lines{"10 792 90 40 re"});
    RunningDocument e;
    e.page().Ellipse(0, 0, 100, 50);
    const Lines ellipse = e.Drawn();
    ASSERT_EQ(ellipse.size(), 5u);
    EXPECT_EQ(ellipse[0], "100 817 m");
    EXPECT_EQ(ellipse[1], "100 803.1929 77.6142 792 50 792 c");
    RunningDocument p;
    p.page().MoveTo(10, 20);
    p.page().LineTo(30.5, 40);
    p.page().CurveTo(1, 2, 3, 4, 5, 6);
    p.page().ClosePath();
    p.page().FillAndStroke();
    EXPECT_EQ(p.Drawn(), (Lines{"10 822 m", "30.5 802 l", "1 840 3 838 5 836 c", "h", "B"}));
    RunningDocument w(144);
    w.page().SetLineWidth(2);
    EXPECT_EQ(w.Drawn(), Lines{"1 w"});
}

TEST(Drawing, ClipOnlyAfterAPath) {
    RunningDocument r;
    TPDFPage& p = r.page();
    p.Fill();
    p.Clip(); // nothing: no path since the last painting
    p.MoveTo(0, 0);
    p.LineTo(10, 10);
    p.Clip();
    p.NewPath();
    p.Clip(); // still a path: no painting operator came in between
    EXPECT_EQ(r.Drawn(), (Lines{"f", "0 842 m", "10 832 l", "W", "n", "W"}));
    EXPECT_TRUE(p.PathBegun());
    p.EoFill();
    EXPECT_FALSE(p.PathBegun());
}

TEST(Drawing, StyleAndColourRules) {
    RunningDocument r;
    TPDFPage& p = r.page();
    p.SetDash("[] 0"); // the initial pattern: nothing
    p.SetDash("[3] 0");
    p.SetDash("[3] 0");
    p.NoDash();
    p.BeginText();
    p.SetRGBColor(0.5, 0.5, 0.5); // colours leave the text object open
    p.SetLineCap(1);              // style operators close it
    p.SetLineJoin(2);
    p.RawRotate(90);
    p.RawTranslate(5, -6);
    EXPECT_EQ(r.Drawn(), (Lines{"[3] 0 d", "[] 0 d", "BT", "0.5 0.5 0.5 rg", "0.5 0.5 0.5 RG", "ET",
                                "1 J", "2 j", "0 1 -1 0 0 0 cm", "1 0 0 1 5 -6 cm"}));
    EXPECT_TRUE(ValidPdf(r.Finish()));
}

// "Q" takes back a dash set after its "q": setting that dash again must be written.
TEST(Drawing, RestoringTheStateBringsBackItsDash) {
    RunningDocument r;
    TPDFPage& p = r.page();
    p.SetDash("[3] 0");
    p.GStateSave();
    p.SetDash("[1 1] 0");
    p.GStateRestore();
    p.SetDash("[3] 0"); // in force again: nothing to write
    p.SetDash("[1 1] 0");
    EXPECT_EQ(r.Drawn(), (Lines{"[3] 0 d", "q", "[1 1] 0 d", "Q", "[1 1] 0 d"}));
    EXPECT_TRUE(ValidPdf(r.Finish()));
}

TEST(Drawing, ArcsAndPies) {
    RunningDocument full;
    // Same start and end point: a full ellipse in four segments.
    full.page().Arc(0, 0, 101, 51, 100, 25, 100, 25);
    Lines arc = full.Drawn();
    EXPECT_EQ(arc.size(), 5u);
    EXPECT_EQ(arc[0].substr(arc[0].size() - 2), " m");
    RunningDocument point;
    const TExtPoint p = point.page().ArcByAngles(0, 0, 101, 51, 30, 30);
    EXPECT_EQ(point.Drawn().size(), 2u); // "m" and "l" to the same point
    EXPECT_EQ(point.Drawn()[0].substr(0, point.Drawn()[0].size() - 2),
              point.Drawn()[1].substr(0, point.Drawn()[1].size() - 2));
    EXPECT_NEAR(p.X, 50.5 + 50 * std::cos(-30 * std::numbers::pi / 180), 1e-3);
    RunningDocument quarter;
    // A quarter turn from 0 to 90 degrees counter-clockwise (page view): one segment.
    quarter.page().ArcByAngles(0, 0, 101, 101, 0, 90);
    EXPECT_EQ(quarter.Drawn().size(), 2u);
    RunningDocument thin;
    thin.page().RawArc(10, 10, 11, 50, 10, 10, 10, 50); // one unit wide: radius 0
    for (const std::string& l : thin.Drawn()) {
        if (l.back() == 'c') {
            EXPECT_EQ(l.substr(0, 8), "10.4999 ") << l;
        }
    }
    RunningDocument pie;
    pie.page().Pie(0, 0, 101, 101, 100, 50, 50, 0);
    Lines slice = pie.Drawn();
    ASSERT_GE(slice.size(), 4u);
    EXPECT_EQ(slice[slice.size() - 3], "50.5 791.5 l");
    EXPECT_EQ(slice[slice.size() - 1], "50.5 791.5 l");
    EXPECT_FALSE(pie.page().PathBegun());
    pie.page().Fill();
    EXPECT_TRUE(ValidPdf(pie.Finish()));
}

TEST(Drawing, RoundRectAndRotatedRectangle) {
    RunningDocument r;
    r.page().RoundRect(10, 10, 110, 60, 20, 10);
    const Lines rr = r.Drawn();
    ASSERT_EQ(rr.size(), 10u);
    EXPECT_EQ(rr.front(), "20 832 m");
    EXPECT_EQ(rr.back(), "h");
    RunningDocument t;
    t.page().RawRotatedRectangle(0, 0, 10, 2, 90);
    EXPECT_EQ(t.Drawn(), (Lines{"0 0 m", "0 10 l", "-2 10 l", "-2 0 l", "0 0 l"}));
}

/* libharu's side of the library workload (library_workload.h).
 *   bench_library_haru PICTURE.jpg OUT.pdf [flate] */

#include "library_workload.h"

#include <hpdf.h>
#include <stdio.h>
#include <string.h>

/* Only prints the codes. Success is decided by the status that HPDF_SaveToFile returns. */
static void OnError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
    (void)data;
    fprintf(stderr, "bench_library_haru: libharu error %04X, detail %u\n", (unsigned)error,
            (unsigned)detail);
}

static void DrawPage(HPDF_Page page, HPDF_Font font, int pageNumber, HPDF_Image picture,
                     uint32_t* colours) {
    char text[64];
    /* Each page is set to A4 portrait before anything is drawn on it. */
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    /* All lines of a page share one text block. The workload's y values are passed to libharu
       unchanged. */
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, 10);
    for (int n = 0; n < WorkloadLines; ++n) {
        snprintf(text, sizeof text, "Line %d of page %d", n + 1, pageNumber);
        HPDF_Page_TextOut(page, (HPDF_REAL)WorkloadTextX(), (HPDF_REAL)WorkloadTextY(n), text);
    }
    HPDF_Page_EndText(page);
    /* Each segment is its own path with its own stroke, one stroke per segment as on the library
       side. */
    for (int i = 0; i < WorkloadSegments; ++i) {
        double x1, y1, x2, y2;
        WorkloadSegment(i, &x1, &y1, &x2, &y2);
        HPDF_Page_MoveTo(page, (HPDF_REAL)x1, (HPDF_REAL)y1);
        HPDF_Page_LineTo(page, (HPDF_REAL)x2, (HPDF_REAL)y2);
        HPDF_Page_Stroke(page);
    }
    for (int i = 0; i < WorkloadRects; ++i) {
        /* Three draws per rectangle in the order r, g, b, as on the library side. */
        const double r = WorkloadNextColour(colours), g = WorkloadNextColour(colours),
                     b = WorkloadNextColour(colours);
        double x, y, w, h;
        WorkloadRect(i, &x, &y, &w, &h);
        HPDF_Page_SetRGBFill(page, (HPDF_REAL)r, (HPDF_REAL)g, (HPDF_REAL)b);
        /* HPDF_Page_Rectangle takes an origin, a width and a height rather than two corners. */
        HPDF_Page_Rectangle(page, (HPDF_REAL)x, (HPDF_REAL)y, (HPDF_REAL)w, (HPDF_REAL)h);
        HPDF_Page_Fill(page);
    }
    HPDF_Page_DrawImage(page, picture, 50, 50, 400, 300);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: bench_library_haru PICTURE.jpg OUT.pdf [flate]\n");
        return 2;
    }
    HPDF_Doc pdf = HPDF_New(OnError, NULL);
    if (!pdf) return 1;
    /* HPDF_COMP_ALL compresses every stream libharu writes, not only the page contents. */
    if (argc > 3 && strcmp(argv[3], "flate") == 0) HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Font font = HPDF_GetFont(pdf, "Helvetica", NULL);
    /* Loaded once here and drawn on every page. */
    HPDF_Image picture = HPDF_LoadJpegImageFromFile(pdf, argv[1]);
    uint32_t colours = 1;
    for (int p = 1; p <= WorkloadPages; ++p)
        DrawPage(HPDF_AddPage(pdf), font, p, picture, &colours);
    /* The document is freed whether or not saving worked. The exit code reflects only the save
       status. */
    const HPDF_STATUS status = HPDF_SaveToFile(pdf, argv[2]);
    HPDF_Free(pdf);
    return status == HPDF_OK ? 0 : 1;
}

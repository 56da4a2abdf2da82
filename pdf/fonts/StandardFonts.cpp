/*
 * Holds the base names and ascents of the 14 standard fonts in two arrays that share one index, so
 * entry i of each describes one font: four per family, then Symbol and ZapfDingbats.
 */
#include "pdf/fonts/StandardFonts.h"

namespace folianth {

const char* const StandardFontNames[StandardFontCount] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

const int StandardFontAscents[StandardFontCount] = {728, 728, 728, 728, 613, 633,  613,
                                                    633, 693, 677, 694, 677, 1000, 1000};

} // namespace folianth

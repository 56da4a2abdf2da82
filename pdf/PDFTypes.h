/*
 * Declares the option enumerations and the two TEnumSet types built over them, which callers such
 * as CalcPermissions test with Contains.
 */
#pragma once
// The document's enumerations and small records.

#include "pdf/EnumSet.h"

namespace folianth {

enum TCompressionType { ctNone, ctFlate };
enum TPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum TPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum TViewerPreference {
    vpHideToolBar,
    vpHideMenuBar,
    vpHideWindowUI,
    vpFitWindow,
    vpCenterWindow
};
using TViewerPreferences = TEnumSet<TViewerPreference>;
enum TPDFVersion { v13, v14, v15, v16 };
// kl40 means revision 2 with 5-byte keys; kl128 means revision 3 with 16-byte keys.
enum TPDFKeyLength { kl40, kl128 };
// The declaration order sets no permission bit: CalcPermissions assigns each bit by name, and
// coPrintHi and the three after it count only with kl128.
enum TPDFCriptoOption {
    coPrint,
    coModifyStructure,
    coCopyInformation,
    coModifyAnnotation,
    coPrintHi,
    coFillAnnotation,
    coExtractInfo,
    coAssemble
};
using TPDFCtiptoOptions = TEnumSet<TPDFCriptoOption>;

} // namespace folianth

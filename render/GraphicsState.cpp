/*
 * Composes two PDF matrices so that the receiver applies first and the argument second.
 */
#include "render/GraphicsState.h"

namespace folianth {

TMatrix TMatrix::Then(const TMatrix& o) const {
    return {A * o.A + B * o.C, A * o.B + B * o.D,       C * o.A + D * o.C,
            C * o.B + D * o.D, E * o.A + F * o.C + o.E, E * o.B + F * o.D + o.F};
}

} // namespace folianth

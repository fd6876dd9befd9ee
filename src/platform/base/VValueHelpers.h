#pragma once

// Conversions and comparisons shared by the toolkit's single values (defined in VNumbers.cpp).

#include "platform/base/VValue.h"

namespace ulmo {

// Saturating conversions: out-of-range numbers give the nearest bound, NaN gives 0.
sLONG8 RealToLong8(Real inValue);
sLONG Long8ToLong(sLONG8 inValue);

// Total order of reals: NaN equals NaN and sorts before every number.
CompareResult CompareReals(Real inA, Real inB);

// When either value is null: true, with null equal to null and smaller than any value.
bool CompareNulls(const VValueSingle& inA, const VValueSingle& inB, CompareResult& outResult);

} // namespace ulmo

#pragma once

// Between language values and ODBC buffers: the C type, SQL type and column size a value
// kind is bound with, the kind a column of a SQL type is imported as, and the copies of a value
// cell into a buffer and back.

#include "values/LanguageValue.h"

#include <cmath>
#include <cstdint>
#include <limits>

class VODBCDatablock;

// On a UTF-16 connection the character types are the wide ones.
int16_t KindToCType(bool inUTF16, uBYTE inKind);
int16_t KindToSQLType(bool inUTF16, uBYTE inKind);
// The column size of a parameter for which the caller has none.
uint32_t ParameterColumnSize(int16_t inSQLType, uBYTE inKind);
// The kind a column of that SQL type is imported as; binary columns as pictures with
// inPicture. Big integers are 64-bit integers.
uBYTE SQLTypeToKind(int16_t inSQLType, bool inPicture);
bool IsCharacterSQLType(int16_t inSQLType);

// Stores the cell into row inRow of the block by the block's C type: 0, 1 when the block
// refuses it, 9915 for a picture cell without picture. Reals stored into integers are cut
// toward zero and clamped to the integer's range (NaN stores 0).
int16_t SetBlockFromLanguageValue(VODBCDatablock& ioBlock, const LanguageValue& inCell, uint16_t inRow);
// A real cut toward zero into the range of the integer type; NaN gives 0.
template<typename Integer>
Integer ClampRealToInteger(double inValue)
{
	if (std::isnan(inValue))
		return 0;
	const double truncated = std::trunc(inValue);
	if (truncated <= double(std::numeric_limits<Integer>::min()))
		return std::numeric_limits<Integer>::min();
	// The maximum of 64 bits is no double: 2^digits and above are out of range.
	if (truncated >= std::ldexp(1.0, std::numeric_limits<Integer>::digits))
		return std::numeric_limits<Integer>::max();
	return Integer(truncated);
}

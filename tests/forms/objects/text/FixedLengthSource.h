#pragma once
// A value source of a fixed-length text field of five characters.

#include "language/datasources/VDataSource_value.h"

namespace qztest {

class FixedLengthSource : public VDataSource_value {
public:
	using VDataSource_value::VDataSource_value;
	uBYTE GetKind(int16_t* outLength) override
	{
		const uBYTE kind = VDataSource_value::GetKind(outLength);
		if (outLength)
			*outLength = 5;
		return kind;
	}
};

} // namespace qztest

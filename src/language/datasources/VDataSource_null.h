#pragma once

// The source that designates nothing: reads give an undefined value (-1), writes are refused
// (-6) although IsWritable answers true, the kind is 5. A pointer that resolves to nothing
// reads through one.

#include "language/datasources/VDataSource.h"

class VDataSource_null : public VDataSource {
public:
	explicit VDataSource_null(uint32_t inFlags = kConvert)
		: VDataSource(inFlags)
	{}
	VDataSource_null(const VDataSource_null& inModel)
		: VDataSource(inModel.GetOptionFlags())
	{}
	VDataSource_null& operator=(const VDataSource_null&) = delete;

	VDataSource* Clone() const override { return new VDataSource_null(*this); }

protected:
	~VDataSource_null() override = default;
};

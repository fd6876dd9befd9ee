#pragma once

// What a command body builds on its stack to work on an array parameter in place: the
// array of the parameter's data source, written back to the caller's variable when the
// link ends, and only when it was changed.

#include "forms/datasources/VDataSource_array.h"

class VDataSource_array_link : public VDataSource_array {
public:
	// The parameter's data source (a variable, a method parameter or a wrapped value).
	explicit VDataSource_array_link(VDataSource* inParameter)
		: VDataSource_array(inParameter)
	{}
};

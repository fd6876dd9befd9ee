#pragma once

// What a command body builds on its stack to work on an array parameter in place: the
// array of the parameter's data source, written back to the caller's variable when the
// link ends, and only when it was changed. Linked to the call block, it raises the kind and
// resize errors on the call.

#include "language/datasources/VDataSource_array.h"

struct CommandCallBlock;

class VDataSource_array_link : public VDataSource_array {
public:
	// The parameter's data source (a variable, a method parameter or a wrapped value).
	explicit VDataSource_array_link(VDataSource* inParameter, CommandCallBlock* inBlock = nullptr)
		: VDataSource_array(inParameter)
		, fBlock(inBlock)
	{}

	// True when the array holds elements of the kind; otherwise raises 73 for the numeric
	// kinds (1, 8, 9), 72 for the pointer kinds (20, 41) and 52 for any other, and answers false.
	bool CheckElementKind(uBYTE inKind);
	// ResizeArrayChecked on the link's block.
	bool ResizeChecked(int32_t inSize, uBYTE inKind);

private:
	CommandCallBlock* const fBlock;
};

// The array resized to inSize elements of the kind (an element kind or an array kind), made
// of that kind when it is not; a text kind keeps a text array as it is and makes anything
// else a Unicode text array. A failure is reported on the block (when given); false then.
bool ResizeArrayChecked(VDataSource_array& ioArray, CommandCallBlock* ioBlock, int32_t inSize, uBYTE inKind);

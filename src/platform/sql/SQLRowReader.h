#pragma once

// The rows of a statement's result read in order, a row at a time: the SQL component's
// results and those of a remote server alike.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <cstdint>

namespace ulmo {
class VValueSingle;
}

class ISQLRowReader {
public:
	virtual ~ISQLRowReader() = default;
	// False when there is no next row (or it could not be read: GetError).
	virtual bool Next() = 0;
	virtual int32_t CountColumns() const = 0;
	// The value of a column (0-based) of the row, valid until the next row; null for NULL.
	virtual const ulmo::VValueSingle* GetValue(int32_t inColumn) = 0;
	virtual ulmo::VError GetError() const { return ulmo::VE_OK; }
	// The name of a column (0-based) of the result.
	virtual ulmo::VString GetColumnName(int32_t inColumn) const = 0;
};

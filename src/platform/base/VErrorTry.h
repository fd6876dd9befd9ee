#pragma once

// QZ_TRY(expression): evaluates an expression that answers an error code (a VError, or a
// language error number) and, when it is not 0 (VE_OK), returns that code from the enclosing
// function at once. It spells the "stop at the first failure" chains in one line each.

#define QZ_TRY(expression) \
	do { \
		if (auto qzTryError_ = (expression); qzTryError_ != 0) \
			return qzTryError_; \
	} while (false)

#pragma once

// QZ_TRY(expression): evaluates an expression that answers an error code (a VError, or a
// language error number) or an ErrorOr. A failure (a code that is not 0, an ErrorOr that holds
// an error) is returned from the enclosing function at once; otherwise an ErrorOr's value is
// the macro's value: `VString name = QZ_TRY(ReadName(stream));`. It spells the "stop at the
// first failure" chains in one line each.

#include "platform/base/VErrorOr.h"

#define QZ_TRY(expression) \
	({ \
		auto&& qzTryResult_ = (expression); \
		if (::qz_try::Failed(qzTryResult_)) \
			return ::qz_try::FailureOf(qzTryResult_); \
		::qz_try::ValueOf(static_cast<decltype(qzTryResult_)&&>(qzTryResult_)); \
	})

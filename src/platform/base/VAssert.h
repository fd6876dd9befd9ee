#pragma once

// Checks of what the code itself holds true (never of input: input errors are error objects).
// QZ_VERIFY(condition) checks in every build; QZ_ASSERT(condition) in the sanitizer and debug
// builds only, and otherwise compiles its condition without evaluating it. A failed check
// writes the condition, file, line and function to stderr and aborts.

namespace ulmo {

[[noreturn]] void QzCheckFailed(const char* inCondition, const char* inFile, int inLine, const char* inFunction);

} // namespace ulmo

#define QZ_VERIFY(condition) \
	(static_cast<bool>(condition) ? static_cast<void>(0) \
								  : ::ulmo::QzCheckFailed(#condition, __FILE__, __LINE__, __func__))

#if defined(QZ_SANITIZE) || !defined(NDEBUG)
#define QZ_ASSERTS_ON 1
#define QZ_ASSERT(condition) QZ_VERIFY(condition)
#else
#define QZ_ASSERTS_ON 0
#define QZ_ASSERT(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif

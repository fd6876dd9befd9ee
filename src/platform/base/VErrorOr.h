#pragma once

// ErrorOr<T>: a function's result that is either a value or the VError that stopped it.
// A failure is made explicit (VFailure), so that an ErrorOr of a number never takes an error
// code for a value. QZ_TRY (VErrorTry.h) unwraps one: the value, or the failure returned from
// the enclosing function at once.

#include "platform/base/VAssert.h"
#include "platform/base/VTypes.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace qz_try {
template <class Code>
class CodeFailure;
}

namespace ulmo {

// A failed result: a code that is never VE_OK. Converts to the code for functions that answer
// a VError.
class VFailure {
public:
	explicit VFailure(VError inCode)
		: fCode(inCode)
	{
		QZ_VERIFY(inCode != VE_OK);
	}
	VError GetCode() const { return fCode; }
	operator VError() const { return fCode; }

private:
	VError fCode;
};

template <class T>
class [[nodiscard]] ErrorOr {
	static_assert(!std::is_reference_v<T>, "an ErrorOr holds a value");

public:
	ErrorOr(const T& inValue)
		: fState(std::in_place_index<0>, inValue)
	{}
	ErrorOr(T&& inValue)
		: fState(std::in_place_index<0>, std::move(inValue))
	{}
	// An integer of another type is refused: a VError returned by mistake would become a value.
	template <class U>
		requires(std::is_integral_v<U> && !std::is_same_v<U, T>)
	ErrorOr(U) = delete;
	// Any other value that converts to T (a derived pointer, a text literal).
	template <class U>
		requires(std::is_convertible_v<U &&, T> && !std::is_integral_v<std::remove_cvref_t<U>> && !std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, VFailure>
			&& !std::is_same_v<std::remove_cvref_t<U>, qz_try::CodeFailure<VError>>)
	ErrorOr(U&& inValue)
		: fState(std::in_place_index<0>, T(std::forward<U>(inValue)))
	{}
	ErrorOr(VFailure inFailure)
		: fState(std::in_place_index<1>, inFailure)
	{}
	// A failed VError passed on by QZ_TRY.
	ErrorOr(const qz_try::CodeFailure<VError>& inFailure);

	bool IsError() const { return fState.index() == 1; }
	explicit operator bool() const { return !IsError(); }
	// VE_OK for a value.
	VError GetError() const { return IsError() ? std::get<1>(fState).GetCode() : VE_OK; }

	// The value; asking a failure for its value is a fault of the caller.
	T& GetValue() &
	{
		QZ_VERIFY(!IsError());
		return std::get<0>(fState);
	}
	const T& GetValue() const&
	{
		QZ_VERIFY(!IsError());
		return std::get<0>(fState);
	}
	T GetValue() &&
	{
		QZ_VERIFY(!IsError());
		return std::move(std::get<0>(fState));
	}
	T ReleaseValue() { return std::move(*this).GetValue(); }
	// The value, or the given one for a failure.
	T ValueOr(T inOtherwise) const& { return IsError() ? std::move(inOtherwise) : std::get<0>(fState); }

	T* operator->() { return &GetValue(); }
	const T* operator->() const { return &GetValue(); }

private:
	std::variant<T, VFailure> fState;
};

// A result without a value: VE_OK or the failure.
template <>
class [[nodiscard]] ErrorOr<void> {
public:
	ErrorOr() = default;
	ErrorOr(VFailure inFailure)
		: fError(inFailure.GetCode())
	{}
	ErrorOr(const qz_try::CodeFailure<VError>& inFailure);
	bool IsError() const { return fError != VE_OK; }
	explicit operator bool() const { return !IsError(); }
	VError GetError() const { return fError; }

private:
	VError fError = VE_OK;
};

} // namespace ulmo

// QZ_TRY's view of what it is given: an error code (any integer, 0 is success) or an ErrorOr.
namespace qz_try {

template <class Code>
	requires std::is_integral_v<std::remove_cvref_t<Code>>
bool Failed(const Code& inCode) { return inCode != 0; }
// A failed code on its way out of the enclosing function: it converts to its own type only, and
// a VError to an ErrorOr, never to an ErrorOr's value.
template <class Code>
class CodeFailure {
public:
	explicit CodeFailure(Code inCode)
		: fCode(inCode)
	{}
	operator Code() const { return fCode; }
	Code GetCode() const { return fCode; }

private:
	Code fCode;
};

template <class Code>
	requires std::is_integral_v<std::remove_cvref_t<Code>>
CodeFailure<std::remove_cvref_t<Code>> FailureOf(const Code& inCode) { return CodeFailure<std::remove_cvref_t<Code>>(inCode); }
template <class Code>
	requires std::is_integral_v<std::remove_cvref_t<Code>>
void ValueOf(Code&&) {}

template <class T>
bool Failed(const ulmo::ErrorOr<T>& inResult) { return inResult.IsError(); }
template <class T>
ulmo::VFailure FailureOf(const ulmo::ErrorOr<T>& inResult) { return ulmo::VFailure(inResult.GetError()); }
template <class T>
T ValueOf(ulmo::ErrorOr<T>&& inResult) { return std::move(inResult).GetValue(); }
template <class T>
T ValueOf(ulmo::ErrorOr<T>& inResult) { return std::move(inResult).GetValue(); }
inline void ValueOf(ulmo::ErrorOr<void>&&) {}
inline void ValueOf(ulmo::ErrorOr<void>&) {}

} // namespace qz_try

template <class T>
ulmo::ErrorOr<T>::ErrorOr(const qz_try::CodeFailure<VError>& inFailure)
	: fState(std::in_place_index<1>, VFailure(inFailure.GetCode()))
{}

inline ulmo::ErrorOr<void>::ErrorOr(const qz_try::CodeFailure<VError>& inFailure)
	: fError(VFailure(inFailure.GetCode()).GetCode())
{}

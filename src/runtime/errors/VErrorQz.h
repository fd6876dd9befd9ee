#pragma once

// The language's error objects. Codes are 64-bit: the component signature in the high half
// ("QzRT" for the language runtime), the signed number in the low half. Language error
// numbers are signed 16-bit values sign-extended into the low half.

#include "platform/base/VErrorBase.h"

#include <vector>

constexpr ulmo::OsType kCOMPONENT_QZRT = ulmo::MakeOsType("QzRT");
constexpr ulmo::OsType kCOMPONENT_WIN32 = ulmo::MakeOsType("WI32");
constexpr ulmo::OsType kCOMPONENT_PW32 = ulmo::MakeOsType("PW32");

// A language error code: the number cut to 16 bits and sign-extended, under "QzRT".
constexpr ulmo::VError MakeLanguageError(ulmo::sLONG inNumber)
{
	return ulmo::MakeVError(kCOMPONENT_QZRT, ulmo::sLONG(ulmo::sWORD(ulmo::uWORD(ulmo::uLONG(inNumber) & 0xFFFF))));
}

// The language error number a code of "QzRT" carries; 0 for VE_OK or a code of another
// component.
constexpr int16_t LanguageErrorNumberOf(ulmo::VError inError)
{
	return ulmo::ERRCODE_FROM_VERROR(inError) == kCOMPONENT_QZRT ? int16_t(ulmo::NATIVE_ERRCODE_FROM_VERROR(inError)) : int16_t(0);
}

// The answer of the runtime error dialog.
enum ErrorActionCode : ulmo::sLONG {
	EAC_None = 0,
	EAC_Trace = 1,
	EAC_Abort = 2,
	EAC_Continue = 3,
	EAC_Edit = 4,
	EAC_Debug = 5
};

// An error with the standard text of its number, the bag's placeholders filled in, and a
// detail in parentheses.
class VErrorQz_generic : public ulmo::VErrorBase {
public:
	// The parameters, when given, are cloned.
	VErrorQz_generic(ulmo::VError inError, const ulmo::VString& inMessage, const ulmo::VString& inDetail, const ulmo::VValueBag* inParameters = nullptr);
	// A new error of the language runtime numbered inNumber cut to 16 bits (70000 gives 4464),
	// its action text inAction (also when empty) and its detail inExtra.
	static VErrorQz_generic* MakeNumbered(ulmo::sLONG inNumber, const ulmo::VString& inAction, const ulmo::VString& inExtra);
	const ulmo::VString& GetDetail() const { return fDetail; }
	void GetErrorDescription(ulmo::VString& outText) const override;

private:
	ulmo::VString fDetail;
};

// An error found in a formula: its text (none when there is no formula) and the character
// range of the error in it (-1 when unknown).
class VErrorQz_formula : public ulmo::VErrorBase {
public:
	explicit VErrorQz_formula(ulmo::VError inError);
	VErrorQz_formula(ulmo::VError inError, const ulmo::VString& inFormula, ulmo::sLONG inBegin, ulmo::sLONG inEnd);

	bool HasFormula() const { return fHasFormula; }
	const ulmo::VString& GetFormula() const { return fFormula; }
	ulmo::sLONG GetErrorBegin() const { return fBegin; }
	ulmo::sLONG GetErrorEnd() const { return fEnd; }
	void SetFormula(const ulmo::VString& inFormula, ulmo::sLONG inBegin, ulmo::sLONG inEnd);

private:
	ulmo::VString fFormula;
	bool fHasFormula = false;
	ulmo::sLONG fBegin = -1;
	ulmo::sLONG fEnd = -1;
};

// A syntax error: the object it names (0 for none) and the kinds of tokens that were expected.
class VSyntaxErrorQz : public VErrorQz_formula {
public:
	VSyntaxErrorQz(ulmo::VError inError, ulmo::sLONG inNameReference, std::vector<ulmo::uBYTE> inExpected = {});
	ulmo::sLONG GetNameReference() const { return fNameReference; }
	const std::vector<ulmo::uBYTE>& GetExpectedTokens() const { return fExpected; }
	void GetErrorDescription(ulmo::VString& outText) const override;

private:
	ulmo::sLONG fNameReference;
	std::vector<ulmo::uBYTE> fExpected;
};

class VErrorQz_SQL : public VErrorQz_formula {
public:
	VErrorQz_SQL(ulmo::VError inError, const ulmo::VString& inDescription);
	void GetErrorDescription(ulmo::VString& outText) const override { outText = fDescription; }

private:
	ulmo::VString fDescription;
	ulmo::VString fSecondText;
};

class VErrorQz_Web : public VErrorQz_formula {
public:
	// Every "^0" of the description becomes inParam0, every "^1" inParam1.
	VErrorQz_Web(ulmo::VError inError, const ulmo::VString& inDescription, const ulmo::VString& inParam0);
	VErrorQz_Web(ulmo::VError inError, const ulmo::VString& inDescription, const ulmo::VString& inParam0, const ulmo::VString& inParam1);
	void GetErrorDescription(ulmo::VString& outText) const override { outText = fDescription; }

private:
	ulmo::VString fDescription;
};

class VErrorQz_odbc : public ulmo::VErrorBase {
public:
	VErrorQz_odbc(ulmo::VError inError, ulmo::sLONG inNativeError, const ulmo::VString& inMessage, const ulmo::VString& inAction);
	ulmo::sLONG GetNativeError() const { return fNativeError; }
	void GetErrorDescription(ulmo::VString& outText) const override;

private:
	ulmo::sLONG fNativeError;
	ulmo::VString fMessage;
};

// A runtime error of compiled code: numbers -20001 and below.
class VErrorQz_compiler_runtime : public ulmo::VErrorBase {
public:
	explicit VErrorQz_compiler_runtime(ulmo::VError inError)
		: VErrorBase(inError)
	{}
	void GetErrorDescription(ulmo::VString& outText) const override;
};

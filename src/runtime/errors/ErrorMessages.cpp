/*
 * Turns error numbers into texts, and toolkit or Windows errors into classic language numbers.
 * GetLanguageErrorText tries the language's own lists, then GetErrorMessageText, then an XLIFF key
 * for negative numbers; a generic text with the number stands in when these fail. VErrorLocalizer
 * puts the same lookup behind the errors of its component once Install has run. In the other
 * direction, MapErrorToLanguageCode reads the current task's error stack before it turns to the
 * toolkit table.
 */
#include "runtime/errors/ErrorMessages.h"

#include "runtime/RuntimeHooks.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstdlib>

using namespace ulmo;

namespace {

// Item (index + 1) of the standard error texts for the numbers that have their own text.
struct StandardText {
	sLONG fNumber;
	sLONG fIndex;
};
// Matched by magnitude, so 43 and -43 both find index 8, item 9 of the list. Numbers may share a
// text: 44 and 46 do, as do 47 and 49.
constexpr StandardText kStandardTexts[] = {
	{ 17, 20 }, { 27, 21 }, { 33, 1 }, { 34, 2 }, { 35, 48 }, { 36, 3 }, { 37, 4 }, { 38, 49 },
	{ 39, 5 }, { 40, 6 }, { 42, 7 }, { 43, 8 }, { 44, 9 }, { 45, 10 }, { 46, 9 }, { 47, 11 },
	{ 48, 12 }, { 49, 11 }, { 51, 50 }, { 54, 51 }, { 108, 22 }, { 120, 52 }, { 124, 53 },
	{ 128, 23 }, { 200, 46 }, { 201, 47 }, { 1000, 18 }, { 4100, 24 }, { 4101, 25 },
	{ 8150, 26 }, { 8151, 27 }
};

void GenericText(sLONG inNumber, VString& outText)
{
	outText.Clear();
	GetListStringOrId(kStandardErrorTextsList, 1, outText);
	outText.AppendLong(inNumber);
}

// Registered by address in Install, so it has to live as long as the program.
VErrorLocalizer sLocalizer;

} // namespace

bool GetErrorMessageText(sLONG inNumber, VString& outText)
{
	outText.Clear();
	// Signed and unsigned readings of the same 16 bits meet here: 65493 becomes -43.
	sLONG n = sWORD(uWORD(uLONG(inNumber) & 0xFFFF));
	sLONG a = std::abs(n);
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	if (a < 9001) {
		for (const StandardText& entry : kStandardTexts)
			if (entry.fNumber == a) {
				if (manager && manager->LookupListString(kStandardErrorTextsList, entry.fIndex + 1, outText))
					return true;
				// Never an empty message: without the text the number at least shows.
				GenericText(n, outText);
				return false;
			}
		GenericText(n, outText);
		return false;
	}
	bool found = manager && manager->ResolveReference(VString::Printf(":xliff:Error%d", int(n)), nullptr, nullptr, outText);
	if (!found)
		outText = VString::Printf("Error %d", int(n));
	if (outText.IsEmpty())
		GenericText(n, outText);
	return found;
}

bool GetLanguageErrorText(sLONG inNumber, VString& outText)
{
	sLONG n = sWORD(uWORD(uLONG(inNumber) & 0xFFFF));
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	if (n > 0 && manager) {
		VString text;
		// 53 reads item 53 of the first texts, 1003 item 3 of those above 1000. An empty text
		// counts as missing.
		if ((n > 999 ? manager->LookupListString(kErrorTextsAbove1000List, n - 1000, text) : manager->LookupListString(kErrorTextsList, n, text)) && !text.IsEmpty()) {
			outText = text;
			return true;
		}
	}
	if (GetErrorMessageText(inNumber, outText))
		return true;
	// A system number without a standard text may have a text of its own, as from -9001 on.
	VString text;
	// outText already holds the generic text, so this lookup fills a local and a failure leaves
	// that text in place. -50, absent from the standard table, gets its chance here.
	if (n < 0 && manager && manager->GetXliffString(VString::Printf("Error%d", int(n)), text) && !text.IsEmpty()) {
		outText = text;
		return true;
	}
	return false;
}

sWORD MapToolkitErrorNumber(sLONG inNumber)
{
	switch (inNumber) {
		case 5: return -45;
		case 100: return kErrorMemoryFull;
		case 200: return -39;
		case 401: return -192;
		case 600: return -43;
		case 614: return -37;
		case 650: return -120;
		case 651: return -47;
		case 658: return -34;
		default: return 0;
	}
}

// Zero alone gives 0. Any number not listed, such as 2, becomes -43, so a nonzero Windows error
// always yields a classic number.
sWORD MapWindowsErrorNumber(sLONG inNumber)
{
	switch (inNumber) {
		case 0: return 0;
		case 3: return -120;
		case 4: return -42;
		case 5: return -54;
		case 15:
		case 123:
		case 161: return -37;
		case 19: return -44;
		case 32: return -49;
		case 33: return -45;
		case 80:
		case 183: return -48;
		case 131: return -40;
		default: return -43;
	}
}

sWORD MapErrorToLanguageCode(VError inError)
{
	if (inError == VE_OK)
		return 0;
	sWORD result = 0;
	VErrorTaskContext* task = VErrorTaskContext::GetCurrent();
	if (VErrorContext* context = task ? task->GetContext() : nullptr; context && !context->IsEmpty()) {
		// A copy: mapping must not see errors pushed meanwhile by another fiber.
		VErrorStack stack = context->GetErrorStack();
		bool reached = false;
		// Walks from the end of the stack and ignores Windows errors met before inError itself.
		// With toolkit error 600 pushed after Windows error 32 the result is -49, where the
		// toolkit table alone would say -43.
		for (auto it = stack.rbegin(); it != stack.rend() && result == 0; ++it) {
			VErrorBase* error = it->Get();
			reached = reached || error->GetError() == inError;
			if (reached && error->GetComponentSignature() == kCOMPONENT_WIN32)
				result = MapWindowsErrorNumber(error->GetErrorNumber());
		}
	}
	if (result == 0 && ERRCODE_FROM_VERROR(inError) == kCOMPONENT_ULMO)
		result = MapToolkitErrorNumber(NATIVE_ERRCODE_FROM_VERROR(inError));
	return result == 0 ? -1 : result;
}

sWORD GetLanguageErrorCode(const VErrorContext* inContext)
{
	if (!inContext || inContext->IsEmpty())
		return 0;
	// Only the two ends are looked at; a component error between them does not count and gives -1.
	for (const VErrorBase* error : { inContext->GetLast(), inContext->GetFirst() })
		if (error->GetComponentSignature() == kCOMPONENT_QZRT)
			return sWORD(uWORD(uLONG(error->GetErrorNumber()) & 0xFFFF));
	return -1;
}

void GetFormulaErrorInfo(VDBLanguageContext* inContext, const VErrorBase* inError, VString& outText, sLONG& outBegin, sLONG& outEnd)
{
	outText.Clear();
	outBegin = outEnd = -1;
	if (auto* formula = dynamic_cast<const VErrorQz_formula*>(inError)) {
		outText = formula->GetFormula();
		outBegin = formula->GetErrorBegin();
		outEnd = formula->GetErrorEnd();
		if (formula->HasFormula())
			return;
	}
	// Undoes the range taken from a formula error that carries no formula: its positions would not
	// belong to the text fetched next.
	outBegin = outEnd = -1;
	if (!(inContext && GetRuntimeLanguage().GetCurrentFormulaText(inContext, outText)))
		outText.Clear();
}

bool VErrorLocalizer::Localize(sLONG inNumber, VString& outText)
{
	if (GetLanguageErrorText(inNumber, outText))
		return true;
	VString text;
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	bool found = manager && (inNumber > 999 ? manager->LookupListString(kErrorTextsAbove1000List, inNumber - 1000, text) : manager->LookupListString(kErrorTextsList, inNumber, text));
	if (found)
		outText = text;
	return true;
}

bool VErrorLocalizer::LocalizeErrorMessage(VError inError, VString& outMessage)
{
	return Localize(NATIVE_ERRCODE_FROM_VERROR(inError), outMessage);
}

void VErrorLocalizer::Install()
{
	VErrorBase::RegisterLocalizer(kCOMPONENT_QZRT, &sLocalizer);
}

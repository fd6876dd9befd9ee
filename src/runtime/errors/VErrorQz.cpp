/*
 * Builds the description texts of the language's error objects. Generic, syntax and compiled-code
 * errors keep only their number and details, and look the text up in the localized lists each time
 * GetErrorDescription is called. Web errors instead complete their text in the constructor, and
 * ODBC errors join the native number and message on demand.
 */
#include "runtime/errors/VErrorQz.h"

#include "platform/base/VValueBag.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

VErrorQz_generic::VErrorQz_generic(VError inError, const VString& inMessage, const VString& inDetail, const VValueBag* inParameters)
	: VErrorBase(inError, inParameters)
	, fDetail(inDetail)
{
	// Given parameters but an empty message, the action description is left unset here, so an
	// empty text does not replace one the parameters may carry.
	if (!inMessage.IsEmpty() || !inParameters)
		SetActionDescription(inMessage);
}

VErrorQz_generic* VErrorQz_generic::MakeNumbered(sLONG inNumber, const VString& inAction, const VString& inExtra)
{
	auto* error = new VErrorQz_generic(MakeLanguageError(inNumber), inAction, inExtra);
	error->SetActionDescription(inAction);
	return error;
}

void VErrorQz_generic::GetErrorDescription(VString& outText) const
{
	GetLanguageErrorText(GetErrorNumber(), outText);
	// The placeholders are filled before the detail is added, so anything in the detail that looks
	// like a placeholder stays as it is.
	if (const VValueBag* bag = GetBag())
		outText.Format(*bag);
	if (!fDetail.IsEmpty()) {
		outText += " (";
		outText += fDetail;
		outText += ")";
	}
}

VErrorQz_formula::VErrorQz_formula(VError inError)
	: VErrorBase(inError)
{}

VErrorQz_formula::VErrorQz_formula(VError inError, const VString& inFormula, sLONG inBegin, sLONG inEnd)
	: VErrorBase(inError)
{
	SetFormula(inFormula, inBegin, inEnd);
}

void VErrorQz_formula::SetFormula(const VString& inFormula, sLONG inBegin, sLONG inEnd)
{
	fFormula = inFormula;
	// Set even for an empty text: HasFormula tells an empty formula from none at all.
	fHasFormula = true;
	fBegin = inBegin;
	fEnd = inEnd;
}

VSyntaxErrorQz::VSyntaxErrorQz(VError inError, sLONG inNameReference, std::vector<uBYTE> inExpected)
	: VErrorQz_formula(inError)
	, fNameReference(inNameReference)
	, fExpected(std::move(inExpected))
{
}

void VSyntaxErrorQz::GetErrorDescription(VString& outText) const
{
	outText.Clear();
	sLONG number = GetErrorNumber();
	// Without a manager, numbers below 1000 take their text from GetErrorMessageText.
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	// Expected tokens take precedence over the number. Entry 3 of the framing list opens the
	// sentence, 5 separates the names and 4 closes it.
	if (!fExpected.empty()) {
		VString text;
		GetListStringOrId(kSyntaxFramingList, 3, text);
		outText += text;
		bool written = false;
		for (uBYTE token : fExpected) {
			// Nothing separates names until one is written: for the tokens 0, 7, 9 the text is
			// opening, name 7, separator, name 9, closing.
			if (written) {
				GetListStringOrId(kSyntaxFramingList, 5, text);
				outText += text;
			}
			if (token != 0) {
				text.Clear();
				GetListStringOrId(kTokenNamesList, token, text);
				outText += text;
				written = true;
			}
		}
		GetListStringOrId(kSyntaxFramingList, 4, text);
		outText += text;
	} else if (number >= 1000) {
		// The second list counts from 1000: error 1012 reads its entry 12.
		GetListStringOrId(kErrorTextsAbove1000List, number - 1000, outText);
		VString name;
		if (fNameReference != 0 && GetRuntimeLanguage().GetReferencedObjectName(fNameReference, name)) {
			// The caret marks the place of the object's name; it stays in the text when there is
			// no reference or the name is not found.
			VIndex caret = outText.FindUniChar('^');
			if (caret > 0)
				outText.Replace(name, caret, 1);
		}
	} else if (!(manager && number > 0 && manager->LookupListString(kErrorTextsList, number, outText)))
		GetErrorMessageText(number, outText);
}

VErrorQz_SQL::VErrorQz_SQL(VError inError, const VString& inDescription)
	: VErrorQz_formula(inError)
	, fDescription(inDescription)
{}

VErrorQz_Web::VErrorQz_Web(VError inError, const VString& inDescription, const VString& inParam0)
	: VErrorQz_formula(inError)
	, fDescription(inDescription)
{
	fDescription.ExchangeRawString("^0", inParam0);
}

VErrorQz_Web::VErrorQz_Web(VError inError, const VString& inDescription, const VString& inParam0, const VString& inParam1)
	: VErrorQz_formula(inError)
	, fDescription(inDescription)
{
	fDescription.ExchangeRawString("^0", inParam0);
	fDescription.ExchangeRawString("^1", inParam1);
}

VErrorQz_odbc::VErrorQz_odbc(VError inError, sLONG inNativeError, const VString& inMessage, const VString& inAction)
	: VErrorBase(inError)
	, fNativeError(inNativeError)
	, fMessage(inMessage)
{
	SetActionDescription(inAction);
}

void VErrorQz_odbc::GetErrorDescription(VString& outText) const
{
	// Native error 208 with the message "No table" reads "ODBC error 208. No table".
	outText = fNativeError == 9918 ? "SQL error " : "ODBC error ";
	outText.AppendLong(fNativeError);
	outText += ". ";
	outText += fMessage;
}

void VErrorQz_compiler_runtime::GetErrorDescription(VString& outText) const
{
	outText.Clear();
	// The negative number becomes a positive list index: -20001 reads entry 1, -20015 entry 15.
	GetListStringOrId(kCompiledCodeErrorsList, -GetErrorNumber() - 20000, outText);
}

// Form fields of a web request assigned to the process variables of the same names.

#include "web/server/VWebMessage.h"

#include "language/context/VDBLanguageContext.h"
#include "language/objects/VQzVariables.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/wire/http/VMIMEMessage.h"
#include "web/server/ValueCellText.h"
#include "web/server/VWebSettings.h"

#include <string>

using namespace ulmo;

namespace {

// Letters, digits and "_", not beginning with a digit, at most 31 characters: a name that
// can only designate a variable, never an expression, a field or an interprocess variable.
bool IsPlainVariableName(const std::string& inName)
{
	if (inName.empty() || inName.size() > 31 || (inName[0] >= '0' && inName[0] <= '9'))
		return false;
	for (char c : inName)
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
			return false;
	return true;
}

bool IsFormNameNoCase(const std::string& inA, const char* inB)
{
	std::string b(inB);
	if (inA.size() != b.size())
		return false;
	for (size_t i = 0; i < b.size(); ++i)
		if (std::tolower(uBYTE(inA[i])) != std::tolower(uBYTE(b[i])))
			return false;
	return true;
}

void AssignCell(VDBLanguageContext* inContext, const uBYTE* inPascalName, const VValueSingle& inValue)
{
	VLanguageParameterList cells(2, lkUndefined);
	if (cells.SetVValue(1, inValue) != VE_OK)
		return;
	if (const LanguageValue* cell = cells.GetCell(1))
		(void)inContext->AssignVariableFor(kProcessScope, inPascalName, 0, *cell);
}

// The text as the variable's kind reads it.
void AssignTextToVariable(VDBLanguageContext* inContext, const uBYTE* inPascalName, uBYTE inKind, const VString& inText)
{
	VLanguageParameterList cells(2, lkUndefined);
	TextToValueCell(inText, inKind, cells, 1);
	if (const LanguageValue* cell = cells.GetCell(1))
		(void)inContext->AssignVariableFor(kProcessScope, inPascalName, 0, *cell);
}

// The file's name line, its type line, an empty line, then its bytes as they came.
void StoreFilePartInBlob(VDBLanguageContext* inContext, const uBYTE* inPascalName, const VMIMEMessagePart& inPart)
{
	std::string bytes = ";filename=\"" + inPart.GetFileName().ToUTF8() + "\"\r\n";
	bytes += "Content-Type: " + inPart.GetMediaType().ToUTF8() + "\r\n\r\n";
	bytes += inPart.GetData();
	AssignCell(inContext, inPascalName, VBlobWithPtr(bytes.data(), bytes.size()));
}

} // namespace

void AssignFormVariable(const VMIMEMessagePart& inPart, VDBLanguageContext* inContext)
{
	if (!inContext)
		return;
	const std::string name = inPart.GetName().ToUTF8();
	if (!IsPlainVariableName(name))
		return;
	uBYTE pascal[32];
	pascal[0] = uBYTE(name.size());
	std::copy(name.begin(), name.end(), pascal + 1);
	if (IsFormNameNoCase(name, "OK")) {
		const uBYTE ok[] = { 2, 'O', 'K' };
		AssignCell(inContext, ok, VBoolean(inPart.GetSize() != 0));
		return;
	}
	// Only a variable the process has already (declared by "compiler_web", for example).
	LanguageValue current {};
	current.fKind = lkUndefined;
	if (inContext->CopyVariableValue(kProcessScope, pascal, 0, current) != 0)
		return;
	const uBYTE kind = current.fKind;
	ClearLanguageValue(current);
	if (kind == lkBlob) {
		StoreFilePartInBlob(inContext, pascal, inPart);
		return;
	}
	CharSet charSet = inPart.GetCharSet() != VTC_UNKNOWN ? inPart.GetCharSet() : VWebSettings::Get().GetCharacterSet();
	VString text;
	if (!text.FromBlock(inPart.GetData().data(), inPart.GetData().size(), charSet))
		return;
	AssignTextToVariable(inContext, pascal, kind, text);
}

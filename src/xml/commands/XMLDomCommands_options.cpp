// The XML option commands: the output options of a DOM document (by one of its node
// references) or of a SAX writer (by its document reference, made when there is none), and
// the process's permission to resolve external entities.

#include "xml/commands/XMLDomCommands.h"
#include "xml/commands/XMLSaxCommands.h"

#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "xml/dom/VXMLMgr.h"
#include "xml/sax/XMLQzSaxWriter.h"

#include <array>

using namespace ulmo;

namespace {

// Sizes the slot array and bounds the selector test and the loops. A further option also needs its
// own case in GetXmlOptionValue, where the default answers for selector 8.
constexpr int32_t kXmlOptionCount = 8;
constexpr int32_t kXmlOptionRefused = -9919;
constexpr int32_t kXmlOptionNoDocument = -9915;

// Per selector (index 1 to 8): the value or the variable's parameter number; 0 when the
// selector was not named.
using XmlOptionSlots = std::array<int32_t, kXmlOptionCount + 1>;

// 0 is outside both ranges, which is what lets a slot of 0 mean that the selector was not named.
bool IsXmlOptionValueInRange(int32_t inSelector, int32_t inValue)
{
	if (inSelector == 2 || inSelector == 3)
		return inValue >= 1 && inValue <= 5;
	return inValue == 1 || inValue == 2;
}

// The callers allow selector 8 for DOM documents and refuse it for a SAX writer.
bool IsXmlOptionSelector(int32_t inSelector, bool inAllowStrictNames)
{
	return inSelector >= 1 && inSelector <= kXmlOptionCount && (inSelector != 8 || inAllowStrictNames);
}

// Reads and checks all pairs before any setting is touched, so one bad pair refuses the whole
// call. If a selector is named twice, the later value wins.
int32_t CollectOptionValues(CommandCallBlock& ioBlock, bool inAllowStrictNames, XmlOptionSlots& outValues)
{
	outValues.fill(0);
	// A selector without a partner is ignored: with four parameters the pair 2 and 3 is read and
	// parameter 4 is not.
	for (int32_t i = 2; i + 1 <= ioBlock.count; i += 2) {
		int32_t selector = GetParamLong(ioBlock, i);
		int32_t value = GetParamLong(ioBlock, i + 1);
		if (!IsXmlOptionSelector(selector, inAllowStrictNames) || !IsXmlOptionValueInRange(selector, value))
			return kXmlOptionRefused;
		outValues[size_t(selector)] = value;
	}
	return 0;
}

// Stores where the variable stands, not what it holds: a selector in parameter 4 puts 5 in its
// slot. For a selector named twice, the later variable alone is filled.
int32_t CollectOptionVariables(CommandCallBlock& ioBlock, bool inAllowStrictNames, XmlOptionSlots& outVariables)
{
	outVariables.fill(0);
	for (int32_t i = 2; i + 1 <= ioBlock.count; i += 2) {
		int32_t selector = GetParamLong(ioBlock, i);
		if (!IsXmlOptionSelector(selector, inAllowStrictNames))
			return kXmlOptionRefused;
		outVariables[size_t(selector)] = i + 1;
	}
	return 0;
}

bool AnyXmlOptionNamed(const XmlOptionSlots& inSlots)
{
	for (int32_t selector = 1; selector <= kXmlOptionCount; ++selector)
		if (inSlots[size_t(selector)] != 0)
			return true;
	return false;
}

// The stored value of a selector as 1096 gives it back.
int32_t GetXmlOptionValue(const VXMLSettings& inSettings, const VXMLMgr* inManager, int32_t inSelector)
{
	// Switches are given back as 1 for on and 2 for off, except selector 5, where the prefix being
	// on gives 2. Selector 7 belongs to the process's manager rather than the settings, and a
	// missing manager reads as off.
	switch (inSelector) {
	case 1: return inSettings.GetStringEncoding();
	case 2: return inSettings.GetDateEncoding();
	case 3: return inSettings.GetTimeEncoding();
	case 4: return inSettings.GetIndent() ? 1 : 2;
	case 5: return inSettings.GetDataURIPrefix() ? 2 : 1;
	case 6: return inSettings.GetPicturesAsPNG() ? 1 : 2;
	case 7: return inManager && inManager->GetResolveExternalEntities() ? 1 : 2;
	default: return inSettings.GetStrictNameCompare() ? 1 : 2;
	}
}

// The command's target: the SAX writer of a document reference (a time value), made when
// there is none, or the DOM document of a node reference.
struct XmlOptionTarget {
	bool fSaxTarget = false;
	XMLQzSaxWriter* fWriter = nullptr;
	XMLQzDoc* fDocument = nullptr;
	int32_t fStatus = 0; // making the writer

	// Null when neither a writer nor a document was found; the commands must test for it before
	// using the settings.
	VXMLSettings* GetSettings() const { return fWriter ? &fWriter->GetSettings() : fDocument ? &fDocument->GetSettings() : nullptr; }
};

XmlOptionTarget ResolveXmlOptionTarget(CommandCallBlock& ioBlock)
{
	XmlOptionTarget target;
	// The kind of parameter 1 alone chooses the branch. A node reference that leads to no document
	// leaves fDocument null without a status, and the commands decide later whether that is an
	// error.
	if (GetParamKind(ioBlock, 1) == lkTime) {
		target.fSaxTarget = true;
		target.fWriter = GetSaxWriterParam(ioBlock, target.fStatus);
		return target;
	}
	GetNodeParam(ioBlock, 1, true, target.fDocument);
	return target;
}

// The common end of both commands, early exits included. It undoes the bindings to the running
// command, so a new return path must come through here too.
void FinishXmlOptionCommand(CommandCallBlock& ioBlock, const XmlOptionTarget& inTarget, int32_t inStatus)
{
	if (inStatus != 0)
		RaiseXmlCommandError(ioBlock, inStatus);
	SetSuccessFlag(ioBlock, inStatus == 0);
	UnbindDocumentContext(inTarget.fDocument);
	if (inTarget.fWriter)
		inTarget.fWriter->Bind(nullptr);
}

void SetXmlDocumentOptions(CommandCallBlock& ioBlock)
{
	XmlOptionTarget target = ResolveXmlOptionTarget(ioBlock);
	// A writer that could not be made ends the command with its own status before any option is
	// read.
	if (target.fSaxTarget && !target.fWriter) {
		FinishXmlOptionCommand(ioBlock, target, target.fStatus);
		return;
	}
	XmlOptionSlots values;
	int32_t status = CollectOptionValues(ioBlock, !target.fSaxTarget, values);
	VXMLSettings* settings = target.GetSettings();
	// A missing document is an error only when an option was named; a call without pairs succeeds.
	if (status == 0 && !settings && AnyXmlOptionNamed(values))
		status = kXmlOptionNoDocument;
	if (status == 0 && settings) {
		VXMLMgr* manager = GetCommandXMLManager(ioBlock);
		// Options are applied by rising selector, not in the order of the parameters. The first
		// failure stops the loop, and those already set stay set.
		for (int32_t selector = 1; selector <= kXmlOptionCount && status == 0; ++selector)
			if (values[size_t(selector)] != 0)
				status = settings->SetOption(selector, values[size_t(selector)], manager, !target.fSaxTarget);
	}
	FinishXmlOptionCommand(ioBlock, target, status);
}

void GetXmlDocumentOptions(CommandCallBlock& ioBlock)
{
	XmlOptionTarget target = ResolveXmlOptionTarget(ioBlock);
	if (target.fSaxTarget && !target.fWriter) {
		FinishXmlOptionCommand(ioBlock, target, target.fStatus);
		return;
	}
	XmlOptionSlots variables;
	// No variable is written until all selectors have been accepted, so a refused call leaves the
	// caller's variables as they were.
	int32_t status = CollectOptionVariables(ioBlock, !target.fSaxTarget, variables);
	const VXMLSettings* settings = target.GetSettings();
	if (status == 0 && !settings && AnyXmlOptionNamed(variables))
		status = kXmlOptionNoDocument;
	if (status == 0 && settings) {
		const VXMLMgr* manager = GetCommandXMLManager(ioBlock);
		for (int32_t selector = 1; selector <= kXmlOptionCount; ++selector)
			if (variables[size_t(selector)] != 0)
				SetParamLong(ioBlock, variables[size_t(selector)], GetXmlOptionValue(*settings, manager, selector));
	}
	FinishXmlOptionCommand(ioBlock, target, status);
}

} // namespace

const CommandRow kXMLDomOptionRows[] = {
	{ 1090, &SetXmlDocumentOptions, kCommandPreemptive },
	{ 1096, &GetXmlDocumentOptions, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(XMLDomOptionCommands, kXMLDomOptionRows);

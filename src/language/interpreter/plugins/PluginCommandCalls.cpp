#include "language/interpreter/plugins/PluginCommandCalls.h"

#include "language/context/VDBLanguageContext.h"
#include "language/context/debuglog/VDebugLogFile.h"
#include "language/datasources/VDataSource_parameter.h"
#include "language/datasources/VDataSource_value.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "language/objects/VQzConstantsManager.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/text/MacText.h"
#include "values/LanguageValue.h"
#include "values/tokens/TokenFormat.h"

#include "platform/base/VString.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

constexpr uint32_t kArgumentFlags = VDataSource::kConvert | VDataSource::kLenient;
// Texts of kind 5 report their length in 16 bits: -1 from this on.
constexpr int32_t kShortTextLimit = 32768;
// The most units of a text passed as Mac bytes (at most four bytes a unit).
constexpr int32_t kMaxMacTextUnits = (1 << 28) - 16;

// A new handle with the whole text in Mac bytes (no 32000-byte cut: the plug-in is told the
// length); null for an empty text or one too long.
MemHandle NewWholeMacTextHandle(const VString& inText)
{
	const int32_t count = inText.GetLength();
	if (count <= 0 || count > kMaxMacTextUnits)
		return nullptr;
	const int32_t room = 4 * count + 10;
	MemHandle handle = NewMemHandle(room);
	if (!handle)
		return nullptr;
	const UniChar* source = inText.GetCPointer();
	auto* begin = reinterpret_cast<uBYTE*>(*handle);
	uBYTE* end = begin;
	(void)ConvertUnicodeToMac(GetApplicationConverter(), source, end, begin + room, count);
	(void)SetMemHandleSize(handle, int32_t(end - begin));
	return handle;
}

// One argument or the result: where its value comes from and goes back to, and its place in
// the declared form.
struct PluginPlace {
	QzPluginPlace fPlace{};
	VRefPtr<VDataSource> fSource;
	StLanguageValue fValue; // an argument passed by value
	bool fByReference = false;
	VString fUnicode; // the text of a Unicode-aware plug-in
	MemHandle fMacText = nullptr; // the text of another, kind 5
	bool fUnicodePlugin = false;
	// The call the place is of: the plug-in's calls of the host are logged with its number.
	VDBLanguageContext* fContext = nullptr;
	int32_t fPlugin = 0;

	PluginPlace() { fPlace.fHostText = this; }
	PluginPlace(const PluginPlace&) = delete;
	PluginPlace& operator=(const PluginPlace&) = delete;
	~PluginPlace() { DisposeMemHandle(fMacText); }

	void SetUnicode(const UniChar* inUnits, int32_t inLength)
	{
		fUnicode = VString(inUnits, inLength);
		fPlace.fUnicode = reinterpret_cast<const uint16_t*>(fUnicode.GetCPointer());
		fPlace.fUnicodeLength = fUnicode.GetLength();
	}
	void SetMacText(MemHandle inHandle)
	{
		DisposeMemHandle(fMacText);
		fMacText = inHandle;
		const int32_t size = inHandle ? GetMemHandleSize(inHandle) : 0;
		fPlace.fBytes = inHandle ? *inHandle : nullptr;
		fPlace.fTextLength = int16_t(size >= kShortTextLimit ? -1 : size);
	}
};

void SetPlaceText(QzPluginPlace* ioPlace, const void* inText, int32_t inLength)
{
	auto* place = static_cast<PluginPlace*>(ioPlace->fHostText);
	if (!place || inLength < 0)
		return;
	StDebugLogExternalCall logged(place->fContext, place->fPlugin, kQzPluginCallSetText);
	if (place->fUnicodePlugin) {
		place->SetUnicode(static_cast<const UniChar*>(inText), inLength);
		return;
	}
	MemHandle handle = NewMemHandle(inLength);
	if (handle && inLength > 0)
		std::memcpy(*handle, inText, size_t(inLength));
	place->SetMacText(handle);
}

const QzPluginHostCalls kHostCalls = { &SetPlaceText };

// The argument's value in the declared form; a source that cannot be read leaves the zero or
// empty form.
void ReadPlace(PluginPlace& ioPlace, int32_t inKind)
{
	QzPluginPlace& place = ioPlace.fPlace;
	VDataSource& source = *ioPlace.fSource;
	switch (inKind) {
		case kQzPluginInteger: (void)source.GetWord(place.fInteger); break;
		case kQzPluginLong: (void)source.GetLong(place.fLong); break;
		case kQzPluginExtended:
		case kQzPluginExtendedReal: {
			double real = 0;
			(void)source.GetReal(real);
			place.fExtended = real;
			break;
		}
		case kQzPluginReal: (void)source.GetReal(place.fReal); break;
		case kQzPluginLong8: (void)source.GetLong8(place.fLong8); break;
		case kQzPluginTime: (void)source.GetTime(place.fLong); break;
		case kQzPluginDate: {
			DateFields date;
			if (source.GetDateFields(date) == 0) {
				place.fDay = date.fDay;
				place.fMonth = date.fMonth;
				place.fYear = date.fYear;
			}
			break;
		}
		case kQzPluginString:
		case kQzPluginText: {
			VString text;
			(void)source.GetString(text);
			if (ioPlace.fUnicodePlugin) {
				ioPlace.SetUnicode(text.GetCPointer(), text.GetLength());
			} else if (inKind == kQzPluginString) {
				CopyStringToPascal(text, place.fPascal, sizeof(place.fPascal));
			} else {
				ioPlace.SetMacText(NewWholeMacTextHandle(text));
			}
			break;
		}
		default: break;
	}
}

// The place's value back into its source in the declared form.
void WritePlace(PluginPlace& ioPlace, int32_t inKind)
{
	const QzPluginPlace& place = ioPlace.fPlace;
	VDataSource& source = *ioPlace.fSource;
	switch (inKind) {
		case kQzPluginInteger: (void)source.SetWord(place.fInteger); break;
		case kQzPluginLong: (void)source.SetLong(place.fLong); break;
		case kQzPluginExtended:
		case kQzPluginExtendedReal: (void)source.SetReal(double(place.fExtended)); break;
		case kQzPluginReal: (void)source.SetReal(place.fReal); break;
		case kQzPluginLong8: (void)source.SetLong8(place.fLong8); break;
		case kQzPluginTime: (void)source.SetTime(place.fLong); break;
		case kQzPluginDate: {
			DateFields date;
			date.fDay = place.fDay;
			date.fMonth = place.fMonth;
			date.fYear = place.fYear;
			(void)source.SetDateFields(date);
			break;
		}
		case kQzPluginString:
		case kQzPluginText: {
			VString text;
			if (ioPlace.fUnicodePlugin)
				text = ioPlace.fUnicode;
			else if (inKind == kQzPluginString)
				(void)CopyMacTextToString(place.fPascal + 1, place.fPascal[0], text);
			else if (ioPlace.fMacText)
				(void)CopyMacTextToString(*ioPlace.fMacText, GetMemHandleSize(ioPlace.fMacText), text);
			(void)source.SetString(text);
			break;
		}
		default: break;
	}
}

// A whole variable or a $n followed by ";" or ")" as a source to read and write back; null
// for any other argument (the cursor stays).
VDataSource* MakeReferenceSource(calculLink& ioCursor)
{
	const uint16_t start = ioCursor.GetReadOffset();
	// Only what the token holds is read: a token is as long as its kind and text make it.
	const uBYTE* const token = ioCursor.NextToken();
	const uBYTE kind = token[0];
	uBYTE name[256] = {};
	int16_t parameter = 0;
	if (IsVariableToken(kind))
		std::memcpy(name, token + 2, size_t(token[2]) + 1);
	else if (kind == TokenParameter)
		std::memcpy(&parameter, token + 2, sizeof parameter);
	const uBYTE next = ioCursor.PeekToken()[0];
	ioCursor.SetReadOffset(start);
	if (next != TokenSemicolon && next != TokenCloseParen)
		return nullptr;
	calcblock& frame = ioCursor.GetFrame();
	VDataSource* source = nullptr;
	if (IsVariableToken(kind))
		source = new VDataSource_variable(frame.GetLanguageContext(), GetVariableScope(kind), name, kArgumentFlags);
	else if (kind == TokenParameter && parameter > 0)
		source = new VDataSource_parameter(&frame, parameter, kArgumentFlags);
	if (source)
		(void)ioCursor.NextToken();
	return source;
}

// The next argument as a source (MakeParameterSource): by reference when it can be, else its
// value. The ";" or ")" after it is read; outMore tells which. False when its evaluation
// failed.
bool MakeParameterSource(calculLink& ioCursor, PluginPlace& ioPlace, bool& outMore)
{
	ioPlace.fSource.Adopt(MakeReferenceSource(ioCursor));
	ioPlace.fByReference = ioPlace.fSource.Get() != nullptr;
	if (ioPlace.fByReference) {
		outMore = ioCursor.NextToken()[0] == TokenSemicolon;
		return true;
	}
	(void)EvaluateExpression(*ioPlace.fValue, ioCursor, false);
	if (GetCursorErrorCode(ioCursor) != 0)
		return false;
	outMore = ioCursor.fStoppedAtSeparator;
	ioPlace.fSource.Adopt(new VDataSource_value(*ioPlace.fValue, false, kArgumentFlags));
	return true;
}

// Reads the arguments after the token: none without "(", up to the ")" that closes them
// else. False, with the error raised, for more arguments than declared or a failed one.
bool ReadArguments(calculLink& ioCursor, const PluginCommandDeclaration& inDeclaration, std::vector<std::unique_ptr<PluginPlace>>& outPlaces)
{
	const int32_t count = int32_t(inDeclaration.fParamKinds.size());
	for (int32_t i = 0; i < count; ++i) {
		outPlaces.push_back(std::make_unique<PluginPlace>());
		outPlaces.back()->fUnicodePlugin = inDeclaration.fUnicode;
		outPlaces.back()->fContext = ioCursor.GetFrame().GetLanguageContext();
		outPlaces.back()->fPlugin = inDeclaration.fPluginNumber;
		outPlaces.back()->fSource.Adopt(new VDataSource_value(*outPlaces.back()->fValue, true, kArgumentFlags));
	}
	if (ioCursor.PeekToken()[0] != TokenOpenParen)
		return true;
	(void)ioCursor.NextToken();
	if (ioCursor.PeekToken()[0] == TokenCloseParen) {
		(void)ioCursor.NextToken();
		return true;
	}
	bool more = true;
	for (int32_t i = 0; more; ++i) {
		if (i >= count) {
			RaiseEvalError(kErrorTooManyArguments, &ioCursor);
			return false;
		}
		if (!MakeParameterSource(ioCursor, *outPlaces[size_t(i)], more))
			return false;
	}
	return true;
}

} // namespace

int32_t ResolvePluginCommandNumber(const uBYTE* inPayload)
{
	IPluginHost& host = PluginHostSlot().Get();
	if (!IsBinaryReference(inPayload)) {
		VString name;
		ConvertFromPascalUTF8(inPayload, name);
		return host.FindPluginCommandByName(name);
	}
	int16_t plugin = 0;
	int16_t index = 0;
	std::memcpy(&plugin, inPayload + 2, sizeof(plugin));
	std::memcpy(&index, inPayload + 4, sizeof(index));
	const int32_t first = host.GetFirstCommandOfPlugin(plugin);
	if (first == 0 || index < 1)
		return 0;
	const int32_t number = first + index - 1;
	VString name;
	PluginCommandDeclaration declaration;
	if (number > host.CountPluginCommands() || !host.GetPluginCommand(number, name, declaration) || declaration.fPluginNumber != plugin)
		return 0;
	return number;
}

void CallPluginCommand(calculLink& ioCursor, const uBYTE* inPayload, LanguageValue* outResult)
{
	uBYTE payload[256];
	std::memcpy(payload, inPayload, size_t(inPayload[0]) + 1);
	IPluginHost& host = PluginHostSlot().Get();
	const int32_t number = ResolvePluginCommandNumber(payload);
	VString name;
	PluginCommandDeclaration declaration;
	if (number == 0 || !host.GetPluginCommand(number, name, declaration)) {
		RaiseEvalError(kErrorNoSuchDatabaseMethod, &ioCursor);
		return;
	}
	if (outResult && declaration.fResultKind == 0) {
		RaiseEvalError(kErrorPluginCommandWithoutResult, &ioCursor);
		return;
	}
	std::vector<std::unique_ptr<PluginPlace>> places;
	if (!ReadArguments(ioCursor, declaration, places))
		return;
	std::vector<QzPluginPlace*> arguments;
	std::vector<VDataSource*> sources;
	for (size_t i = 0; i < places.size(); ++i) {
		ReadPlace(*places[i], declaration.fParamKinds[i]);
		arguments.push_back(&places[i]->fPlace);
		sources.push_back(places[i]->fSource.Get());
	}
	StDebugLogPluginCall logged(ioCursor.GetFrame().GetLanguageContext(), declaration.fPluginNumber, declaration.fIndex, declaration.fParamKinds.data(), sources.data(), int32_t(sources.size()));
	PluginPlace result;
	result.fUnicodePlugin = declaration.fUnicode;
	result.fContext = ioCursor.GetFrame().GetLanguageContext();
	result.fPlugin = declaration.fPluginNumber;
	host.CallPluginCommandEntry(number, arguments.data(), int32_t(arguments.size()), &result.fPlace, &kHostCalls);
	for (size_t i = 0; i < places.size(); ++i)
		if (places[i]->fByReference)
			WritePlace(*places[i], declaration.fParamKinds[i]);
	if (outResult && declaration.fResultKind != 0) {
		result.fSource.Adopt(new VDataSource_value(*outResult, true, kArgumentFlags));
		WritePlace(result, declaration.fResultKind);
	}
	if (VDBLanguageContext* context = ioCursor.GetFrame().GetLanguageContext())
		(void)context->CheckErrorsAfterCommand(true);
}

void PluginCommandReferenceToText(VString& outText, const uBYTE* inPayload)
{
	outText.Clear();
	if (!IsBinaryReference(inPayload)) {
		ConvertFromPascalUTF8(inPayload, outText);
		return;
	}
	PluginCommandDeclaration declaration;
	if (const int32_t number = ResolvePluginCommandNumber(inPayload); number != 0 && PluginHostSlot().Get().GetPluginCommand(number, outText, declaration))
		return;
	int16_t plugin = 0;
	int16_t index = 0;
	std::memcpy(&plugin, inPayload + 2, sizeof(plugin));
	std::memcpy(&index, inPayload + 4, sizeof(index));
	outText.AppendUniChar(0x2018);
	outText.AppendLong(plugin);
	outText += ";";
	outText.AppendLong(index);
	outText.AppendUniChar(0x2018);
}

namespace {

// Without a plug-in host no plug-in command exists.
class VNoPluginHost : public IPluginHost {
public:
	int32_t CountPluginCommands() override { return 0; }
	int32_t FindPluginCommandByName(const VString&) override { return 0; }
	int32_t GetFirstCommandOfPlugin(int32_t) override { return 0; }
	bool GetPluginName(int32_t, VString&) override { return false; }
	bool GetPluginCommand(int32_t, VString&, PluginCommandDeclaration&) override { return false; }
	void CallPluginCommandEntry(int32_t, QzPluginPlace**, int32_t, QzPluginPlace*, const QzPluginHostCalls*) override {}
};

} // namespace

VServiceSlot<IPluginHost>& PluginHostSlot()
{
	static VServiceSlotWith<IPluginHost, VNoPluginHost> slot("IPluginHost");
	return slot;
}

// The SAX commands: documents written element by element into an open document of the
// language (851 to 858, 921) and read one event at a time (860, 873 to 879). Writers and
// readers live in the process's XML manager under the document reference, until the
// document is closed.

#include "xml/commands/XMLDomCommands.h"
#include "xml/commands/XMLSaxCommands.h"

#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/DocumentClosing.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VFileDesc.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "xml/commands/XMLValueConversion.h"
#include "xml/dom/ProcessXMLObjects.h"
#include "xml/dom/VXMLMgr.h"
#include "xml/dom/VXMLSettings.h"
#include "xml/sax/XMLQzSaxReader.h"
#include "xml/sax/XMLQzSaxWriter.h"

using namespace ulmo;

// Binding comes before ResolveDocument, and a writer returned from here is still bound.
// StSaxWriter undoes that in its destructor; another caller must call Bind(nullptr) itself. Test
// the returned pointer for success, since outStatus is meant for the case where it is null.
XMLQzSaxWriter* GetSaxWriterParam(CommandCallBlock& ioBlock, int32_t& outStatus)
{
	// Set first so that a missing context or XML manager is reported as -9915 without a branch of
	// its own.
	outStatus = -9915;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VXMLMgr* manager = context ? GetXMLManager(*context) : nullptr;
	if (!manager)
		return nullptr;
	XMLQzSaxWriter* writer = manager->GetOrCreateSaxWriter(context, GetParamLong(ioBlock, 1), GetXMLSettings(*context)->GetEncoding(), outStatus);
	if (!writer)
		return nullptr;
	writer->Bind(context);
	// The writer may outlast the command that made it, so its document is looked up again on each
	// call. On failure the writer is unbound here, because the caller gets null and has nothing to
	// unbind, and the status is set again because GetOrCreateSaxWriter was given it to fill.
	if (!writer->ResolveDocument()) {
		writer->Bind(nullptr);
		outStatus = -9915;
		return nullptr;
	}
	return writer;
}

// FindSaxWriter does not make a writer, so closing a document never written through SAX writes
// nothing into it. The order matters: the end tags need a bound writer, and both objects are
// dropped from the manager only after that.
void CloseSaxDocument(VDBLanguageContext* inContext, int32_t inDocumentRef)
{
	VXMLMgr* manager = inContext ? GetXMLManager(*inContext) : nullptr;
	if (!manager)
		return;
	if (XMLQzSaxWriter* writer = manager->FindSaxWriter(inDocumentRef)) {
		writer->Bind(inContext);
		// The loop also stops at the first CloseElement that fails. Without that test a document
		// that can no longer be written would keep its elements open and the loop would not end.
		while (writer->HasOpenElements() && writer->CloseElement() == 0) {
		}
		writer->Bind(nullptr);
	}
	manager->CloseSaxWriter(inDocumentRef);
	manager->CloseSaxReader(inDocumentRef);
}

namespace {

// --- Writing

// The writer of parameter 1, bound to the command until it ends; a missing one has pushed its
// status unless told not to.
class StSaxWriter {
public:
	// A missing writer sets the success flag to false in both modes; inPushMissing decides only
	// whether the error is raised too. Commands return at once when the object tests false,
	// because operator-> would then give a null pointer.
	StSaxWriter(CommandCallBlock& ioBlock, bool inPushMissing = true)
	{
		int32_t status = 0;
		fWriter = GetSaxWriterParam(ioBlock, status);
		if (!fWriter) {
			if (inPushMissing)
				RaiseXmlCommandError(ioBlock, status);
			SetSuccessFlag(ioBlock, false);
		}
	}
	~StSaxWriter()
	{
		if (fWriter)
			fWriter->Bind(nullptr);
	}
	// A copy would unbind the writer when it ended, while the first object was still using it.
	StSaxWriter(const StSaxWriter&) = delete;
	StSaxWriter& operator=(const StSaxWriter&) = delete;

	XMLQzSaxWriter* operator->() const { return fWriter; }
	explicit operator bool() const { return fWriter != nullptr; }

private:
	XMLQzSaxWriter* fWriter = nullptr;
};

VString GetSaxTextParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VString text;
	GetParamString(ioBlock, inNumber, text);
	return text;
}

// Parameter 2 as XML text written escaped or raw; false when it has no XML text or a write
// failed.
bool WriteSaxValueText(CommandCallBlock& ioBlock, XMLQzSaxWriter& ioWriter, bool inEscaped)
{
	VString text;
	// Asks for the data URI prefix, which still depends on the writer's settings, and for BLOBs as
	// base64 instead of UTF-8 text.
	if (!ParamToXmlText(ioBlock, 2, text, true, ioWriter.GetSettings(), false))
		return false;
	ioWriter.Write(text, inEscaped);
	return ioWriter.IsOk();
}

void WriteSaxDoctype(CommandCallBlock& ioBlock)
{
	StSaxWriter writer(ioBlock);
	if (!writer)
		return;
	// The start tag of the last opened element may still lack its ">". Whatever comes after it has
	// to finish that tag first, so the writing commands call CloseStartTag before their own
	// output.
	writer->CloseStartTag(true);
	writer->Write(VString("<!DOCTYPE ") + GetSaxTextParam(ioBlock, 2) + VString(">"));
	writer->WriteLineBreak();
	SetSuccessFlag(ioBlock, writer->IsOk());
}

void WriteSaxComment(CommandCallBlock& ioBlock)
{
	StSaxWriter writer(ioBlock);
	if (!writer)
		return;
	writer->CloseStartTag(true);
	if (!writer->IsAtLineStart())
		writer->WriteLineBreak();
	// The comment is indented one level deeper than the writer's current level. The shift of -1
	// below must match this one, or the indentation of what follows would drift with each comment.
	writer->ShiftLevel(1);
	writer->WriteIndent();
	writer->Write(VString("<!--") + GetSaxTextParam(ioBlock, 2) + VString("-->"));
	writer->WriteLineBreak();
	writer->ShiftLevel(-1);
	SetSuccessFlag(ioBlock, writer->IsOk());
}

// One attribute: a name that is no XML name would make the document ill-formed.
bool WriteSaxAttribute(CommandCallBlock& ioBlock, XMLQzSaxWriter& ioWriter, VString& ioPending, const VString& inName, const VString& inValue)
{
	if (inName.IsEmpty()) {
		RaiseXmlCommandError(ioBlock, -9923);
		return false;
	}
	if (!IsValidXmlName(inName)) {
		RaiseXmlCommandError(ioBlock, -9918);
		return false;
	}
	ioPending += VString(" ") + inName + VString("=\"");
	ioWriter.Write(ioPending);
	ioPending.Clear();
	// The value is escaped separately from the markup around it; escaping them together would
	// spoil the quotes.
	ioWriter.Write(inValue, true);
	ioPending = VString("\"");
	return true;
}

// An array qualifies when it accepts at least one of the listed value kinds, so the array kinds
// themselves need not be named here.
bool IsSaxValuesArrayKind(uint8_t inKind)
{
	static const uint8_t kKinds[] = { lkTextHandle, lkReal, lkBoolean, lkDate, lkTime, lkPicture, lkBlob };
	for (uint8_t kind : kKinds)
		if (ArrayAcceptsValueKind(inKind, kind))
			return true;
	return false;
}

bool IsSaxNamesArrayKind(uint8_t inKind)
{
	return inKind == lkTextArray || inKind == lkUnicodeTextArray || inKind == lkFixedTextArray;
}

// The attributes of a pair of arrays (command 921).
bool WriteSaxArrayAttributes(CommandCallBlock& ioBlock, XMLQzSaxWriter& ioWriter, VString& ioPending, int32_t inNames)
{
	if (!IsSaxValuesArrayKind(GetParamKind(ioBlock, inNames + 1)) || !IsSaxNamesArrayKind(GetParamKind(ioBlock, inNames))) {
		RaiseCommandError(52, ioBlock);
		return false;
	}
	StParamValue names(ioBlock, inNames);
	StParamValue values(ioBlock, inNames + 1);
	// The names array sets the count, and elements are numbered from 1. With three names and two
	// values, two attributes are written and the third fails with -9922, because
	// ArrayElementToXmlText refuses an index past the end. Values beyond the last name are
	// ignored.
	const int32_t count = GetLanguageArraySize(names.Get());
	for (int32_t i = 1; i <= count; ++i) {
		VString name, value;
		GetTextArrayElement(names.Get(), i, name);
		if (!ArrayElementToXmlText(values.Get(), i, value, ioWriter.GetSettings())) {
			RaiseXmlCommandError(ioBlock, -9922);
			return false;
		}
		if (!WriteSaxAttribute(ioBlock, ioWriter, ioPending, name, value))
			return false;
	}
	return true;
}

void OpenSaxElement(CommandCallBlock& ioBlock)
{
	StSaxWriter writer(ioBlock);
	if (!writer)
		return;
	// Done before the name is checked, so a refused name still completes the parent's start tag
	// but begins no element.
	writer->CloseStartTag(true);
	VString name = GetSaxTextParam(ioBlock, 2);
	if (!IsValidXmlName(name)) {
		RaiseXmlCommandError(ioBlock, -9918);
		SetSuccessFlag(ioBlock, false);
		return;
	}
	const bool withArrays = ioBlock.commandNumber == 921;
	writer->BeginElement(name);
	VString pending = VString("<") + name;
	bool done = true;
	// Attributes come in pairs from parameter 3, and the test i < count guarantees that i + 1
	// exists. With five parameters the pair 3 and 4 is used and a lone fifth is ignored.
	for (int32_t i = 3; i < ioBlock.count && done; i += 2) {
		// Command 921 may mix array pairs with single name and value pairs. A pair in which only
		// one side is an array falls through to the single case.
		if (withArrays && IsArrayKind(GetParamKind(ioBlock, i)) && IsArrayKind(GetParamKind(ioBlock, i + 1))) {
			done = WriteSaxArrayAttributes(ioBlock, *writer.operator->(), pending, i);
			continue;
		}
		// Command 853 passes over a pair whose name is not text, without an error.
		if (!withArrays && !IsTextKind(GetParamKind(ioBlock, i)))
			continue;
		VString attributeName, value;
		if (!GetParamString(ioBlock, i, attributeName) && withArrays) {
			RaiseXmlCommandError(ioBlock, -9917);
			done = false;
		} else if (!ParamToXmlText(ioBlock, i + 1, value, true, writer->GetSettings(), false)) {
			RaiseXmlCommandError(ioBlock, -9922);
			done = false;
		} else {
			done = WriteSaxAttribute(ioBlock, *writer.operator->(), pending, attributeName, value);
		}
	}
	// Runs after a failed attribute as well: pending then holds the start of the tag or the
	// closing quote still owed. EnterElement follows in both cases, so the element counts as open
	// and a later close command matches it, although the success flag is false.
	writer->Write(pending);
	writer->EnterElement();
	SetSuccessFlag(ioBlock, done && writer->IsOk());
}

void CloseSaxElement(CommandCallBlock& ioBlock)
{
	// With no writer this command only clears the success flag and raises no error.
	StSaxWriter writer(ioBlock, false);
	if (!writer)
		return;
	SetSuccessFlag(ioBlock, writer->CloseElement() == 0);
}

void WriteSaxCharacters(CommandCallBlock& ioBlock)
{
	StSaxWriter writer(ioBlock);
	if (!writer)
		return;
	writer->CloseStartTag(false);
	// A star in parameter 3 or string encoding 1 in the settings asks for escaping. Otherwise the
	// text goes out raw, and any markup in it becomes part of the document.
	const bool escaped = (ioBlock.count >= 3 && IsParamStar(ioBlock, 3)) || writer->GetSettings().GetStringEncoding() == 1;
	SetSuccessFlag(ioBlock, WriteSaxValueText(ioBlock, *writer.operator->(), escaped));
}

void WriteSaxCData(CommandCallBlock& ioBlock)
{
	StSaxWriter writer(ioBlock);
	if (!writer)
		return;
	writer->CloseStartTag(false);
	writer->Write(VString("<![CDATA["));
	// Written raw, since entities are not expanded inside a CDATA section. The end mark below is
	// written even when the value fails, so that the section does not swallow what comes next.
	bool done = WriteSaxValueText(ioBlock, *writer.operator->(), false);
	writer->Write(VString("]]>"));
	SetSuccessFlag(ioBlock, done && writer->IsOk());
}

void WriteSaxProcessingInstruction(CommandCallBlock& ioBlock)
{
	StSaxWriter writer(ioBlock);
	if (!writer)
		return;
	writer->CloseStartTag(true);
	writer->Write(VString("<?") + GetSaxTextParam(ioBlock, 2) + VString("?>"));
	writer->WriteLineBreak();
	SetSuccessFlag(ioBlock, writer->IsOk());
}

int32_t StartSaxDocumentIn(CommandCallBlock& ioBlock, VDBLanguageContext& ioContext)
{
	const int32_t reference = GetParamLong(ioBlock, 1);
	VQzFileManager* files = ioContext.GetFileManager();
	VFileDesc* document = files && reference > 0 ? files->FindFileDesc(reference) : nullptr;
	if (!document)
		return -9915;
	// The declaration has to be the first thing in the document, so one already written to, or
	// read from, is refused with -9921.
	if (document->GetPos() != 0)
		return -9921;
	const VXMLSettings& process = *GetXMLSettings(ioContext);
	VString encoding;
	if (ioBlock.count >= 2)
		GetParamString(ioBlock, 2, encoding);
	// An omitted or empty encoding takes the process's setting, and only an encoding given by the
	// caller is checked for support.
	if (encoding.IsEmpty())
		encoding = process.GetEncoding();
	else if (!XMLQzUtils::isSupportedEncoding(encoding))
		return -9919;
	const bool standalone = ioBlock.count >= 3 ? GetParamBoolean(ioBlock, 3) : process.GetStandalone();
	const bool indent = ioBlock.count >= 4 ? GetParamBoolean(ioBlock, 4) : process.GetIndent();
	VXMLMgr* manager = GetXMLManager(ioContext);
	// A writer already made for this document keeps its encoding, and no second declaration is
	// written; only the standalone and indent options change.
	if (XMLQzSaxWriter* existing = manager->FindSaxWriter(reference)) {
		existing->GetSettings().SetStandalone(standalone);
		existing->GetSettings().SetIndent(indent);
		return 0;
	}
	// A separate settings object for this document. Encoding, standalone and indent are filled in
	// from the parameters or the process, and the process's own settings are left as they were.
	VXMLSettings settings;
	settings.SetEncoding(encoding);
	settings.SetStandalone(standalone);
	settings.SetIndent(indent);
	int32_t status = 0;
	XMLQzSaxWriter* writer = manager->CreateSaxWriter(&ioContext, reference, settings, status);
	if (writer) {
		writer->Bind(&ioContext);
		writer->WriteDeclaration();
		writer->Bind(nullptr);
	}
	return status;
}

void StartSaxDocument(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	const int32_t status = context ? StartSaxDocumentIn(ioBlock, *context) : -9915;
	if (status != 0)
		RaiseXmlCommandError(ioBlock, status);
	SetSuccessFlag(ioBlock, status == 0);
}

// --- Reading

// The reader of parameter 1, made on first use, bound to the command until it ends.
class StSaxReader {
public:
	explicit StSaxReader(CommandCallBlock& ioBlock)
	{
		VDBLanguageContext* context = GetCommandContext(ioBlock);
		VXMLMgr* manager = context ? GetXMLManager(*context) : nullptr;
		if (!manager)
			return;
		const int32_t reference = GetParamLong(ioBlock, 1);
		fReader = manager->FindSaxReader(reference);
		if (!fReader)
			fReader = manager->CreateSaxReader(context, reference);
		// When binding fails the pointer is dropped, so the command reports -9915 as for a missing
		// reader and the destructor does not unbind. The reader itself stays with the manager.
		if (fReader && !fReader->Bind(context))
			fReader = nullptr;
	}
	~StSaxReader()
	{
		if (fReader)
			fReader->Bind(nullptr);
	}
	StSaxReader(const StSaxReader&) = delete;
	StSaxReader& operator=(const StSaxReader&) = delete;

	XMLQzSaxReader* Get() const { return fReader; }

private:
	XMLQzSaxReader* fReader = nullptr;
};

// The event returned stays at the front of the queue, marked as delivered, so that GetSaxEventData
// can fetch its texts. The next call removes it if the program did not.
int32_t NextSaxEvent(XMLQzSaxReader& ioReader, bool& outSuccess)
{
	auto& queue = ioReader.GetQueue();
	while (!queue.empty() && queue.front().fDelivered)
		queue.pop_front();
	if (!ioReader.IsAtEnd() && queue.empty()) {
		// A parse step may yield no event, so steps are repeated until one is queued. The queue is
		// tested again afterwards because the last step may add an event and still return false.
		while (ioReader.ParseStep() && queue.empty()) {
		}
		if (queue.empty()) {
			ioReader.SetAtEnd();
			outSuccess = false;
			return kSaxDocumentEnd;
		}
	}
	outSuccess = true;
	int32_t kind = kSaxDocumentEnd;
	if (!queue.empty()) {
		kind = queue.front().fKind;
		queue.front().fDelivered = true;
	}
	if (kind == kSaxDocumentEnd)
		ioReader.SetAtEnd();
	return kind;
}

void GetNextSaxEvent(CommandCallBlock& ioBlock)
{
	StSaxReader reader(ioBlock);
	bool success = false;
	int32_t kind = -1;
	if (!reader.Get())
		RaiseXmlCommandError(ioBlock, -9915);
	else
		kind = NextSaxEvent(*reader.Get(), success);
	SetSuccessFlag(ioBlock, success);
	SetResultLong(ioBlock, kind);
}

int16_t WantedSaxKind(int32_t inCommand)
{
	switch (inCommand) {
	case 873: return kSaxDeclaration;
	case 874: return kSaxComment;
	case 875: return kSaxProcessingInstruction;
	case 876: return kSaxStartElement;
	case 877: return kSaxCharacters;
	case 878: return kSaxCData;
	// Serves command 879, the one row for GetSaxEventData without a case of its own. A new command
	// sharing that body needs a case here.
	default: return kSaxEntityEnd;
	}
}

bool IsSaxTextParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	if (IsTextKind(GetParamKind(ioBlock, inNumber)))
		return true;
	RaiseCommandError(54, ioBlock);
	return false;
}

// The node's texts into parameters 2 on; false when a parameter cannot take its text.
bool SaxNodeToParams(CommandCallBlock& ioBlock, const SAXQzNode& inNode)
{
	// Parameter 2 is converted to whatever kind it has, with no check for text, so characters can
	// be read straight into a number or a BLOB.
	XmlTextToParam(inNode.fFirst, ioBlock, 2);
	switch (inNode.fKind) {
	case kSaxComment:
	case kSaxCharacters:
	case kSaxCData:
		return true;
	case kSaxStartElement:
		if (ioBlock.count >= 3) {
			if (!IsSaxTextParam(ioBlock, 3))
				return false;
			XmlTextToParam(inNode.fSecond, ioBlock, 3);
		}
		return ioBlock.count < 4 || SetArrayParamsFromLists(ioBlock, inNode.fAttributeNames, inNode.fAttributeValues, 4);
	default:
		if (ioBlock.count >= 3) {
			if (!IsSaxTextParam(ioBlock, 3))
				return false;
			XmlTextToParam(inNode.fSecond, ioBlock, 3);
		}
		if (ioBlock.count >= 4) {
			// For a declaration the third text becomes a Boolean: "yes" gives true, and "no" or an
			// empty text gives false.
			if (inNode.fKind == kSaxDeclaration)
				SetParamBoolean(ioBlock, 4, inNode.fThird == VString("yes"));
			else
				XmlTextToParam(inNode.fThird, ioBlock, 4);
		}
		return true;
	}
}

void GetSaxEventData(CommandCallBlock& ioBlock)
{
	StSaxReader reader(ioBlock);
	if (!reader.Get()) {
		RaiseXmlCommandError(ioBlock, -9915);
		SetSuccessFlag(ioBlock, false);
		return;
	}
	// Nothing is parsed here: the data comes from events that command 860 has already queued, and
	// -9920 means that none of the wanted kind is left.
	const int16_t wanted = WantedSaxKind(ioBlock.commandNumber);
	auto& queue = reader.Get()->GetQueue();
	auto matches = [wanted](const SAXQzNode& inNode) {
		return inNode.fKind == wanted || (wanted == kSaxStartElement && inNode.fKind == kSaxEndElement);
	};
	// Events of other kinds in front of the wanted one are discarded. Command 877 on a queue of a
	// start element and then characters drops the start element, whose name and attributes can no
	// longer be fetched.
	while (!queue.empty() && !matches(queue.front()))
		queue.pop_front();
	if (queue.empty()) {
		RaiseXmlCommandError(ioBlock, -9920);
		SetSuccessFlag(ioBlock, false);
		return;
	}
	// The node leaves the queue before the parameters are filled, so it is used up even if one of
	// them refuses its text.
	SAXQzNode node = std::move(queue.front());
	queue.pop_front();
	SetSuccessFlag(ioBlock, SaxNodeToParams(ioBlock, node));
}

// The language tells this area before it closes a document.
class VSaxDocumentClosing final : public IDocumentClosing {
public:
	void DocumentClosing(VDBLanguageContext* inContext, int32_t inReference) override { CloseSaxDocument(inContext, inReference); }
};

void InstallSaxDocumentClosing(VLegacyLanguage&)
{
	// Static because the slot keeps a pointer to it long after this function returns. A handler
	// already in the slot is left in place.
	static VSaxDocumentClosing sClosing;
	if (!DocumentClosingSlot().IsInstalled())
		DocumentClosingSlot().Install(&sClosing);
}

} // namespace

// Some rows share a body that reads commandNumber to tell them apart: 853 and 921 in
// OpenSaxElement, and 873 to 879 in GetSaxEventData.
const CommandRow kXMLSaxRows[] = {
	{ 851, &WriteSaxDoctype, kCommandPreemptive },
	{ 852, &WriteSaxComment, kCommandPreemptive },
	{ 853, &OpenSaxElement, kCommandPreemptive },
	{ 854, &CloseSaxElement, kCommandPreemptive },
	{ 855, &WriteSaxCharacters, kCommandPreemptive },
	{ 856, &WriteSaxCData, kCommandPreemptive },
	{ 857, &WriteSaxProcessingInstruction, kCommandPreemptive },
	{ 858, &StartSaxDocument, kCommandPreemptive },
	{ 860, &GetNextSaxEvent, kCommandPreemptive },
	{ 873, &GetSaxEventData, kCommandPreemptive },
	{ 874, &GetSaxEventData, kCommandPreemptive },
	{ 875, &GetSaxEventData, kCommandPreemptive },
	{ 876, &GetSaxEventData, kCommandPreemptive },
	{ 877, &GetSaxEventData, kCommandPreemptive },
	{ 878, &GetSaxEventData, kCommandPreemptive },
	{ 879, &GetSaxEventData, kCommandPreemptive },
	{ 921, &OpenSaxElement, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS_WITH(XMLSaxCommands, kXMLSaxRows, &InstallSaxDocumentClosing);

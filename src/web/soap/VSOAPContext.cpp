/*
 * Turns the bytes of a SOAP message into a method name, argument slots and fault data by driving a
 * SAX reader and a state machine. Parse runs the scan, and the reader calls back into
 * StartElement, EndElement, Characters and Problem on the same object. The element handlers keep
 * the namespace scopes and resolve prefixes, then pass on to ElementStarted and ElementEnded,
 * which move fState and fill the slot at fCurrentArgument. Raw XML arguments are only noted by
 * name here and get their values from ParseComplexArguments, which must run after the scan.
 * Failures don't throw: they are left in fErrorState and fErrorText.
 */
#include "web/soap/VSOAPContext.h"

#include "platform/markup/IXMLDomWrapper.h"
#include "web/soap/SOAPConversions.h"
#include "web/soap/SOAPTypes.h"
#include "web/soap/VProcInfoManager.h"
#include "values/LanguageValue.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace ulmo;

namespace {

// The least bytes one item element of a message takes ("<a/>").
constexpr size_t kSmallestItemBytes = 4;

// Feeds the scanner from memory without copying the message, so the bytes must stay valid while
// the scan runs.
class MemoryByteSource final : public IXMLByteSource {
public:
	MemoryByteSource(const void* inBytes, size_t inLength)
		: fBytes(static_cast<const char*>(inBytes))
		, fLength(inLength)
	{}
	bool ReadBytes(void* outBuffer, size_t inMax, size_t& outRead) override
	{
		// The position never passes the length, so the subtraction can't wrap. The end of the data
		// is reported as zero bytes read with a true result, not as a failure.
		outRead = std::min(inMax, fLength - fPosition);
		if (outRead > 0)
			std::memcpy(outBuffer, fBytes + fPosition, outRead);
		fPosition += outRead;
		return true;
	}
	uint64_t GetPosition() const override { return fPosition; }

private:
	const char* fBytes;
	size_t fLength;
	size_t fPosition = 0;
};

std::string LowerMessageText(const VString& inText)
{
	std::string text = inText.ToUTF8();
	// Only A to Z are shifted. The bytes of a multi-byte UTF-8 character are all above 127, so
	// they pass unchanged, and the result doesn't depend on the locale.
	std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
	return text;
}

bool IsName(const VString& inText, const char* inName) { return LowerMessageText(inText) == inName; }
// Finds the word anywhere in the text, so "code" matches both "faultcode" and "Code". Only the
// text is lowered: the word passed in, here and in IsName, must already be lower case.
bool HasWord(const VString& inText, const char* inWord) { return LowerMessageText(inText).find(inWord) != std::string::npos; }
bool SameNamespace(const VString& inURI, const char* inNamespace) { return LowerMessageText(inURI) == LowerMessageText(VString(inNamespace)); }

// The number between "[" and "]", 0 when there is none.
size_t BracketedCount(const VString& inValue)
{
	const std::string text = inValue.ToUTF8();
	const size_t open = text.find('[');
	if (open == std::string::npos)
		return 0;
	// "xsd:string[3]" gives 3. The conversion stops at the first character that is not a digit, so
	// "[2,3]" gives 2 and "[]" gives 0, and a negative number also ends as 0.
	const long long count = std::strtoll(text.c_str() + open + 1, nullptr, 10);
	return count > 0 ? size_t(count) : 0;
}

// Local name and prefix of a qualified name.
void SplitQName(const VString& inQName, VString& outPrefix, VString& outLocal)
{
	const std::string text = inQName.ToUTF8();
	// Splits at the first colon: "xsi:type" gives "xsi" and "type", while a name without a colon
	// is all local name with an empty prefix.
	const size_t colon = text.find(':');
	if (colon == std::string::npos) {
		outPrefix.Clear();
		outLocal = inQName;
		return;
	}
	outPrefix.FromUTF8(std::string_view(text).substr(0, colon));
	outLocal.FromUTF8(std::string_view(text).substr(colon + 1));
}

} // namespace

// The pointer leads into the slot itself. An existing value is kept even with inCreate, which lets
// Characters append a text that arrives in several pieces.
VString* VSOAPArgument::GetValue(bool inCreate)
{
	if (!fHasValue && inCreate) {
		fHasValue = true;
		fValue.Clear();
	}
	return fHasValue ? &fValue : nullptr;
}

VSOAPArgument& VSOAPParsingResult::GetArgument(sLONG inIndex)
{
	// The negative test comes first because the cast would turn -1 into a huge index. The slots
	// exist from the start, so an index below 100 is valid even when the message filled fewer.
	if (inIndex < 0 || size_t(inIndex) >= fArguments.size())
		throw std::out_of_range("invalid vector<T> subscript");
	return fArguments[size_t(inIndex)];
}

// A context comes back even when the parse failed, so the caller has to look at GetErrorState
// before using the contents.
VRefPtr<VSOAPContext> ParseSOAPMessage(const void* inBytes, size_t inLength)
{
	VRefPtr<VSOAPContext> context(new VSOAPContext, false);
	context->Parse(inBytes, inLength);
	return context;
}

void VSOAPContext::Parse(const void* inBytes, size_t inLength, bool inRefuseDocumentType)
{
	// Only the error state, the length and the scopes are reset. The method name, the arguments
	// and fState keep what an earlier scan left, so a context serves one message.
	fErrorState = kNoError;
	fMessageLength = inLength;
	fScopes.clear();
	// The request holds a plain pointer to this local. It is declared before the scanner, so it is
	// destroyed after it.
	MemoryByteSource source(inBytes, inLength);
	VXMLSaxScanRequest request;
	request.fSystemId = VString("SoapXmlBuf");
	request.fSource = &source;
	request.fEvents = this;
	// StartElement needs the prefixes to tell xmlns declarations from attributes and to resolve
	// the namespace of a type attribute.
	request.fQualifiedAttributeNames = true;
	request.fRefuseDocumentType = inRefuseDocumentType;
	VString why;
	IXMLDomWrapper* dom = GetXMLDomWrapper(&why);
	std::unique_ptr<IXMLSaxScanner> scanner(dom ? dom->CreateSaxScanner(request) : nullptr);
	if (!scanner) {
		fErrorState = kXMLError;
		fErrorText.AppendString(why);
		fErrorText.AppendCString("\r\n");
		return;
	}
	bool exception = false;
	VString message;
	// The events reach this object during these steps; the loop itself has nothing to do.
	while (scanner->ScanStep(exception, message)) {
	}
	// An error already recorded during the events is kept, and the exception's text is not added
	// to it.
	if (exception && fErrorState == kNoError) {
		fErrorState = kXMLError;
		fErrorText.AppendString(message);
		fErrorText.AppendCString("\r\n");
	}
}

void VSOAPContext::NameMethodBySOAPAction(const VString& inAction)
{
	// A method element found in the body wins over the header. After a scan, kOutside means that
	// the envelope was closed or never recognised; a message left in the middle gets no name.
	if (!fMethodName.IsEmpty() || fState != kOutside || fErrorState != kNoError)
		return;
	std::string action = inAction.ToUTF8();
	if (!action.empty() && action.front() == '"')
		action.erase(0, 1);
	if (!action.empty() && action.back() == '"')
		action.pop_back();
	// The action "urn:shop#GetPrice", with or without its quotes, gives GetPrice. Without a "#"
	// the name stays empty.
	const size_t hash = action.rfind('#');
	if (hash != std::string::npos)
		fMethodName.FromUTF8(std::string_view(action).substr(hash + 1));
}

void VSOAPContext::SetFault(const VString& inCode, const VString& inString)
{
	if (inCode.IsEmpty() || inString.IsEmpty())
		return;
	fFaultCodeToSend = inCode;
	fFaultStringToSend = inString;
}

void VSOAPContext::SetFaultKind(sLONG inKind, const VString& inString)
{
	if (inString.IsEmpty())
		return;
	// The text is made for the version known at this moment, so the message must be parsed, or the
	// version set, before the fault is.
	fFaultCodeToSend = FaultCodeText(inKind == 1 ? kFaultClient : kFaultServer, fSOAPVersion);
	fFaultStringToSend = inString;
}

void VSOAPContext::Problem(int32_t inSeverity, const VString& inMessage, uint64_t inLine, uint64_t inColumn)
{
	// Lower severities leave no trace. From 3 on the error replaces any earlier state, and the
	// texts add up line by line.
	if (inSeverity < 3)
		return;
	fErrorState = kXMLError;
	fErrorText.AppendString(VString::Printf("error at line %ld, column %ld: ", long(inLine), long(inColumn)));
	fErrorText.AppendString(inMessage);
	fErrorText.AppendCString("\r\n");
}

VString VSOAPContext::NamespaceOf(const VString& inPrefix) const
{
	// The innermost element is searched first, so a prefix declared again hides the outer
	// declaration. The default namespace is stored under the empty prefix, and an undeclared
	// prefix gives an empty URI.
	for (auto scope = fScopes.rbegin(); scope != fScopes.rend(); ++scope)
		for (const auto& [prefix, uri] : *scope)
			if (prefix == inPrefix)
				return uri;
	return VString();
}

// Follows the version that the envelope's start set, so a body or fault from the other SOAP
// version's namespace doesn't match.
const char* VSOAPContext::EnvelopeNamespace() const { return SOAPNamespace(fSOAPVersion, 0); }

void VSOAPContext::StartElement(const VString& inLocalName, const VString& inPrefix, const std::vector<VString>& inNames, const std::vector<VString>& inValues, bool inEmpty)
{
	// The declarations of this element, then its attributes with their namespaces.
	Declarations declarations;
	std::vector<VString> names, values;
	// Bounded by the shorter list, so names and values end up equally long; ElementStarted indexes
	// both with the same number.
	for (size_t i = 0; i < inNames.size() && i < inValues.size(); ++i) {
		VString prefix, local;
		SplitQName(inNames[i], prefix, local);
		if (prefix.IsEmpty() && local == VString("xmlns"))
			declarations.emplace_back(VString(), inValues[i]);
		else if (prefix == VString("xmlns"))
			declarations.emplace_back(local, inValues[i]);
		else {
			names.push_back(inNames[i]);
			values.push_back(inValues[i]);
		}
	}
	// Pushed before any lookup, because an element and its attributes may use prefixes the element
	// itself declares. An element without declarations pushes an empty entry too, so that
	// EndElement can pop one for each element.
	fScopes.push_back(std::move(declarations));
	VString qname = inPrefix;
	if (!qname.IsEmpty())
		qname.AppendUniChar(':');
	qname.AppendString(inLocalName);
	ElementStarted(NamespaceOf(inPrefix), inLocalName, qname, names, values);
	// An empty element is ended here, so that "<a/>" passes through the same states as "<a></a>"
	// and its scope is removed.
	if (inEmpty)
		EndElement(inLocalName, inPrefix);
}

void VSOAPContext::EndElement(const VString& inLocalName, const VString& inPrefix)
{
	VString qname = inPrefix;
	if (!qname.IsEmpty())
		qname.AppendUniChar(':');
	qname.AppendString(inLocalName);
	// The name is resolved before the scope is popped, since its prefix may be declared on this
	// very element.
	ElementEnded(NamespaceOf(inPrefix), inLocalName, qname);
	if (!fScopes.empty())
		fScopes.pop_back();
}

// Makes empty items that Characters later fills by position. "xsd:int[1000000]" in a message of
// 400 bytes makes 100 items, as 400 / 4 is the limit; a missing size makes none, and items are
// then added as their text arrives.
void VSOAPContext::MakeArray(VSOAPArgument& ioSlot, const VString& inDeclaredSize)
{
	ioSlot.fArray = true;
	ioSlot.fItems.clear();
	// An announced size is a hint: no more items than the message could hold are made.
	const size_t count = std::min(BracketedCount(inDeclaredSize), fMessageLength / kSmallestItemBytes);
	ioSlot.fItems.resize(count);
}

// Looks the method up by fMethodName, so it gives a result only after the method element has been
// read.
uBYTE VSOAPContext::DeclaredInputKind(const VString& inArgument) const
{
	VProcInfoManager* registry = VProcInfoManager::Get();
	ProcInfoCellRef cell = registry ? registry->FindPublishedMethodByName(fMethodName) : nullptr;
	const VProcInfoArgument* argument = cell ? cell->FindInputArgumentByName(inArgument) : nullptr;
	return argument ? argument->fKind : uBYTE(lkUndefined);
}

void VSOAPContext::NextArgument()
{
	// When the argument in slot 99 ends, the index stays there and fOverflow is set, which keeps
	// the text of later arguments out of that slot. They are still counted, so fArgumentCount can
	// exceed the number of slots.
	if (fCurrentArgument < kSOAPArgumentSlots - 1)
		++fCurrentArgument;
	else
		fOverflow = true;
	++fArgumentCount;
	fCurrentItem = 0;
}

void VSOAPContext::RecordUnsupported(const char* inMessage)
{
	// Only the first error adds its text, so a message with many nested elements doesn't repeat
	// the line.
	if (fErrorState == kNoError)
		fErrorText.AppendCString(inMessage);
	fErrorState = kUnsupported;
}

void VSOAPContext::ElementStarted(const VString& inURI, const VString& inLocalName, const VString& inQName, const std::vector<VString>& inNames, const std::vector<VString>& inValues)
{
	auto attributeLocal = [&](size_t i) {
		VString prefix, local;
		SplitQName(inNames[i], prefix, local);
		return local;
	};
	auto attributeURI = [&](size_t i) {
		VString prefix, local;
		SplitQName(inNames[i], prefix, local);
		// An attribute without a prefix belongs to no namespace in XML; the default namespace
		// applies to elements only.
		return prefix.IsEmpty() ? VString() : NamespaceOf(prefix);
	};
	// An element that a state doesn't expect leaves the state as it is, which is how the contents
	// of the header are passed over.
	switch (fState) {
		case kOutside:
			// The namespace chooses the version: 0 is SOAP 1.1 and 1 is SOAP 1.2. With any other
			// namespace the state stays kOutside and the scan finds no method, without recording
			// an error.
			if (IsName(inLocalName, "envelope")) {
				if (SameNamespace(inURI, SOAPNamespace(0, 0))) {
					fState = kInEnvelope;
					fSOAPVersion = 0;
				} else if (SameNamespace(inURI, SOAPNamespace(1, 0))) {
					fState = kInEnvelope;
					fSOAPVersion = 1;
				}
			}
			break;
		case kInEnvelope:
			if (SameNamespace(inURI, EnvelopeNamespace())) {
				if (IsName(inLocalName, "header"))
					fState = kInHeader;
				else if (IsName(inLocalName, "body"))
					fState = kInBody;
			}
			break;
		case kInBody: {
			if (IsName(inLocalName, "fault") && SameNamespace(inURI, EnvelopeNamespace())) {
				fState = kInFault;
				break;
			}
			// The list's size stands for "no id found". A body child without an id is the method
			// element; one with an id holds the content of an argument that refers to it.
			size_t id = inNames.size();
			for (size_t i = 0; i < inNames.size(); ++i)
				if (IsName(attributeLocal(i), "id")) {
					id = i;
					break;
				}
			if (id == inNames.size()) {
				fState = kInMethod;
				fMethodName = inLocalName;
				fMethodNamespace = inURI;
				break;
			}
			// A referenced element: the argument whose reference names its id.
			fState = kInReferenced;
			fCurrentArgument = 0;
			VString name;
			// Targets were stored without their first character, so href="#p1" meets id="p1". The
			// method element must come first, as its arguments fill this list.
			for (const auto& [argument, target] : fReferences)
				if (!target.IsEmpty() && target == inValues[id]) {
					name = argument;
					break;
				}
			if (!name.IsEmpty())
				for (sLONG i = 0; i < kSOAPArgumentSlots; ++i)
					if (fResult.fArguments[size_t(i)].fName == name) {
						fCurrentArgument = i;
						break;
					}
			for (size_t i = 0; i < inNames.size(); ++i)
				if (HasWord(attributeLocal(i), "arraytype")) {
					VSOAPArgument& slot = fResult.fArguments[size_t(fCurrentArgument)];
					MakeArray(slot, inValues[i]);
					slot.fKind = GetValueKindForSOAPType(inValues[i], true);
				}
			break;
		}
		case kInFault:
			// Covers both versions: "faultcode" and "faultstring" of 1.1, "Code" and "Reason" of
			// 1.2. In 1.2 the code's text sits one level deeper, in a Value element, which has a
			// state of its own.
			if (HasWord(inLocalName, "code"))
				fState = kInFaultCode;
			else if (HasWord(inLocalName, "reason") || HasWord(inLocalName, "string"))
				fState = kInFaultString;
			break;
		case kInFaultCode:
			if (HasWord(inLocalName, "value"))
				fState = kInFaultCodeValue;
			break;
		case kInMethod: {
			VSOAPArgument& slot = fResult.fArguments[size_t(fCurrentArgument)];
			slot.fName = inLocalName;
			// Kept because the slot holds only the local name, while the end of a raw XML argument
			// is recognised by its qualified name.
			fArgumentElementName = inQName;
			fState = kInArgument;
			for (size_t i = 0; i < inNames.size(); ++i) {
				const VString local = attributeLocal(i);
				const VString& value = inValues[i];
				if (fSOAPVersion == 1 && !fOverflow && HasWord(local, "arraysize")) {
					MakeArray(slot, value);
					// A size tells nothing about the items, so the kind returns to the 5 of a new
					// slot until an itemType that follows sets it.
					slot.fKind = 5;
				} else if (fSOAPVersion == 1 && !fOverflow && HasWord(local, "itemtype")) {
					slot.fKind = GetValueKindForSOAPType(value, true);
				} else if (!fOverflow && HasWord(local, "arraytype")) {
					MakeArray(slot, value);
					slot.fKind = 5;
				} else if (IsName(local, "href")) {
					std::string target = value.ToUTF8();
					// The empty case is tested because substr(1) on an empty string throws. The
					// empty target it stores is skipped when references are resolved.
					fReferences[size_t(fCurrentArgument)] = { slot.fName, VString(target.empty() ? "" : target.substr(1).c_str()) };
				} else if (IsName(local, "type") && !fOverflow) {
					const VString uri = attributeURI(i);
					if (SameNamespace(uri, kXMLSchemaInstanceNamespace) || SameNamespace(uri, kXMLSchemaInstance1999Namespace)) {
						if (HasWord(value, "array")) {
							slot.fArray = true;
						} else if (slot.fArray) {
							// A plain type overrides an array announced by an earlier attribute.
							// Reset drops the items made for it but would drop the name as well,
							// so the name is put back.
							const VString name = slot.fName;
							slot.Reset();
							slot.fName = name;
						}
						slot.fKind = GetValueKindForSOAPType(value, slot.fArray);
					} else if (IsName(value, "anytype")) {
						slot.fArray = false;
						slot.fKind = kSOAPKindXMLText;
					}
				}
			}
			break;
		}
		case kInArgument: {
			VSOAPArgument& slot = fResult.fArguments[size_t(fCurrentArgument)];
			// Document-style requests carry no types: an input the method declares as an
			// array reads its child elements as items.
			if (!slot.fArray && slot.fKind == lkUndefined) {
				const uBYTE declared = DeclaredInputKind(slot.fName);
				if (IsSOAPArrayKind(declared)) {
					slot.fArray = true;
					slot.fKind = declared;
					// The white space before the first child was already collected as a scalar
					// value, because the slot was not an array yet; it is dropped here.
					slot.fHasValue = false;
					slot.fValue.Clear();
				} else if (declared == kSOAPKindXMLText || declared == kSOAPKindXMLElement) {
					// An input the method declares as XML takes its element whole.
					slot.fKind = kSOAPKindXMLText;
				}
			}
			// The argument's XML is taken whole, to the end of the argument's own element.
			if (slot.fKind == kSOAPKindXMLText) {
				// From here on, start tags and text change nothing until the element with this
				// name ends.
				fSavedElementName = fArgumentElementName;
				fState = kInXMLArgument;
			} else {
				fState = kInArgumentChild;
			}
			break;
		}
		case kInReferenced: fState = kInReferencedChild; break;
		case kInReferencedChild:
		case kInArgumentChild: RecordUnsupported("Struct and bidimensionnals Arrays are not supported in this version.\r\n"); break;
		default: break;
	}
}

void VSOAPContext::Characters(const UniChar* inChars, size_t inLength, bool)
{
	// After an error the scan may go on, but text no longer reaches the slots.
	if (fErrorState != kNoError)
		return;
	VString text;
	text.AppendUniChars(inChars, VIndex(inLength));
	switch (fState) {
		case kInArgument: {
			VSOAPArgument& slot = fResult.fArguments[size_t(fCurrentArgument)];
			// Text directly inside an array argument is only the space between its items, so it is
			// not stored.
			if (!slot.fArray && !fOverflow)
				slot.GetValue(true)->AppendString(text);
			break;
		}
		case kInReferencedChild:
		case kInArgumentChild: {
			if (fOverflow)
				break;
			VSOAPArgument& slot = fResult.fArguments[size_t(fCurrentArgument)];
			if (!slot.fArray) {
				RecordUnsupported("Complex types are not parsed in this version.\r\n");
				break;
			}
			// The reader may deliver one text in pieces. For item 0 of an array without a size,
			// the first piece is pushed, the size becomes 1, and the next piece is appended to it.
			if (size_t(fCurrentItem) < slot.fItems.size())
				slot.fItems[size_t(fCurrentItem)].AppendString(text);
			else
				slot.fItems.push_back(text);
			break;
		}
		case kInFaultCode:
		case kInFaultCodeValue: {
			sLONG& code = fResult.fFaultCode;
			// "SOAP-ENV:Client" and "env:Sender" both give 3. Text that matches nothing, such as
			// white space around a nested Value, leaves the code unchanged.
			if (HasWord(text, "versionmismatch"))
				code = 1;
			else if (HasWord(text, "understand"))
				code = 2;
			else if (HasWord(text, "client") || HasWord(text, "sender"))
				code = 3;
			else if (HasWord(text, "server") || HasWord(text, "receiver"))
				code = 4;
			else if (HasWord(text, "encoding"))
				code = 5;
			break;
		}
		case kInFaultString: fResult.fFaultString.AppendString(text); break;
		default: break;
	}
}

void VSOAPContext::ElementEnded(const VString& inURI, const VString& inLocalName, const VString& inQName)
{
	switch (fState) {
		case kInEnvelope:
			if (IsName(inLocalName, "envelope") && SameNamespace(inURI, EnvelopeNamespace()))
				fState = kOutside;
			break;
		case kInHeader:
			if (IsName(inLocalName, "header"))
				fState = kInEnvelope;
			break;
		case kInBody:
			if (IsName(inLocalName, "body"))
				fState = kInEnvelope;
			break;
		case kInFault: fState = kInMethod; break;
		case kInFaultCode:
		case kInFaultString: fState = kInFault; break;
		case kInFaultCodeValue: fState = kInFaultCode; break;
		case kInMethod: fState = kInBody; break;
		case kInArgument:
			fState = kInMethod;
			NextArgument();
			break;
		case kInReferenced:
			fState = kInBody;
			fCurrentArgument = 0;
			fCurrentItem = 0;
			break;
		case kInReferencedChild:
			// Counted for each child that ends, with or without text, so an empty second item of
			// an array with a declared size leaves the third at index 2.
			++fCurrentItem;
			fState = kInReferenced;
			break;
		case kInArgumentChild:
			++fCurrentItem;
			fState = kInArgument;
			break;
		case kInXMLArgument:
			if (inQName == fSavedElementName) {
				// Must be noted before NextArgument moves the index and before the saved name is
				// cleared.
				fComplexArguments[fCurrentArgument] = fSavedElementName;
				fState = kInMethod;
				NextArgument();
				fSavedElementName.Clear();
			}
			break;
		default: break;
	}
}

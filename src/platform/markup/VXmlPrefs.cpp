/*
 * Reads and writes typed values in an XML document by slash-separated paths such as "a/b[2]". Walk
 * cuts a path into segments and resolves each through FindNodes, which can also make what is
 * missing. Text is the common form: numbers, booleans, dates, arrays and records are turned into
 * strings, stored by SetElementText and read back by GetString. The document is either owned or
 * borrowed, as fOwnsDocument tells, and ReleaseDocument drops it before another takes its place.
 * Node handles belong to the current document and must not be kept past that.
 */
#include "platform/markup/VXmlPrefs.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"

#include <cstring>

namespace ulmo {

namespace {

// A segment's name and index: "b[2]" is b and 2, "b" is b and 0 (none given).
void SplitSegment(const VString& inSegment, VString& outName, sLONG& outIndex)
{
	VIndex bracket = inSegment.FindUniChar('[');
	if (bracket <= 0) {
		outName = inSegment;
		outIndex = 0;
		return;
	}
	inSegment.GetSubString(1, bracket - 1, outName);
	outIndex = 0;
	// Positions count from 1 but operator[] from 0, hence i - 1. Reading stops at the first
	// character that is no digit, so "b[12]" gives 12 and "b[x]" gives 0, the same as no index.
	for (VIndex i = bracket + 1; i <= inSegment.GetLength(); ++i) {
		UniChar c = inSegment[i - 1];
		if (c < '0' || c > '9')
			break;
		// Digits are ignored once the index has nine of them, so it never passes 999999999 and
		// cannot overflow.
		if (outIndex < 100000000)
			outIndex = outIndex * 10 + (c - '0');
	}
}

// Takes the next segment from the front of ioPath; false when none is left.
bool NextSegment(VString& ioPath, VString& outSegment)
{
	// One leading slash is dropped on each call, so "/a" reads as "a" and "a//b" as "a/b".
	if (!ioPath.IsEmpty() && ioPath[0] == '/')
		ioPath.Remove(1, 1);
	if (ioPath.IsEmpty())
		return false;
	VIndex slash = ioPath.FindUniChar('/');
	if (slash <= 0) {
		outSegment = ioPath;
		ioPath.Clear();
	} else {
		ioPath.GetSubString(1, slash - 1, outSegment);
		ioPath.Remove(1, slash);
	}
	return true;
}

// The most elements one write makes in front of an index ("a[100000000]" from outside would
// otherwise fill memory).
constexpr sLONG kMaxFillers = 100000;

// Without the parsers' module no name counts as valid, and so no element is made.
bool IsElementName(const VString& inName)
{
	IXMLDomWrapper* dom = GetXMLDomWrapper();
	return dom && dom->IsValidXmlName(inName);
}

} // namespace

// Resolves one segment in one of three ways: with no document it may make one, a first segment is
// compared with the start node itself, and a later one is searched among the parent's children.
// ioList receives the matches, and the result is the chosen or first one, or null.
XMLDomNode VXmlPrefs::FindNodes(XMLDomNode inParent, const VString& inSegment, bool inCreate, std::vector<XMLDomNode>& ioList, bool inFirstSegment, bool inLastSegment, bool inFirstOnly, bool inAppend)
{
	VString name;
	sLONG index;
	SplitSegment(inSegment, name, index);
	const bool prefixed = name.FindUniChar(':') > 0;
	if (!fDocument) {
		// The first segment names the new document element, its index being ignored. A parent node
		// without a document is refused.
		if (!inCreate || inParent || !IsElementName(name) || !CreateDocument(name))
			return nullptr;
		XMLDomNode root = fDocument->GetDocumentElement();
		if (root)
			ioList.push_back(root);
		return root;
	}
	// The first segment must name the start node, or the document element when there is none. From
	// element a, the path "a/b" therefore finds the b children of a. A mismatch is not repaired by
	// creation.
	if (!inParent || inFirstSegment) {
		XMLDomNode self = inParent ? inParent : fDocument->GetDocumentElement();
		if (self && fDocument->IsElementNamed(self, name, prefixed)) {
			ioList.push_back(self);
			return self;
		}
		return nullptr;
	}
	// An index or inFirstOnly picks one child; otherwise every child of the name is listed. No
	// index then means the first.
	bool single = index > 0 || inFirstOnly;
	if (index <= 0)
		index = 1;
	sLONG matches = 0;
	XMLDomNode result = nullptr;
	for (XMLDomNode child = fDocument->GetFirstChild(inParent); child; child = fDocument->GetNextSibling(child)) {
		if (!fDocument->IsElementNamed(child, name, prefixed))
			continue;
		if (single) {
			if (++matches == index) {
				result = child;
				ioList.push_back(child);
				break;
			}
		} else
			ioList.push_back(child);
	}
	// Making is needed when nothing matched, or when the last segment is to be appended even
	// though matches exist.
	if (inCreate && (ioList.empty() || (inAppend && inLastSegment))) {
		// Only a name an element can have is made (a path from outside may hold anything).
		if (!IsElementName(name) || index - 1 - matches > kMaxFillers)
			return nullptr;
		// An existing match found before an append must not stay in the list ahead of the new
		// element.
		if (single)
			ioList.clear();
		// Empty elements of the same name are added until the new one gets its index. With two b
		// children, "b[4]" adds one filler as the third and then makes the fourth. A null
		// reference node in InsertBefore appends at the end.
		for (; matches < index - 1; ++matches) {
			XMLDomNode filler = fDocument->CreateElement(inParent, name);
			if (!filler || !fDocument->InsertBefore(inParent, filler, nullptr))
				return nullptr;
		}
		XMLDomNode made = fDocument->CreateElement(inParent, name);
		if (!made || !fDocument->InsertBefore(inParent, made, nullptr)) {
			fDocument->ReleaseNode(made);
			return nullptr;
		}
		ioList.push_back(made);
		return made;
	}
	if (result)
		return result;
	return ioList.empty() ? nullptr : ioList.front();
}

// Looks among the children of inParent for a single segment, taking one match at most. Unlike
// Walk, it does not compare the name with inParent itself.
XMLDomNode VXmlPrefs::FindNode(XMLDomNode inParent, const VString& inSegment, bool inCreate)
{
	std::vector<XMLDomNode> list;
	XMLDomNode found = FindNodes(inParent, inSegment, inCreate, list, false, true, true, false);
	return found ? found : (list.empty() ? nullptr : list.front());
}

VString VXmlPrefs::GetNodeName(XMLDomNode inElement, bool inSegmentHasPrefix)
{
	if (!fDocument || !inElement)
		return VString();
	if (!inSegmentHasPrefix) {
		// A node made without namespaces may have no local name; its full name is used then.
		VString local = fDocument->GetLocalName(inElement);
		if (!local.IsEmpty())
			return local;
	}
	return fDocument->GetNodeName(inElement);
}

bool VXmlPrefs::CreateDocument(const VString& inRootName)
{
	IXMLDomWrapper* dom = GetXMLDomWrapper();
	IXMLDomDocument* made = dom ? dom->CreateDocument(inRootName, fHasNamespaceURI ? fNamespaceURI : VString()) : nullptr;
	if (!made)
		return false;
	// The old document goes only after the new one exists, so a failed creation leaves it in
	// place.
	ReleaseDocument();
	fDocument = made;
	fOwnsDocument = true;
	return true;
}

// Follows inPath from inStart, or from the document element when inStart is null. With outAll the
// last segment lists all its matches, while earlier segments go on with their first match: "a/b/c"
// gives all c children of the first b.
XMLDomNode VXmlPrefs::Walk(XMLDomNode inStart, const VString& inPath, bool inCreate, std::vector<XMLDomNode>* outAll, bool inAppend)
{
	if ((!fDocument && !inCreate) || inPath.IsEmpty())
		return nullptr;
	std::vector<XMLDomNode> list;
	// Appending with a single segment means a new child of the start node. Without this case the
	// segment would be compared with inStart itself, as first segments are.
	if (inAppend && inStart && inPath.FindUniChar('/') <= 0) {
		XMLDomNode found = FindNodes(inStart, inPath, inCreate, list, false, true, outAll == nullptr, inAppend);
		if (outAll)
			*outAll = list;
		return found;
	}
	VString rest = inPath;
	VString segment;
	XMLDomNode node = inStart;
	sLONG count = 0;
	while (NextSegment(rest, segment)) {
		++count;
		list.clear();
		// A trailing slash does not count as a segment, so in "a/b/" b is still the last.
		bool last = rest.IsEmpty() || rest == VString("/");
		node = FindNodes(node, segment, inCreate, list, count < 2, last, !(last && outAll), inAppend);
		if (!node)
			return nullptr;
	}
	// A path of one slash holds no segment and finds nothing, not even the start node.
	if (count == 0)
		return nullptr;
	if (outAll)
		*outAll = list;
	return node;
}

XMLDomNode VXmlPrefs::GetElement(XMLDomNode inStart, const VString& inPath, bool inCreate, bool inAppend)
{
	return Walk(inStart, inPath, inCreate, nullptr, inAppend);
}

XMLDomNode VXmlPrefs::GetElements(XMLDomNode inStart, const VString& inPath, bool inCreate, std::vector<XMLDomNode>& outNodes, bool inAppend)
{
	outNodes.clear();
	XMLDomNode first = Walk(inStart, inPath, inCreate, &outNodes, inAppend);
	if (!first)
		outNodes.clear();
	return outNodes.empty() ? first : outNodes.front();
}

// Writes the document or one node in the encoding asked for, else the document's own, else UTF-8.
// Text output takes precedence: when outText is given, outBytes is not filled.
bool VXmlPrefs::Serialize(bool inPrettyPrint, XMLDomNode inNode, VString* outText, const VString* inEncoding, std::string* outBytes)
{
	if (!fDocument)
		return false;
	VString encoding = inEncoding && !inEncoding->IsEmpty() ? *inEncoding : fDocument->GetXmlEncoding();
	if (encoding.IsEmpty())
		encoding = "UTF-8";
	XMLDomNode element = fDocument->GetDocumentElement();
	// No node, the document element and the document node all mean the whole document, so what
	// stands outside the document element is written too.
	bool whole = !inNode || inNode == element || fDocument->GetNodeType(inNode) == kXMLDocumentNode;
	XMLDomNode target = whole ? fDocument->GetDocumentNode() : inNode;
	std::string bytes;
	if (!fDocument->Serialize(target, encoding, inPrettyPrint, whole, bytes))
		return false;
	enum { kOther, kUTF8, kUTF16, kUTF32 } form = kOther;
	if (encoding.EqualToString(VString("UTF-16")))
		form = kUTF16;
	else if (encoding.EqualToString(VString("UTF-8")))
		form = kUTF8;
	else if (encoding.EqualToString(VString("UTF-32")) || encoding.EqualToString(VString("UCS4")) || encoding.EqualToString(VString("UCS-4")) || encoding.EqualToString(VString("UCS_4")))
		form = kUTF32;
	static const char kMark8[] = "\xEF\xBB\xBF";
	static const char kMark16[] = "\xFF\xFE";
	static const char kMark32[] = "\xFF\xFE\x00\x00";
	// The lengths are given explicitly because the UTF-32 mark contains zero bytes, at which a
	// plain C string would end.
	std::string mark = form == kUTF8 ? std::string(kMark8, 3) : form == kUTF16 ? std::string(kMark16, 2) : form == kUTF32 ? std::string(kMark32, 4) : std::string();
	if (outText) {
		// The library's own mark starts a whole document.
		if (whole && !mark.empty() && bytes.compare(0, mark.size(), mark) == 0)
			bytes.erase(0, mark.size());
		outText->Clear();
		// Two bytes make one unit, taken in the host's byte order.
		if (form == kUTF16)
			*outText = VString(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
		else if (form == kUTF32) {
			for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
				// Four bytes make one code point, the lowest byte first.
				uint32_t c = uint8_t(bytes[i]) | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint32_t(uint8_t(bytes[i + 2])) << 16 | uint32_t(uint8_t(bytes[i + 3])) << 24;
				if (c < 0x10000)
					outText->AppendUniChar(UniChar(c));
				else {
					// Code points past 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600,
					// whose upper bits give 0xD83D and lower ten bits 0xDE00.
					c -= 0x10000;
					outText->AppendUniChar(UniChar(0xD800 + (c >> 10)));
					outText->AppendUniChar(UniChar(0xDC00 + (c & 0x3FF)));
				}
			}
		} else
			outText->FromUTF8(bytes);
		return true;
	}
	// A single node gets the mark put in front here.
	if (outBytes) {
		*outBytes = whole ? std::move(bytes) : mark + bytes;
		// A whole document whose serializer wrote no mark still starts with one.
		if (whole && !mark.empty() && outBytes->compare(0, mark.size(), mark) != 0)
			outBytes->insert(0, mark);
	}
	return true;
}

// With outText the text goes to the caller; without it the bytes are kept in fOutput, which a
// failed run leaves as it was.
bool VXmlPrefs::Serialize(bool inPrettyPrint, XMLDomNode inNode, VString* outText, const VString* inEncoding)
{
	if (!fDocument)
		return false;
	if (outText)
		return Serialize(inPrettyPrint, inNode, outText, inEncoding, nullptr);
	std::string bytes;
	if (!Serialize(inPrettyPrint, inNode, nullptr, inEncoding, &bytes))
		return false;
	fOutput = std::move(bytes);
	return true;
}

// --- The document

namespace {

// Problems of a parse: the first warning or error stops it and keeps its message.
class StoreParseProblems final : public IXMLParseProblems {
public:
	bool HandleProblem(int32_t, const VString& inMessage, int64_t inLine, int64_t inColumn) override
	{
		if (!fFailed) {
			fMessage = inMessage;
			fMessage += VString::Printf(" [line: %d, column %d]", int(inLine), int(inColumn));
		}
		// The message is kept from the first problem only, but the flag alone decides the result
		// in ParseBuffer.
		fFailed = true;
		return false;
	}
	VString fMessage;
	bool fFailed = false;
};

// Nothing outside the text is read: every external resource resolves to nothing.
class NoExternalResources final : public IXMLResourceResolver {
public:
	void ResolveResource(bool, const VString&, const VString&, const VString&, VXMLInput& outInput) override { outInput.fKind = VXMLInput::kNone; }
};

} // namespace

VXmlPrefs::~VXmlPrefs() { ReleaseDocument(); }

// The document is borrowed: ReleaseDocument has just cleared fOwnsDocument, and it stays false, so
// the caller remains responsible for deleting it. AdoptDocument is the counterpart that takes
// ownership.
void VXmlPrefs::SetDocument(IXMLDomDocument* inDocument)
{
	ReleaseDocument();
	fDocument = inDocument;
}

// Both fields are reset together, so a second call does nothing and a borrowed document is merely
// forgotten.
void VXmlPrefs::ReleaseDocument()
{
	if (fOwnsDocument)
		delete fDocument;
	fDocument = nullptr;
	fOwnsDocument = false;
}

void VXmlPrefs::Clear()
{
	ReleaseDocument();
	fOutput.clear();
	// Clearing a string keeps its capacity; this asks for the memory of a large output to be given
	// back.
	fOutput.shrink_to_fit();
}

// The URI is used when CreateDocument next makes a document; the current one is not changed. A
// null pointer counts as setting an empty URI.
void VXmlPrefs::SetNamespaceURI(const char* inURI)
{
	fNamespaceURI = VString(inURI ? inURI : "");
	fHasNamespaceURI = true;
}

// Replaces the document by the parsed bytes. The old one is dropped first, so it is gone even when
// parsing fails. Empty input succeeds and leaves no document; a later write can then make one from
// its path.
bool VXmlPrefs::ParseBuffer(const void* inBytes, size_t inCount, bool inDTD)
{
	ReleaseDocument();
	if (!inBytes || inCount == 0)
		return true;
	IXMLDomWrapper* dom = GetXMLDomWrapper(&fLastError);
	if (!dom)
		return false;
	StoreParseProblems problems;
	NoExternalResources resolver;
	VXMLParseRequest request;
	request.fSource = VXMLParseRequest::kBytes;
	request.fBytes = inBytes;
	request.fLength = inCount;
	// A document type's internal subset is read either way; what is outside the text never.
	(void)inDTD;
	request.fValidate = false;
	request.fLoadExternalDTD = false;
	request.fResolveExternalEntities = false;
	request.fResolver = &resolver;
	request.fProblems = &problems;
	IXMLDomDocument* parsed = dom->Parse(request);
	// A document handed back despite a reported problem is deleted here and never becomes the
	// current one.
	if (problems.fFailed) {
		fLastError = problems.fMessage;
		delete parsed;
		return false;
	}
	fDocument = parsed;
	fOwnsDocument = parsed != nullptr;
	XMLDomNode root = fDocument ? fDocument->GetDocumentElement() : nullptr;
	// Success needs a document element, but a document without one is still kept and owned.
	return root && fDocument->GetNodeType(root) == kXMLElementNode;
}

bool VXmlPrefs::ParseText(const char* inText, bool inDTD)
{
	// The text must end in a zero byte. A null pointer has length 0 and so counts as empty input.
	return ParseBuffer(inText, inText ? std::strlen(inText) : 0, inDTD);
}

// Ownership passes here whatever the result; false says only that the document has no document
// element. Null drops the current document and succeeds.
bool VXmlPrefs::AdoptDocument(IXMLDomDocument* inDocument)
{
	ReleaseDocument();
	fDocument = inDocument;
	fOwnsDocument = inDocument != nullptr;
	if (!inDocument)
		return true;
	XMLDomNode root = inDocument->GetDocumentElement();
	return root && inDocument->GetNodeType(root) == kXMLElementNode;
}

// --- Values by path

bool VXmlPrefs::GetString(const VString& inPath, VString* outText)
{
	if (outText)
		outText->Clear();
	// The result tells whether the path exists, not whether it holds text: an element without text
	// gives true and an empty string.
	XMLDomNode element = WalkPath(inPath, false);
	if (!element)
		return false;
	// Text is taken from the first child alone, so an element that begins with a child element
	// reads as empty.
	XMLDomNode child = fDocument->GetFirstChild(element);
	int32_t type = child ? fDocument->GetNodeType(child) : 0;
	// An entity of the internal subset stays a reference node over its text.
	if (type == kXMLEntityReferenceNode) {
		child = fDocument->GetFirstChild(child);
		type = child ? fDocument->GetNodeType(child) : 0;
	}
	if (outText && (type == kXMLTextNode || type == kXMLCDataNode))
		*outText = fDocument->GetNodeValue(child);
	return true;
}

// outValue keeps its earlier value when the path is missing, so a caller can set a default before
// the call.
bool VXmlPrefs::GetLong(const VString& inPath, sLONG& outValue)
{
	VString text;
	if (!GetString(inPath, &text))
		return false;
	outValue = text.GetLong();
	return true;
}

bool VXmlPrefs::GetBoolean(const VString& inPath, uBYTE& outValue)
{
	VString text;
	if (!GetString(inPath, &text))
		return false;
	// Case is ignored, which lets the "True" and "False" of SetBoolean be read back. Any other
	// text fails and leaves outValue alone.
	text.ToLowerCase();
	if (text == VString("true"))
		outValue = 1;
	else if (text == VString("false"))
		outValue = 0;
	else
		return false;
	return true;
}

namespace {

// The XML forms of values: dates and reals in their XML forms, others as their text.
void ValueToXMLText(const VValueSingle& inValue, VString& outText)
{
	if (inValue.GetValueKind() == VK_TIME)
		static_cast<const VTime&>(inValue).GetXMLString(outText);
	else if (inValue.GetValueKind() == VK_REAL)
		static_cast<const VReal&>(inValue).GetXMLString(outText);
	else
		inValue.GetString(outText);
}

// Dates and reals can refuse a text; the other kinds take any text and report success.
bool ValueFromXMLText(VValueSingle& ioValue, const VString& inText)
{
	if (ioValue.GetValueKind() == VK_TIME)
		return static_cast<VTime&>(ioValue).FromXMLString(inText);
	if (ioValue.GetValueKind() == VK_REAL)
		return static_cast<VReal&>(ioValue).FromXMLString(inText);
	ioValue.FromString(inText);
	return true;
}

// The milliseconds of the day of a date (UTC, as durations and times of day are written).
sLONG8 MillisecondsOfDay(const VTime& inTime)
{
	// For 01:02:03.004 this gives 3723 seconds, then 3723004 milliseconds.
	return ((sLONG8(inTime.GetHour()) * 60 + inTime.GetMinute()) * 60 + inTime.GetSecond()) * 1000 + inTime.GetMillisecond();
}

} // namespace

bool VXmlPrefs::GetValue(const VString& inPath, VValueSingle& outValue)
{
	VString text;
	return GetString(inPath, &text) && ValueFromXMLText(outValue, text);
}

// A duration is stored as a date, and its time of day is what is read back.
bool VXmlPrefs::GetDuration(const VString& inPath, VDuration* outDuration)
{
	if (!outDuration)
		return false;
	VString text;
	VTime time;
	if (!GetString(inPath, &text) || !time.FromXMLString(text))
		return false;
	// Dividing and multiplying by 1000 cuts the milliseconds: 3723004 becomes 3723000.
	outDuration->SetMilliseconds(MillisecondsOfDay(time) / 1000 * 1000);
	return true;
}

bool VXmlPrefs::GetTimeOfDay(const VString& inPath, VTime& outTime)
{
	VString text;
	VTime time;
	if (!GetString(inPath, &text) || !time.FromXMLString(text))
		return false;
	// The date part of the stored text is dropped; outTime is written only after the text has been
	// read as a date.
	outTime.FromStamp(MillisecondsOfDay(time));
	return true;
}

// Puts a new text node in the place of the first child and leaves the children after it. A null
// element gives false, so callers can pass the result of a path lookup without a test.
bool VXmlPrefs::SetElementText(XMLDomNode inElement, const VString& inText)
{
	if (!fDocument || !inElement)
		return false;
	XMLDomNode text = fDocument->CreateTextNode(inText);
	if (!text)
		return false;
	XMLDomNode first = fDocument->GetFirstChild(inElement);
	// The new text goes in before the old child comes out, so a failed insertion leaves the
	// element as it was. A node that did not enter the tree has to be released here.
	if (!fDocument->InsertBefore(inElement, text, first)) {
		fDocument->ReleaseNode(text);
		return false;
	}
	if (first && fDocument->RemoveChild(inElement, first))
		fDocument->ReleaseNode(first);
	return true;
}

bool VXmlPrefs::SetString(const VString& inPath, const VString& inText)
{
	return SetElementText(WalkPath(inPath, true), inText);
}

bool VXmlPrefs::SetLong(const VString& inPath, sLONG inValue)
{
	return SetString(inPath, VString::Printf("%d", int(inValue)));
}

bool VXmlPrefs::SetBoolean(const VString& inPath, uBYTE inValue)
{
	return SetString(inPath, VString(inValue ? "True" : "False"));
}

bool VXmlPrefs::SetValue(const VString& inPath, const VValueSingle& inValue)
{
	VString text;
	ValueToXMLText(inValue, text);
	return SetString(inPath, text);
}

bool VXmlPrefs::SetTime(const VString& inPath, const VTime& inTime)
{
	VString text;
	inTime.GetXMLString(text);
	return SetString(inPath, text);
}

// The duration is written as the moment that long after the start of 1970, so 3723000 ms has the
// time 01:02:03.
bool VXmlPrefs::SetDuration(const VString& inPath, const VDuration& inDuration)
{
	VTime time;
	time.FromMillisecondsSince1970(inDuration.ConvertToMilliseconds());
	return SetTime(inPath, time);
}

// Replaces the comments directly inside the element by one new comment, placed as its first child.
// The element is made when missing.
bool VXmlPrefs::SetComment(const VString& inPath, const VString& inText)
{
	XMLDomNode element = WalkPath(inPath, true);
	if (!element)
		return false;
	for (XMLDomNode child = fDocument->GetFirstChild(element); child;) {
		// The next sibling is fetched before the child is removed and released, as the child
		// cannot be asked afterwards.
		XMLDomNode next = fDocument->GetNextSibling(child);
		if (fDocument->GetNodeType(child) == kXMLCommentNode && fDocument->RemoveChild(element, child))
			fDocument->ReleaseNode(child);
		child = next;
	}
	XMLDomNode comment = fDocument->CreateComment(inText);
	if (!comment || !fDocument->InsertBefore(element, comment, fDocument->GetFirstChild(element))) {
		fDocument->ReleaseNode(comment);
		return false;
	}
	return true;
}

// --- Arrays

namespace {

// An array at path p is kept as p/ItemsCount and the elements p/Item1, p/Item2 and so on, numbered
// from 1.
VString ItemPath(const VString& inPath, sLONG inIndex)
{
	VString path = inPath;
	path += VString::Printf("/Item%d", int(inIndex));
	return path;
}

VString CountPath(const VString& inPath)
{
	VString path = inPath;
	path += "/ItemsCount";
	return path;
}

} // namespace

// Reads as many items as the stored count says. Without a count nothing is read and the result is
// false; outArray may be null when only the result matters.
bool VXmlPrefs::GetStringArray(const VString& inPath, std::vector<VString>* outArray)
{
	if (outArray)
		outArray->clear();
	sLONG stored = 0;
	if (!GetLong(CountPath(inPath), stored))
		return false;
	// A negative count reads as the unsigned number it is: up to the first missing item.
	const uint32_t count = uint32_t(stored);
	for (uint32_t i = 1; i <= count; ++i) {
		VString item;
		const bool read = GetString(ItemPath(inPath, sLONG(i)), &item);
		// A missing item still adds an empty string before the read stops: a count of 3 with only
		// Item1 present gives two entries and false.
		if (outArray)
			outArray->push_back(read ? item : VString());
		if (!read)
			return false;
	}
	return true;
}

// The numbers are added behind what outArray already holds, and none are added when an item is
// missing.
bool VXmlPrefs::GetLongArray(const VString& inPath, std::vector<sLONG>& outArray)
{
	std::vector<VString> texts;
	const bool read = GetStringArray(inPath, &texts);
	if (read)
		for (const VString& text : texts)
			outArray.push_back(text.GetLong());
	return read;
}

bool VXmlPrefs::GetTimeArray(const VString& inPath, std::vector<VTime>& outArray)
{
	std::vector<VString> texts;
	if (!GetStringArray(inPath, &texts))
		return false;
	for (const VString& text : texts) {
		VTime time;
		if (!time.FromXMLString(text))
			return false;
		// Dates read before a text that fails stay in outArray, although the result is then false.
		outArray.push_back(time);
	}
	return true;
}

bool VXmlPrefs::SetStringArray(const VString& inPath, const std::vector<VString>& inArray)
{
	// The old count has to be read before the new one overwrites it, since it tells which items
	// are left over. No readable count means no leftovers.
	sLONG before = 0;
	if (!GetLong(CountPath(inPath), before))
		before = 0;
	const sLONG count = sLONG(inArray.size());
	if (!SetLong(CountPath(inPath), count))
		return false;
	for (sLONG i = 1; i <= count; ++i)
		if (!SetString(ItemPath(inPath, i), inArray[size_t(i - 1)]))
			return false;
	if (before <= count)
		return true;
	XMLDomNode array = WalkPath(inPath, false);
	// Leftover items are removed from the end: going from 5 items to 3 takes out Item5, then
	// Item4. A leftover that cannot be found ends the work with false.
	for (sLONG k = before; k > count; --k) {
		XMLDomNode item = array ? FindNode(array, VString::Printf("Item%d", int(k)), false) : nullptr;
		if (!item)
			return false;
		// The indentation in front of the item goes with it.
		XMLDomNode previous = fDocument->GetPreviousSibling(item);
		if (previous && fDocument->GetNodeType(previous) == kXMLTextNode && fDocument->RemoveChild(array, previous))
			fDocument->ReleaseNode(previous);
		if (fDocument->RemoveChild(array, item))
			fDocument->ReleaseNode(item);
	}
	return true;
}

// The numbers go through the string form, so the count and the removal of leftovers are handled in
// SetStringArray.
bool VXmlPrefs::SetLongArray(const VString& inPath, const std::vector<sLONG>& inArray)
{
	std::vector<VString> texts;
	texts.reserve(inArray.size());
	for (sLONG value : inArray)
		texts.push_back(VString::Printf("%d", int(value)));
	return SetStringArray(inPath, texts);
}

bool VXmlPrefs::SetTimeArray(const VString& inPath, const std::vector<VTime>& inArray)
{
	std::vector<VString> texts(inArray.size());
	for (size_t i = 0; i < inArray.size(); ++i)
		inArray[i].GetXMLString(texts[i]);
	return SetStringArray(inPath, texts);
}

// --- Records

bool VXmlPrefs::WriteComplexNode(const VString& inPath, const VXmlComplexNode& inNode)
{
	// The record's element is made if needed, and each named field becomes a child element of it.
	// Fields are numbered from 1.
	XMLDomNode record = WalkPath(inPath, true);
	if (!record)
		return false;
	for (sLONG i = 1; i <= inNode.GetFieldCount(); ++i) {
		VString name, value;
		if (!inNode.GetFieldName(i, name))
			continue;
		(void)inNode.GetFieldValue(i, value);
		// A field whose element cannot be made gives a null node, which SetElementText turns down;
		// the remaining fields are still written.
		SetElementText(FindNode(record, name, true), value);
	}
	return true;
}

// Fills the fields whose elements have content; the others keep the values ioNode came with. The
// result is true once at least one field was found.
bool VXmlPrefs::ReadComplexNode(const VString& inPath, VXmlComplexNode& ioNode)
{
	XMLDomNode record = WalkPath(inPath, false);
	if (!record)
		return false;
	bool read = false;
	for (sLONG i = 1; i <= ioNode.GetFieldCount(); ++i) {
		VString name;
		XMLDomNode field = ioNode.GetFieldName(i, name) ? FindNode(record, name, false) : nullptr;
		XMLDomNode first = field ? fDocument->GetFirstChild(field) : nullptr;
		if (first) {
			(void)ioNode.SetFieldValue(i, fDocument->GetNodeValue(first));
			read = true;
		}
	}
	return read;
}

namespace {

// Builds paths such as "p/b[2]", whose index FindNodes counts among children of the same name.
VString IndexedPath(const VString& inParentPath, const VString& inName, sLONG inIndex)
{
	VString path = inParentPath;
	path += "/";
	path += inName;
	path += VString::Printf("[%d]", int(inIndex));
	return path;
}

} // namespace

// All records take the element name of the first one. A null entry keeps its place in the
// numbering: with the second of three null, b[1] and b[3] are written, and an absent b[2] is made
// as an empty filler. An empty list, or one with a null first entry, writes nothing.
bool VXmlPrefs::WriteComplexNodeArray(const VString& inParentPath, const std::vector<const VXmlComplexNode*>& inNodes)
{
	if (inNodes.empty() || !inNodes.front())
		return true;
	const VString name = inNodes.front()->GetElementName();
	for (size_t i = 0; i < inNodes.size(); ++i)
		if (inNodes[i])
			(void)WriteComplexNode(IndexedPath(inParentPath, name, sLONG(i + 1)), *inNodes[i]);
	return true;
}

bool VXmlPrefs::ReadComplexNodeArray(const VString& inParentPath, const VString& inName, const VXmlComplexNode& inPrototype, std::vector<std::unique_ptr<VXmlComplexNode>>& outNodes)
{
	const size_t before = outNodes.size();
	// There is no stored count; reading goes on until an index gives no record. Each record starts
	// as a clone of the prototype, so fields absent from the document keep the prototype's values.
	for (sLONG i = 1;; ++i) {
		std::unique_ptr<VXmlComplexNode> node(inPrototype.Clone());
		if (!node || !ReadComplexNode(IndexedPath(inParentPath, inName, i), *node))
			break;
		outNodes.push_back(std::move(node));
	}
	if (outNodes.size() > before)
		return true;
	outNodes.clear();
	outNodes.shrink_to_fit();
	return false;
}

// The element travels as UTF-16 text: it is serialized without pretty printing, and the bag then
// parses that text.
bool ReadBagFromDomXML(VXmlPrefs& inPrefs, XMLDomNode inElement, VValueBag& ioBag)
{
	VString xml;
	VString encoding("UTF-16");
	return inPrefs.Serialize(false, inElement, &xml, &encoding, nullptr) && ioBag.LoadFromXML(xml) == VE_OK;
}

void WriteBagToDomXML(IXMLDomDocument* inDom, XMLDomNode inElement, const VValueBag& inBag)
{
	// The bag as an element of the same name, parsed, then its attributes and children moved
	// into the element.
	VString xml;
	inBag.DumpXML(xml, inDom->GetNodeName(inElement), false);
	if (!inDom->InsertFragment(inElement, nullptr, xml))
		return;
	// The parsed element is looked up as the first child, which holds when inElement had no
	// children before the call.
	XMLDomNode made = inDom->GetFirstChild(inElement);
	int32_t count = inDom->CountAttributes(made);
	// Attributes are copied by name and value, not moved, so the count and the indexes stay right
	// during the loop.
	for (int32_t i = 0; i < count; ++i) {
		XMLDomNode attribute = inDom->GetAttributeNode(made, i);
		bool identifier = false;
		inDom->SetNodeElementAttribute(inElement, inDom->GetNodeName(attribute), inDom->GetNodeValue(attribute), identifier);
	}
	// Inserting a child elsewhere takes it out of made, so the first child is a new one each time
	// until none is left. The break keeps a refused insertion from repeating forever.
	while (XMLDomNode child = inDom->GetFirstChild(made))
		if (!inDom->InsertBefore(inElement, child, nullptr))
			break;
	// The element that carried the content is removed and released last, after its children have
	// moved out.
	if (inDom->RemoveChild(inElement, made))
		inDom->ReleaseNode(made);
}

} // namespace ulmo

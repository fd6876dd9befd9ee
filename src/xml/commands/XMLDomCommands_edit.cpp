// The XML DOM commands that change documents: elements created, appended, moved and removed,
// other node kinds appended, attributes, names and values set. Nodes that leave the tree are
// forgotten first, so their references fail from then on.

#include "xml/commands/XMLDomCommands.h"

#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "xml/dom/ProcessXMLObjects.h"
#include "xml/dom/VXMLMgr.h"
#include "xml/dom/VXMLSettings.h"
#include "platform/base/VMemoryBuffer.h"
#include "xml/commands/XMLValueConversion.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace {

// Trees stay as deep as a parse accepts: the library recurses over a tree when it exports,
// clones or imports it, and finds namespaces by walking up from the parent.
int32_t CountElementAncestors(IXMLDomDocument* inDom, XMLDomNode inNode)
{
	// The root element gives 0, since its parent is the document node. Counting stops at
	// kMaxXmlParseDepth + 1, enough to tell that the bound is passed.
	int32_t count = 0;
	for (XMLDomNode node = inDom->GetParent(inNode); node && inDom->GetNodeType(node) == kXMLElementNode && count <= kMaxXmlParseDepth; node = inDom->GetParent(node))
		++count;
	return count;
}

// The levels of elements below inNode (0 for none), counted up to just past inLimit.
int32_t CountElementLevelsBelow(IXMLDomDocument* inDom, XMLDomNode inNode, int32_t inLimit)
{
	// A preorder walk without recursion, so a very deep source cannot exhaust the stack here.
	// depth is the level of node, with the children of inNode at 1: for a child b that holds c the
	// answer is 2.
	XMLDomNode node = inDom->GetFirstChild(inNode);
	int32_t depth = 1, deepest = 0;
	while (node) {
		if (inDom->GetNodeType(node) == kXMLElementNode) {
			deepest = std::max(deepest, depth);
			// Leaving here keeps the walk short on trees that are too deep; the caller needs no
			// more than "past the limit".
			if (deepest > inLimit)
				return deepest;
			if (XMLDomNode child = inDom->GetFirstChild(node)) {
				node = child;
				++depth;
				continue;
			}
		}
		// Finds the next node after a subtree: the nearest following sibling of node or of one of
		// its ancestors. When depth falls to 0 the climb is back at inNode, whose own siblings do
		// not belong to the count.
		while (true) {
			if (XMLDomNode next = inDom->GetNextSibling(node)) {
				node = next;
				break;
			}
			node = inDom->GetParent(node);
			if (--depth == 0)
				return deepest;
		}
	}
	return deepest;
}

// New elements inLevels deep below inParent would leave the bound.
bool ExceedsXmlDepth(IXMLDomDocument* inDom, XMLDomNode inParent, int32_t inLevels)
{
	// A document node counts as -1, so a root element placed below it (one level) comes out at 0
	// ancestors, the same figure CountElementAncestors gives for it.
	const int32_t parentAncestors = inDom->GetNodeType(inParent) == kXMLElementNode ? CountElementAncestors(inDom, inParent) : -1;
	// The sum is the ancestor count of the deepest new element: three steps below the root give 0
	// + 3 = 3. It is taken in 64 bits so that a huge inLevels cannot wrap round to a small number.
	return sLONG8(parentAncestors) + inLevels > kMaxXmlParseDepth;
}

// The steps of an element path ("a/b[2]/c" has three).
int32_t CountPathSteps(const VString& inPath)
{
	// One step more than there are slashes, so a lone name is one step. Steps that already exist
	// are counted too, which is right for the depth check, as they nest just as new ones do.
	int32_t steps = 1;
	const UniChar* chars = inPath.GetCPointer();
	for (VIndex i = 0; i < inPath.GetLength(); ++i)
		steps += chars[i] == '/' ? 1 : 0;
	return steps;
}

// Callers pass the node even when they failed, so inNode may be null; it is used for a reference
// only when inSuccess is true.
void SetReferenceResultOrNone(CommandCallBlock& ioBlock, XMLQzDoc* inDocument, XMLDomNode inNode, bool inSuccess)
{
	SetResultString(ioBlock, inSuccess ? MakeNodeReference(inDocument, inNode) : VString(kNoXmlNodeReference));
	SetSuccessFlag(ioBlock, inSuccess);
}

// Parameter 1 is the parent, 2 a name or path, 3 on the attributes. The true given to
// RequireElement and FailXmlCommand is what the commands here pass when they answer with a
// reference; those that just set the success flag pass false.
void CreateXmlElement(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireElement(true))
		return;
	VString name;
	bool isPath;
	if (!GetElementPathParam(ioBlock, 2, name, isPath))
		return;
	XMLQzDoc* document = param.GetDocument();
	IXMLDomDocument* dom = param.Dom();
	// Checked before anything is made, so a refused path leaves no half-built chain of elements
	// behind.
	if (ExceedsXmlDepth(dom, param.GetNode(), isPath ? CountPathSteps(name) : 1)) {
		FailXmlCommand(ioBlock, true, -9925);
		return;
	}
	XMLDomNode element;
	if (isPath)
		element = document->GetXmlPrefs().FindElementByPath(param.GetNode(), name, true, false);
	else {
		element = dom->CreateElement(param.GetNode(), name);
		// A created element is outside the tree until it is inserted, so a failed insertion has to
		// release it here. The null reference node puts it after the existing children.
		if (element && !dom->InsertBefore(param.GetNode(), element, nullptr)) {
			dom->ReleaseNode(element);
			element = nullptr;
		}
	}
	// Attributes are set once the element is in the tree. If one fails, the command answers with
	// no reference, but the element is not taken out again.
	bool success = element && (ioBlock.count < 3 || SetAttributesFromParams(ioBlock, document, element, 3));
	SetReferenceResultOrNone(ioBlock, document, element, success);
}

// Attribute names and values from pairs of arrays, parameter inFirst on.
bool SetAttributesFromArrays(CommandCallBlock& ioBlock, XMLQzDoc* inDocument, XMLDomNode inElement, int32_t inFirst)
{
	// The last names array may stand without a values array: with three parameters and inFirst 3,
	// withValues is false and the attributes get empty values.
	for (int32_t k = inFirst; k <= ioBlock.count; k += 2) {
		uint8_t namesKind = GetParamKind(ioBlock, k);
		bool withValues = k + 1 <= ioBlock.count;
		uint8_t valuesKind = withValues ? GetParamKind(ioBlock, k + 1) : uint8_t(lkUndefined);
		bool valuesFit = !withValues || (IsArrayKind(valuesKind) && (ArrayAcceptsValueKind(valuesKind, lkTextHandle) || ArrayAcceptsValueKind(valuesKind, lkReal) || ArrayAcceptsValueKind(valuesKind, lkBoolean) || ArrayAcceptsValueKind(valuesKind, lkDate) || ArrayAcceptsValueKind(valuesKind, lkTime) || ArrayAcceptsValueKind(valuesKind, lkPicture) || ArrayAcceptsValueKind(valuesKind, lkBlob)));
		if (!IsArrayKind(namesKind) || !valuesFit) {
			RaiseCommandError(52, ioBlock);
			return false;
		}
		// Values may be of several kinds because they are converted to text; names are read with
		// GetTextArrayElement and so must come from a text array.
		if (namesKind != lkTextArray && namesKind != lkUnicodeTextArray && namesKind != lkFixedTextArray) {
			RaiseCommandError(52, ioBlock);
			return false;
		}
		StParamValue names(ioBlock, k);
		// Without a values array this holds the names parameter merely to be constructed with a
		// valid index; the withValues test below keeps it from being read.
		StParamValue values(ioBlock, withValues ? k + 1 : k);
		int32_t count = GetLanguageArraySize(names.Get());
		// Elements are numbered from 1, and element 0 is not used. A failure part way returns at
		// once, and the attributes set before it stay.
		for (int32_t i = 1; i <= count; ++i) {
			VString name, value;
			GetTextArrayElement(names.Get(), i, name);
			if (withValues && !ArrayElementToXmlText(values.Get(), i, value, inDocument->GetSettings())) {
				RaiseXmlCommandError(ioBlock, -9922);
				return false;
			}
			if (name.IsEmpty()) {
				RaiseXmlCommandError(ioBlock, -9923);
				return false;
			}
			// A fresh copy for each name, so that a path in one name starts from inElement again
			// whatever the call does with its node argument.
			XMLDomNode current = inElement;
			if (!SetAttributeByPath(ioBlock, inDocument, current, name, value))
				return false;
		}
	}
	return true;
}

// Like CreateXmlElement, with the attributes from arrays and with plain names also going through
// FindElementByPath. The depth check again comes before the tree is touched.
void CreateXmlElementArrays(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireElement(true))
		return;
	VString path;
	bool isPath;
	if (!GetElementPathParam(ioBlock, 2, path, isPath))
		return;
	XMLQzDoc* document = param.GetDocument();
	if (ExceedsXmlDepth(param.Dom(), param.GetNode(), isPath ? CountPathSteps(path) : 1)) {
		FailXmlCommand(ioBlock, true, -9925);
		return;
	}
	// A plain name is a new child; a path is followed, making what is missing.
	XMLDomNode element = document->GetXmlPrefs().FindElementByPath(param.GetNode(), path, true, !isPath);
	bool success = element && (ioBlock.count < 3 || SetAttributesFromArrays(ioBlock, document, element, 3));
	SetReferenceResultOrNone(ioBlock, document, element, success);
}

void SetXmlAttributes(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireElement(false))
		return;
	SetSuccessFlag(ioBlock, SetAttributesFromParams(ioBlock, param.GetDocument(), param.GetNode(), 2));
}

void RemoveXmlAttribute(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireElement(false))
		return;
	VString name;
	// The tests run in this order and stop at the first that fails, so an attribute that is not
	// there gives -9930 without a removal being tried. The ids are marked dirty only after an
	// attribute has really gone.
	if (!ParamToXmlText(ioBlock, 2, name, false, param.GetDocument()->GetSettings(), false) || !param.Dom()->FindAttributeNode(param.GetNode(), name) || !param.Dom()->RemoveAttribute(param.GetNode(), name))
		RaiseXmlCommandError(ioBlock, -9930);
	else
		param.GetDocument()->SetIdsDirty();
	SetSuccessFlag(ioBlock, true);
}

void SetXmlElementName(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(false))
		return;
	VString name;
	GetParamString(ioBlock, 2, name);
	XMLDomNode renamed = param.Dom()->RenameNode(param.GetNode(), name);
	// Renaming may give back a different node. The document is told of the exchange so that
	// references to the old node lead to the renamed one; on null nothing was renamed and its
	// records stay as they are.
	if (renamed)
		param.GetDocument()->ReplaceNode(param.GetNode(), renamed);
	SetSuccessFlag(ioBlock, renamed != nullptr);
}

void RemoveXmlElement(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(false))
		return;
	IXMLDomDocument* dom = param.Dom();
	XMLDomNode node = param.GetNode();
	// The order matters: the parent is read while the node is still linked, the references are
	// forgotten while the subtree is whole, and the memory is released last.
	XMLDomNode parent = dom->GetParent(node);
	param.GetDocument()->ForgetSubtree(node, true);
	// A node without a parent has nothing to be unlinked from and is simply released. If the
	// removal fails the node must not be released, because the tree still holds it.
	bool success = !parent || dom->RemoveChild(parent, node);
	if (success)
		dom->ReleaseNode(node);
	SetSuccessFlag(ioBlock, success);
}

// Text kinds' line breaks as line feeds.
VString WithLineFeeds(const VString& inText)
{
	VString text;
	for (VIndex i = 0; i < inText.GetLength(); ++i) {
		UniChar c = inText[i];
		if (c == '\r') {
			text.AppendUniChar('\n');
			// The line feed of a CR LF pair is skipped, as the CR has already produced one:
			// "a\r\nb\rc" becomes "a\nb\nc".
			if (i + 1 < inText.GetLength() && inText[i + 1] == '\n')
				++i;
		} else
			text.AppendUniChar(c);
	}
	return text;
}

void SetXmlElementValue(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireElement(false))
		return;
	uint8_t marker = 0;
	// Marker 3 as the last parameter asks for a CDATA section and is not a value, so it is left
	// out of count. With reference, path, value and marker, count is 3 and the value is parameter
	// 3; without the path, count is 2 and the value is parameter 2.
	bool star = GetParamMarker(ioBlock, ioBlock.count, &marker) && marker == 3;
	int32_t count = star ? ioBlock.count - 1 : ioBlock.count;
	int32_t valueIndex = count > 2 ? 3 : 2;
	XMLQzDoc* document = param.GetDocument();
	IXMLDomDocument* dom = param.Dom();
	VString value;
	if (!ParamToXmlText(ioBlock, valueIndex, value, true, document->GetSettings(), false)) {
		SetSuccessFlag(ioBlock, false);
		return;
	}
	bool cdata = star;
	bool raw = false;
	// With string encoding 2 and no marker, a value holding both '<' and '>' is first tried as
	// markup, and others become CDATA. "a<b" has no '>' and so goes to CDATA. Positions count from
	// 1, hence the tests for more than 0.
	if (!star && document->GetSettings().GetStringEncoding() == 2) {
		raw = value.FindUniChar('<') > 0 && value.FindUniChar('>') > 0;
		cdata = !raw;
	}
	XMLDomNode element = param.GetNode();
	if (count > 2) {
		VString path;
		GetParamString(ioBlock, 2, path);
		bool isPath;
		// A value with no path form must still be a valid element name, since FindElementByPath
		// may create an element from it.
		if (!ValidateElementPath(path, isPath) || (!isPath && !IsValidXmlName(path))) {
			FailXmlCommand(ioBlock, false, -9918);
			return;
		}
		element = document->GetXmlPrefs().FindElementByPath(element, path, true, false);
		if (!element) {
			FailXmlCommand(ioBlock, false, -9925);
			return;
		}
	}
	// A fragment that goes in ends the command here, before the loop that replaces old text. One
	// that is refused is stored literally as a CDATA section instead.
	if (raw) {
		if (InsertXmlFragment(ioBlock, value, document, element, nullptr)) {
			SetSuccessFlag(ioBlock, true);
			return;
		}
		cdata = true;
	}
	// The new node is made before the old ones are removed, so a failure to create it leaves the
	// old value in place. An empty value makes no node, and the loop below then just clears the
	// old content.
	XMLDomNode made = nullptr;
	if (!value.IsEmpty()) {
		// Line breaks are normalised for text nodes only; a CDATA section takes the value
		// unchanged.
		made = cdata ? dom->CreateCDataSection(value) : dom->CreateTextNode(WithLineFeeds(value));
		if (!made) {
			SetSuccessFlag(ioBlock, false);
			return;
		}
	}
	int32_t kind = cdata ? kXMLCDataNode : kXMLTextNode;
	// Only children of the kind being written are replaced: setting text leaves CDATA sections,
	// comments and child elements alone. The next sibling is read first because the child may be
	// released in the same round.
	for (XMLDomNode child = dom->GetFirstChild(element); child;) {
		XMLDomNode next = dom->GetNextSibling(child);
		if (dom->GetNodeType(child) == kind && dom->RemoveChild(element, child))
			dom->ReleaseNode(child);
		child = next;
	}
	bool success = !made || dom->InsertBefore(element, made, nullptr);
	SetSuccessFlag(ioBlock, success);
}

// Decides where a name ends in the two splitters below, and is not a full XML name test: a digit
// may come first, while ':' and '.' end the name. "xml-stylesheet" is read whole.
bool IsXmlNodeNameChar(UniChar c)
{
	return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c > 127;
}

// Accepts a form feed too, which the white space of XML itself does not include.
bool IsXmlBlank(UniChar c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// "target data" of an instruction.
bool SplitInstruction(const VString& inValue, VString& outTarget, VString& outData)
{
	// i counts from 0 for the index operator, while GetSubString counts from 1, hence the + 1. In
	// "xml-stylesheet href" the target is GetSubString(1, 14) and the data GetSubString(16, 4).
	VIndex i = 0, n = inValue.GetLength();
	while (i < n && IsXmlBlank(inValue[i]))
		++i;
	VIndex start = i;
	while (i < n && IsXmlNodeNameChar(inValue[i]))
		++i;
	outTarget = inValue.GetSubString(start + 1, i - start);
	while (i < n && IsXmlBlank(inValue[i]))
		++i;
	outData = inValue.GetSubString(i + 1, n - i);
	// An instruction with a target but no data is refused as well.
	return !outTarget.IsEmpty() && !outData.IsEmpty();
}

// "name PUBLIC "p" "s"" or "name SYSTEM "s"".
bool SplitDocumentType(const VString& inValue, VString& outName, VString& outPublicId, VString& outSystemId)
{
	VIndex i = 0, n = inValue.GetLength();
	// Both lambdas move the shared cursor i, so the order of their calls is the grammar being
	// read.
	auto blanks = [&] {
		while (i < n && IsXmlBlank(inValue[i]))
			++i;
	};
	// Reads one text in double quotes and leaves the cursor after the closing quote. "" gives true
	// with an empty text, a missing closing quote takes all that is left, and anything but an
	// opening quote gives false.
	auto quoted = [&](VString& outText) {
		blanks();
		if (i >= n || inValue[i] != '"')
			return false;
		VIndex start = ++i;
		while (i < n && inValue[i] != '"')
			++i;
		outText = inValue.GetSubString(start + 1, i - start);
		if (i < n)
			++i;
		return true;
	};
	blanks();
	VIndex start = i;
	while (i < n && IsXmlNodeNameChar(inValue[i]))
		++i;
	outName = inValue.GetSubString(start + 1, i - start);
	if (outName.IsEmpty())
		return false;
	blanks();
	start = i;
	// The keyword also ends at a quote, so SYSTEM"s" without a blank is read like SYSTEM "s".
	while (i < n && !IsXmlBlank(inValue[i]) && inValue[i] != '"')
		++i;
	VString keyword = inValue.GetSubString(start + 1, i - start);
	// PUBLIC must be followed by a public identifier, while the system identifier after it may be
	// missing and then stays as the caller passed it. A name with no keyword ends in false.
	if (keyword.EqualToString(VString("PUBLIC"))) {
		if (!quoted(outPublicId))
			return false;
		quoted(outSystemId);
	} else if (keyword.EqualToString(VString("SYSTEM")))
		quoted(outSystemId);
	else
		return false;
	return true;
}

void AppendXmlChildNode(CommandCallBlock& ioBlock)
{
	// Taken as is: a document node's reference appends to the document, not to its root.
	StXmlNodeParam param(ioBlock, 1, false);
	if (!param.RequireParent(true))
		return;
	int32_t parentType = param.GetType();
	XMLQzDoc* document = param.GetDocument();
	int32_t kind = GetParamLong(ioBlock, 2);
	VString value;
	bool converted = ParamToXmlText(ioBlock, 3, value, true, document->GetSettings(), kind != 7);
	IXMLDomDocument* dom = param.Dom();
	XMLDomNode parent = param.GetNode();
	bool onElement = parentType == kXMLElementNode;
	XMLDomNode made = nullptr;
	XMLDomNode result = nullptr;
	XMLDomNode before = nullptr;
	bool done = false;
	// A value that did not convert or is empty makes nothing, so done stays false and the command
	// ends in the common failure below.
	if (converted && !value.IsEmpty()) {
		switch (kind) {
		case 2:
		case 3: {
			if (kind == 2)
				made = dom->CreateComment(value);
			else {
				VString target, data;
				if (SplitInstruction(value, target, data))
					made = dom->CreateProcessingInstruction(target, data);
			}
			// Below the document node a comment or instruction goes ahead of the root element, or
			// to the end when there is no root yet. Below an element it becomes the last child.
			if (made && !onElement)
				before = dom->GetDocumentElement();
			done = made && dom->InsertBefore(parent, made, before);
			break;
		}
		case 6:
		case 7:
			// Text and CDATA are accepted below an element only, as XML allows no character data
			// beside the root.
			if (onElement) {
				made = kind == 6 ? dom->CreateTextNode(value) : dom->CreateCDataSection(value);
				done = made && dom->InsertBefore(parent, made, nullptr);
			}
			break;
		case 10: {
			VString name, publicId, systemId;
			if (!SplitDocumentType(value, name, publicId, systemId))
				break;
			made = dom->CreateDocumentType(name, publicId, systemId);
			if (!made)
				break;
			// A document type belongs to the document node, so it goes there even when the
			// reference given is an element.
			XMLDomNode documentNode = dom->GetDocumentNode();
			XMLDomNode old = nullptr;
			for (XMLDomNode child = dom->GetFirstChild(documentNode); child; child = dom->GetNextSibling(child))
				if (dom->GetNodeType(child) == kXMLDocumentTypeNode)
					old = child;
			XMLDomNode first = dom->GetFirstChild(documentNode);
			// The new declaration takes the place of the old: the sibling after the old one is
			// noted before that is removed. Without an old one it goes ahead of everything else in
			// the document.
			if (old) {
				before = dom->GetNextSibling(old);
				document->ForgetSubtree(old, true);
				if (dom->RemoveChild(documentNode, old))
					dom->ReleaseNode(old);
			} else
				before = first;
			done = dom->InsertBefore(documentNode, made, before);
			if (done)
				document->SetDoctype(name, publicId, systemId);
			break;
		}
		case 11:
			if (!onElement)
				break;
			// Markup is tried first, and the reference returned is then that of the parent's last
			// child. If the fragment is refused, the value is tried as a plain element name.
			if (value.FindUniChar('<') > 0 && value.FindUniChar('>') > 0 && InsertXmlFragment(ioBlock, value, document, parent, nullptr)) {
				result = dom->GetLastChild(parent);
				done = true;
				break;
			}
			made = IsValidXmlName(value) ? dom->CreateElement(parent, value) : nullptr;
			done = made && dom->InsertBefore(parent, made, nullptr);
			break;
		default:
			break;
		}
	}
	// Here made is either null or a node that did not get into the tree, so this command still
	// owns it and has to release it.
	if (!done) {
		dom->ReleaseNode(made);
		FailXmlCommand(ioBlock, true, -9760);
		return;
	}
	SetReferenceResultOrNone(ioBlock, document, result ? result : made, true);
}

// Appending takes target, source and move; inserting has the index as parameter 3, which shifts
// move to 4. Without the move parameter the source is copied.
void PlaceElement(CommandCallBlock& ioBlock, bool inInsert)
{
	StXmlNodeParam target(ioBlock, 1, true);
	StXmlNodeParam source(ioBlock, 2, true);
	if (!target.IsElement() || !source.IsElement()) {
		FailXmlCommand(ioBlock, true);
		return;
	}
	int32_t moveIndex = inInsert ? 4 : 3;
	int32_t move = ioBlock.count >= moveIndex ? GetParamLong(ioBlock, moveIndex) : 0;
	IXMLDomDocument* dom = target.Dom();
	XMLDomNode parent = target.GetNode();
	XMLDomNode before = nullptr;
	if (inInsert) {
		// The index counts child elements from 1 and ignores other nodes. With a, b and c, index 3
		// skips two and inserts before c; index 5 cannot skip four and falls back to before a, as
		// 1 or less does. Without child elements before stays null and the element is appended.
		int32_t index = GetParamLong(ioBlock, 3);
		XMLDomNode firstElement = nullptr;
		for (XMLDomNode child = dom->GetFirstChild(parent); child && !firstElement; child = dom->GetNextSibling(child))
			if (dom->GetNodeType(child) == kXMLElementNode)
				firstElement = child;
		before = firstElement;
		if (firstElement && index > 1) {
			XMLDomNode at = firstElement;
			int32_t skipped = 0;
			for (XMLDomNode child = dom->GetNextSibling(firstElement); child && skipped < index - 1; child = dom->GetNextSibling(child))
				if (dom->GetNodeType(child) == kXMLElementNode) {
					at = child;
					++skipped;
				}
			before = skipped == index - 1 ? at : firstElement;
		}
	}
	// The source itself is the 1, plus the levels below it, measured in its own document. This
	// comes before any clone or import, so a refusal has nothing to clean up.
	if (ExceedsXmlDepth(dom, parent, 1 + CountElementLevelsBelow(source.Dom(), source.GetNode(), kMaxXmlParseDepth))) {
		FailXmlCommand(ioBlock, true, -9760);
		return;
	}
	XMLDomNode placed;
	bool sameDocument = target.GetDocument() == source.GetDocument();
	// Within one document a move passes the node itself to InsertBefore, so its references stay
	// valid. Between documents an import is always needed, even for a move, because the node is
	// owned by its document.
	if (sameDocument)
		placed = move ? source.GetNode() : dom->CloneNode(source.GetNode(), true);
	else
		placed = dom->ImportNode(source.GetNode());
	// An element cannot be placed before itself, so a move to the place it already holds is
	// refused.
	bool done = placed && placed != before && dom->InsertBefore(parent, placed, before);
	if (!done) {
		// A clone or import that was not inserted is released, but a moved source node belongs to
		// its tree and must be kept.
		if (placed && placed != source.GetNode())
			dom->ReleaseNode(placed);
		FailXmlCommand(ioBlock, true, -9760);
		return;
	}
	// The original goes only after its copy is in the target, so a failed insertion loses nothing.
	// Its references are forgotten while the subtree is whole, and the caller goes on with the
	// reference returned for the copy.
	if (!sameDocument && move) {
		IXMLDomDocument* from = source.Dom();
		XMLDomNode old = source.GetNode();
		XMLDomNode oldParent = from->GetParent(old);
		source.GetDocument()->ForgetSubtree(old, true);
		if (!oldParent || from->RemoveChild(oldParent, old))
			from->ReleaseNode(old);
	}
	target.GetDocument()->SetIdsDirty();
	SetReferenceResultOrNone(ioBlock, target.GetDocument(), placed, true);
}

void AppendXmlElement(CommandCallBlock& ioBlock) { PlaceElement(ioBlock, false); }
void InsertXmlElement(CommandCallBlock& ioBlock) { PlaceElement(ioBlock, true); }

// 895 and 896: a BLOB coded in place, or the base64 text between a BLOB and a text.
void ConvertBlobBase64(CommandCallBlock& ioBlock, bool inEncode)
{
	// One parameter must be a BLOB and is converted in place. With two, encoding goes from a BLOB
	// or picture to a text, and decoding from a text to a BLOB or picture.
	uint8_t first = GetParamKind(ioBlock, 1);
	uint8_t second = ioBlock.count >= 2 ? GetParamKind(ioBlock, 2) : uint8_t(lkUndefined);
	bool fits = ioBlock.count == 1 ? first == lkBlob
		: inEncode ? (first == lkBlob || first == lkPicture) && IsTextKind(second)
				   : IsTextKind(first) && (second == lkBlob || second == lkPicture);
	if (!fits) {
		RaiseCommandError(54, ioBlock);
		SetSuccessFlag(ioBlock, false);
		return;
	}
	if (ioBlock.count == 1) {
		VMemoryBuffer<> bytes;
		if (!GetParamBlobToBuffer(ioBlock, 1, bytes)) {
			SetSuccessFlag(ioBlock, false);
			return;
		}
		VString text;
		std::vector<uBYTE> decoded;
		bool done;
		if (inEncode) {
			text.EncodeBase64(bytes.GetDataPtr(), bytes.GetDataSize());
			// The named string owns the bytes that SetParamBlobBytes is given, so it has to live
			// until that call returns.
			std::string ascii = text.ToUTF8();
			done = SetParamBlobBytes(ioBlock, 1, ascii.data(), int32_t(ascii.size()));
		} else {
			text.FromUTF8(static_cast<const char*>(bytes.GetDataPtr()), bytes.GetDataSize());
			// An empty BLOB skips the decoder and is written back empty, so success there does not
			// depend on how the decoder treats an empty text.
			done = (bytes.GetDataSize() == 0 || text.DecodeBase64(decoded)) && SetParamBlobBytes(ioBlock, 1, decoded.data(), int32_t(decoded.size()));
		}
		SetSuccessFlag(ioBlock, done);
		return;
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VXMLSettings defaults;
	// The process's settings decide how the value is converted; default settings stand in when the
	// call has no language context.
	const VXMLSettings& settings = context ? *GetXMLSettings(*context) : defaults;
	VString text;
	if (inEncode) {
		bool done = ParamToXmlText(ioBlock, 1, text, false, settings, false);
		if (done)
			SetParamString(ioBlock, 2, text);
		SetSuccessFlag(ioBlock, done);
		return;
	}
	bool read = GetParamString(ioBlock, 1, text);
	if (read)
		XmlTextToParam(text, ioBlock, 2);
	SetSuccessFlag(ioBlock, read);
}

void EncodeBlobBase64(CommandCallBlock& ioBlock) { ConvertBlobBase64(ioBlock, true); }
void DecodeBlobBase64(CommandCallBlock& ioBlock) { ConvertBlobBase64(ioBlock, false); }

// The same steps as decoding with two parameters in ConvertBlobBase64, but without its check of
// the parameter kinds.
void DecodeXmlValue(CommandCallBlock& ioBlock)
{
	VString text;
	bool read = GetParamString(ioBlock, 1, text);
	if (read)
		XmlTextToParam(text, ioBlock, 2);
	SetSuccessFlag(ioBlock, read);
}

} // namespace

// Each row ties a command number to its body. All are marked preemptive, and the bodies keep no
// static state between calls; a command added here should hold to that.
const CommandRow kXMLDomEditRows[] = {
	{ 865, &CreateXmlElement, kCommandPreemptive },
	{ 1097, &CreateXmlElementArrays, kCommandPreemptive },
	{ 1080, &AppendXmlChildNode, kCommandPreemptive },
	{ 1082, &AppendXmlElement, kCommandPreemptive },
	{ 1083, &InsertXmlElement, kCommandPreemptive },
	{ 869, &RemoveXmlElement, kCommandPreemptive },
	{ 866, &SetXmlAttributes, kCommandPreemptive },
	{ 1084, &RemoveXmlAttribute, kCommandPreemptive },
	{ 867, &SetXmlElementName, kCommandPreemptive },
	{ 868, &SetXmlElementValue, kCommandPreemptive },
	{ 1091, &DecodeXmlValue, kCommandPreemptive },
	{ 895, &EncodeBlobBase64, kCommandPreemptive },
	{ 896, &DecodeBlobBase64, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(XMLDomEditCommands, kXMLDomEditRows);

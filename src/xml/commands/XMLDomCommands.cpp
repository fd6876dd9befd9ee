// The XML DOM commands that create, parse, close, describe, walk and export documents. A
// document lives in its process's XML manager; the language holds 16-character references
// that resolve only through the manager's documents and their handed-out nodes.

#include "xml/commands/XMLDomCommands.h"

#include "language/datasources/VDataSource.h"
#include "language/commands/SystemCommands.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "platform/base/VMemoryBuffer.h"
#include "xml/dom/DOMQzImplErrorHandler.h"
#include "xml/commands/DOMRedirectHandlers.h"
#include "xml/dom/XMLResourceFetch.h"
#include "xml/dom/ProcessXMLObjects.h"
#include "xml/dom/VXMLMgr.h"
#include "xml/commands/XMLValueConversion.h"

#include <filesystem>
#include <fstream>

using namespace ulmo;

// Null without a language context; the parse commands then report an error and the close command
// fails.
VXMLMgr* GetCommandXMLManager(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	return context ? GetXMLManager(*context) : nullptr;
}

// Resolves the reference text in a parameter to its document and node; both stay null when the
// parameter is not given or has no text. The document comes back bound to the command's context,
// even if no node was found, so the caller must unbind it, which StXmlNodeParam does in its
// destructor.
XMLDomNode GetNodeParam(CommandCallBlock& ioBlock, int32_t inNumber, bool inDocumentToRoot, XMLQzDoc*& outDocument)
{
	outDocument = nullptr;
	VString text;
	if (inNumber > ioBlock.count || !GetParamString(ioBlock, inNumber, text))
		return nullptr;
	XMLDomNode node;
	ResolveNodeReference(text, outDocument, node, inDocumentToRoot, GetCommandXMLManager(ioBlock));
	if (outDocument)
		outDocument->BindContext(GetCommandContext(ioBlock));
	return node;
}

void UnbindDocumentContext(XMLQzDoc* inDocument)
{
	if (inDocument)
		inDocument->BindContext(nullptr);
}

void SetNodeReferenceResult(CommandCallBlock& ioBlock, XMLQzDoc* inDocument, XMLDomNode inNode)
{
	SetResultString(ioBlock, MakeNodeReference(inDocument, inNode));
}

// The array elements follow the order of the nodes.
bool SetReferenceArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, XMLQzDoc* inDocument, const std::vector<XMLDomNode>& inNodes)
{
	std::vector<VString> references;
	references.reserve(inNodes.size());
	for (XMLDomNode node : inNodes)
		references.push_back(MakeNodeReference(inDocument, node));
	return SetParamTextArray(ioBlock, inNumber, references);
}

void SetNodeNameParam(CommandCallBlock& ioBlock, IXMLDomDocument* inDom, XMLDomNode inNode, int32_t inNumber)
{
	SetParamString(ioBlock, inNumber, inDom->GetNodeName(inNode));
}

bool InsertXmlFragment(CommandCallBlock&, const VString& inText, XMLQzDoc* inDocument, XMLDomNode inParent, XMLDomNode inBefore)
{
	// The fragment's parser resolves nothing external, whatever the manager allows.
	return !inText.IsEmpty() && inDocument->GetDomDocument()->InsertFragment(inParent, inBefore, inText);
}

// The two lists run in parallel: the value at an index belongs to the name at the same index. A
// negative count, which the attribute commands treat as a node without attributes, leaves both
// lists empty.
void CollectAttributes(IXMLDomDocument* inDom, XMLDomNode inElement, std::vector<VString>& outNames, std::vector<VString>& outValues)
{
	outNames.clear();
	outValues.clear();
	int32_t count = inDom->CountAttributes(inElement);
	for (int32_t i = 0; i < count; ++i) {
		XMLDomNode attribute = inDom->GetAttributeNode(inElement, i);
		VString text;
		// The value is gathered from the attribute's child nodes, so text inside entity references
		// is included.
		CollectNodeText(inDom, attribute, text, nullptr);
		outNames.push_back(inDom->GetNodeName(attribute));
		outValues.push_back(text);
	}
}

bool SetArrayParamsFromLists(CommandCallBlock& ioBlock, const std::vector<VString>& inNames, const std::vector<VString>& inValues, int32_t inFirst)
{
	// An array parameter the caller left out counts as written. With inFirst 5 and five parameters
	// only the names are stored; with six the values follow, but not if storing the names failed.
	bool done = (ioBlock.count < inFirst || SetParamTextArray(ioBlock, inFirst, inNames)) && (ioBlock.count < inFirst + 1 || SetParamTextArray(ioBlock, inFirst + 1, inValues));
	if (!done)
		RaiseXmlCommandError(ioBlock, -9917);
	return done;
}

// Keeps the document bound to the command's context for as long as this object lives. Anything
// that may raise an error through the document belongs within that scope.
StXmlNodeParam::StXmlNodeParam(CommandCallBlock& ioBlock, int32_t inNumber, bool inDocumentToRoot)
	: fBlock(ioBlock)
{
	fNode = GetNodeParam(ioBlock, inNumber, inDocumentToRoot, fDocument);
}

StXmlNodeParam::~StXmlNodeParam()
{
	UnbindDocumentContext(fDocument);
}

// Hands the condition back after reporting a failure, so a command can simply return when it gets
// false; the error and the success flag are already set.
bool StXmlNodeParam::Require(bool inFits, bool inReferenceResult) const
{
	if (!inFits)
		FailXmlCommand(fBlock, inReferenceResult);
	return inFits;
}

bool StXmlNodeParam::RequireNode(bool inReferenceResult) const { return Require(fNode != nullptr, inReferenceResult); }

bool StXmlNodeParam::RequireElement(bool inReferenceResult) const { return Require(IsElement(), inReferenceResult); }

// The document node is accepted beside elements, so the nodes around the root element can be
// listed too.
bool StXmlNodeParam::RequireParent(bool inReferenceResult) const
{
	int32_t type = GetType();
	return Require(type == kXMLElementNode || type == kXMLDocumentNode, inReferenceResult);
}

void RaiseXmlCommandError(CommandCallBlock& ioBlock, int32_t inCode, int32_t inDescriptionIndex)
{
	RaiseXmlError(GetCommandContext(ioBlock), inDescriptionIndex, inCode);
}

// Commands whose result is a node reference pass true, so that the language gets the "no node"
// reference. The others must set their own result, as the counting commands do with 0.
void FailXmlCommand(CommandCallBlock& ioBlock, bool inReferenceResult, int32_t inCode)
{
	RaiseXmlCommandError(ioBlock, inCode);
	if (inReferenceResult)
		SetResultString(ioBlock, VString(kNoXmlNodeReference));
	SetSuccessFlag(ioBlock, false);
}

// Accepts either a path or a single XML name and tells which through outIsPath. On false the
// command has already failed with a "no node" result, so the caller must be one that returns a
// reference.
bool GetElementPathParam(CommandCallBlock& ioBlock, int32_t inNumber, VString& outPath, bool& outIsPath)
{
	GetParamString(ioBlock, inNumber, outPath);
	if (!ValidateElementPath(outPath, outIsPath) || (!outIsPath && !IsValidXmlName(outPath))) {
		FailXmlCommand(ioBlock, true, -9918);
		return false;
	}
	return true;
}

// Reads name and value pairs from inFirst to the last parameter. Attributes set before a failing
// pair stay set. With inFirst 3 and five parameters, the pair 3 and 4 is applied, then the lone
// name at 5 raises -9922.
bool SetAttributesFromParams(CommandCallBlock& ioBlock, XMLQzDoc* inDocument, XMLDomNode inElement, int32_t inFirst)
{
	// This moves with the pairs: after the name "a/b/x" has led to element b, a plain name in the
	// next pair is set on b, not on the starting element.
	XMLDomNode current = inElement;
	for (int32_t k = inFirst; k <= ioBlock.count; k += 2) {
		if (k + 1 > ioBlock.count) {
			RaiseXmlCommandError(ioBlock, -9922);
			return false;
		}
		VString name, value;
		// Both values are converted with the document's own settings, and an empty name fails in
		// the same way as a failed conversion.
		if (!ParamToXmlText(ioBlock, k, name, true, inDocument->GetSettings(), false) || !ParamToXmlText(ioBlock, k + 1, value, true, inDocument->GetSettings(), false) || name.IsEmpty()) {
			RaiseXmlCommandError(ioBlock, -9923);
			return false;
		}
		if (!SetAttributeByPath(ioBlock, inDocument, current, name, value))
			return false;
	}
	return true;
}

namespace {

// The existing element a path leads to from inElement: its segments read below the element
// ("a/b": a child a, its child b), else as the other DOM commands read paths, the first
// segment naming the element itself ("s/a/b" from s).
XMLDomNode FindAttributeElement(XMLQzDoc* inDocument, XMLDomNode inElement, const VString& inPath)
{
	bool isPath;
	if (!ValidateElementPath(inPath, isPath))
		return nullptr;
	VXmlPrefs& prefs = inDocument->GetXmlPrefs();
	// The element's own name is put in front because the search expects the first segment to name
	// the starting element. The order of the two searches decides doubtful paths: for an element s
	// with a child s, "s/a" is first looked up as "s/s/a", and only then as a child a of the
	// starting element.
	VString below = inDocument->GetDomDocument()->GetNodeName(inElement);
	below += "/";
	below += inPath;
	if (XMLDomNode target = prefs.FindElementByPath(inElement, below, false, false))
		return target;
	return prefs.FindElementByPath(inElement, inPath, false, true);
}

} // namespace

// Sets one attribute, on the element a path in the name leads to. That element is handed back
// through ioElement even if setting the attribute then fails.
bool SetAttributeByPath(CommandCallBlock& ioBlock, XMLQzDoc* inDocument, XMLDomNode& ioElement, VString inName, const VString& inValue)
{
	// The last slash parts element path and attribute name. In "a/b/id" it is at 4, so the path is
	// the first 3 characters, "a/b", and the name is the 2 characters from 5, "id". A slash at 1
	// leaves no path, so the name is not split.
	VIndex slash = inName.FindUniChar('/', inName.GetLength(), true);
	if (slash > 1) {
		if (XMLDomNode target = FindAttributeElement(inDocument, ioElement, inName.GetSubString(1, slash - 1))) {
			ioElement = target;
			inName = inName.GetSubString(slash + 1, inName.GetLength() - slash);
		}
	}
	// A path that leads to no element leaves a name no attribute can have.
	if (!IsValidXmlName(inName)) {
		RaiseXmlCommandError(ioBlock, -9918);
		return false;
	}
	bool identifierChanged = false;
	if (!inDocument->GetDomDocument()->SetNodeElementAttribute(ioElement, inName, inValue, identifierChanged))
		return false;
	// The document must learn that its identifiers changed, because elements are also looked up by
	// ID.
	if (identifierChanged)
		inDocument->SetIdsDirty();
	return true;
}

// Appends the node's own text to outText without clearing it first. Child elements are not
// entered: for <a>x<b>y</b><![CDATA[z]]></a> the text is "x", and "z" goes to outCData or is
// dropped when that is null. False comes back only for a node of type 0; an element without text
// is a success.
bool CollectNodeText(IXMLDomDocument* inDom, XMLDomNode inNode, VString& outText, VString* outCData)
{
	int32_t type = inDom->GetNodeType(inNode);
	// The lambda receives itself as an argument so that it can recurse into the children of
	// entities, which may be nested.
	auto take = [&](XMLDomNode inChild, auto& inSelf) -> void {
		switch (inDom->GetNodeType(inChild)) {
		case kXMLTextNode:
			outText += inDom->GetNodeValue(inChild);
			break;
		case kXMLCDataNode:
			if (outCData)
				*outCData += inDom->GetNodeValue(inChild);
			break;
		case kXMLEntityReferenceNode:
		case kXMLEntityNode:
			for (XMLDomNode c = inDom->GetFirstChild(inChild); c; c = inDom->GetNextSibling(c))
				inSelf(c, inSelf);
			break;
		default:
			break;
		}
	};
	if (type == 0)
		return false;
	// A text or CDATA node is its own content; for other nodes the content lies in the children.
	if (type == kXMLTextNode || type == kXMLCDataNode)
		take(inNode, take);
	else
		for (XMLDomNode child = inDom->GetFirstChild(inNode); child; child = inDom->GetNextSibling(child))
			take(child, take);
	return true;
}

namespace {

// --- Documents

void CreateXmlRoot(CommandCallBlock& ioBlock)
{
	VString name, space;
	GetParamString(ioBlock, 1, name);
	if (ioBlock.count >= 2)
		GetParamString(ioBlock, 2, space);
	// The name is checked before the document is created, so a bad one leaves nothing behind to
	// close.
	if (!IsValidXmlName(name)) {
		FailXmlCommand(ioBlock, true, -9918);
		return;
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VXMLSettings* process = context ? GetXMLSettings(*context) : nullptr;
	XMLQzDoc* document = CreateXmlDocument(name, space, true, process, GetCommandXMLManager(ioBlock));
	if (!document) {
		SetResultString(ioBlock, VString(kNoXmlNodeReference));
		SetSuccessFlag(ioBlock, false);
		return;
	}
	// The new document starts with the process's string, time and date encodings. This has to come
	// before the attributes, whose values are converted with the document's settings.
	if (process) {
		VXMLSettings& settings = document->GetSettings();
		settings.SetStringEncoding(process->GetStringEncoding());
		settings.SetTimeEncoding(process->GetTimeEncoding());
		settings.SetDateEncoding(process->GetDateEncoding());
	}
	XMLDomNode root = document->GetRootNode();
	// No StXmlNodeParam guards this document, so the context is bound and unbound by hand around
	// the one step that converts parameters.
	document->BindContext(context);
	bool done = SetAttributesFromParams(ioBlock, document, root, 3);
	document->BindContext(nullptr);
	// The reference is returned even when an attribute failed: the document exists by then, and
	// the caller needs the reference to close it. The success flag carries the failure.
	SetNodeReferenceResult(ioBlock, document, root);
	SetSuccessFlag(ioBlock, done);
}

void CloseXmlDocument(CommandCallBlock& ioBlock)
{
	XMLQzDoc* document = nullptr;
	// The inner block ends the parameter object before the document is closed. Its destructor
	// unbinds the document's context and would otherwise touch a document that the manager has
	// already closed.
	XMLDomNode node = nullptr;
	{
		StXmlNodeParam param(ioBlock, 1, true);
		document = param.GetDocument();
		node = param.GetNode();
	}
	VXMLMgr* manager = GetCommandXMLManager(ioBlock);
	// Only the reference of the root closes a document; one to an inner element fails and leaves
	// the document open. The document must also belong to this process's manager.
	if (!document || !manager || !manager->HasDocument(document) || document->GetRootNode() != node) {
		FailXmlCommand(ioBlock, false);
		return;
	}
	manager->CloseDocument(document);
	SetSuccessFlag(ioBlock, true);
}

// The reference may name any node of the document, not just one near the top.
void GetXmlRoot(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(true))
		return;
	SetNodeReferenceResult(ioBlock, param.GetDocument(), param.GetDocument()->GetRootNode());
	SetSuccessFlag(ioBlock, true);
}

void GetXmlDocumentNode(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(true))
		return;
	SetNodeReferenceResult(ioBlock, param.GetDocument(), param.Dom()->GetDocumentNode());
	SetSuccessFlag(ioBlock, true);
}

// An unknown selector or a reference that does not resolve gives an empty text. This command
// neither raises an error nor touches the success flag.
void GetXmlInformation(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	int32_t selector = GetParamLong(ioBlock, 2);
	XMLQzDoc* document = param.GetDocument();
	VString text;
	if (document && param.GetNode()) {
		switch (selector) {
		case 1: text = document->GetDoctypePublicId(); break;
		case 2: text = document->GetDoctypeSystemId(); break;
		case 3: text = document->GetDoctypeName(); break;
		case 4: text = document->GetSettings().GetEncoding(); break;
		case 5: text = document->GetXmlVersion(); break;
		case 6: text = document->GetDocumentURI(); break;
		default: break;
		}
	}
	SetResultString(ioBlock, text);
}

void SetXmlDeclaration(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	// A reference that does not resolve clears the success flag without raising an error, unlike
	// the commands that go through RequireNode.
	if (!param.GetNode()) {
		SetSuccessFlag(ioBlock, false);
		return;
	}
	VString encoding;
	GetParamString(ioBlock, 2, encoding);
	param.GetDocument()->SetEncoding(encoding);
	// Each of the two flags is applied only when its getter yields a value; otherwise the present
	// setting stays.
	bool flag;
	if (GetOptionalParamBoolean(ioBlock, 3, flag))
		param.Dom()->SetStandalone(flag);
	if (GetOptionalParamBoolean(ioBlock, 4, flag))
		param.GetDocument()->GetSettings().SetIndent(flag);
	SetSuccessFlag(ioBlock, true);
}

// Writes the node in the document's own encoding and with its indent setting. The null is the text
// output, which is not wanted here.
bool SerializeBytes(XMLQzDoc* inDocument, XMLDomNode inNode, std::string& outBytes)
{
	VString encoding = inDocument->GetSettings().GetEncoding();
	return inDocument->GetXmlPrefs().Serialize(inDocument->GetSettings().GetIndent(), inNode, nullptr, &encoding, &outBytes);
}

void ExportXmlToFile(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(false))
		return;
	VString text;
	GetParamString(ioBlock, 2, text);
	VFilePath path;
	// An empty path would ask with a save-file dialog: none exists without a screen.
	if (text.IsEmpty() || !ResolvePathText(ioBlock, text, path, false) || path.GetNativePath().empty() || path.GetNativePath().back() == '/') {
		SetSuccessFlag(ioBlock, false);
		return;
	}
	// The path is recorded before the export is tried, so it is set even when serializing or
	// writing fails.
	VString full;
	path.GetPath(full);
	SetLastDocumentPath(ioBlock, full);
	// The bytes are complete before the file is opened. Opening truncates, so a failure to
	// serialize leaves an existing file as it was.
	std::string bytes;
	if (!SerializeBytes(param.GetDocument(), param.GetNode(), bytes)) {
		SetSuccessFlag(ioBlock, false);
		return;
	}
	std::ofstream out(path.GetNativePath(), std::ios::binary | std::ios::trunc);
	if (!out) {
		RaiseXmlError(GetCommandContext(ioBlock), 2, -45, full);
		SetSuccessFlag(ioBlock, false);
		return;
	}
	out.write(bytes.data(), std::streamsize(bytes.size()));
	// Closing flushes the buffered bytes, so the stream must be closed before its state is tested;
	// a full disk may show up only here.
	out.close();
	SetSuccessFlag(ioBlock, bool(out));
}

// The kind of the second parameter decides the form: a blob receives bytes in the document's
// encoding, anything else receives text.
void ExportXmlToVariable(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(false))
		return;
	XMLQzDoc* document = param.GetDocument();
	if (GetParamKind(ioBlock, 2) == lkBlob) {
		std::string bytes;
		bool done = SerializeBytes(document, param.GetNode(), bytes) && SetParamBlobBytes(ioBlock, 2, bytes.data(), int32_t(bytes.size()));
		SetSuccessFlag(ioBlock, done);
		return;
	}
	VString text;
	// Text is serialized as UTF-16, so its declaration first names that encoding and is corrected
	// below.
	VString utf16("UTF-16");
	if (!document->GetXmlPrefs().Serialize(document->GetSettings().GetIndent(), param.GetNode(), &text, &utf16, nullptr)) {
		SetSuccessFlag(ioBlock, false);
		return;
	}
	// The declaration names the document's encoding; the content stays as it is.
	const VString& encoding = document->GetSettings().GetEncoding();
	if (encoding != utf16 && text.BeginsWith(VString("<?xml"), true)) {
		VIndex end = text.Find(VString("?>"), 1, true);
		VIndex at = text.Find(utf16, 1, true);
		// The name is replaced only where it stands before the first "?>", that is inside the
		// declaration, so the same word in the content is left alone. For a document in UTF-8,
		// encoding="UTF-16" becomes encoding="UTF-8".
		if (at > 0 && end > 0 && at < end)
			text.Replace(encoding, at, utf16.GetLength());
	}
	SetParamString(ioBlock, 2, text);
	SetSuccessFlag(ioBlock, true);
}

// --- Parsing

VString XmlGrammarExtension(const VString& inPath)
{
	// "Docs/Order.XSD" gives ".xsd", and a name without an extension gives an empty text. The cast
	// to unsigned char is needed because tolower is undefined for negative values, which the bytes
	// of non-ASCII UTF-8 can be.
	std::string path = inPath.ToUTF8();
	std::string extension = std::filesystem::path(path).extension().string();
	for (char& c : extension)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	VString result;
	result.FromUTF8(extension);
	return result;
}

// Parses a file or URL when inFromSource is set, else a blob or text held in a parameter. It
// settles the grammar first, then the input, then the validation options, runs the parse and hands
// the document to the process's manager.
void ParseXmlCommand(CommandCallBlock& ioBlock, bool inFromSource)
{
	// Failure is the state from the start, so each early return below leaves the "no node"
	// reference and a cleared success flag. Only the last lines change that.
	SetResultString(ioBlock, VString(kNoXmlNodeReference));
	SetSuccessFlag(ioBlock, false);
	VString why;
	IXMLDomWrapper* dom = GetXMLDomWrapper(&why);
	VXMLMgr* manager = GetCommandXMLManager(ioBlock);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!dom || !manager) {
		RaiseXmlError(context, 1, -9935, why);
		return;
	}
	bool validate = false;
	if (ioBlock.count >= 2)
		validate = GetParamBoolean(ioBlock, 2);
	VString grammar;
	if (ioBlock.count >= 3)
		GetParamString(ioBlock, 3, grammar);
	// Validation without a named grammar allows both a DTD and a schema. A named grammar narrows
	// this to one of them or to neither.
	bool dtdMode = validate, schemaMode = validate;
	if (validate && !grammar.IsEmpty()) {
		// Only the variable form takes a grammar given as XML text. Both modes are then off, and
		// the text reaches the parser through the resolver's redirect.
		if (!inFromSource && grammar.Find(VString("<?xml")) > 0)
			dtdMode = schemaMode = false;
		else {
			VString extension = XmlGrammarExtension(grammar);
			// "order.xsd" turns schema mode on and DTD mode off. Any other extension clears the
			// grammar and both modes, while validation itself stays requested.
			dtdMode = extension == VString(".dtd");
			schemaMode = extension == VString(".xsd");
			if (!dtdMode && !schemaMode)
				grammar.Clear();
			else {
				VFilePath path;
				// A relative grammar path becomes a full one through the command's path rules; if
				// that fails, the text stays as it was given.
				if (grammar[0] != '/' && ResolvePathText(ioBlock, grammar, path, false))
					grammar.FromUTF8(path.GetNativePath());
			}
		}
	}

	VXMLParseRequest request;
	VString documentFolder, documentURL;
	// The request only points into these two buffers, so they must live until the parse is over
	// and are declared outside the branches that fill them.
	std::string fetched;
	VMemoryBuffer<> bytes;
	if (inFromSource) {
		VString source;
		GetParamString(ioBlock, 1, source);
		bool network = source.BeginsWith(VString("http://")) || source.BeginsWith(VString("https://"));
		if (network || source.BeginsWith(VString("ftp://"))) {
			// Over the network only with the permission to resolve external entities.
			VString problem("the document cannot be fetched: ");
			problem += source;
			// An ftp source always ends here with the error, as do http and https sources without
			// the permission or whose fetch fails.
			if (!network || !manager->GetResolveExternalEntities() || !FetchXmlResource(source, fetched, problem)) {
				RaiseXmlError(context, 1, -9935, problem);
				return;
			}
			documentURL = source;
			request.fSource = VXMLParseRequest::kBytes;
			request.fBytes = fetched.data();
			request.fLength = fetched.size();
		}
		std::string path;
		// A fetched document has its bytes already and needs no path. A source starting with "/"
		// is used as it is; other names go through the command's file lookup.
		if (!documentURL.IsEmpty()) {
		} else if (!source.IsEmpty() && source[0] == '/')
			path = source.ToUTF8();
		else {
			VRefPtr<VFile> file;
			// An empty source or a file that cannot be resolved leaves without a parse error being
			// raised here.
			if (source.IsEmpty() || !GetParamFile(ioBlock, 1, true, file) || !file)
				return;
			path = file->GetPath().GetNativePath();
		}
		if (!documentURL.IsEmpty()) {
		} else if (path.empty())
			return;
		else {
			request.fSource = VXMLParseRequest::kURI;
			request.fURI = path;
			// The resolver lets the parse read files from this folder. Fetched documents, blobs
			// and texts leave it empty and so add no folder of their own.
			documentFolder.FromUTF8(std::filesystem::path(path).parent_path().string());
		}
	} else if (GetParamKind(ioBlock, 1) == lkBlob) {
		if (!GetParamBlobToBuffer(ioBlock, 1, bytes))
			return;
		request.fSource = VXMLParseRequest::kBytes;
		request.fBytes = bytes.GetDataPtr();
		request.fLength = bytes.GetDataSize();
	} else {
		request.fSource = VXMLParseRequest::kText;
		GetParamString(ioBlock, 1, request.fText);
	}

	// The grammar is passed on only when validating, so a grammar given without validation does
	// not redirect the document's own resources.
	VString redirect = validate ? grammar : VString();
	if (validate) {
		request.fValidate = true;
		// A DTD named takes the place of the one the DOCTYPE names.
		if (dtdMode)
			request.fLoadExternalDTD = true;
		if (schemaMode) {
			// With "order.xsd" the external DTD is not loaded, DTD validation is skipped and the
			// schema is named in the request. With no grammar both modes are on, so the DTD is
			// loaded and checked and a schema counts only if the document names one.
			request.fSchema = true;
			request.fLoadExternalDTD = dtdMode;
			request.fSkipDTDValidation = !dtdMode;
			request.fUseCachedGrammar = true;
			if (!dtdMode && !grammar.IsEmpty())
				request.fSchemaToLoad = grammar.ToUTF8();
			else
				// Without a schema named, only a document that names one is validated by it.
				request.fValidateIfSchema = true;
		}
	}
	// The resolver keeps a reference to the command block and is used for this one parse, so it
	// can live on the stack. The error handler is on the heap because it may outlive the command.
	DOMRedirectHandlers resolver(ioBlock, redirect, manager->GetResolveExternalEntities(), documentFolder);
	auto handler = std::make_unique<DOMQzImplErrorHandler>(context);
	request.fResolveExternalEntities = manager->GetResolveExternalEntities();
	request.fResolver = &resolver;
	request.fProblems = handler.get();
	resolver.SetProblems(handler.get());
	if (!documentURL.IsEmpty())
		resolver.SetDocumentURL(documentURL);
	std::unique_ptr<IXMLDomDocument> document(dom->Parse(request));
	XMLDomNode root = document ? document->GetDocumentElement() : nullptr;
	// A problem of severity 3 or more rejects the document even if a root element came out of the
	// parse.
	if (!root || handler->GetSeverityLevel() >= 3) {
		// This error is raised only if the handler holds nothing that severe, which covers a parse
		// that ended without a root element and without a serious problem.
		if (handler->GetSeverityLevel() < 3)
			RaiseXmlError(context, 1, -9935, VString("no document element"));
		return;
	}
	// The handler stays with the document after this command, so it must let go of the command's
	// context first.
	handler->SetContext(nullptr);
	// Document and error handler both leave their unique pointers here; from this call on they are
	// no longer freed by this function.
	XMLQzDoc* registered = manager->RegisterDocument(document.release(), root, handler.release());
	if (!registered)
		return;
	SetNodeReferenceResult(ioBlock, registered, root);
	SetSuccessFlag(ioBlock, true);
}

void ParseXmlSource(CommandCallBlock& ioBlock)
{
	ParseXmlCommand(ioBlock, true);
}

void ParseXmlVariable(CommandCallBlock& ioBlock)
{
	ParseXmlCommand(ioBlock, false);
}

// Reads what the document's own error handler kept from its parse. A document without a handler
// reports an empty message and zeros, which is a success.
void GetXmlParseError(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.GetDocument()) {
		RaiseXmlCommandError(ioBlock, -9927);
		SetSuccessFlag(ioBlock, false);
		return;
	}
	DOMQzImplErrorHandler* handler = param.GetDocument()->GetErrorHandler();
	bool success = true;
	if (ioBlock.count >= 2) {
		if (!IsTextKind(GetParamKind(ioBlock, 2)))
			success = false;
		else
			SetParamString(ioBlock, 2, handler ? handler->GetMessage() : VString());
	}
	// Parameter 3 takes the line and 4 the column. The first parameter of an unfitting kind ends
	// the loop, so those before it are filled and those after it are not.
	for (int32_t k = 3; success && k <= ioBlock.count && k <= 4; ++k) {
		if (!IsNumericKind(GetParamKind(ioBlock, k)))
			success = false;
		else
			SetParamLong(ioBlock, k, handler ? (k == 3 ? handler->GetLine() : handler->GetColumn()) : 0);
	}
	SetSuccessFlag(ioBlock, success);
}

// --- Navigation

enum class XmlMove { kFirstChild, kLastChild, kNext, kPrevious };

// The name into parameter inName and the text into parameter inValue, when given.
bool StoreNameAndValue(CommandCallBlock& ioBlock, IXMLDomDocument* inDom, XMLDomNode inNode, int32_t inName, int32_t inValue)
{
	// A number of 0 means that the item is not wanted: GetXmlElement passes 0 for the name, which
	// its caller already knows.
	if (inName > 0 && ioBlock.count >= inName)
		SetNodeNameParam(ioBlock, inDom, inNode, inName);
	if (inValue > 0 && ioBlock.count >= inValue) {
		VString text;
		if (!CollectNodeText(inDom, inNode, text, nullptr))
			return false;
		XmlTextToParam(text, ioBlock, inValue);
	}
	return true;
}

// The four moves share this search: one step from the given node, then on in the same direction
// until an element is met. In <a> <b/></a> the first child of a is a text node, so the second step
// finds b.
void MoveToElement(CommandCallBlock& ioBlock, XmlMove inMove)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(true))
		return;
	IXMLDomDocument* dom = param.Dom();
	XMLDomNode node = param.GetNode();
	auto step = [&](XMLDomNode inFrom, bool inFirst) {
		switch (inMove) {
		// From the starting node this goes down to a child; from then on it goes sideways among
		// that child's siblings. The sibling moves need no such distinction.
		case XmlMove::kFirstChild: return inFirst ? dom->GetFirstChild(inFrom) : dom->GetNextSibling(inFrom);
		case XmlMove::kLastChild: return inFirst ? dom->GetLastChild(inFrom) : dom->GetPreviousSibling(inFrom);
		case XmlMove::kNext: return dom->GetNextSibling(inFrom);
		case XmlMove::kPrevious: return dom->GetPreviousSibling(inFrom);
		}
		return XMLDomNode(nullptr);
	};
	XMLDomNode found = step(node, true);
	while (found && dom->GetNodeType(found) != kXMLElementNode)
		found = step(found, false);
	// Without an element found, the name and value parameters keep their contents. If only storing
	// the value fails, the element's reference is still returned, with the flag cleared.
	bool success = found && StoreNameAndValue(ioBlock, dom, found, 2, 3);
	SetNodeReferenceResult(ioBlock, param.GetDocument(), found);
	SetSuccessFlag(ioBlock, success);
}

void GetFirstXmlChild(CommandCallBlock& ioBlock) { MoveToElement(ioBlock, XmlMove::kFirstChild); }
void GetLastXmlChild(CommandCallBlock& ioBlock) { MoveToElement(ioBlock, XmlMove::kLastChild); }
void GetNextXmlSibling(CommandCallBlock& ioBlock) { MoveToElement(ioBlock, XmlMove::kNext); }
void GetPreviousXmlSibling(CommandCallBlock& ioBlock) { MoveToElement(ioBlock, XmlMove::kPrevious); }

void GetXmlParent(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, false);
	if (!param.RequireNode(true))
		return;
	XMLDomNode parent = param.Dom()->GetParent(param.GetNode());
	bool success = parent && StoreNameAndValue(ioBlock, param.Dom(), parent, 2, 3);
	// Here a failure to store the name or text also withholds the parent's reference, unlike in
	// MoveToElement.
	SetResultString(ioBlock, success ? MakeNodeReference(param.GetDocument(), parent) : VString(kNoXmlNodeReference));
	SetSuccessFlag(ioBlock, success);
}

// The document's setting decides how strictly names compare, so lookup and counting must both go
// through this function to agree.
bool NamesMatch(XMLQzDoc* inDocument, const VString& inName, const VString& inWanted)
{
	return inName.EqualToString(inWanted, inDocument->GetSettings().GetStrictNameCompare());
}

// Finds the child with the given name at a 1-based index counted among children of that name only.
// With children a, b, a the name a and index 2 give the third child. Deeper descendants are not
// searched.
void GetXmlElement(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireElement(true))
		return;
	VString name;
	GetParamString(ioBlock, 2, name);
	int32_t index = GetParamLong(ioBlock, 3);
	if (index < 1) {
		FailXmlCommand(ioBlock, true, -9929);
		return;
	}
	IXMLDomDocument* dom = param.Dom();
	int32_t named = 0;
	XMLDomNode found = nullptr;
	for (XMLDomNode child = dom->GetFirstChild(param.GetNode()); child && !found; child = dom->GetNextSibling(child)) {
		// The order of the tests matters: the counter goes up only for an element whose name
		// matches.
		if (dom->GetNodeType(child) == kXMLElementNode && NamesMatch(param.GetDocument(), dom->GetNodeName(child), name) && ++named == index)
			found = child;
	}
	if (!found) {
		// The count tells the two failures apart: -9928 when no child has the name, -9929 when
		// there are some but fewer than the index.
		FailXmlCommand(ioBlock, true, named == 0 ? -9928 : -9929);
		return;
	}
	bool success = StoreNameAndValue(ioBlock, dom, found, 0, 4);
	if (success && ioBlock.count >= 5) {
		std::vector<VString> names, values;
		CollectAttributes(dom, found, names, values);
		// The attribute names go to parameter 5 and their values to 6, if that is given.
		success = SetArrayParamsFromLists(ioBlock, names, values, 5);
	}
	SetNodeReferenceResult(ioBlock, param.GetDocument(), found);
	SetSuccessFlag(ioBlock, success);
}

void CountXmlElements(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	// The failure call sets no result, so the count of 0 has to be stored here.
	if (!param.RequireElement(false)) {
		SetResultLong(ioBlock, 0);
		return;
	}
	VString name;
	GetParamString(ioBlock, 2, name);
	IXMLDomDocument* dom = param.Dom();
	int32_t count = 0;
	for (XMLDomNode child = dom->GetFirstChild(param.GetNode()); child; child = dom->GetNextSibling(child))
		if (dom->GetNodeType(child) == kXMLElementNode && NamesMatch(param.GetDocument(), dom->GetNodeName(child), name))
			++count;
	SetResultLong(ioBlock, count);
	// No match is a success with the result 0; only a reference that is not an element clears the
	// flag.
	SetSuccessFlag(ioBlock, true);
}

void CountXmlAttributes(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(false)) {
		SetResultLong(ioBlock, 0);
		return;
	}
	int32_t count = param.Dom()->CountAttributes(param.GetNode());
	// A node that cannot have attributes reports a negative count, given to the language as 0 with
	// success. The two commands that fetch an attribute treat the same node as a failure.
	SetResultLong(ioBlock, count < 0 ? 0 : count);
	SetSuccessFlag(ioBlock, true);
}

void GetXmlAttributeByName(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(false))
		return;
	// A node that cannot have attributes clears the flag without raising an error, while a missing
	// name on a fitting node raises -9930.
	if (param.Dom()->CountAttributes(param.GetNode()) < 0) {
		SetSuccessFlag(ioBlock, false);
		return;
	}
	VString name;
	GetParamString(ioBlock, 2, name);
	XMLDomNode attribute = param.Dom()->FindAttributeNode(param.GetNode(), name);
	if (!attribute) {
		FailXmlCommand(ioBlock, false, -9930);
		return;
	}
	if (ioBlock.count >= 3)
		XmlTextToParam(param.Dom()->GetNodeValue(attribute), ioBlock, 3);
	SetSuccessFlag(ioBlock, true);
}

void GetXmlAttributeByIndex(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(false))
		return;
	if (param.Dom()->CountAttributes(param.GetNode()) < 0) {
		SetSuccessFlag(ioBlock, false);
		return;
	}
	int32_t index = GetParamLong(ioBlock, 2);
	// The language counts from 1 and the DOM call from 0, so index 1 asks for 0. An index below 1
	// is not passed on and fails like one past the end, with -9931.
	XMLDomNode attribute = index >= 1 ? param.Dom()->GetAttributeNode(param.GetNode(), index - 1) : nullptr;
	if (!attribute) {
		FailXmlCommand(ioBlock, false, -9931);
		return;
	}
	if (ioBlock.count >= 3)
		SetParamString(ioBlock, 3, param.Dom()->GetNodeName(attribute));
	if (ioBlock.count >= 4)
		XmlTextToParam(param.Dom()->GetNodeValue(attribute), ioBlock, 4);
	SetSuccessFlag(ioBlock, true);
}

void GetXmlElementName(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(false))
		return;
	SetNodeNameParam(ioBlock, param.Dom(), param.GetNode(), 2);
	SetSuccessFlag(ioBlock, true);
}

void GetXmlElementValue(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireNode(false))
		return;
	VString text, cdata;
	// Without a third parameter CDATA sections are left out altogether; they are not added to the
	// text in parameter 2.
	bool success = CollectNodeText(param.Dom(), param.GetNode(), text, ioBlock.count >= 3 ? &cdata : nullptr);
	if (success) {
		XmlTextToParam(text, ioBlock, 2);
		if (ioBlock.count >= 3)
			XmlTextToParam(cdata, ioBlock, 3);
	}
	SetSuccessFlag(ioBlock, success);
}

void FindXmlElement(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireElement(true))
		return;
	VString path;
	bool isPath;
	if (!GetElementPathParam(ioBlock, 2, path, isPath))
		return;
	XMLQzDoc* document = param.GetDocument();
	VXmlPrefs& prefs = document->GetXmlPrefs();
	XMLDomNode found;
	// Two parameters ask for a single match; the third makes the search collect all of them and
	// still return one as the result.
	if (ioBlock.count < 3)
		found = prefs.FindElementByPath(param.GetNode(), path, false, true);
	else {
		std::vector<XMLDomNode> all;
		found = prefs.FindElementsByPath(param.GetNode(), path, all, true);
		// When nothing matches, the array parameter is not written and keeps its former elements.
		if (!all.empty())
			SetReferenceArrayParam(ioBlock, 3, document, all);
	}
	SetNodeReferenceResult(ioBlock, document, found);
	SetSuccessFlag(ioBlock, found != nullptr);
}

void FindXmlElementByID(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, true);
	if (!param.RequireElement(true))
		return;
	VString id;
	GetParamString(ioBlock, 2, id);
	XMLDomNode found = param.GetDocument()->FindElementById(id);
	SetNodeReferenceResult(ioBlock, param.GetDocument(), found);
	// An unknown ID gives a cleared flag without raising an error.
	SetSuccessFlag(ioBlock, found != nullptr);
}

// Builds a long array of the values and stores it in the parameter's data source. A parameter
// without a data source is reported as not writable.
bool WriteLongArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, const std::vector<int32_t>& inValues)
{
	LanguageValue array;
	int32_t err = MakeLanguageArrayValue(array, lkLongArray, 0, int32_t(inValues.size()));
	if (err != kLvOK)
		return ReportDataSourceError(ioBlock.frame, err, lkLongArray);
	// Language array elements count from 1, the vector from 0.
	for (size_t i = 0; i < inValues.size(); ++i)
		SetNumericArrayElementFromReal(array, int32_t(i + 1), inValues[i]);
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	err = source ? source->SetValue(array, int32_t(VDataSource::kNotify | VDataSource::kHandOver)) : kDsNotWritable;
	// The data source is released here on success and failure alike, once the value has been set.
	if (source)
		source->Release();
	ClearLanguageValue(array);
	return ReportDataSourceError(ioBlock.frame, err, lkLongArray);
}

// Fills two parallel arrays, one with the kind of each child and one with its text, in document
// order. An element is given as a reference the caller can walk further; the other kinds are given
// as their content.
void GetXmlChildNodes(CommandCallBlock& ioBlock)
{
	StXmlNodeParam param(ioBlock, 1, false);
	if (!param.RequireParent(false))
		return;
	IXMLDomDocument* dom = param.Dom();
	std::vector<int32_t> kinds;
	std::vector<VString> values;
	for (XMLDomNode child = dom->GetFirstChild(param.GetNode()); child; child = dom->GetNextSibling(child)) {
		switch (dom->GetNodeType(child)) {
		case kXMLElementNode:
			kinds.push_back(11);
			values.push_back(MakeNodeReference(param.GetDocument(), child));
			break;
		case kXMLTextNode:
			kinds.push_back(6);
			values.push_back(dom->GetNodeValue(child));
			break;
		case kXMLCDataNode:
			kinds.push_back(7);
			values.push_back(dom->GetNodeValue(child));
			break;
		case kXMLProcessingInstructionNode: {
			VString text = dom->GetProcessingTarget(child);
			VString data = dom->GetNodeValue(child);
			// The target and its data are joined by one blank, and a target without data gets no
			// trailing blank.
			if (!data.IsEmpty())
				text += VString(" ") + data;
			kinds.push_back(3);
			values.push_back(text);
			break;
		}
		case kXMLCommentNode:
			kinds.push_back(2);
			values.push_back(dom->GetNodeValue(child));
			break;
		case kXMLDocumentTypeNode: {
			VString publicId, systemId;
			dom->GetDocumentTypeIds(child, publicId, systemId);
			// Rebuilds the text of the DOCTYPE from its parts: a name with both identifiers p and
			// s gives name PUBLIC "p" "s", one with only a system identifier gives name SYSTEM
			// "s", and one with neither ends after SYSTEM.
			VString text = dom->GetNodeName(child);
			if (!publicId.IsEmpty())
				text += VString(" PUBLIC \"") + publicId + VString("\"");
			else
				text += VString(" SYSTEM");
			if (!systemId.IsEmpty())
				text += VString(" \"") + systemId + VString("\"");
			kinds.push_back(10);
			values.push_back(text);
			break;
		}
		// Other node types add to neither array, which keeps the two at the same length.
		default:
			break;
		}
	}
	WriteLongArrayParam(ioBlock, 2, kinds);
	SetParamTextArray(ioBlock, 3, values);
	SetSuccessFlag(ioBlock, true);
}

} // namespace

// Ties command numbers to their handlers. The handlers are local to this source, so a command is
// reached through its row here, and a new one needs a row of its own. The two parse numbers lead
// to the same routine with a different source flag.
const CommandRow kXMLDomRows[] = {
	{ 861, &CreateXmlRoot, kCommandPreemptive },
	{ 722, &CloseXmlDocument, kCommandPreemptive },
	{ 1053, &GetXmlRoot, kCommandPreemptive },
	{ 1088, &GetXmlDocumentNode, kCommandPreemptive },
	{ 721, &GetXmlInformation, kCommandPreemptive },
	{ 859, &SetXmlDeclaration, kCommandPreemptive },
	{ 862, &ExportXmlToFile, kCommandPreemptive },
	{ 863, &ExportXmlToVariable, kCommandPreemptive },
	{ 719, &ParseXmlSource, kCommandPreemptive },
	{ 720, &ParseXmlVariable, kCommandPreemptive },
	{ 732, &GetXmlParseError, kCommandPreemptive },
	{ 723, &GetFirstXmlChild, kCommandPreemptive },
	{ 925, &GetLastXmlChild, kCommandPreemptive },
	{ 724, &GetNextXmlSibling, kCommandPreemptive },
	{ 924, &GetPreviousXmlSibling, kCommandPreemptive },
	{ 923, &GetXmlParent, kCommandPreemptive },
	{ 725, &GetXmlElement, kCommandPreemptive },
	{ 726, &CountXmlElements, kCommandPreemptive },
	{ 727, &CountXmlAttributes, kCommandPreemptive },
	{ 728, &GetXmlAttributeByName, kCommandPreemptive },
	{ 729, &GetXmlAttributeByIndex, kCommandPreemptive },
	{ 730, &GetXmlElementName, kCommandPreemptive },
	{ 731, &GetXmlElementValue, kCommandPreemptive },
	{ 864, &FindXmlElement, kCommandPreemptive },
	{ 1010, &FindXmlElementByID, kCommandPreemptive },
	{ 1081, &GetXmlChildNodes, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(XMLDomCommands, kXMLDomRows);

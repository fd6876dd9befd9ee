// The styled-document commands on ranges and elements: ranges from positions and over other
// objects, the body, elements by identifier and by stretch, the text of a stretch, text,
// breaks and documents inserted through a range, and bookmarks.

#include "document/VQuillonComponent.h"
#include "document/commands/StyledDocumentParams.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

#include "language/registry/FileParameters.h"
#include "values/LanguageValue.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VJSONArray.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

using namespace ulmo;

namespace {

// Raises 59; the command then leaves its result null.
void RaiseBadParameter(CommandCallBlock& ioBlock)
{
	RaiseCommandError(kErrorInvalidArgument, ioBlock);
}

// --- Ranges and elements

// 1341: start and end; in an element they count from its start (0: its end).
void NewTextRange(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!target || target->IsFixedNode()) {
		if (target)
			RaiseBadParameter(ioBlock);
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	sLONG start = GetParamLong(ioBlock, 2), end = GetParamLong(ioBlock, 3);
	if (target->IsElement()) {
		sLONG s = 0, e = 0;
		target->GetRange(s, e);
		auto inElement = [&](sLONG inPosition) { return inPosition == 1 ? s : inPosition == 0 ? e : s + inPosition - 1; };
		start = std::max(inElement(start), sLONG(0));
		end = std::max(inElement(end), start);
	} else {
		ResolveDocumentRangeParams(*target, start, end);
	}
	SetResultDocumentObject(ioBlock, target->NewRange(start, end, kQuillonTextRange));
}

// 1346, 1347, 1553: a range of the kind over the target's stretch.
void NewRangeOfKind(CommandCallBlock& ioBlock, sLONG inKind)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (target && target->IsFixedNode()) {
		RaiseBadParameter(ioBlock);
		target = nullptr;
	}
	sLONG start = 0, end = 0;
	if (target)
		target->GetRange(start, end);
	SetResultDocumentObject(ioBlock, target ? target->NewRange(start, end, inKind) : nullptr);
}

void NewParagraphRange(CommandCallBlock& ioBlock)
{
	NewRangeOfKind(ioBlock, kQuillonParagraph);
}

void NewPictureRange(CommandCallBlock& ioBlock)
{
	NewRangeOfKind(ioBlock, kQuillonPicture);
}

void NewTableRange(CommandCallBlock& ioBlock)
{
	NewRangeOfKind(ioBlock, kQuillonTable);
}

// The target of parameter 1 when the check holds for it; otherwise null, after the
// refusal (when it holds no document object at all, ('qln1', 107)).
template <class Check, class Refuse>
VRefPtr<VQuillonDocumentObject> GetTargetParam(CommandCallBlock& ioBlock, Check&& inCheck, Refuse&& inRefuse)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (target && !inCheck(*target)) {
		inRefuse();
		target = nullptr;
	}
	return target;
}

bool IsWholeDocument(const VQuillonDocumentObject& inObject)
{
	return inObject.IsDocument();
}

// The target when it is a whole document; otherwise ('qln1', 107) and null.
VRefPtr<VQuillonDocumentObject> GetDocumentParam(CommandCallBlock& ioBlock)
{
	return GetTargetParam(ioBlock, IsWholeDocument, [] { VQuillonComponent::PushError(kQuillonErrorNotADocument); });
}

// 1516: the document's body.
void GetBodyObject(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> document = GetDocumentParam(ioBlock);
	SetResultDocumentObject(ioBlock, document ? document->NewElementObject(VString()) : nullptr);
}

// 1549: the element with the identifier; null for none.
void GetElementByID(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> document = GetDocumentParam(ioBlock);
	VString id;
	if (!document || ioBlock.count < 2 || !GetParamString(ioBlock, 2, id) || id.IsEmpty()) {
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	SetResultDocumentObject(ioBlock, document->NewElementObject(id));
}

// Element types of 1550.
enum : int32_t { kElementsAll = 0, kElementsParagraphs = 1, kElementsPictures = 2, kElementsTables = 4, kElementsRows = 5, kElementsInlinePictures = 100, kElementsAnchoredPictures = 200 };

// False, with ('qln1', 107) raised, for a document object without layout.
bool RequireLayout(const VQuillonDocumentLayout* inLayout)
{
	if (!inLayout)
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
	return inLayout != nullptr;
}

// 1550: the elements that lie in the target's stretch, of a type: paragraphs, then tables,
// then (of a document) the pictures anchored to the page for all; a table's rows. Pictures in
// the text are no elements of their own.
void GetElements(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONArray> elements(new VJSONArray(), false);
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!target) {
		SetResultCollection(ioBlock, elements.Get());
		return;
	}
	const sLONG kind = target->GetKind();
	int32_t type = kElementsAll;
	if (target->IsRange())
		type = kind == kQuillonParagraph ? kElementsParagraphs : kind == kQuillonPicture ? kElementsPictures : kind == kQuillonTable ? kElementsTables : kElementsAll;
	int32_t asked = 0;
	if (GetOptionalParamLong(ioBlock, 2, asked) && asked != 0)
		type = asked;
	const bool known = type == kElementsAll || type == kElementsParagraphs || type == kElementsPictures || type == kElementsTables
		|| (type == kElementsRows && target->IsElement() && kind == kQuillonTable)
		|| ((type == kElementsInlinePictures || type == kElementsAnchoredPictures) && target->IsDocument());
	if (!known || (target->IsElement() && kind != kQuillonBody && kind != kQuillonPagePart && kind != kQuillonParagraph && !target->IsTablePart())) {
		RaiseBadParameter(ioBlock);
		SetResultCollection(ioBlock, elements.Get());
		return;
	}
	auto push = [&](VQuillonDocumentObject* inAdopted) {
		VRefPtr<VQuillonDocumentObject> element(inAdopted, false);
		VRefPtr<VJSONObject> object(element ? element->NewJSONObject() : nullptr, false);
		if (object)
			elements->Push(VJSONValue(object.Get()));
	};
	// The node types searched in turn, and which of their nodes; an element lists no elements
	// of its own kind (a table's parts count as a table).
	std::vector<sLONG> nodeTypes;
	sLONG filter = target->IsDocument() ? kQuillonNodesOfDocument : kQuillonNodesOfStretch;
	switch (type) {
	case kElementsAll: nodeTypes = { kQuillonNodeParagraph, kQuillonNodeTable, kQuillonNodePicture }; break;
	case kElementsParagraphs: nodeTypes = { kQuillonNodeParagraph }; break;
	case kElementsPictures: nodeTypes = { kQuillonNodePicture }; break;
	case kElementsTables: nodeTypes = { kQuillonNodeTable }; break;
	case kElementsInlinePictures: nodeTypes = { kQuillonNodePicture }, filter = kQuillonNodesInline; break;
	case kElementsAnchoredPictures: nodeTypes = { kQuillonNodePicture }, filter = kQuillonNodesAnchored; break;
	default: break;
	}
	const sLONG ownKind = !target->IsElement() ? -1 : target->IsTablePart() ? sLONG(kQuillonTable) : kind;
	std::erase(nodeTypes, ownKind);
	if (!nodeTypes.empty()) {
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface reading(target.Get(), layout, true);
		if (!RequireLayout(layout)) {
			SetResultCollection(ioBlock, elements.Get());
			return;
		}
		sLONG start = 0, end = 0;
		target->GetRange(start, end);
		std::vector<VString> ids;
		for (const sLONG nodeType : nodeTypes) {
			layout->GetNodesIDs(ids, nodeType, start, end, filter);
			for (const VString& id : ids)
				push(target->NewElementObject(id));
		}
	}
	VDocTableInfo table;
	size_t index = 0;
	if (type == kElementsRows && target->GetTable(table, index))
		for (sLONG row = 0; row < sLONG(table.fRows.size()); ++row)
			push(target->NewTablePart(kQuillonTableRows, { 0, row, 0, 1 }));
	SetResultCollection(ioBlock, elements.Get());
}

// 1575: the stretch's plain text; option 0 computes the expressions (and leaves no
// zero-width space), 1 shows their sources, 2 the values they hold.
void GetRangeText(CommandCallBlock& ioBlock)
{
	int32_t option = 0;
	(void)GetOptionalParamLong(ioBlock, 2, option);
	if (option < 0 || option > 2) {
		RaiseBadParameter(ioBlock);
		return;
	}
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!target || target->IsFixedNode()) {
		if (target)
			vThrowError(VE_INDEX_OUT_OF_RANGE);
		SetResultString(ioBlock, VString());
		return;
	}
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface reading(target.Get(), layout, true);
	if (!layout) {
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
		SetResultString(ioBlock, VString());
		return;
	}
	sLONG start = 0, end = 0;
	target->GetRange(start, end);
	VSpanTextContent fragment(layout->CreateFragment(start, end));
	VString text;
	if (option == 0) {
		VSpanExpressionCache cache;
		(void)EvaluateDocumentExpressions(fragment, GetCommandContext(ioBlock), 0, -1, &cache);
		text = VDocText::GetPlainText(fragment, kShowRefsValues);
		std::u16string plain(text.View());
		std::erase(plain, u'\u200B');
		text = VString(std::u16string_view(plain));
	} else {
		text = VDocText::GetPlainText(fragment, option == 1 ? kShowRefsSources : kShowRefsValues);
	}
	SetResultString(ioBlock, text);
}

// --- Insertions through a range

// The range target of an insertion, or null with 59 raised.
VRefPtr<VQuillonDocumentObject> GetRangeParam(CommandCallBlock& ioBlock)
{
	return GetTargetParam(ioBlock, [](const VQuillonDocumentObject& inObject) { return inObject.IsRange(); }, [&] { RaiseBadParameter(ioBlock); });
}

// The insertion mode at parameter 3 (and its option), then the range target; null when
// either is refused (raised).
VRefPtr<VQuillonDocumentObject> GetInsertionParams(CommandCallBlock& ioBlock, InsertionMode& outMode)
{
	if (!ReadInsertionMode(ioBlock, 3, 0, outMode))
		return nullptr;
	return GetRangeParam(ioBlock);
}

// What the insertion puts in place of the stretch the mode picks (its uniform length); the
// range moves as the mode says.
template <class Insert>
void InsertThroughRange(VQuillonDocumentObject& ioRange, const InsertionMode& inMode, Insert&& inInsert)
{
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface writing(&ioRange, layout, false);
	if (!RequireLayout(layout))
		return;
	sLONG start = 0, end = 0, from = 0, to = 0;
	ioRange.GetRange(start, end);
	inMode.GetStretch(start, end, from, to);
	inMode.MoveRange(ioRange, start, end, inInsert(*layout, from, to));
}

void InsertTextThroughRange(VQuillonDocumentObject& ioRange, const InsertionMode& inMode, const VString& inText)
{
	InsertThroughRange(ioRange, inMode, [&](VQuillonDocumentLayout& ioLayout, sLONG inFrom, sLONG inTo) { return ioLayout.ReplaceText(inText, inFrom, inTo); });
}

// 1574: text, mode, option.
void InsertDocumentText(CommandCallBlock& ioBlock)
{
	VString text;
	if (!GetParamString(ioBlock, 2, text))
		return;
	InsertionMode mode;
	if (VRefPtr<VQuillonDocumentObject> range = GetInsertionParams(ioBlock, mode))
		InsertTextThroughRange(*range, mode, text);
}

// 1413: break type (0 paragraph, 1 page, 2 column, 3 section), mode, option: the break's
// character put in through the range.
void InsertDocumentBreak(CommandCallBlock& ioBlock)
{
	const int32_t type = GetParamLong(ioBlock, 2);
	InsertionMode mode;
	VRefPtr<VQuillonDocumentObject> range = GetInsertionParams(ioBlock, mode);
	if (!range)
		return;
	if (type < 0 || type > 3) {
		RaiseBadParameter(ioBlock);
		return;
	}
	// A header or footer is no page of its own: it ends paragraphs only.
	if (type > 0 && !range->IsInBody()) {
		VQuillonComponent::PushError(kQuillonErrorBreakInPagePart);
		return;
	}
	InsertThroughRange(*range, mode, [&](VQuillonDocumentLayout& ioLayout, sLONG inFrom, sLONG inTo) {
		switch (type) {
		case 1: return ioLayout.InsertBreakOfType1(inFrom, inTo);
		case 2: return ioLayout.InsertBreakOfType2(inFrom, inTo);
		case 3: return ioLayout.InsertBreakOfType3(inFrom, inTo);
		default: return ioLayout.ReplaceText(VString(UniChar(kDocParagraphBreak)), inFrom, inTo);
		}
	});
}

// A picture source of parameter N: a picture, or the path of a picture file next to the
// database (which must exist); false for anything else. The document keeps its own copy of
// the bytes, never the path.
bool ReadPictureSource(CommandCallBlock& ioBlock, int32_t inNumber, VDocImage& outImage)
{
	std::vector<uBYTE> bytes;
	VString text;
	if (GetParamKind(ioBlock, inNumber) == lkPicture) {
		VPicture picture;
		if (!GetParamPicture(ioBlock, inNumber, picture) || !picture.GetData())
			return false;
		bytes = picture.GetData()->GetBytes();
	} else if (GetParamStringIfText(ioBlock, inNumber, text)) {
		VFilePath path;
		if (!ResolvePathText(ioBlock, text, path, false) || !path.IsFile())
			return false;
		const std::filesystem::path file(path.GetPath().ToUTF8());
		std::error_code ignored;
		if (!std::filesystem::is_regular_file(file, ignored))
			return false;
		std::ifstream in(file, std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		outImage.fAltText = VString(file.stem().string());
	} else {
		return false;
	}
	const VPictureCodec* codec = VPictureCodecFactory::RetainDecoder(bytes.data(), bytes.size());
	if (!codec)
		return false;
	outImage.fMIMEType = std::string(codec->GetMIMEType());
	if (outImage.fAltText.IsEmpty())
		outImage.fAltText = VString(outImage.fMIMEType);
	outImage.fBytes = std::make_shared<const std::vector<uBYTE>>(std::move(bytes));
	return true;
}

// 1437: a picture (a picture value or a file next to the database), mode, option: put in the
// text as one position.
void InsertInlinePicture(CommandCallBlock& ioBlock)
{
	InsertionMode mode;
	VRefPtr<VQuillonDocumentObject> range = GetInsertionParams(ioBlock, mode);
	if (!range)
		return;
	VDocImage image;
	if (!ReadPictureSource(ioBlock, 2, image)) {
		RaiseBadParameter(ioBlock);
		return;
	}
	InsertThroughRange(*range, mode, [&](VQuillonDocumentLayout& ioLayout, sLONG inFrom, sLONG inTo) {
		VSpanTextContent picture;
		picture.ReplaceWithSpanRef(0, 0, VSpanTextRef(kSpanTextRef_Image, ioLayout.AddImage(image)));
		return ioLayout.ReplaceWithFragment(picture.GetParagraph(), inFrom, inTo, nullptr);
	});
}

// 1536: a picture source: a picture anchored to the page; its element.
void AddAnchoredPicture(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> document = GetDocumentParam(ioBlock);
	VDocImage image;
	if (document && !ReadPictureSource(ioBlock, 2, image)) {
		RaiseBadParameter(ioBlock);
		document = nullptr;
	}
	if (!document) {
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface writing(document.Get(), layout, false);
	VString id;
	const bool added = RequireLayout(layout) && layout->AddFixedNode(id, image);
	SetResultDocumentObject(ioBlock, added ? document->NewElementObject(id) : nullptr);
}

constexpr int32_t kInsertFreezeExpressions = 64;
constexpr int32_t kInsertInPlace = 128;

// True when the target's last paragraph is empty.
bool EndsWithEmptyParagraph(const VQuillonDocumentObject& inTarget)
{
	const sLONG count = inTarget.CountSubObjects(kQuillonParagraph);
	VRefPtr<VQuillonDocumentObject> last(count > 0 ? inTarget.GetSubObject(kQuillonParagraph, count - 1) : nullptr, false);
	sLONG start = 0, end = 0;
	if (last)
		last->GetRange(start, end);
	return start == end;
}

// 1411: a copy of a whole document, mode (with 64: its expressions computed and frozen; 128:
// always in place), option. Appended after a last paragraph that is not empty, the copy
// begins a paragraph of its own.
void InsertDocumentContent(CommandCallBlock& ioBlock)
{
	InsertionMode mode;
	if (!ReadInsertionMode(ioBlock, 3, kInsertFreezeExpressions | kInsertInPlace, mode))
		return;
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!target)
		return;
	VRefPtr<VQuillonDocumentObject> source = GetDocumentObjectParam(ioBlock, 2);
	if (!source)
		return;
	if (target->IsElement() || !source->IsDocument()) {
		RaiseBadParameter(ioBlock);
		return;
	}
	VQuillonDocumentLayout* layout = nullptr;
	VQuillonDocumentLayout* sourceLayout = nullptr;
	stQuillonGetDocumentInterface writing(target.Get(), layout, false);
	stQuillonGetDocumentInterface reading(source.Get(), sourceLayout, true);
	if (!layout || !sourceLayout) {
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
		return;
	}
	VSpanTextContent copy(sourceLayout->CreateFragment(0, -1));
	if (mode.fFlags & kInsertFreezeExpressions) {
		VSpanExpressionCache cache;
		(void)EvaluateDocumentExpressions(copy, GetCommandContext(ioBlock), 0, -1, &cache);
		(void)copy.FreezeExpressions(0, -1);
	}
	const VDocText& images = sourceLayout->GetDocText();
	sLONG start = 0, end = 0, from = 0, to = 0;
	target->GetRange(start, end);
	mode.GetStretch(start, end, from, to);
	sLONG inserted = 0;
	const bool appending = from >= 1 && from >= layout->GetTextLength() && !(mode.fFlags & kInsertInPlace);
	if (appending && !EndsWithEmptyParagraph(*target)) {
		inserted = layout->ReplaceText(VString(UniChar(u'\r')), from, from);
		inserted += layout->ReplaceWithFragment(copy.GetParagraph(), from + inserted, from + inserted, &images);
	} else {
		inserted = layout->ReplaceWithFragment(copy.GetParagraph(), from, to, &images);
	}
	if (target->IsRange())
		mode.MoveRange(*target, start, end, inserted);
}

// --- Bookmarks

// 1415: the target's stretch (a range's or an element's) named.
void NewDocumentBookmark(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> target = GetDocumentObjectParam(ioBlock, 1);
	if (!target)
		return;
	VString name;
	(void)GetParamString(ioBlock, 2, name);
	if (target->IsDocument() || target->IsFixedNode()) {
		RaiseBadParameter(ioBlock);
		return;
	}
	sLONG start = 0, end = 0;
	target->GetRange(start, end);
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface writing(target.Get(), layout, false);
	if (!RequireLayout(layout))
		return;
	// Bookmarks name stretches of the body only.
	if (!target->IsInBody() || !layout->AddOrReplaceBookmark(name, start, end))
		VQuillonComponent::PushError(kQuillonErrorNoBookmark);
}

// The document target of the bookmark commands that read and remove; 59 for another object.
VRefPtr<VQuillonDocumentObject> GetBookmarkDocumentParam(CommandCallBlock& ioBlock)
{
	return GetTargetParam(ioBlock, IsWholeDocument, [&] { RaiseBadParameter(ioBlock); });
}

// 1416: the bookmark's range; null for an unknown name.
void GetBookmarkRangeObject(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> document = GetBookmarkDocumentParam(ioBlock);
	VString name;
	(void)GetParamString(ioBlock, 2, name);
	sLONG start = 0, end = 0;
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface reading(document.Get(), layout, true);
	if (document && !layout)
		VQuillonComponent::PushError(kQuillonErrorNotADocument);
	if (!layout || !layout->GetBookmarkRange(name, start, end)) {
		SetResultDocumentObject(ioBlock, nullptr);
		return;
	}
	SetResultDocumentObject(ioBlock, document->NewRange(start, end, kQuillonTextRange));
}

// 1417: the names into the text array (emptied without a document).
void GetDocumentBookmarkNames(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> document = GetBookmarkDocumentParam(ioBlock);
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface reading(document.Get(), layout, true);
	(void)SetParamTextArray(ioBlock, 2, layout ? layout->GetBookmarkNames() : std::vector<VString>());
}

// 1419: the bookmark removed (an unknown name, nothing).
void RemoveDocumentBookmark(CommandCallBlock& ioBlock)
{
	VRefPtr<VQuillonDocumentObject> document = GetBookmarkDocumentParam(ioBlock);
	VString name;
	(void)GetParamString(ioBlock, 2, name);
	VQuillonDocumentLayout* layout = nullptr;
	stQuillonGetDocumentInterface writing(document.Get(), layout, false);
	if (document && RequireLayout(layout))
		(void)layout->RemoveBookmark(name);
}

const CommandRow kStyledDocumentRows[] = {
	{ 1341, &NewTextRange, kCommandPreemptive },
	{ 1346, &NewParagraphRange, kCommandPreemptive },
	{ 1347, &NewPictureRange, kCommandPreemptive },
	{ 1411, &InsertDocumentContent, kCommandPreemptive },
	{ 1413, &InsertDocumentBreak, kCommandPreemptive },
	{ 1415, &NewDocumentBookmark, kCommandPreemptive },
	{ 1416, &GetBookmarkRangeObject, kCommandPreemptive },
	{ 1417, &GetDocumentBookmarkNames, kCommandPreemptive },
	{ 1419, &RemoveDocumentBookmark, kCommandPreemptive },
	{ 1437, &InsertInlinePicture, kCommandPreemptive },
	{ 1516, &GetBodyObject, kCommandPreemptive },
	{ 1536, &AddAnchoredPicture, kCommandPreemptive },
	{ 1549, &GetElementByID, kCommandPreemptive },
	{ 1550, &GetElements, kCommandPreemptive },
	{ 1553, &NewTableRange, kCommandPreemptive },
	{ 1574, &InsertDocumentText, kCommandPreemptive },
	{ 1575, &GetRangeText, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(StyledDocumentCommands, kStyledDocumentRows);

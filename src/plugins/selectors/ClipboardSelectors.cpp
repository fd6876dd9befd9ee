// The clipboard for plug-ins: the public scrap's data by kind, its pictures, emptying it; and
// the drag of a drop on a plug-in area (631 to 635) with its scrap, action, source and value, and drops
// over other windows reaching an area (658, 659). A scrap a plug-in names must be the public one
// or the drop's; another address is refused. The kinds "TEXT" (UTF-16 units, as the plug-in's
// texts) and "text/plain" (UTF-8) are the scrap's text; every other kind is bytes handed over
// as they are, never parsed here.

#include "plugins/host/VPluginAreas.h"
#include "plugins/selectors/PluginPictures.h"
#include "plugins/selectors/SelectorSupport.h"

#include "forms/objects/VDragContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "language/datasources/VDataSource.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"

#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VScrap.h"
#include "platform/paint/VPicture.h"

#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

enum class TextForm { kNone,
	kUTF16,
	kUTF8 };

TextForm GetTextForm(const VString& inKind)
{
	if (inKind == VString(kScrapTextKind))
		return TextForm::kUTF16;
	if (inKind == VString("text/plain"))
		return TextForm::kUTF8;
	return TextForm::kNone;
}

// The drag of the drop in progress; null outside one.
VDragAndDrop* CurrentDrag()
{
	const StPluginAreaCall* call = StPluginAreaCall::GetCurrent();
	return call ? call->GetDrag() : nullptr;
}

// The public scrap, or the scrap of the drop in progress.
VScrap* BlockScrap(const UnicodeParamBlock& inBlock)
{
	VScrap* scrap = &VScrap::GetPublicScrap();
	if (inBlock.pointer1 == scrap)
		return scrap;
	VDragAndDrop* drag = CurrentDrag();
	return drag && inBlock.pointer1 == drag->GetScrap() ? drag->GetScrap() : nullptr;
}

// 631: the scrap of the drag in pointer1, which must be the drop's in progress.
void GetDragScrap(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VDragAndDrop* drag = CurrentDrag();
	const bool known = drag && block.pointer1 == drag;
	block.pointer2 = known ? drag->GetScrap() : nullptr;
	block.classic.error = known ? 0 : -1;
}

// The form's context of the drop in progress whose drag pointer1 names; null otherwise.
VDragContext* BlockDragContext(const UnicodeParamBlock& inBlock)
{
	VDragAndDrop* drag = CurrentDrag();
	VDragContext* context = VDragContext::GetCurrent();
	return drag && inBlock.pointer1 == drag && context && context->GetDrag() == drag ? context : nullptr;
}

// 633: the drag's action masked with 3: the drop context's (the effect the drop will have),
// else the drag's allowed effects.
void GetDragAction(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VDragAndDrop* drag = CurrentDrag();
	const bool known = drag && block.pointer1 == drag;
	const VDragContext* context = BlockDragContext(block);
	block.classic.long2 = context ? context->GetAction() & 3 : known ? drag->GetAllowedEffects() & 3 : 0;
	block.classic.error = known ? 0 : -1;
}

// 634: the drop's action becomes `long2` masked with 3 (1 move, 2 copy, 0 refused): the
// effect the drop has once the plug-in returns.
void SetDragAction(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VDragContext* context = BlockDragContext(block);
	if (context)
		context->SetAction(block.classic.long2 & 3);
	block.classic.error = context ? 0 : -1;
}

// 632: the cell at `handle` becomes an empty string array (width 255); when the drop's drag in
// pointer1 came from a form object of this process, `long2` its content number and the array
// its signatures (an area's: the drag value and the kinds it offers), else 0 and none. -1, the
// cell left, for another drag.
void GetDragSourceItems(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.error = -1;
	VDragAndDrop* drag = CurrentDrag();
	auto* cell = static_cast<LanguageValue*>(block.classic.handle);
	if (!drag || block.pointer1 != drag || !cell)
		return;
	int32_t content = 0;
	std::vector<VString> signatures;
	(void)ReadDragSourceDescription(*drag->GetScrap(), content, signatures);
	ClearLanguageValue(*cell);
	if (MakeLanguageArrayValue(*cell, lkFixedTextArray, 255, int32_t(signatures.size())) != 0)
		return;
	for (size_t i = 0; i < signatures.size(); ++i)
		(void)SetTextArrayElement(*cell, int32_t(i + 1), signatures[i]);
	block.classic.long2 = content;
	block.classic.error = 0;
}

// 635: the value the drop's drag in pointer1 carries, into the cell at `handle`: what its source
// shows (its variable, field or array) when it is an object of the dropped-on area's form, and
// its dragged element (-1 none) into `long1`. A drag from anywhere else leaves the cell and
// `long1` 0: nothing a drag carries is read as code. -1 for another drag.
void GetDroppedValue(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.long1 = 0;
	VDragAndDrop* drag = CurrentDrag();
	const StPluginAreaCall* call = StPluginAreaCall::GetCurrent();
	auto* cell = static_cast<LanguageValue*>(block.classic.handle);
	if (!drag || block.pointer1 != drag || !cell) {
		block.classic.error = -1;
		return;
	}
	int32_t element = -1;
	VFormObject* source = call && call->GetArea() ? FindDragSourceObject(*drag->GetScrap(), call->GetArea()->GetContext(), element) : nullptr;
	VDataSource* shown = source ? source->GetDataSource() : nullptr;
	StLanguageValue value;
	if (!shown || shown->GetValue(value.Get()) != 0)
		return;
	ClearLanguageValue(*cell);
	CopyLanguageValue(value.Get(), *cell);
	value->fKind = lkUndefined;
	block.classic.long1 = element;
}

// 658: drags over the window of the native handle in pointer2 reach the area whose reference
// is pointer1: the locator into pointer3 (0 when no window has the handle); -1 without such an
// area. 659 withdraws a locator 658 gave (-1 for any other address).
void RegisterAreaDropLocator(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.error = -1;
	VFormObject_Plugin* area = FindCallPluginArea(ioCall, int32_t(reinterpret_cast<intptr_t>(block.pointer1)));
	if (!area)
		return;
	block.pointer3 = area->AddDropLocator(reinterpret_cast<uintptr_t>(block.pointer2));
	block.classic.error = 0;
}

void RevokeDropLocator(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.error = block.pointer1 && VFormObject_PluginLocator::Withdraw(block.pointer1) ? 0 : -1;
}

// The kind's bytes; false without scrap, kind or data.
bool GetKindBytes(const UnicodeParamBlock& inBlock, std::vector<uint8_t>& outBytes)
{
	const VScrap* scrap = BlockScrap(inBlock);
	const VString kind = GetUniText(inBlock.uniText1);
	if (!scrap || kind.IsEmpty())
		return false;
	VString text;
	switch (GetTextForm(kind)) {
		case TextForm::kUTF16: {
			if (!scrap->GetText(text))
				return false;
			const auto* units = reinterpret_cast<const uint8_t*>(text.GetCPointer());
			outBytes.assign(units, units + size_t(text.GetLength()) * sizeof(UniChar));
			return true;
		}
		case TextForm::kUTF8: {
			if (!scrap->GetText(text))
				return false;
			const std::string utf8 = text.ToUTF8();
			outBytes.assign(utf8.begin(), utf8.end());
			return true;
		}
		case TextForm::kNone: break;
	}
	return scrap->GetData(kind, outBytes);
}

void GetPublicScrap(PluginCall& ioCall)
{
	ioCall.Unicode().pointer1 = &VScrap::GetPublicScrap();
	ioCall.Unicode().classic.error = 0;
}

void ClearScrap(PluginCall& ioCall)
{
	VScrap* scrap = BlockScrap(ioCall.Unicode());
	if (scrap)
		scrap->ClearAllData();
	ioCall.Unicode().classic.error = scrap ? 0 : -1;
}

void IsScrapDataAvailable(PluginCall& ioCall)
{
	std::vector<uint8_t> bytes;
	ioCall.Unicode().classic.long2 = GetKindBytes(ioCall.Unicode(), bytes) ? 1 : 0;
}

void GetScrapDataSize(PluginCall& ioCall)
{
	std::vector<uint8_t> bytes;
	ioCall.Unicode().classic.long2 = GetKindBytes(ioCall.Unicode(), bytes) ? int32_t(bytes.size()) : 0;
}

void GetScrapData(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.handle = nullptr;
	std::vector<uint8_t> bytes;
	if (!GetKindBytes(block, bytes) || bytes.empty())
		return;
	MemHandle handle = NewMemHandle(int32_t(bytes.size()));
	if (!handle)
		return;
	std::memcpy(*handle, bytes.data(), bytes.size());
	block.classic.handle = handle;
}

void PutScrapData(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VScrap* scrap = BlockScrap(block);
	const VString kind = GetUniText(block.uniText1);
	const auto* bytes = static_cast<const uint8_t*>(block.classic.handle);
	const int32_t count = block.classic.long2;
	if (!scrap || kind.IsEmpty() || !bytes || count < 0) {
		block.classic.error = -1;
		return;
	}
	block.classic.error = 0;
	switch (GetTextForm(kind)) {
		case TextForm::kUTF16: scrap->SetText(VString(reinterpret_cast<const UniChar*>(bytes), count / int32_t(sizeof(UniChar)))); break;
		case TextForm::kUTF8: {
			VString text;
			text.FromUTF8(reinterpret_cast<const char*>(bytes), VSize(count));
			scrap->SetText(text);
			break;
		}
		case TextForm::kNone: scrap->PutData(kind, std::vector<uint8_t>(bytes, bytes + count)); break;
	}
}

void GetScrapPicture(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const VScrap* scrap = BlockScrap(block);
	VPicture picture;
	block.picture = scrap && scrap->GetPicture(picture) ? AdoptPluginPicture(std::make_unique<VPicture>(picture)) : nullptr;
}

void PutScrapPicture(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VScrap* scrap = BlockScrap(block);
	const VPicture* picture = FindPluginPicture(block.picture);
	block.classic.error = scrap && picture && scrap->PutPicture(*picture) ? 0 : -1;
}

constexpr SelectorHandlerRow kClipboardSelectors[] = {
	{ 621, &IsScrapDataAvailable },
	{ 622, &GetScrapData },
	{ 623, &GetScrapDataSize },
	{ 624, &PutScrapData },
	{ 631, &GetDragScrap },
	{ 633, &GetDragAction },
	{ 634, &SetDragAction },
	{ 632, &GetDragSourceItems },
	{ 635, &GetDroppedValue },
	{ 658, &RegisterAreaDropLocator },
	{ 659, &RevokeDropLocator },
	{ 638, &GetScrapPicture },
	{ 646, &PutScrapPicture },
	{ 664, &GetPublicScrap },
	{ 665, &ClearScrap },
};

const StSelectorFamily sClipboardFamily(kClipboardSelectors);

} // namespace

#include "forms/layout/LayoutObjectDefaults.h"

#include "forms/descriptions/FormEvents.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/VarObject.h"
#include "forms/layout/VLayoutDocumentInternal.h"
#include "forms/layout/VObjectResizeKnob.h"

#include <array>
#include <cstring>

using namespace ulmo;

namespace {

constexpr int32_t kIFF_CCQz = MakeIFFID("CCQz");
// The stored defaults' format version and string flag (names as UTF-8).
constexpr int16_t kDefaultsVersion = 6;
constexpr int16_t kDefaultsStringFlag = 1;

// The slots, in the order the stored defaults are written; the variable table goes after the
// subform, the step after the field writes nothing.
enum Slot : size_t { kMatrix, kRect, kRoundRect, kLine, kOval, kPicture, kText, kGroupBox, kSubForm, kField, kListBox, kWebArea, kStyledArea, kSpreadsheet, kSlotCount, kNoSlot = kSlotCount };

struct DefaultObjects {
	std::array<std::unique_ptr<LayoutObject>, kSlotCount> fSlots;
	std::array<std::unique_ptr<LayoutObject>, kObjectDefaultVariableKinds> fVariables;
};

DefaultObjects& Defaults()
{
	static DefaultObjects sDefaults;
	return sDefaults;
}

Slot SlotOfChunk(int32_t inChunkID)
{
	static const std::pair<int32_t, Slot> kSlots[] = {
		{ MakeIFFID("GRID"), kMatrix }, { MakeIFFID("RECT"), kRect }, { MakeIFFID("RRCT"), kRoundRect },
		{ MakeIFFID("LINE"), kLine }, { MakeIFFID("OVAL"), kOval }, { MakeIFFID("PICT"), kPicture },
		{ MakeIFFID("SPIC"), kPicture }, { MakeIFFID("TEXT"), kText }, { MakeIFFID("GRPB"), kGroupBox },
		{ MakeIFFID("MULT"), kSubForm }, { MakeIFFID("FILD"), kField }, { MakeIFFID("GDTL"), kListBox },
		{ MakeIFFID("WEBV"), kWebArea }, { MakeIFFID("QUIL"), kStyledArea }, { MakeIFFID("TABU"), kSpreadsheet }
	};
	for (const auto& [id, slot] : kSlots)
		if (id == inChunkID)
			return slot;
	return kNoSlot;
}

// The slot holding the defaults of the object's kind; null for none.
std::unique_ptr<LayoutObject>* FindSlot(int32_t inChunkID, int32_t inVariableKind)
{
	DefaultObjects& defaults = Defaults();
	if (inChunkID == MakeIFFID("VAR ")) {
		if (inVariableKind < 0 || inVariableKind >= kObjectDefaultVariableKinds)
			return nullptr;
		return &defaults.fVariables[size_t(inVariableKind)];
	}
	const Slot slot = SlotOfChunk(inChunkID);
	return slot == kNoSlot ? nullptr : &defaults.fSlots[slot];
}

int32_t VariableKindOf(const LayoutObject& inObject)
{
	return inObject.IsVarObject() ? static_cast<const VarObject&>(inObject).GetVariableKind() : 0;
}

void ClearDocument(LayoutObject& ioObject)
{
	ioObject.SetDocument(nullptr);
	for (const auto& member : ioObject.GetMembers())
		ClearDocument(*member);
}

int32_t WriteVersChunk(IFFContext& ioGroup, uint16_t inFlags)
{
	const uint16_t vers[2] = { uint16_t(kDefaultsVersion), inFlags };
	return IFFPutChunk(ioGroup, kIFF_Vers, int32_t(sizeof(vers)), vers);
}

// An object's chunks write their texts by the string flags the object was read with: an
// object of other flags than the last ones written is preceded by a "Vers" giving its own.
int32_t WriteObject(IFFContext& ioGroup, LayoutSpecWriter& ioSpecs, const LayoutObject& inObject, uint16_t& ioFlags)
{
	if (inObject.GetStringFlags() != ioFlags) {
		ioFlags = inObject.GetStringFlags();
		if (int32_t err = WriteVersChunk(ioGroup, ioFlags))
			return err;
	}
	return inObject.WriteIFF(ioGroup, ioSpecs);
}

int32_t WriteVarObjectDefaults(IFFContext& ioGroup, LayoutSpecWriter& ioSpecs, uint16_t& ioFlags)
{
	auto& variables = Defaults().fVariables;
	for (size_t kind = variables.size(); kind-- > 0;) {
		if (!variables[kind])
			continue;
		if (int32_t err = WriteObject(ioGroup, ioSpecs, *variables[kind], ioFlags))
			return err;
	}
	return 0;
}

// FORM "Tmpl": "Vers" (version, string flag), then the objects' chunks.
int32_t WriteTemplateForm(MemHandle ioHandle, const std::vector<const LayoutObject*>& inObjects, bool inWithVariables)
{
	IFFContext root;
	int32_t err = IFFOpenHandleRoot(ioHandle, 0, true, root);
	IFFContext form;
	if (err == 0)
		err = IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, kIFF_Tmpl, form);
	uint16_t flags = kDefaultsStringFlag;
	if (err == 0)
		err = WriteVersChunk(form, flags);
	LayoutSpecWriter specs;
	const size_t variablesAfter = inWithVariables ? kSubForm + 1 : inObjects.size();
	for (size_t i = 0; err == 0 && i < inObjects.size(); ++i) {
		if (i == variablesAfter)
			err = WriteVarObjectDefaults(form, specs, flags);
		if (err == 0 && inObjects[i])
			err = WriteObject(form, specs, *inObjects[i], flags);
	}
	if (err == 0 && inWithVariables && variablesAfter >= inObjects.size())
		err = WriteVarObjectDefaults(form, specs, flags);
	if (err == 0)
		err = IFFEndGroup(form);
	const int32_t closed = IFFCloseRoot(root);
	return err != 0 ? err : closed;
}

// The objects of a FORM "Tmpl" (or "LAYO", "OBJG") in their order; the reading's result: 0,
// -2 for data holding no form of those types, or the first error.
int32_t ReadTemplateForm(MemHandle inData, LayoutObjectChain& outObjects)
{
	VLayoutDocument scratch(nullptr, 0);
	LayoutReadingContext context(scratch, false);
	context.fObjectDefaults = true;
	const int32_t err = ReadLayoutStream(context, inData);
	outObjects = std::move(context.fChain);
	for (const auto& object : outObjects)
		ClearDocument(*object);
	if (err == 0 && !context.fFormRead)
		return -2;
	return err;
}

} // namespace

std::unique_ptr<LayoutObject> DuplicateLayoutObject(const LayoutObject& inObject)
{
	// Bytes of the other byte order cannot be written back without their layout.
	if (inObject.HoldsForeignBytes())
		return nullptr;
	MemHandle handle = NewMemHandle(0);
	if (!handle)
		return nullptr;
	LayoutObjectChain read;
	int32_t err = WriteTemplateForm(handle, { &inObject }, false);
	if (err == 0)
		err = ReadTemplateForm(handle, read);
	DisposeMemHandle(handle);
	if (err != 0 || read.size() != 1)
		return nullptr;
	return std::move(read.front());
}

namespace {

EventSet MakeDefaultEventsOfKind(int32_t inKind, bool inNewer)
{
	constexpr int32_t kOnLoad = 1, kOnClick = 4, kOnDoubleClick = 13, kOnPluginArea = 19, kOnDataChange = 20;
	EventSet events;
	switch (inKind) {
	case 0:
	case 1:
	case 12:
	case 13:
	case 14:
	case 25:
	case 32:
	case 39:
		AddEventToSet(events, kOnDataChange);
		break;
	case 6:
	case 23:
		AddEventToSet(events, kOnClick);
		AddEventToSet(events, kOnDoubleClick);
		break;
	case 11:
		AddEventToSet(events, kOnPluginArea);
		break;
	case 2:
	case 3:
	case 4:
	case 5:
	case 7:
	case 8:
	case 9:
	case 10:
	case 16:
	case 17:
	case 18:
	case 19:
	case 20:
	case 21:
	case 22:
	case 24:
	case 26:
	case 27:
	case 28:
	case 29:
	case 30:
	case 31:
		AddEventToSet(events, kOnClick);
		break;
	default:
		break;
	}
	if (inNewer)
		AddEventToSet(events, kOnLoad);
	return events;
}

} // namespace

EventSet GetDefaultEventsOfKind(int32_t inKind, bool inNewer)
{
	// Every stored field and variable asks: the sets of the kinds are made once.
	constexpr int32_t kKinds = 64;
	static const auto sSets = [] {
		std::array<std::array<EventSet, 2>, kKinds> sets;
		for (int32_t kind = 0; kind < kKinds; ++kind)
			sets[size_t(kind)] = { MakeDefaultEventsOfKind(kind, false), MakeDefaultEventsOfKind(kind, true) };
		return sets;
	}();
	if (inKind < 0 || inKind >= kKinds)
		return MakeDefaultEventsOfKind(inKind, inNewer);
	return sSets[size_t(inKind)][inNewer ? 1 : 0];
}

const LayoutObject* GetObjectDefault(int32_t inChunkID, int32_t inVariableKind)
{
	std::unique_ptr<LayoutObject>* slot = FindSlot(inChunkID, inVariableKind);
	return slot ? slot->get() : nullptr;
}

const LayoutObject* GetObjectDefault(const LayoutObject& inObject)
{
	return GetObjectDefault(inObject.GetChunkID(), VariableKindOf(inObject));
}

bool PutObjectDefault(const LayoutObject& inObject)
{
	std::unique_ptr<LayoutObject>* slot = FindSlot(inObject.GetChunkID(), VariableKindOf(inObject));
	if (!slot)
		return false;
	std::unique_ptr<LayoutObject> copy = DuplicateLayoutObject(inObject);
	if (!copy)
		return false;
	// A default object carries no object method.
	if (copy->IsVariableLike())
		static_cast<EditableObject&>(*copy).SetMethodNumber(0);
	copy->DropKeptChunks(kIFF_CCQz);
	*slot = std::move(copy);
	return true;
}

bool LayoutObject::StoreAsDefault() const
{
	return PutObjectDefault(*this);
}

void ClearVarObjectDefaults()
{
	for (auto& variable : Defaults().fVariables)
		variable.reset();
}

int32_t WriteVarObjectDefaults(IFFContext& ioGroup, LayoutSpecWriter& ioSpecs)
{
	// The group's "Vers" gave names as UTF-8.
	uint16_t flags = kDefaultsStringFlag;
	return WriteVarObjectDefaults(ioGroup, ioSpecs, flags);
}

int32_t LoadObjectDefaults(MemHandle inStored)
{
	DefaultObjects& defaults = Defaults();
	for (auto& slot : defaults.fSlots)
		slot.reset();
	ClearVarObjectDefaults();
	if (!inStored)
		return 0;
	LayoutObjectChain objects;
	int32_t err = ReadTemplateForm(inStored, objects);
	// Each object read becomes its kind's default, a later one replacing an earlier one.
	for (auto& object : objects) {
		std::unique_ptr<LayoutObject>* slot = FindSlot(object->GetChunkID(), VariableKindOf(*object));
		if (!slot)
			continue;
		if (object->IsVariableLike())
			static_cast<EditableObject&>(*object).SetMethodNumber(0);
		*slot = std::move(object);
	}
	return err == -2 ? 0 : err;
}

MemHandle SaveObjectDefaults()
{
	const DefaultObjects& defaults = Defaults();
	std::vector<const LayoutObject*> objects;
	for (const auto& slot : defaults.fSlots)
		objects.push_back(slot.get());
	for (const LayoutObject* object : objects)
		if (object && object->HoldsForeignBytes())
			return nullptr;
	for (const auto& variable : defaults.fVariables)
		if (variable && variable->HoldsForeignBytes())
			return nullptr;
	MemHandle handle = NewMemHandle(0);
	if (!handle)
		return nullptr;
	if (WriteTemplateForm(handle, objects, true) != 0) {
		DisposeMemHandle(handle);
		return nullptr;
	}
	return handle;
}

void ReleaseLayoutEditorResources()
{
	ReleaseSelectionKnobs();
	DefaultObjects& defaults = Defaults();
	for (size_t slot = 0; slot < kSlotCount; ++slot)
		if (slot != kListBox)
			defaults.fSlots[slot].reset();
	ClearVarObjectDefaults();
}

#pragma once

// The description record of one form object: the common header, then the numbers every
// record kind keeps, then one owned block of parts (texts, specs, tip, bag). One
// layout serves every record kind; the kind byte tells which fields are meaningful.

#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/FormRecords.h"
#include "platform/base/VRefCountable.h"
#include "resources/MacGeometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ulmo {
class VValueBag;
}
class VDocClassStyle;
class VQzPictureProxy;
class VTipRef;
class VTree;
struct FormatField;

// Record kinds the object readers make besides those of FormRecords.h.
enum : uint8_t {
	kRecordKindRoundRect = 3,
	kRecordKindLine = 6,
	kRecordKindListBox = 22,
	kRecordKindComponentArea = 24, // a plug-in area run by a component ("!" and its type)
	kRecordKindStyledDocument = 25,
	kRecordKindSpreadsheet = 26
};

// Drag and drop settings of an object: a pair of flags (enabled, automatic) for each side.
struct VDragDropSettings {
	bool fDragEnabled = false;
	bool fDragAutomatic = false;
	bool fDropEnabled = false;
	bool fDropAutomatic = false;
	bool operator==(const VDragDropSettings&) const = default;
};

// Frees a part of a record made with new, or only destroys one made in the arena of its
// record (VFormRecordArena.h), whose memory goes with the arena. A part of the arena is of
// the pointer's own type (MakeRecordPart), so its destructor is called directly: none at all
// for a part that holds nothing to free.
template <typename T>
struct VRecordPartDeleter {
	bool fInArena = false;
	VRecordPartDeleter() = default;
	VRecordPartDeleter(std::default_delete<T>) {}
	explicit VRecordPartDeleter(bool inInArena)
	: fInArena(inInArena)
	{
	}
	void operator()(T* inPart) const
	{
		if (fInArena)
			inPart->T::~T();
		else
			delete inPart;
	}
};
template <typename T>
using VRecordPart = std::unique_ptr<T, VRecordPartDeleter<T>>;

// A record's drawing or font settings, in one word: settings of its own (made with new, or in
// its record's arena), or settings the records of one compiled form share, which their arena
// keeps until it goes (ShareRecordSettings, VFormRecordArena.h). They are read through get(),
// -> and *; a change goes through Mutable(), which first gives shared settings a copy of their
// own, so that no record changes another's.
template <typename T>
class VRecordSettings {
public:
	VRecordSettings() = default;
	VRecordSettings(std::nullptr_t) {}
	VRecordSettings(std::unique_ptr<T>&& inOwn)
	: fBits(uintptr_t(inOwn.release()))
	{
	}
	VRecordSettings(VRecordPart<T>&& inPart)
	: fBits(uintptr_t(inPart.get()) | (inPart && inPart.get_deleter().fInArena ? kInArena : 0))
	{
		(void)inPart.release();
	}
	VRecordSettings(VRecordSettings&& ioOther) noexcept
	: fBits(ioOther.fBits)
	{
		ioOther.fBits = 0;
	}
	VRecordSettings& operator=(VRecordSettings&& ioOther) noexcept
	{
		if (this != &ioOther) {
			Free();
			fBits = ioOther.fBits;
			ioOther.fBits = 0;
		}
		return *this;
	}
	VRecordSettings(const VRecordSettings&) = delete;
	VRecordSettings& operator=(const VRecordSettings&) = delete;
	__attribute__((always_inline)) ~VRecordSettings() { Free(); }

	// Settings the caller does not own (the arena's), shared as they are.
	static VRecordSettings Shared(const T* inSettings)
	{
		VRecordSettings settings;
		settings.fBits = inSettings ? uintptr_t(inSettings) | kShared : 0;
		return settings;
	}

	const T* get() const { return Pointer(); }
	const T* operator->() const { return Pointer(); }
	const T& operator*() const { return *Pointer(); }
	explicit operator bool() const { return fBits != 0; }
	bool operator==(std::nullptr_t) const { return fBits == 0; }
	bool IsShared() const { return (fBits & kShared) != 0; }
	// Settings of its own made in its record's arena.
	bool IsInArena() const { return (fBits & kInArena) != 0; }
	// The settings to change (null when there are none): shared ones are copied first.
	T* Mutable()
	{
		if ((fBits & kShared) != 0)
			fBits = uintptr_t(new T(*Pointer()));
		return Pointer();
	}
	// Settings of their own, made with new (or none).
	void reset(T* inOwn = nullptr)
	{
		Free();
		fBits = uintptr_t(inOwn);
	}

private:
	static constexpr uintptr_t kInArena = 1; // destroyed only: the memory is the arena's
	static constexpr uintptr_t kShared = 2; // neither destroyed nor freed: the arena does both
	static constexpr uintptr_t kTags = kInArena | kShared;
	static_assert(alignof(T) > kTags, "the tags lie in the pointer's low bits");
	T* Pointer() const { return reinterpret_cast<T*>(fBits & ~kTags); }
	void Free()
	{
		if (fBits == 0 || (fBits & kShared) != 0)
			return;
		if ((fBits & kInArena) != 0)
			Pointer()->T::~T();
		else
			delete Pointer();
		fBits = 0;
	}
	uintptr_t fBits = 0;
};

// Texts few records have, kept apart in one block made when the first of them is set.
struct ObjectDescriptionTexts {
	ulmo::VString fAction;
	ulmo::VString fRadioGroup;
	ulmo::VString fPlaceholder;
	ulmo::VString fEntryFilter;
	ulmo::VString fDetailForm;
	ulmo::VString fListForm;
	ulmo::VString fEngineName; // web and spreadsheet areas
	ulmo::VString fShortcutKey;
	ulmo::VString fDefaultValue; // an entry object's, stored into a new record
};

// The parts fewest records have: a styled-text area's style, a static picture (named by its
// path), a tip, a list box's hierarchical lists of its columns. Kept apart in one block made
// when the first of them is set (its members' types left incomplete here).
struct ObjectDescriptionExtras {
	std::unique_ptr<VDocClassStyle> fDocumentStyle;
	std::unique_ptr<VQzPictureProxy> fPicture;
	ulmo::VRefPtr<VTipRef> fTip;
	std::vector<ulmo::VRefPtr<VTree>> fLists;
};

// The parts a record owns, freed with it. The texts of ObjectDescriptionTexts are read and
// set through the accessors: an unset one reads as the empty string, and setting an empty one
// on a record without the block makes nothing.
// The teardown is in line: the drawing and font settings, which most records have, are
// destroyed where the record goes, and the strings when they hold a buffer; the parts few records have (whose types this
// header leaves incomplete) are each alone in an anonymous union, so that they are destroyed
// only when one of them holds something, by one call (DestroyRareParts).
struct ObjectDescriptionParts {
	// The parts of the unions made in the body: an initializer would make each one's
	// destructor, and so its type, needed where a record is made.
	ObjectDescriptionParts()
	{
		new (&fVariableName) ulmo::VString;
		new (&fText) ulmo::VString;
		new (&fFormat) std::unique_ptr<FormatField>;
		new (&fBag) ulmo::VRefPtr<ulmo::VValueBag>;
		new (&fExtras) std::unique_ptr<ObjectDescriptionExtras>;
		new (&fTexts) std::unique_ptr<ObjectDescriptionTexts>;
	}
	__attribute__((always_inline)) ~ObjectDescriptionParts()
	{
		if (HasRareParts())
			DestroyRareParts();
		// A string that never held a buffer has nothing to give back.
		if (fText.HoldsBuffer())
			fText.ulmo::VString::~VString();
		if (fVariableName.HoldsBuffer())
			fVariableName.ulmo::VString::~VString();
	}
	ObjectDescriptionParts(const ObjectDescriptionParts&) = delete;
	ObjectDescriptionParts& operator=(const ObjectDescriptionParts&) = delete;

	union {
		ulmo::VString fVariableName;
	};
	union {
		ulmo::VString fText; // static text, group box title, button title
	};
	VRecordSettings<VLayoutObjectDrawingSpec> fDrawingSpec;
	VRecordSettings<VLayoutObjectFontSpec> fFontSpec;
	union {
		std::unique_ptr<FormatField> fFormat;
	};
	union {
		ulmo::VRefPtr<ulmo::VValueBag> fBag; // list box description, web area settings
	};

	// The parts of ObjectDescriptionExtras: none when the record has no block.
	const VDocClassStyle* GetDocumentStyle() const { return fExtras ? fExtras->fDocumentStyle.get() : nullptr; }
	void SetDocumentStyle(std::unique_ptr<VDocClassStyle> inStyle);
	const VQzPictureProxy* GetPicture() const { return fExtras ? fExtras->fPicture.get() : nullptr; }
	VQzPictureProxy* GetPicture() { return fExtras ? fExtras->fPicture.get() : nullptr; }
	void SetPicture(std::unique_ptr<VQzPictureProxy> inPicture);
	const ulmo::VRefPtr<VTipRef>& GetTip() const;
	void SetTip(ulmo::VRefPtr<VTipRef> inTip);
	const std::vector<ulmo::VRefPtr<VTree>>& GetLists() const;
	// The lists to change (the block made when the record has none).
	std::vector<ulmo::VRefPtr<VTree>>& GetListsToChange();

	const ulmo::VString& GetAction() const { return GetText(&ObjectDescriptionTexts::fAction); }
	void SetAction(ulmo::VString inText) { SetText(&ObjectDescriptionTexts::fAction, std::move(inText)); }
	const ulmo::VString& GetRadioGroup() const { return GetText(&ObjectDescriptionTexts::fRadioGroup); }
	void SetRadioGroup(ulmo::VString inText) { SetText(&ObjectDescriptionTexts::fRadioGroup, std::move(inText)); }
	const ulmo::VString& GetPlaceholder() const { return GetText(&ObjectDescriptionTexts::fPlaceholder); }
	void SetPlaceholder(ulmo::VString inText) { SetText(&ObjectDescriptionTexts::fPlaceholder, std::move(inText)); }
	const ulmo::VString& GetEntryFilter() const { return GetText(&ObjectDescriptionTexts::fEntryFilter); }
	void SetEntryFilter(ulmo::VString inText) { SetText(&ObjectDescriptionTexts::fEntryFilter, std::move(inText)); }
	const ulmo::VString& GetDetailForm() const { return GetText(&ObjectDescriptionTexts::fDetailForm); }
	void SetDetailForm(ulmo::VString inText) { SetText(&ObjectDescriptionTexts::fDetailForm, std::move(inText)); }
	const ulmo::VString& GetListForm() const { return GetText(&ObjectDescriptionTexts::fListForm); }
	void SetListForm(ulmo::VString inText) { SetText(&ObjectDescriptionTexts::fListForm, std::move(inText)); }
	const ulmo::VString& GetEngineName() const { return GetText(&ObjectDescriptionTexts::fEngineName); }
	void SetEngineName(ulmo::VString inText) { SetText(&ObjectDescriptionTexts::fEngineName, std::move(inText)); }
	const ulmo::VString& GetShortcutKey() const { return GetText(&ObjectDescriptionTexts::fShortcutKey); }
	void SetShortcutKey(ulmo::VString inText) { SetText(&ObjectDescriptionTexts::fShortcutKey, std::move(inText)); }
	const ulmo::VString& GetDefaultValue() const { return GetText(&ObjectDescriptionTexts::fDefaultValue); }
	void SetDefaultValue(ulmo::VString inText) { SetText(&ObjectDescriptionTexts::fDefaultValue, std::move(inText)); }

	// True when one of those texts was ever set to a non-empty text.
	bool HasTexts() const { return fTexts != nullptr; }
	// Every text of the block of inSource, or none when it has none.
	void CopyTextsFrom(const ObjectDescriptionParts& inSource);

private:
	using TextMember = ulmo::VString ObjectDescriptionTexts::*;
	const ulmo::VString& GetText(TextMember inText) const { return fTexts ? (*fTexts).*inText : ulmo::VString::sEmpty; }
	void SetText(TextMember inText, ulmo::VString&& ioValue)
	{
		if (fTexts || !ioValue.IsEmpty())
			EnsureTexts().*inText = std::move(ioValue);
	}
	ObjectDescriptionTexts& EnsureTexts();
	// Whether one of the parts of the unions holds something (an extras block, emptied or not,
	// counts as held).
	bool HasRareParts() const
	{
		return (uintptr_t(fFormat.get()) | uintptr_t(fBag.Get()) | uintptr_t(fExtras.get()) | uintptr_t(fTexts.get())) != 0;
	}
	// Destroys each part of the unions.
	void DestroyRareParts();
	ObjectDescriptionExtras& EnsureExtras();
	union {
		std::unique_ptr<ObjectDescriptionExtras> fExtras;
	};
	union {
		std::unique_ptr<ObjectDescriptionTexts> fTexts;
	};
};

// Object flags of ObjectDescriptionRecord::fOptions.
constexpr uint32_t kObjectOptionFocusable = 1u << 0;
constexpr uint32_t kObjectOptionShowSelection = 1u << 1;
constexpr uint32_t kObjectOptionHideFocusRing = 1u << 2;
constexpr uint32_t kObjectOptionSpellCheck = 1u << 3;
constexpr uint32_t kObjectOptionContextMenu = 1u << 4;
constexpr uint32_t kObjectOptionThreeState = 1u << 5;
constexpr uint32_t kObjectOptionStrikeThrough = 1u << 6;
constexpr uint32_t kObjectOptionStyledText = 1u << 7;
constexpr uint32_t kObjectOptionStoreDefaultStyle = 1u << 8;
constexpr uint32_t kObjectOptionFontColorPicker = 1u << 9;
constexpr uint32_t kObjectOptionVariableFrame = 1u << 10; // "printFrame" other than "fixed"
constexpr uint32_t kObjectOptionDefaultButton = 1u << 11;
constexpr uint32_t kObjectOptionLinkDetection = 1u << 12;
constexpr uint32_t kObjectOptionHasKeyboardDialect = 1u << 13;

// A bit of RecordHeader::fReserved[0]: the record has this layout, its parts owned (whatever
// its size once resized).
constexpr uint8_t kRecordWithParts = 2;

struct ObjectDescriptionRecord {
	RecordHeader fHeader;
	MacRect fRect;
	uint8_t fSizing;
	uint8_t fRowVisibility;
	uint8_t fObjectType; // variables (record kind 9)
	uint8_t fValueKind;
	uint8_t fConstantFlags[4]; // A to D: set by the readers, read by the running objects
	uint8_t fMultiline;
	uint8_t fWordwrap;
	uint8_t fPictureFormat;
	uint8_t fLineDirection;
	uint8_t fListBoxKind; // 34 array list box, 35 selection and collection list boxes
	uint8_t fSplitterMode;
	uint8_t fRowDoubleClickAction;
	uint8_t fEmptyAreaDoubleClickAction;
	uint32_t fOptions;
	EventSet fEvents;
	int32_t fMethodReference;
	int32_t fBorder;
	int32_t fPainterLook; // the screen painter the object is drawn with; 0 none
	int32_t fTextAngle;
	int32_t fSubformFlags;
	int32_t fSelectionMode;
	int32_t fTable; // subforms: the table number, negated
	int32_t fShortcutCode;
	uint16_t fShortcutModifiers;
	int16_t fHorizontalScrollbar;
	int16_t fVerticalScrollbar;
	int16_t fPad;
	uint32_t fKeyboardDialect;
	VDragDropSettings fDragDrop;
	MemHandle fEntryControl; // owned; null when the reader allocates none
	ObjectDescriptionParts* fParts; // owned, never null in a record made below
};

// A zero-filled record of the kind with its parts; null when memory runs out.
MemHandle NewObjectDescriptionRecord(uint8_t inKind);
// The same record made apart from the arena's one request for the handle, name and parts
// (NewObjectDescriptionRecord's road outside a compilation).
MemHandle NewPlainObjectDescriptionRecord(uint8_t inKind);
// Null for a null handle or a record of another layout (a bare header), or one resized smaller
// than this layout.
ObjectDescriptionRecord* GetObjectRecord(MemHandle inRecord);
// The fields of a record NewObjectDescriptionRecord has just made (not null), without the
// checks of GetObjectRecord.
inline ObjectDescriptionRecord& NewObjectRecordFields(MemHandle inRecord)
{
	return *reinterpret_cast<ObjectDescriptionRecord*>(*inRecord);
}
// The parts and entry-control record of a record of this layout (called by the disposal of
// FormRecords.h); nothing for another record.
void DisposeObjectRecordParts(MemHandle inRecord);
// The source's parts copied into the target's, which belong to inTarget: the texts, format,
// drawing and font settings, picture and style of their own, the settings bag cloned, the tip
// shared (read only); the hierarchical lists copied with inOwnLists, else shared.
void CopyObjectDescriptionParts(MemHandle inTarget, const ObjectDescriptionParts& inSource, ObjectDescriptionParts& ioTarget, bool inOwnLists);
// A copy of a record of this layout: its fields and flags as they are, its links cleared, its
// name, entry control (lists cloned) and parts its own (CopyObjectDescriptionParts). Made in
// the current arena when there is one. Null for another record or when memory runs out.
MemHandle DuplicateObjectDescriptionRecord(MemHandle inSource, bool inOwnLists);

// --- Fields of the entry-control record (MemHandles.h).
// A limit: kind 5 none, 1 number, 11 time (seconds), 4 date (day, month, year).
struct EntryLimit {
	uint8_t fKind = 5;
	double fNumber = 0;
	int16_t fDay = 0;
	int16_t fMonth = 0;
	int16_t fYear = 0;
};
struct EntryControlFields {
	EntryLimit fMinimum;
	EntryLimit fMaximum;
	bool fEnterable = true;
	bool fAutomaticInsertion = false;
	uint8_t fModes[2] = { 0, 0 };
	int32_t fSaveMode = 1;
};
EntryControlFields GetEntryControlFields(MemHandle inEntryControl);
void SetEntryControlFields(MemHandle inEntryControl, const EntryControlFields& inFields);

#pragma once

// A form described in JSON: the description object stays the source, and every request for
// the form's records reads it again, unless the form shares a header keeper (forms of a
// description nobody changes: then the first header built is kept and the next are copies of
// it). Made by the project form loader (VJSONFormLoader.h), kept by the form's VFormInfo.

#include "database/application/FormServices.h"
#include "forms/records/FormRecords.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "resources/MacGeometry.h"

#include <memory>
#include <mutex>
#include <vector>

namespace ulmo {
class VFile;
class VFolder;
class VJSONObject;
class VValueBag;
} // namespace ulmo
class VDBQzTableProxy;
class VQzDatabase;
class VTipRef;
class VTree;
struct VDragDropSettings;
class VQzColor;

class VJSONForm;

// The header built from one description that nobody changes, shared by every form made of it
// (whatever their database): the first build that looked nothing up in its database is kept,
// and each later build is a copy of it (DuplicateFormHeaderRecord), which costs a fraction of
// reading the objects again.
class VFormHeaderKeeper {
public:
	VFormHeaderKeeper() = default;
	~VFormHeaderKeeper();
	VFormHeaderKeeper(const VFormHeaderKeeper&) = delete;
	VFormHeaderKeeper& operator=(const VFormHeaderKeeper&) = delete;

	// A new copy of the kept header (the caller disposes of it); null when none is kept or the
	// copy cannot be made.
	MemHandle Copy() const;
	// Keeps a copy of inHeader unless one is kept already.
	void Keep(MemHandle inHeader);
	bool IsKeeping() const;

private:
	mutable std::mutex fMutex;
	MemHandle fHeader = nullptr;
};

// Reads one object of a page into its description record (the object's name is its key in
// the page's "objects" map); null leaves the object out.
using JSONObjectReader = MemHandle (*)(const VJSONForm& inForm, const ulmo::VString& inName, const ulmo::VJSONObject& inObject);

// The object readers by "type" (compared exactly). The object readers install themselves at
// start-up; a type without a reader is left out of its page.
void RegisterJSONObjectReader(const ulmo::VString& inType, JSONObjectReader inReader);
void UnregisterJSONObjectReader(const ulmo::VString& inType);
JSONObjectReader FindJSONObjectReader(const ulmo::VString& inType);

// The 23 marker slots of a form-info record and their two counts.
constexpr int32_t kFormMarkerSlots = 23;

// Limit value records of entry control ("min", "max").
struct LimitValue {
	uint8_t fKind = 0; // 1 number, 4 date, 11 time; 0 none
	double fNumber = 0; // numbers; times as seconds since midnight
	int16_t fDay = 0;
	int16_t fMonth = 0;
	int16_t fYear = 0;
};

// What ReadEntryOptions reads into an entry-control record.
struct EntryOptions {
	bool fEnterable = false;
	int16_t fHorizontalScrollbar = -1; // -1: unchanged
	int16_t fVerticalScrollbar = -1;
};

// A form object's shortcut.
struct ShortcutFields {
	ulmo::VString* fKeyString = nullptr; // owned by the caller
	int32_t fKeyCode = 0;
	uint16_t fModifiers = 0;
};

class VJSONForm : public ulmo::IRefCountable {
public:
	// Retains the description and the folder; the database and table are borrowed.
	VJSONForm(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const ulmo::VString& inName, ulmo::VFolder* inFormFolder, ulmo::VJSONObject* inDescription);

	const ulmo::VString& GetName() const { return fName; }
	ulmo::VJSONObject* GetDescription() const { return fDescription; }
	ulmo::VFolder* GetFormFolder() const { return fFormFolder; }
	VQzDatabase* GetDatabase() const { return fDatabase; }
	VDBQzTableProxy* GetTable() const { return fTable; }

	// The form's information (count 1, owned by the caller), which keeps this form; null when
	// it cannot be made.
	VFormInfo* MakeFormInfo(ulmo::sWORD inFlag);
	// A new form header with every page's object chain (the caller disposes of it with
	// DisposeFormHeaderRecord); null when the description has no page. With a keeper, a copy of
	// the header it keeps, or one read from the description that it keeps.
	MemHandle BuildFormHeader() const;
	// The keeper of the headers built from this form's description, which the caller
	// guarantees nobody changes while the keeper lives; null reads the description each time.
	void ShareHeaderKeeper(std::shared_ptr<VFormHeaderKeeper> inKeeper) { fHeaderKeeper = std::move(inKeeper); }
	// One page's "objects" map, in description order: the first record of the chain.
	MemHandle ReadPageObjects(const ulmo::VJSONObject* inObjects) const;
	// One object through the reader of its "type"; null without a type, a reader or memory.
	MemHandle ReadObject(const ulmo::VString& inObjectName, const ulmo::VJSONObject* inObject) const;

	// A file for a path relative to the form's folder in the database's namespace.
	ulmo::VFile* MakeFile(const ulmo::VString& inPath) const;

	// --- Property readers that need the form (the others are in JSONPropertyReaders.h).
	void ReadMarkers(const ulmo::VJSONObject& inObject, ulmo::sWORD& outBreakCount, ulmo::sWORD& outHeaderCount, ulmo::sWORD outSlots[kFormMarkerSlots]) const;
	// The code resource of the project method "method" names; 0 when none.
	ulmo::sLONG ReadMethodReference(const ulmo::VJSONObject& inObject) const;
	// A table by name or number; 0 when none.
	ulmo::sWORD FindTableNumber(const ulmo::VJSONObject& inObject, const ulmo::VString& inProperty) const;
	// Replaces the record's name; reads its sizing flags, rectangle and visibility.
	static void ReadCommonProperties(ulmo::VString& ioName, uint8_t& ioSizing, MacRect& ioRect, uint8_t& ioFlags, uint8_t& ioRowVisibility, const ulmo::VJSONObject& inObject, const ulmo::VString& inName);
	static MacRect ReadObjectRect(const ulmo::VJSONObject& inObject);
	// "dataSource" into the text (true when present); with a kind, "dataSourceTypeHint".
	static bool ReadDataSource(const ulmo::VJSONObject& inObject, uint8_t inDefaultKind, ulmo::VString& outSource, uint8_t* outKind);
	static VTipRef* ReadTooltip(const ulmo::VJSONObject& inObject);
	// A new list (count 1) from the property when it is defined (of any kind: another kind
	// than an array or object gives an empty list); null when it is absent.
	static VTree* ReadChoiceList(const ulmo::VJSONObject& inObject, const ulmo::VString& inProperty);
	static void ReadEntryOptions(const ulmo::VJSONObject& inObject, EntryOptions& ioRecord, bool& outFocusable, bool* outShowSelection, bool* outHideFocusRing, bool* outSpellCheck, bool* outAutomaticContextMenu);
	static void ReadShortcut(const ulmo::VJSONObject& inObject, ShortcutFields& ioFields);
	static void ReadLimit(const ulmo::VJSONObject& inObject, uint8_t inValueKind, const ulmo::VString& inProperty, LimitValue& ioLimit);
	// "dragging" and "dropping", each pair (default, default) when absent.
	static VDragDropSettings ReadDragDropSettings(const ulmo::VJSONObject& inObject, bool inDefaultDrag, bool inDefaultDrop);

	// --- The object readers, one per "type" (JSONObjectReaders.cpp installs them): each
	// answers the object's record or null when it cannot be allocated.
	MemHandle ReadStaticText(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadInput(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	// inVariant: the plain kind of the family (FormObjectKind::kButton, kRadioButton, kCheckBox).
	MemHandle ReadButton(const ulmo::VString& inName, const ulmo::VJSONObject& inObject, int32_t inVariant) const;
	MemHandle ReadDropDown(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadComboBox(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadGroupBox(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadTabControl(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadRectangle(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadLine(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadOval(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadStaticPicture(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadQuillonArea(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadWebArea(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadTabulonArea(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadSubform(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadListBox(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadPluginArea(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadSplitter(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	// inVariant: 0 progress, 1 ruler, 2 stepper, 3 spinner.
	MemHandle ReadIndicator(const ulmo::VString& inName, const ulmo::VJSONObject& inObject, int32_t inVariant) const;
	MemHandle ReadHierarchicalList(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadButtonGrid(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadPicturePopup(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;
	MemHandle ReadPictureButton(const ulmo::VString& inName, const ulmo::VJSONObject& inObject) const;

protected:
	~VJSONForm() override;

public:
	// --- The list box description bag (JSONListBoxBag.cpp). Each answers a new bag (count 1,
	// the caller's); outLists collects the hierarchical lists the columns use.
	ulmo::VValueBag* ReadListBoxBag(const ulmo::VString& inObjectName, const ulmo::VJSONObject& inObject, uint8_t& outListBoxKind, std::vector<ulmo::VRefPtr<VTree>>& ioLists) const;
	ulmo::VValueBag* ReadListBoxViewBag(const ulmo::VJSONObject& inObject, int32_t inDataKind, std::vector<ulmo::VRefPtr<VTree>>& ioLists) const;
	int32_t ReadColumns(const ulmo::VJSONObject& inObject, ulmo::VValueBag& ioViewBag, int32_t inDataKind, std::vector<ulmo::VRefPtr<VTree>>& ioLists) const;
	ulmo::VValueBag* ReadColumnBag(const ulmo::VJSONObject* inColumn, int32_t inDataKind, std::vector<ulmo::VRefPtr<VTree>>& ioLists, const ulmo::VJSONObject& inListBox) const;
	static ulmo::VValueBag* ReadHeaderBag(const ulmo::VJSONObject& inHeader, const ulmo::VJSONObject& inListBox);
	static ulmo::VValueBag* ReadFooterBag(const ulmo::VJSONObject& inFooter, const ulmo::VJSONObject& inListBox);
	static ulmo::VValueBag* ReadFontBag(const ulmo::VJSONObject& inObject, const ulmo::VJSONObject* inFallback);
	static ulmo::VValueBag* ReadRowStyleBag(const ulmo::VJSONObject& inObject, int32_t inDataKind);
	static ulmo::VValueBag* ReadDynamicColorBag(const ulmo::VJSONObject& inObject, const ulmo::VString& inProperty, const VQzColor& inDefault, const ulmo::VJSONObject* inFallback);
	static ulmo::VValueBag* ReadDynamicHeightBag(const ulmo::VString& inSizeText);

private:
	// The header read from the description; outLookedUp tells whether a reader looked a method
	// or a table up in the database.
	MemHandle ReadFormHeader(bool& outLookedUp) const;
	// Told by the readers that look something up in the database while a header is read.
	static void NoteDatabaseLookup();

	// Web and spreadsheet areas share their reader.
	MemHandle ReadWebOrSpreadsheetArea(const ulmo::VString& inName, const ulmo::VJSONObject& inObject, bool inSpreadsheet) const;

	VQzDatabase* fDatabase;
	VDBQzTableProxy* fTable;
	ulmo::VString fName;
	ulmo::VFolder* fFormFolder; // retained, may be null
	ulmo::VJSONObject* fDescription; // retained
	std::shared_ptr<VFormHeaderKeeper> fHeaderKeeper;
};

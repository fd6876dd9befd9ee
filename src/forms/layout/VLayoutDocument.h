#pragma once

// A form as a layout document: its properties, and its pages, each a chain of layout objects.
// It reads the stored form ("FOQz": FORM "LAYO" in either byte order, or the older record
// formats), writes it back as FORM "LAYO" in the program's byte order, and compiles it into
// the form header and object records the form runtime runs (VLayoutDocument_read.cpp,
// _write.cpp, _compile.cpp).

#include "database/application/FormServices.h"
#include "forms/layout/LayoutObject.h"
#include "forms/layout/VUndoLayout.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/FormRecords.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <vector>

class CPseudoResContainer;
class VFormList_resource;
class VLayoutDocumentView;
class LayoutTextCache;
class VariableChecker;
class VariableVisitor;
class VQzDatabase;
namespace ulmo {
class VGraphicContext;
class VImage;
struct VColor;
class VScrap;
} // namespace ulmo

constexpr int32_t kIFF_LAYO = MakeIFFID("LAYO");
constexpr int32_t kIFF_OBJS = MakeIFFID("OBJS");
// The scrap's type of layout objects, and the older type's.
inline constexpr const char* kLayoutScrapType = "com.qz.private.layout.object";
inline constexpr const char* kLegacyLayoutScrapType = "OBQz";
// A restricted document copies and pastes no object carrying a method.
constexpr int32_t kLayoutScrapRefused = -9;
constexpr int32_t kIFF_OBJG = MakeIFFID("OBJG");

constexpr int32_t kDefaultNameCounters = 27;
constexpr int32_t kLayoutLayerCount = 10;
// Groups nest at most this deep in stored forms.
constexpr int32_t kMaxLayoutGroupDepth = 64;
// The format version written.
constexpr int16_t kLayoutFormatVersion = 6;

struct LayoutLayer {
	uint8_t fSelectAllFlag = 1; // its objects take part in select all
	uint8_t fSelectableFlag = 1; // the layer can be selected as a whole
	ulmo::VString fName;
};

// The form properties a stored form keeps (the "Vers", "KhPr", "Layr", "Rfor" and "FLAG"
// chunks).
struct FormProperties {
	int16_t fVersion = kLayoutFormatVersion;
	int32_t fMarker = 0;
	uint16_t fStringFlags = 15;
	int16_t fKhPr[6] = {};
	uint8_t fCurrentLayer = 0;
	LayoutLayer fLayers[kLayoutLayerCount];
	// The "Rfor" bag's bytes, as stored (little-endian); empty: no extended properties.
	std::vector<uint8_t> fExtended;

	uint8_t fCustomEntryOrder = 0;
	EventSet fEvents;
	int16_t fMinWidth = 0;
	int16_t fMaxWidth = 32767;
	int16_t fMinHeight = 0;
	int16_t fMaxHeight = 32767;
	int16_t fWidth = 0;
	int16_t fHeight = 0;
	bool fSizing = false;
	bool fSecondSizing = false;
	uint8_t fFixedWidth = 0;
	uint8_t fFixedHeight = 0;
	ulmo::VString fSizeAnchor;
	ulmo::VString fWindowTitle;
	int16_t fLook = 0;
	int16_t fInheritedTable = 0;
	ulmo::VString fInheritedName; // at most 31 characters
	uint8_t fOptionB = 0;
	bool fOptionE = false;
	bool fOptionF = false;
	bool fOptionG = false;
	bool fMemorizeGeometry = false;
	uint32_t fStamp = 0;
	// The form's kind (from its information; 1, 3 and 5 have no choice 466).
	int16_t fFormKind = 0;

	// The "FLAG" reset before its fields are read; for a compilation the sizes are margins.
	void ResetFlags(bool inForCompilation);
	// The "Layr" chunk: a count (written 10), the current layer (above 9 reads as 0), then
	// each layer's second flag, first flag and Pascal name.
	[[nodiscard]] int32_t ReadLayers(IFFContext& ioGroup);
	[[nodiscard]] int32_t WriteLayers(IFFContext& ioGroup) const;
	// The "Rfor" chunk: long 2, long n, n bytes of the bag; written only when there are
	// extended properties.
	[[nodiscard]] int32_t ReadExtended(IFFContext& ioGroup);
	[[nodiscard]] int32_t WriteExtended(IFFContext& ioGroup) const;
};

// The pages of a document: page 0 (shown under every other page) to the last, each the
// chain of its objects (owned here).
class VLayoutPageList {
public:
	// Pages 0 to inPageCount - 1 (the page count answered is one less).
	explicit VLayoutPageList(int32_t inEntries) : fPages(size_t(inEntries > 0 ? inEntries : 0)) {}
	int32_t CountPages() const { return int32_t(fPages.size()); }
	int32_t GetPageCount() const { return CountPages() - 1; }
	LayoutObjectChain& GetPage(int32_t inIndex) { return fPages[size_t(inIndex)]; }
	const LayoutObjectChain& GetPage(int32_t inIndex) const { return fPages[size_t(inIndex)]; }
	void AppendPage() { fPages.emplace_back(); }
	// An empty page before page n (at the end for n past it).
	void InsertPage(int32_t inIndex) { fPages.emplace(fPages.begin() + std::clamp<ptrdiff_t>(inIndex, 0, ptrdiff_t(fPages.size()))); }
	// Page n and its objects; the following pages move down.
	void RemovePage(int32_t inIndex)
	{
		if (inIndex >= 0 && size_t(inIndex) < fPages.size())
			fPages.erase(fPages.begin() + inIndex);
	}
	// Pages 0 to n: empty pages added, or the last ones dropped.
	void SetPageCount(int32_t inCount) { fPages.resize(size_t(inCount >= 0 ? inCount + 1 : 0)); }

private:
	std::vector<LayoutObjectChain> fPages;
};

// "After the last object" for the chain operations (null means at the head).
inline LayoutObject* const kAfterLastObject = reinterpret_cast<LayoutObject*>(intptr_t(-1));

class VLayoutDocument : public IFormLayoutDocument {
public:
	// The form's resource ("FOQz" inResourceNumber) is read from the container when it is
	// given; a read-only container keeps every conversion in memory.
	VLayoutDocument(CPseudoResContainer* inContainer, int32_t inResourceNumber);
	~VLayoutDocument() override;

	// --- IFormLayoutDocument: the form's resource read (all options on) and written back.
	bool Load() override { return ReadForm(-1); }
	bool SaveInCurrentFormat() override;
	ulmo::sLONG CountPages() const override { return fPages ? fPages->CountPages() - 1 : 0; }
	// The method numbers of the page's editable objects (groups entered).
	void GetObjectMethodIDs(ulmo::sLONG inPage, std::vector<ulmo::sLONG>& ioIDs) const override;
	// A form with a marker is not changeable unless the document is restricted.
	bool IsChangeable() const { return fProperties.fMarker == 0 || fRestricted; }
	void ReleasePageObjects(ulmo::sLONG inPage) override;

	// Fetches and reads the form's resource; false when it is missing or damaged (the
	// document then keeps the pages it had).
	bool ReadForm(int32_t inMode);

	// The form list that holds the form's information (borrowed): reading converts an older
	// property block, stored back unless the structure is read-only.
	void SetFormList(VFormList_resource* inList) { fFormList = inList; }
	// The form's 282-byte property block as read (and converted); null before a reading
	// with a form list.
	const uint8_t* GetInfoBlock() const { return fHasInfoBlock ? fInfoBlock.data() : nullptr; }

	// --- The inherited form. The locator answers the resource number of a form by table
	// (0: a project form) and name, 0 for none; the source, when set, gives a stored form's
	// data by number in place of the container (a handle the document does not own).
	using InheritedFormLocator = std::function<int32_t(int16_t inTable, const ulmo::VString& inName)>;
	using FormDataSource = std::function<MemHandle(int32_t inNumber)>;
	void SetInheritedFormLocator(InheritedFormLocator inLocator) { fLocator = std::move(inLocator); }
	void SetFormDataSource(FormDataSource inSource) { fSource = std::move(inSource); }
	// The number of the form of that name (of the table; 0 for a project form) through the
	// locator; 0 for none.
	int32_t LocateForm(int16_t inTable, const ulmo::VString& inName) const { return fLocator ? fLocator(inTable, inName) : 0; }
	// The form of that number read into a document hosted by this one (a subform's), with the
	// same resources, locator and data source; null when it is this form or one of the
	// documents hosting this one (a form never shows itself inside itself), or does not read.
	std::unique_ptr<VLayoutDocument> ReadHostedForm(int32_t inNumber) const;
	// The inherited form's document, loaded on demand; null without one, for the form itself,
	// or for a form already in the chain of inheritance being followed.
	VLayoutDocument* LoadInheritedForm(std::vector<int32_t>* ioChain = nullptr);
	// Reads stored data; false on damaged data (-9 for data this program never writes).
	bool ReadFormData(MemHandle inData, int32_t inMode);
	int32_t GetLastError() const { return fLastError; }
	// A reading option (bits 0 to 3 of the mode).
	bool GetReadOption(int32_t inBit) const { return (fReadMode >> inBit) & 1; }

	// Writes FORM "LAYO" into the handle (emptied first). False, the handle unchanged, when a
	// page holds kept bytes read in the foreign byte order.
	bool WriteLayoutIFF(MemHandle ioHandle, bool inPrepare);

	// The compilation of stored data into a runtime form record (an older binary description
	// read into the pages first, its objects making the records).
	bool BuildRuntimeFormRecord(MemHandle inData, MemHandle& outRecord);
	bool CompileForm(MemHandle& outRecord);
	// An older binary description (its marker or a known record type first; other data is
	// -4) read into the pages, each object making its record.
	bool CompileOlderForm(MemHandle inData, MemHandle& outRecord);

	// --- Drawing and pictures (VLayoutDocument_view.cpp).
	// The bounds a page is drawn in: a fixed size, else the objects' union (page 0 too when
	// asked; only the selected ones when asked), at most 4000 wide.
	MacRect ComputeFormBounds(int32_t inPage, bool inWithPage0, bool inSelectedOnly);
	// The union of the rectangles of the page's objects and page 0's (of the inherited forms'
	// too); false, the rectangle untouched, when there is none.
	bool GetPageObjectsBounds(int32_t inPage, MacRect& outBounds);
	// Draws the page (a negative page: the current one) and, when asked, page 0 first; a form
	// with no page besides page 0 draws nothing.
	void Draw(ulmo::VGraphicContext& ioContext, bool inSelectedOnly, int32_t inPage, bool inWithPage0, bool inDrawBackground, const MacRect& inRect, int16_t inOffsetH, int16_t inOffsetV, const ulmo::VColor* inFill);
	// The inherited form's pages 1 and 0, without background.
	void DrawInheritedForm(ulmo::VGraphicContext& ioContext, const MacRect& inRect, int16_t inOffsetH, int16_t inOffsetV);
	// A picture of the page or of the selection (its bounds inset by the margin); null for
	// an empty rectangle.
	ulmo::VRefPtr<ulmo::VImage> RenderPicture(bool inSelectedOnly, int32_t inPage, bool inWithPage0, bool inDrawBackground, const ulmo::VColor* inFill, int16_t inMargin);

	// The view the document is drawn in (borrowed; there is no form editor to supply one);
	// null when it has none.
	VLayoutDocumentView* GetView() const { return fView; }
	void SetView(VLayoutDocumentView* inView) { fView = inView; }
	// The text the document gives for display (the form's name) and the name of the table
	// the form belongs to (empty for a project form).
	const ulmo::VString& GetDisplayText() const { return fDisplayText; }
	void SetDisplayText(const ulmo::VString& inText) { fDisplayText = inText; }
	const ulmo::VString& GetTableName() const { return fTableName; }
	void SetTableName(const ulmo::VString& inName) { fTableName = inName; }
	// The number of the table the form belongs to (0 for a project form): a field object
	// stored with table 0 reads as one of this table.
	int16_t GetFormTable() const { return fFormTable; }
	// How objects show their sources: 0 as they run, 1 references resolved, 2 the sources
	// (a variable object's title becomes its variable). A hosted document shows its objects
	// as the outermost document hosting it does.
	int32_t GetDisplayMode() const
	{
		const VLayoutDocument* root = this;
		while (root->fHost)
			root = root->fHost;
		return root->fDisplayMode;
	}
	void SetDisplayMode(int32_t inMode) { fDisplayMode = inMode >= 0 && inMode <= 2 ? inMode : 0; }
	void SetFormTable(int16_t inTable) { fFormTable = inTable; }

	// --- The scrap of layout objects (VLayoutDocument_scrap.cpp): a FORM "OBJS" under the
	// type kLayoutScrapType.
	// The current page's objects (only the selected ones when asked; groups whole) with the
	// defaults new objects receive, put on the scrap: 0; else nothing is put and -36, or
	// kLayoutScrapRefused for a restricted document holding an object with a method (alert 2
	// of list 809 shown).
	int32_t WriteObjectsToScrap(ulmo::VScrap& ioScrap, bool inSelectedOnly);
	// The objects on the scrap (the private type, else the older "OBQz" data past its first 4
	// bytes), linked; empty without any, on damaged data, or when a restricted document
	// refuses an object with a method (alert 3 of list 809 shown; its themes otherwise all set).
	LayoutObjectChain ReadObjectsFromScrap(const ulmo::VScrap& inScrap);

	// --- Pages (VLayoutDocument_pages.cpp). The current page's chain is its page-list entry;
	// -1 designates the current page.
	// The first and last objects of page n; null for a page out of range or an empty one.
	LayoutObject* GetPageFirstObject(int32_t inPage) const;
	LayoutObject* GetPageLastObject(int32_t inPage) const;
	// On the current page only: the object (one of its chain) moves to the head or the end.
	void SetPageFirstObject(LayoutObject* inObject, int32_t inPage);
	void SetPageLastObject(LayoutObject* inObject, int32_t inPage);
	// The current page's entry; null without a page list.
	LayoutObjectChain* SyncCurrentPage();
	// Makes n current (out of range: ignored); nothing is attached or detached.
	void SwitchPage(int32_t inPage);
	// n clamped to the last page (negative: 1); undo group 33 when asked; page 0's objects
	// detached when it is left with page 0 not shown; n's objects attached.
	void SetCurrentPage(int32_t inPage, bool inRecordUndo);
	// The page delta pages on (1000: one past the last); past the last page, empty pages are
	// added when the document is changeable and delta is 1000 or the user confirms.
	void GoToPage(int32_t inDelta);
	// An empty page made current at n; 0, or -1 for a page out of range.
	int32_t InsertPage(int32_t inPage, bool inRecordUndo);
	// Page n (1 to the last) and its objects; undo group 19 when asked.
	void DeletePage(int32_t inPage, bool inRecordUndo);
	// Page n's entry removed without undo, the current page kept in range.
	void RemovePageEntry(int32_t inPage);
	// The first call makes a page list with page 0 current; each later one adds the next page
	// and makes it current.
	void AppendPage();
	// Every object of page n (groups entered) attached to or detached from its page.
	void AttachPageObjects(int32_t inPage);
	void DetachPageObjects(int32_t inPage);
	// Every page detached, the inherited form's first.
	void DetachAllPages();
	// Whether page 0's objects stay shown while other pages are edited.
	bool GetShowPage0() const { return fShowPage0; }
	void SetShowPage0(bool inShow) { fShowPage0 = inShow; }

	// --- The current chain. After: an object of the chain, null for the head or
	// kAfterLastObject. False (the object left with the caller) without a current page or
	// when after is not in the chain.
	bool InsertObjectAfter(std::unique_ptr<LayoutObject>&& ioObject, LayoutObject* inAfter);
	bool InsertChainAfter(LayoutObjectChain&& ioChain, LayoutObject* inAfter);
	bool MoveObjectAfter(LayoutObject* inObject, LayoutObject* inAfter);
	// The object taken out of the current chain (not destroyed) and, when asked, detached
	// from its page; null when it is not in the chain.
	std::unique_ptr<LayoutObject> UnlinkObject(LayoutObject* inObject, bool inDetach = true);
	// The current chain in the list's order (objects not in the list follow), each given the
	// parent and attached.
	void RestoreObjectOrder(const std::vector<LayoutObject*>& inOrder, LayoutObject* inParent);
	// The current page's page-level objects in chain order.
	std::vector<LayoutObject*> GetObjectOrder() const;
	// The first page-level object of the current page with that name; null for none.
	LayoutObject* FindObjectByName(const ulmo::VString& inName) const;

	// --- Modifications and saving.
	void SetModified() { ++fModificationCount; }
	bool IsModified(bool inClear = false)
	{
		bool modified = fModificationCount > 0;
		if (inClear)
			fModificationCount = 0;
		return modified;
	}
	int32_t GetModificationCount() const { return fModificationCount; }
	int32_t GetStructureCount() const { return fStructureCount; }
	void MarkStructureChanged() { ++fStructureCount; }
	VUndoLayout& GetUndoManager() { return fUndo; }
	// A changeable, modified document written into its "FOQz" resource (a new number when it
	// has none or the resource is gone); the modification count is cleared whatever happens.
	bool SaveForm(const void* inRequester);
	// Whether the container holds the "FOQz" resource of the document's number.
	bool HasFormResource() const;
	// The undo history and pages dropped, the form read again, the current page attached.
	bool Reload();
	// The form list's property block applied, the editor's saved state restored, then Reload.
	bool ReloadWithFormProperties();
	int32_t GetResourceNumber() const { return fResourceNumber; }
	CPseudoResContainer* GetContainer() const { return fContainer; }

	FormProperties& GetProperties() { return fProperties; }
	const FormProperties& GetProperties() const { return fProperties; }
	VLayoutPageList* GetPageList() const { return fPages.get(); }
	// The variables of every object, page by page (group members after their group), each
	// object numbered from 1 in that order: a list box reports its own and its columns',
	// headers' and footers' to the checker (stopping the walk when it refuses one), the other
	// objects declare theirs to the visitor.
	void DeclareVariables(VariableVisitor& ioVisitor, VariableChecker& ioChecker, void* inContext) const;
	void SetPageList(std::unique_ptr<VLayoutPageList> inPages) { fPages = std::move(inPages); }
	int32_t GetCurrentPage() const { return fCurrentPage; }
	int32_t* GetDefaultNameCounters() { return fNameCounters.data(); }
	// The counters just read from "Nam#" are what is written back.
	void KeepStoredNameCounters() { fStoredNameCounters = fNameCounters; }
	bool IsRestricted() const { return fRestricted; }
	void SetRestricted(bool inRestricted) { fRestricted = inRestricted; }
	int32_t NextLinkNumber() { return ++fLinkCounter; }

	// --- Names.
	// The wanted name without control characters, numbered until no other object of any
	// page (groups entered) nor any reserved name has it. Only while a page list exists.
	ulmo::VString MakeObjectNameUnique(const ulmo::VString& inName, const LayoutObject* inObject, const std::vector<ulmo::VString>* inReserved) const;
	// The object's kind's counter incremented and its base name with the counter.
	void AssignDefaultName(LayoutObject& ioObject);
	// That name for an object of the kind (its counter incremented); false, with no name, for
	// a kind without a counter.
	bool MakeDefaultName(int16_t inKind, ulmo::VString& outName);

	const VLayoutObjectDrawingSpec& GetDefaultDrawingSpec() const { return fDefaultDrawing; }
	const VLayoutObjectFontSpec& GetDefaultFontSpec() const { return fDefaultFont; }
	void SetDefaultSpecs(const VLayoutObjectDrawingSpec& inDrawing, const VLayoutObjectFontSpec& inFont)
	{
		fDefaultDrawing = inDrawing;
		fDefaultFont = inFont;
	}
	// The short texts of the reading in progress, shared by its objects; null outside one.
	LayoutTextCache* GetTextCache() const { return fTextCache; }
	// A compilation reads every object chunk through its layout object, as the form editor
	// reads it, leaving the kinds' compile-only readers out (the tests compare the two).
	bool CompilesThroughObjects() const { return fCompilesThroughObjects; }
	void SetCompilesThroughObjects(bool inThroughObjects) { fCompilesThroughObjects = inThroughObjects; }

private:
	friend struct LayoutReadingContext;
	// The union of the objects' bounds of the page (and page 0) and, when asked, of the
	// inherited forms along the chain; false when there is no object.
	bool JoinObjectBounds(int32_t inPage, bool inWithPage0, bool inSelectedOnly, bool inInherited, std::vector<int32_t>& ioChain, MacRect& ioBounds);
	void DrawPages(ulmo::VGraphicContext& ioContext, bool inSelectedOnly, int32_t inPage, bool inWithPage0, int16_t inOffsetH, int16_t inOffsetV, std::vector<int32_t>& ioChain);
	MemHandle FetchFormData(int32_t inNumber, int32_t& outError) const;

	CPseudoResContainer* fContainer;
	int32_t fResourceNumber;
	int32_t fReadMode = -1;
	int32_t fLastError = 0;
	int32_t fCurrentPage = 1;
	int32_t fLinkCounter = 0;
	bool fRestricted = false;
	FormProperties fProperties;
	std::unique_ptr<VLayoutPageList> fPages;
	std::array<int32_t, kDefaultNameCounters> fNameCounters{};
	// The counters as stored: objects that keep their chunk bytes keep no name of their own,
	// so their default names are not counted into what is written back.
	std::array<int32_t, kDefaultNameCounters> fStoredNameCounters{};
	VLayoutObjectDrawingSpec fDefaultDrawing;
	VLayoutObjectFontSpec fDefaultFont;
	void ConvertInfoBlock();

	VFormList_resource* fFormList = nullptr;
	std::array<uint8_t, 282> fInfoBlock{};
	bool fHasInfoBlock = false;
	InheritedFormLocator fLocator;
	FormDataSource fSource;
	const VLayoutDocument* fHost = nullptr; // the document showing this one as a subform
	std::unique_ptr<VLayoutDocument> fInherited;
	bool fInheritedLoaded = false;
	int32_t fModificationCount = 0;
	int32_t fStructureCount = 0;
	bool fShowPage0 = false;
	VUndoLayout fUndo;
	VLayoutDocumentView* fView = nullptr;
	LayoutTextCache* fTextCache = nullptr;
	bool fCompilesThroughObjects = false;
	ulmo::VString fDisplayText;
	ulmo::VString fTableName;
	int16_t fFormTable = 0;
	int32_t fDisplayMode = 0;

	LayoutObjectChain* CurrentChain() const;
	int32_t ResolvePage(int32_t inPage) const { return inPage < 0 ? fCurrentPage : inPage; }
};

// The name with its trailing digits replaced by the number (cut so that both fit in 255).
ulmo::VString AppendNumberToName(const ulmo::VString& inName, int16_t inNumber);

// The writer itself: FORM "LAYO" of the pages and properties into the handle.
[[nodiscard]] int32_t WriteLayoutForm(MemHandle ioHandle, const VLayoutPageList& inPages, const FormProperties& inProperties, const int32_t* inNameCounters, const VLayoutObjectDrawingSpec& inDrawing, const VLayoutObjectFontSpec& inFont);

// One chain of older object records (inSwapped: of the other byte order, each record's kind in
// the second byte of its header and its numbers high byte first), ended by a record of no known
// kind; a group's members are the chain that follows its record. The data advances, and the
// remaining count becomes -1 when a record cannot be read or groups nest deeper than
// kMaxLayoutGroupDepth.
LayoutObjectChain ReadLegacyObjectChain(const uint8_t* inData, int32_t& ioRemaining, VLayoutDocument& ioDocument, LayoutObject*& outLast, bool inSwapped = false, int32_t inDepth = 0);
// Whether data is an older binary description (its page count's marker or a record of a known
// kind first, in either byte order); outSwapped: of the other byte order.
bool IsOlderFormDescription(const uint8_t* inData, int32_t inSize, bool* outSwapped = nullptr);

// The union of the visible bounds of a chain's objects (groups entered), all or only the
// selected ones; from (32767, 32767, 0, 0) for none.
void GetChainBounds(const LayoutObject* inFirst, bool inAll, MacRect& outBounds);

// Only the "Vers" chunk of stored data: its marker, 0 when absent.
int32_t ReadLayoutVersion(MemHandle inData);
// The same of the container's "FOQz" resource of that number.
int32_t ReadFormResourceVersion(CPseudoResContainer* inContainer, int32_t inNumber);
// Only the "Rfor" chunks of stored data into the properties; the bag's bytes in a new handle
// (the caller's; null without any). True when one was read.
bool ReadLayoutProperties(MemHandle inData, FormProperties& ioProperties, MemHandle* outExtended);
bool ReadFormResourceProperties(CPseudoResContainer* inContainer, int32_t inNumber, FormProperties& ioProperties, MemHandle* outExtended);

// A picture of page 1 with page 0 of the container's stored form (a new document bound to
// the host database and read); null without a form number, or when it cannot be read.
ulmo::VRefPtr<ulmo::VImage> MakeFormPicture(int16_t inTable, int32_t inFormNumber, bool inDrawBackground, CPseudoResContainer* inContainer, int32_t inResourceNumber);

// A temporary document compiles the stored data; the runtime form record or null.
MemHandle CompileFormResource(CPseudoResContainer* inContainer, int32_t inResourceNumber, MemHandle inData);

// The runtime form record of the layout the resources hold: their first "FOQz" (the lowest
// id), compiled; null when there is none or it does not compile. The database is the one the
// form runs in (may be null).
MemHandle BuildFormFromLayout(VQzDatabase* inDatabase, CPseudoResContainer* inResources);

// The first record to run for page n of a compiled record: page 0's chain joined in front.
MemHandle GetRecordPageChain(MemHandle inFormRecord, int32_t inPage);

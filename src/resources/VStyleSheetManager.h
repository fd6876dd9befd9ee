#pragma once

// The style sheets of an application, by id and by name, loaded from its resources ('StlN'
// 128, a value bag; the older 'Stlx' records imported) and saved back; and the fonts they give.

#include "platform/paint/VFont.h"
#include "resources/VStyleSheet.h"
#include "runtime/memory/MemHandles.h"

#include <map>
#include <vector>

class CPseudoResContainer;
class VQzUserLock;
class VQzUserLockManager;
namespace ulmo {
class VGraphicContext;
class VWindow;
}

constexpr ulmo::sLONG kStyleSheetNone = -1;

class VStyleSheetManager {
public:
	VStyleSheetManager() = default;
	VStyleSheetManager(const VStyleSheetManager&) = delete;
	VStyleSheetManager& operator=(const VStyleSheetManager&) = delete;
	virtual ~VStyleSheetManager() = default;

	// What the owner (the application) offers its style sheets.
	class IOwner {
	public:
		virtual ~IOwner() = default;
		// The container of the owner's own resources; null when it has none.
		virtual CPseudoResContainer* GetStyleSheetContainer() = 0;
		// Opened as a client of a server.
		virtual bool IsStyleSheetClient() = 0;
		virtual VQzUserLockManager* GetStyleSheetLockManager() = 0;
	};
	virtual IOwner* GetOwner() const = 0;
	// Reads the style sheets again (a client's); false when nothing was done.
	virtual bool Reload() = 0;
	virtual bool CreateMissingStyleSheet(ulmo::sLONG inID) { return false; }

	// --- Look-ups
	VStyleSheet* RetainStyleSheetByID(ulmo::sLONG inID) const;
	VStyleSheet* RetainStyleSheetByName(const ulmo::VString& inName) const;
	bool Exists(ulmo::sLONG inID) const { return fByID.count(inID) != 0; }
	ulmo::sLONG NextStyleSheetID() const { return fByID.empty() ? 1 : fByID.rbegin()->first + 1; }
	// By position from 1 in name order; 0 outside.
	ulmo::sLONG GetIDAtIndex(ulmo::sLONG inIndex) const;
	ulmo::sLONG GetIndexOfID(ulmo::sLONG inID) const;
	void ListStyleSheetNames(std::vector<ulmo::VString>& outNames) const;
	void CopyNameList(std::vector<ulmo::VRefPtr<VStyleSheet>>& outList) const { outList = fByName; }

	// --- Changes (nothing is saved)
	// Replaces a style sheet of the same id.
	bool AddStyleSheet(VStyleSheet* inStyleSheet);
	void RemoveStyleSheet(ulmo::sLONG inID);
	void AddStyleSheetsFromBag(const ulmo::VValueBag& inBag);
	// Named, with the next id and the default font settings; one reference for the caller.
	VStyleSheet* CreateStyleSheetWithDefaults(const ulmo::VString& inName);
	VStyleSheet* CreateDefaultNamedStyleSheet(const ulmo::VString& inName);
	bool CreateDefaultStyleSheet();

	// --- Fonts
	// Id -1, or an unknown one (then the standard font), gives size 12, face 0 and false.
	bool GetStyleSheetFont(ulmo::sLONG inID, ulmo::VString& outName, uint16_t& outSize, uint16_t& outFace) const;
	// The style sheet's font at the scale (0: its size), its face with inExtraFace added.
	ulmo::VFont RetainStyleSheetVFont(ulmo::sLONG inID, uint32_t inExtraFace, double inScale) const;
	// The same font set on the context. The contexts here have no printer scale: the
	// style sheet's size is drawn as it is.
	void SetStyleSheetFontInContext(ulmo::VGraphicContext& ioContext, ulmo::sLONG inID, uint32_t inExtraFace) const;
	// The font's text height plus 1; 12 when the style sheet gives no font.
	ulmo::sWORD GetStyleSheetLineHeight(ulmo::sLONG inID) const;

	// One "stylesheet" element per style sheet, in id order.
	void WriteStyleSheetsBag(ulmo::VValueBag& ioBag) const;

protected:
	void RemoveAll();
	bool IsEmpty() const { return fByID.empty(); }
	// Added; one reference for the caller.
	VStyleSheet* CreateWithDefaults(ulmo::sLONG inID, const ulmo::VString& inName);

private:

	std::map<ulmo::sLONG, ulmo::VRefPtr<VStyleSheet>> fByID;
	std::vector<ulmo::VRefPtr<VStyleSheet>> fByName; // sorted by name
};

// The style sheets kept in an owner's resources.
class VStyleSheetManager_resource : public VStyleSheetManager {
public:
	// Without an owner the manager knows the style sheets given to it only.
	explicit VStyleSheetManager_resource(IOwner* inOwner)
		: fOwner(inOwner)
	{}

	IOwner* GetOwner() const override { return fOwner; }
	bool Reload() override;
	bool CreateMissingStyleSheet(ulmo::sLONG inID) override;

	// 'StlN' 128; an application without one gets "Default" (id 0), saved.
	bool LoadStyleSheets();
	// A component's, at the base id of its 3000 ('StlN', else the older 'Stlx').
	bool LoadComponentStyleSheets(ulmo::sLONG inID);
	// The older records (native byte order): ids already in use are renumbered above the
	// largest of the records. None: the default style sheet. False when the records do not
	// fit their handle.
	bool ImportBinaryStyleSheets(const void* inBytes, size_t inSize);
	bool Save();

	// Each saves.
	bool AddStyleSheetFromMutable(const VStyleSheet_mutable& inMutable, ulmo::sLONG* outID);
	bool AddStyleSheetFromMutableWithID(ulmo::sLONG inID, const VStyleSheet_mutable& inMutable);
	bool RenameStyleSheet(ulmo::sLONG inID, const ulmo::VString& inName);

	// The design lock on the style sheets; null when refused or without an owner.
	VQzUserLock* LockStyleSheets(ulmo::VWindow* inWindow, ulmo::sLONG inMode);

private:
	bool ReadStyleSheetsBag(MemHandle inHandle);

	IOwner* fOwner;
};

// 'Stlx' records: the current layout (376-byte records of five specs) or not.
bool IsCurrentStyleSheetLayout(const void* inBytes, size_t inSize);
// The oldest layout (238-byte records of three specs) in the current one; empty when the
// size is neither.
std::vector<ulmo::uBYTE> ConvertStyleSheetRecords(const void* inBytes, size_t inSize);

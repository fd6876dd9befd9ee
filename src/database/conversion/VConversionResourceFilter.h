#pragma once

// The decision taken for each resource of an old structure as it is copied into the new one:
// dropped, copied as it stands, or converted first (its bytes replaced, at times its type).
// What can only be written once the copy is over (the forms still in the old layout, the web
// folders and home pages) is collected on the way. Resource bytes are big-endian, as read.

#include "database/conversion/OldResourceContainer.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

class VDatabaseConverter2004;

class VConversionResourceFilter {
public:
	// inConverter is null for a companion resource file of its own (no catalog).
	VConversionResourceFilter(const VOldResourceContainer& inOld, ulmo::uBYTE inFormat, ulmo::uBYTE inSecondary, const VDatabaseConverter2004* inConverter);

	// Whether the resource is copied; ioData may be replaced and outType changed. outContinue
	// is cleared when the copy must stop (and the conversion fail). inFlagged: the destination
	// refused the resource.
	bool FilterResource(ResType inType, int16_t inID, bool inFlagged, std::vector<uint8_t>& ioData, ResType& outType, bool& outContinue);

	// The bytes FilterResource gave for the resource, put in the processor's order: the
	// layouts it made by their own rule, the others as the old ones (FlipResource). False
	// when the layout is not known here: the bytes stay as they are.
	bool ToProcessorOrder(ResType inType, int16_t inID, std::vector<uint8_t>& ioData) const;
	// The id a resource of the converted fork is stored under: the Edit menu's 33000, which a
	// fork's 16-bit ids can't hold, for the one added; the fork's id otherwise.
	ulmo::sLONG StoredID(ResType inType, int16_t inID) const;

	// 'FOV5' 1: the ids of the forms still in the old layout, as 32-bit values; nothing when
	// there are none.
	void WriteOldLayoutFormList(MacResourceFork& ioNew);

	// After the copy, when older bars had no Edit menu: the menu 'MENQ' 33000 of the standard
	// editing actions, linked second in each such bar the new 'LIBA' 1 lists. The bars changed
	// are named in an alert after the text of "AutomaticEditMenu", each followed by two blanks.
	void AddAutomaticEditMenu(MacResourceFork& ioNew);

	// The resource ids of the bars that get the Edit menu.
	const std::vector<int16_t>& GetBarsNeedingEditMenu() const { return fBarsNeedingEditMenu; }

	// 'vhos' 1 and 101: the web folder and home page of the local server (-1) and of the
	// remote one (-101, else the local one's), when any was collected.
	void WriteVirtualHosts(MacResourceFork& ioNew) const;

	// The Str255 texts of 'path' and 'hmpg', by resource id.
	const std::map<int16_t, ulmo::VString>& GetWebFolders() const { return fWebFolders; }
	const std::map<int16_t, ulmo::VString>& GetHomePages() const { return fHomePages; }
	bool GetMenuFlag() const { return fMNFG; }
	bool GetValidateFlag() const { return fVLFG; }

	// The bar ids of 'LIBA' by their 1-based slot in the old list.
	const std::map<int16_t, ulmo::sLONG>& GetBarPositions() const { return fBarPositions; }

private:
	bool ConvertCharacterSet(int16_t inID, std::vector<uint8_t>& ioData) const;
	bool ConvertHeader(int16_t inID, std::vector<uint8_t>& ioData, bool& outContinue) const;
	bool ConvertPreferenceWords(int16_t inID, std::vector<uint8_t>& ioData) const;
	bool ConvertTableGroups(std::vector<uint8_t>& ioData) const;
	bool ConvertBarList(std::vector<uint8_t>& ioData);
	// Old menus and bars as menu trees in their bag form; the old data stays when none can be
	// made.
	void ConvertMenu(int16_t inID, std::vector<uint8_t>& ioData);
	void ConvertMenuBar(int16_t inID, std::vector<uint8_t>& ioData);
	void LoadBarPositions();
	// The project method list in the current layout and the processor's order.
	void ConvertMethodList(int16_t inID, std::vector<uint8_t>& ioData);
	// The items of an old menu: string references of list 131 renumbered and negative actions
	// cleared before format 15, flag bits cleared by MNFG and VLFG.
	void FixOldMenuItems(std::vector<uint8_t>& ioData) const;
	bool DropsByRule(ResType inType, int16_t inID) const;

	const VOldResourceContainer& fOld;
	ulmo::uBYTE fFormat = 0;
	ulmo::uBYTE fSecondary = 0;
	const VDatabaseConverter2004* fConverter = nullptr;
	bool fMNFG = false;
	bool fVLFG = false;
	bool fBarListSeen = false;
	std::map<int16_t, ulmo::sLONG> fBarPositions;
	std::map<int16_t, ulmo::VString> fWebFolders;
	std::map<int16_t, ulmo::VString> fHomePages;
	std::vector<int16_t> fOldLayoutForms;
	std::vector<int16_t> fBarsNeedingEditMenu;
	bool fEditMenuAdded = false;
	std::set<std::pair<ResType, int16_t>> fConverted; // given in the new layouts
	std::set<std::pair<ResType, int16_t>> fNative; // given in the processor's order already
};

// The items of an old menu ('MENQ' bytes, big-endian): its title and its whole 86-byte items.
struct VOldMenuItem;
void ReadOldMenu(const std::vector<uint8_t>& inData, ulmo::VString& outTitle, std::vector<VOldMenuItem>& outItems);

// The resource of the fork replaced, or added when it is not there.
void SetForkResource(MacResourceFork& ioFork, ResType inType, int16_t inID, std::vector<uint8_t> inData);

#pragma once

// The managers the open sequence must build whose areas are not built yet. Each answers as
// that area would with nothing to manage, so the sequence can go on; each names the work
// that replaces it. They live here only, so the day one lands there is one place to cut.

#include "database/application/FormServices.h"
#include "database/application/MenuServices.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <memory>
#include <string>
#include <vector>

class VQzDatabase;

// The database's menu list. Replaced by the menu editor's menu list (issue of the menus):
// until then bars and menus are kept in memory. Loading reads only which bars the structure
// keeps ("BAQz" ids and names, without their menus), so a stored bar is never made again
// over itself; an edit writes nothing.
class VMenuListStandIn : public IMenuList {
public:
	explicit VMenuListStandIn(VQzDatabase& inDatabase)
		: fDatabase(inDatabase)
	{}
	bool LoadMenuBars() override;
	size_t CountMenuBars() const override { return fBars.size(); }
	const std::vector<VMenuBarRecord>& GetMenuBars() const override { return fBars; }
	const std::vector<VMenuRecord>& GetMenus() const override { return fMenus; }
	void AddMenuBar(const VMenuBarRecord& inBar) override { fBars.push_back(inBar); }
	void AddMenu(const VMenuRecord& inMenu) override { fMenus.push_back(inMenu); }
	bool BeginEdit(ulmo::sLONG) override { return true; }
	void EndEdit() override {}
	bool SetMenuBarIcon(ulmo::sLONG inBarID, ulmo::sLONG inPicture) override;
	// Stores the bar in the list's own bag form ("item" elements naming the menus).
	bool AddStoredMenuBar(const VMenuBarRecord& inBar, const std::vector<VMenuRecord>& inMenus) override;

private:
	VQzDatabase& fDatabase;
	std::vector<VMenuBarRecord> fBars;
	std::vector<VMenuRecord> fMenus;
};

// The menus area. Replaced by the issue of the menus: a list kept in memory; the picture
// library is the structure's own.
class VMenuServicesStandIn : public IMenuServices {
public:
	std::unique_ptr<IMenuList> NewMenuList(VQzDatabase& inDatabase) override { return std::make_unique<VMenuListStandIn>(inDatabase); }
	IPictureLibrary* GetPictureLibrary(VQzDatabase& inDatabase) override;
};

// A form list of the forms area. Replaced by the forms issue (form lists): until then a list
// answers the forms its stored block names (their names, layout and method ids, read only),
// and none can be added or removed, so no stored form is ever dropped.
class VFormListStandIn : public IFormList {
public:
	VFormListStandIn(ulmo::sLONG inID, std::vector<VFormInfo> inForms)
		: fID(inID)
		, fForms(std::move(inForms))
	{}
	ulmo::sLONG GetID() const override { return fID; }
	std::vector<VFormInfo> GetForms() const override { return fForms; }
	bool GetFormInfoByID(ulmo::sLONG inFormID, VFormInfo& outForm) const override;
	ulmo::sLONG GetFormIDByName(const ulmo::VString& inName) const override;
	bool AddForm(const VFormInfo&, const ulmo::VString&) override { return false; }
	bool RemoveForm(ulmo::sLONG, VQzUserLock*) override { return false; }
	bool Upgrade() override { return true; }

private:
	ulmo::sLONG fID;
	std::vector<VFormInfo> fForms;
};

// The forms of a stored form-list block ("TFQz": a 32-bit count, two 32-bit current forms,
// then 282-byte records: a Pascal name in the Mac character set, the form id at 32, its
// method id at 36); false when the count does not fit the block.
bool ReadStoredFormList(const ulmo::uBYTE* inBytes, size_t inSize, std::vector<VFormInfo>& outForms);

// The forms area (form lists, layouts). Replaced by the forms issue: a list is read from its
// "TFQz" resource, and a new one is stored as the empty block of that format, so the ids the
// structure resource keeps name real lists; there are no layouts.
class VFormServicesStandIn : public IFormServices {
public:
	std::unique_ptr<IFormList> LoadFormList(VQzDatabase& inDatabase, ulmo::sLONG inID) override;
	std::unique_ptr<IFormList> BuildFormList(VQzDatabase& inDatabase, const std::vector<ulmo::uBYTE>& inBlock) override;
	std::unique_ptr<IFormList> NewFormList(VQzDatabase& inDatabase, bool inProjectList) override;
	std::unique_ptr<IFormLayoutDocument> OpenLayoutDocument(VQzDatabase&, ulmo::sWORD, ulmo::sLONG) override { return nullptr; }
	bool LoadProjectForm(VQzDatabase&, VDBQzTableProxy*, const ulmo::VString&, VFormInfo&) override { return false; }
	MemHandle BuildFormLayout(VQzDatabase&, CPseudoResContainer*, ulmo::sLONG, MemHandle) override { return nullptr; }
};

// The managers the open sequence calls required. Each answers true: its area keeps nothing
// yet, so there is nothing it could fail to load.
//  - tips (VTipsManager_resource): help tips are not kept yet;
//  - the Explorer (VExplorer): replaced by the design environment issue.
struct VOpenSequenceStandIns {
	static bool LoadTips(VQzDatabase&) { return true; }
	static bool CreateExplorer(VQzDatabase&) { return true; }
};

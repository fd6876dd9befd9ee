#pragma once

// Test doubles of the forms and menus areas: form lists held in memory, layout documents that
// tell what was asked of them, and a picture library that keeps what it is given.

#include "database/application/FormServices.h"
#include "database/application/MenuServices.h"
#include "database/opening/OpenSequenceStandIns.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace formtest {

// The forms of one list; shared between the services and the lists they hand out.
struct FakeListState {
	ulmo::sLONG fID = 0;
	std::vector<VFormInfo> fForms;
	bool fUpgraded = false;
	bool fRemovalNeededLock = false; // a removal came without a lock covering the form
};

class FakeFormList : public IFormList {
public:
	explicit FakeFormList(std::shared_ptr<FakeListState> inState)
		: fState(std::move(inState))
	{}
	ulmo::sLONG GetID() const override { return fState->fID; }
	std::vector<VFormInfo> GetForms() const override { return fState->fForms; }
	bool GetFormInfoByID(ulmo::sLONG inFormID, VFormInfo& outForm) const override
	{
		for (const VFormInfo& form : fState->fForms) {
			if (form.fID == inFormID) {
				outForm = form;
				return true;
			}
		}
		return false;
	}
	ulmo::sLONG GetFormIDByName(const ulmo::VString& inName) const override
	{
		for (const VFormInfo& form : fState->fForms) {
			if (form.fName == inName)
				return form.fID;
		}
		return 0;
	}
	bool AddForm(const VFormInfo& inForm, const ulmo::VString& inName) override
	{
		VFormInfo added = inForm;
		added.fName = inName;
		fState->fForms.push_back(added);
		return true;
	}
	bool RemoveForm(ulmo::sLONG inFormID, VQzUserLock* inLock) override
	{
		if (!inLock || !inLock->Covers("form", inFormID) || !inLock->Covers("form_list", fState->fID)) {
			fState->fRemovalNeededLock = true;
			return false;
		}
		for (auto it = fState->fForms.begin(); it != fState->fForms.end(); ++it) {
			if (it->fID == inFormID) {
				fState->fForms.erase(it);
				return true;
			}
		}
		return false;
	}
	bool Upgrade() override
	{
		fState->fUpgraded = true;
		return true;
	}

private:
	std::shared_ptr<FakeListState> fState;
};

// What was asked of the layouts.
struct FakeLayoutLog {
	std::vector<std::pair<ulmo::sWORD, ulmo::sLONG>> fLoaded; // (table, form)
	std::vector<ulmo::sLONG> fSaved;
	std::vector<ulmo::sLONG> fReleasedPages;
	std::set<ulmo::sLONG> fFailingSaves;
	std::map<ulmo::sLONG, std::vector<std::vector<ulmo::sLONG>>> fObjectMethods; // form -> pages
};

class FakeLayout : public IFormLayoutDocument {
public:
	FakeLayout(FakeLayoutLog& ioLog, ulmo::sWORD inTable, ulmo::sLONG inFormID)
		: fLog(ioLog)
		, fTable(inTable)
		, fFormID(inFormID)
	{}
	bool Load() override
	{
		fLog.fLoaded.emplace_back(fTable, fFormID);
		return true;
	}
	bool SaveInCurrentFormat() override
	{
		if (fLog.fFailingSaves.count(fFormID))
			return false;
		fLog.fSaved.push_back(fFormID);
		return true;
	}
	ulmo::sLONG CountPages() const override { return ulmo::sLONG(Pages().size()); }
	void GetObjectMethodIDs(ulmo::sLONG inPage, std::vector<ulmo::sLONG>& ioIDs) const override
	{
		const auto& page = Pages().at(size_t(inPage - 1));
		ioIDs.insert(ioIDs.end(), page.begin(), page.end());
	}
	void ReleasePageObjects(ulmo::sLONG inPage) override { fLog.fReleasedPages.push_back(inPage); }

private:
	const std::vector<std::vector<ulmo::sLONG>>& Pages() const
	{
		static const std::vector<std::vector<ulmo::sLONG>> kNone;
		auto found = fLog.fObjectMethods.find(fFormID);
		return found == fLog.fObjectMethods.end() ? kNone : found->second;
	}

	FakeLayoutLog& fLog;
	ulmo::sWORD fTable;
	ulmo::sLONG fFormID;
};

// Lists by id; a new list takes the next id from 900 and is kept like the others.
class FakeFormServices : public IFormServices {
public:
	std::shared_ptr<FakeListState> AddList(ulmo::sLONG inID, std::vector<VFormInfo> inForms)
	{
		auto state = std::make_shared<FakeListState>();
		state->fID = inID;
		state->fForms = std::move(inForms);
		fLists[inID] = state;
		return state;
	}
	std::unique_ptr<IFormList> LoadFormList(VQzDatabase&, ulmo::sLONG inID) override
	{
		auto found = fLists.find(inID);
		return found == fLists.end() ? nullptr : std::make_unique<FakeFormList>(found->second);
	}
	std::unique_ptr<IFormList> BuildFormList(VQzDatabase&, const std::vector<ulmo::uBYTE>&) override { return std::make_unique<FakeFormList>(AddList(0, {})); }
	std::unique_ptr<IFormList> NewFormList(VQzDatabase&, bool) override { return std::make_unique<FakeFormList>(AddList(fNextID++, {})); }
	std::unique_ptr<IFormLayoutDocument> OpenLayoutDocument(VQzDatabase&, ulmo::sWORD inTable, ulmo::sLONG inFormID) override { return std::make_unique<FakeLayout>(fLayouts, inTable, inFormID); }
	bool LoadProjectForm(VQzDatabase&, VDBQzTableProxy*, const ulmo::VString&, VFormInfo&) override { return false; }
	// A block standing for the record, for data that compiles (here: beginning with an IFF
	// form's tag in either order, or with an older description's field record header in
	// either order); what it was built from is noted. Null for other data, as the services.
	MemHandle BuildFormLayout(VQzDatabase&, CPseudoResContainer* inContainer, ulmo::sLONG inNumber, MemHandle inData) override
	{
		const std::string data(*inData, size_t(GetMemHandleSize(inData)));
		const bool compiles = data.starts_with("FORM") || data.starts_with("MROF") || data.starts_with(std::string("\x01\x00", 2)) || data.starts_with(std::string("\x00\x01", 2));
		if (!compiles)
			return nullptr;
		fBuilt.push_back({ inContainer, inNumber, data });
		return NewMemHandle(8);
	}
	struct BuiltLayout {
		CPseudoResContainer* fContainer;
		ulmo::sLONG fNumber;
		std::string fData;
	};
	std::vector<BuiltLayout> fBuilt;

	std::map<ulmo::sLONG, std::shared_ptr<FakeListState>> fLists;
	FakeLayoutLog fLayouts;
	ulmo::sLONG fNextID = 900;
};

class FakePictureLibrary : public IPictureLibrary {
public:
	bool LockForDesign() override
	{
		++fLocks;
		fHeld = true;
		return true;
	}
	void UnlockForDesign() override { fHeld = false; }
	ulmo::sLONG StorePicture(const std::vector<ulmo::uBYTE>& inBytes) override
	{
		if (!fHeld)
			return 0; // stored only under the library's design lock
		fPictures.push_back(inBytes);
		return ulmo::sLONG(fPictures.size()) + 100;
	}
	bool GetLibraryPicture(ulmo::sLONG inNumber, ulmo::VPicture& outPicture) override
	{
		const ulmo::sLONG index = inNumber - 101;
		if (index < 0 || index >= ulmo::sLONG(fPictures.size()))
			return false;
		outPicture.EncapsulateBlob(fPictures[size_t(index)].data(), fPictures[size_t(index)].size());
		return true;
	}

	std::vector<std::vector<ulmo::uBYTE>> fPictures;
	int fLocks = 0;
	bool fHeld = false;
};

// The stand-in's menu list with a picture library beside it.
class MenusWithPictures : public IMenuServices {
public:
	std::unique_ptr<IMenuList> NewMenuList(VQzDatabase& inDatabase) override { return std::make_unique<VMenuListStandIn>(inDatabase); }
	IPictureLibrary* GetPictureLibrary(VQzDatabase&) override { return &fLibrary; }

	FakePictureLibrary fLibrary;
};

// A menu list whose structure keeps bars the stand-in cannot see.
class MenusWithStoredBars : public IMenuServices {
public:
	class List : public VMenuListStandIn {
	public:
		using VMenuListStandIn::VMenuListStandIn;
		bool LoadMenuBars() override
		{
			if (CountMenuBars() == 0)
				AddMenuBar(VMenuBarRecord{ 4, "Main", { 2001 }, 0, false });
			return true;
		}
	};
	std::unique_ptr<IMenuList> NewMenuList(VQzDatabase& inDatabase) override { return std::make_unique<List>(inDatabase); }
	IPictureLibrary* GetPictureLibrary(VQzDatabase&) override { return nullptr; }
};

} // namespace formtest

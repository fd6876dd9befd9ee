#pragma once

// The internal-dialog database: the program's own dialogs, built from the resource files of
// the process's resource chain rather than from an engine structure. Its code is always
// interpreted. Its forms are the chain's "FOQz" forms (its form list) and, by name, the JSON
// forms the program ships, which FindFormInfo reaches through the form services when no
// stored form has the name.

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_component.h"
#include "platform/base/VString.h"

#include <map>
#include <memory>
#include <vector>

class VResourceChain;

class VQzDatabase_dialqz : public VQzDatabase, public IComponentHost {
public:
	// Over the chain (retained) and the localization (shared, may be null).
	VQzDatabase_dialqz(VResourceChain* inChain, VQzLocalizationManager* inLocalization);
	~VQzDatabase_dialqz() override;

	// Its structure resource (94 bytes, signed), settings, interpreted root, the form list
	// built from the chain's forms and its internal components; false when a step fails.
	bool Open();
	// Loads the components of "Internal Components" (kind 9), then asks its own root and each
	// component's, in load order, to link its components; false at the first that refuses.
	// A component that does not open is left out, its error pushed.
	bool LoadInternalComponents();

	// IComponentHost
	VQzDatabase& GetLoadingDatabase() override { return *this; }
	ulmo::sLONG CountLoadedComponents() const override { return ulmo::sLONG(fLoadedComponents.size()); }
	VQzDatabase_component* GetLoadedComponent(ulmo::sLONG inIndex) const override;
	void AdoptComponent(std::unique_ptr<VQzDatabase_component> inComponent) override;
	ulmo::VFilePath GetOwnStructureFile() const override { return ulmo::VFilePath(); }
	ulmo::VFilePath GetComponentsFolder(ulmo::sLONG inKind) const override;

	VResourceChain* GetResourceChain() const { return fChain.Get(); }
	// "dialqz".
	void GetName(ulmo::VString& outName) const override { outName = ulmo::VString("dialqz"); }
	// Its own application; its folders are those of the application that runs (kind 43).
	const ISpecialFolderDatabase* GetApplicationDatabase() const override { return this; }
	bool IsInternalDialogs() const override { return true; }
	// The program's resources folder: the program has no bundle of its own.
	ulmo::VFolder* RetainOwnResourcesFolder() const override;
	// The code of a dialog method: "CCQz" of the id from the chain. -5 for id 0, an id outside
	// -32767..32767 or one the chain does not hold.
	VQzTokens* RetainMethodCode(ulmo::sLONG inMethodID, ulmo::sWORD* outError) override;
	// The form list records (see BuildFormListFromResources).
	const std::vector<ulmo::uBYTE>& GetFormList() const { return fFormList; }

	// The process's dialog database over the application's resource chain, made on first
	// use (NewDialogDatabase); null when it cannot be opened.
	static VQzDatabase_dialqz* Get();
	// Closes it (at the end of the program).
	static void Release();

private:
	ulmo::VRefPtr<VResourceChain> fChain;
	VOwnedLanguageRoot fRoot;
	std::map<ulmo::sLONG, ulmo::VRefPtr<VQzTokens>> fTokens;
	std::vector<ulmo::uBYTE> fFormList;
	std::vector<std::unique_ptr<VQzDatabase_component>> fLoadedComponents;
};

// The project form list of a chain's "FOQz" resources: a header whose first 32-bit word
// counts the records, then one record a named form (name as a Pascal string cut to 31
// characters at 0, form id at 32, the id again at 36 when a "CCQz" of that id exists).
std::vector<ulmo::uBYTE> BuildFormListFromResources(const VResourceChain& inChain);

// A dialog database over the chain and the localization, opened; null when it does not open
// (its errors stay on the task for the caller, who may have errors of its own pending).
std::unique_ptr<VQzDatabase_dialqz> NewDialogDatabase(VResourceChain* inChain, VQzLocalizationManager* inLocalization);

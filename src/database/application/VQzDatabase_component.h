#pragma once

// Components: other structure files loaded into the host application, whose methods run in
// the host's processes. A component is a structure like any application, with interpreted
// code in "CCQz"; no native code is ever loaded from a component folder, and compiled code
// is never read as code (the compiled root refuses).

#include "database/application/DatabaseLanguage.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <memory>

class CPseudoResDBQz;
class CPseudoResManager;

// Errors of the component loader ('qzcm'): 11 a name loaded twice from one folder kind,
// 10 a host running compiled code and a component without it.
constexpr ulmo::VError kErrorComponentNameClash = ulmo::MakeVError(ulmo::MakeOsType("qzcm"), 11);
constexpr ulmo::VError kErrorComponentNotCompiled = ulmo::MakeVError(ulmo::MakeOsType("qzcm"), 10);

// The structure formats a component may have.
constexpr ulmo::sLONG kLowestComponentFormat = 17;
constexpr ulmo::sLONG kHighestComponentFormat = 24;

class VQzDatabase_component : public VQzDatabase {
public:
	VQzDatabase_component(VQzDatabase* inHost, ulmo::sLONG inFolderKind, const ulmo::VFilePath& inFile, ulmo::sLONG inNumber);
	// Root, resources, engine base, in that order.
	~VQzDatabase_component() override;

	// Opens the structure read-only with its resources, its methods and its language root
	// (a child of the host's); false when a step fails.
	bool Open();

	VQzDatabase* GetHost() const { return fHost; }
	ulmo::sLONG GetFolderKind() const { return fFolderKind; }
	const ulmo::VFilePath& GetFile() const { return fFile; }
	ulmo::sLONG GetNumber() const { return fNumber; }
	// Name: the file name without extension.
	const ulmo::VString& GetName() const { return fName; }
	void GetName(ulmo::VString& outName) const override { outName = fName; }
	bool IsInternalComponent() const { return fInternal; }
	void SetInternalComponent(bool inInternal) { fInternal = inInternal; }

private:
	VQzDatabase* fHost;
	ulmo::sLONG fFolderKind;
	ulmo::VFilePath fFile;
	ulmo::sLONG fNumber;
	ulmo::VString fName;
	bool fInternal = false;
	std::unique_ptr<CPseudoResManager> fResources;
	CPseudoResDBQz* fContainer = nullptr;
	VOwnedLanguageRoot fRoot;
};

// Where components are loaded into: the components already loaded (owned) and what decides
// how a folder is searched. The host application and the internal-dialog database are ones.
class IComponentHost {
public:
	virtual ~IComponentHost() = default;
	virtual VQzDatabase& GetLoadingDatabase() = 0;
	virtual ulmo::sLONG CountLoadedComponents() const = 0;
	virtual VQzDatabase_component* GetLoadedComponent(ulmo::sLONG inIndex) const = 0; // from 0
	// Takes the component and adds it to the database's components.
	virtual void AdoptComponent(std::unique_ptr<VQzDatabase_component> inComponent) = 0;
	// The host's own structure file (empty for none).
	virtual ulmo::VFilePath GetOwnStructureFile() const = 0;
	// The folder of a special-folder kind (9, 30, 50) for this host; empty when it has none.
	virtual ulmo::VFilePath GetComponentsFolder(ulmo::sLONG inKind) const = 0;
};

// A component of the host from the structure file, numbered inNumber among the host's, opened;
// null when it does not open (the half-made component goes).
std::unique_ptr<VQzDatabase_component> NewComponent(VQzDatabase* inHost, ulmo::sLONG inKind, const ulmo::VFilePath& inFile, ulmo::sLONG inNumber);

// Loads the components of one special folder: each structure file directly in it, then each
// "NAME.qzbase" subfolder's structure (the compiled kind first when the host runs compiled,
// else the interpreted one). Files are taken in name order.
void LoadComponentsFromFolder(IComponentHost& ioHost, ulmo::sLONG inKind);
// True when the file is loaded now, or is already the host or a loaded component; false
// with an error pushed (11 of 'qzcm' for a name loaded from the same folder kind, -10510
// naming the file for a structure that does not open). A name loaded from another kind is
// skipped silently (false, nothing pushed).
bool LoadComponent(IComponentHost& ioHost, ulmo::sLONG inKind, const ulmo::VFilePath& inFile);

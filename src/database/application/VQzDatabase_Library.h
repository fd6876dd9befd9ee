#pragma once

// Libraries: structure files opened for the design tools to read their tables, forms and
// methods without running them. A library has table proxies, a method list, form lists,
// choice lists, filters, a localization and pictures; it gets no user settings, security
// manager, language root, constants or menus, and no code of it ever runs.

#include "database/application/VQzDatabase.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <memory>

class CPseudoResDBQz;
class CPseudoResManager;
class VResourceChain;

class VQzDatabase_Library : public VQzDatabase {
public:
	explicit VQzDatabase_Library(const ulmo::VFilePath& inFile);
	// Resources, proxies, engine base, in that order.
	~VQzDatabase_Library() override;

	// Opens the structure writable unless asked read-only (read-only when it cannot be
	// written), then its resources and design lists; false when a step fails.
	bool Open(bool inReadOnly);

	const ulmo::VFilePath& GetFile() const { return fFile; }
	bool IsStructureWritable() const { return fWritable; }
	VResourceChain* GetResourceChain() const { return fChain.Get(); }

	// The file name, without extension.
	void GetName(ulmo::VString& outName) const override;
	// The file name with its extension.
	ulmo::VString GetQualifiedName() const;
	// Tables: those the structure describes (the resource store's own table is none of them),
	// the next one holding a proxy after a number (0 when none), the proxy of a number.
	ulmo::sWORD CountTables() const { return CountStructureTables(); }
	ulmo::sWORD NextTableNumberAfter(ulmo::sWORD inNumber) const;
	VDBQzTableProxy* TableProxyAt(ulmo::sWORD inNumber) const;
	// The form list of a table; a subtable answers its parent table's.
	IFormList* GetFormListOfTable(const VDBQzTableProxy* inTable) const;

private:
	// The structure through the engine: writable first unless read-only is asked (that
	// attempt's errors dropped), else read-only. Null when neither opens.
	CDBQzDatabase* OpenEngineBase(bool inReadOnly);
	// The chain, with the ".RSR" file of the same name beside the structure when there is one.
	bool OpenResourceChain();
	// Signed "PRQz" 0 of a known format, read without offering the previous version.
	bool ReadStructureResource();
	// The structure resource follows the engine's table count: grown when it describes fewer
	// tables, refused when it describes more.
	bool MatchStructureResource();
	// The project form list and each table's, loaded or made (their ids stored).
	bool LoadFormLists();
	bool CreateLocalization();

	ulmo::VFilePath fFile;
	std::unique_ptr<CPseudoResManager> fResources;
	CPseudoResDBQz* fContainer = nullptr;
	ulmo::VRefPtr<VResourceChain> fChain;
	bool fWritable = false;
};

// A library of the file when it is a structure file the opening would take (its kind, its
// header read), opened writable when it can be; null otherwise or when it does not open.
std::unique_ptr<VQzDatabase_Library> OpenLibrary(const ulmo::VFilePath& inFile);
// A library of the structure file, opened (read-only when asked); null when it does not open.
std::unique_ptr<VQzDatabase_Library> NewLibrary(const ulmo::VFilePath& inFile, bool inReadOnly);

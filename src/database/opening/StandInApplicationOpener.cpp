/*
 * Opens a local structure with its data file and hands back one object that closes everything
 * again. GetStandInApplicationOpener gives the shared opener; its Open checks the structure, takes
 * a data file from ChooseDataFile, checks that too, then has a VStandInOpenedApplication build up
 * the catalog copy, the engine, the design resources, the database and the language root in that
 * order. A refusal pushes an error and returns null. Success makes the new database the process's
 * host, and closing undoes the steps so that users go before what they use.
 */
#include "database/opening/StandInApplicationOpener.h"

#include "database/application/VQzDatabase.h"
#include "database/opening/DatabaseFiles.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VDBLanguageRoot.h"
#include "platform/base/VFile.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

bool FileExists(const VFilePath& inPath)
{
	// The error_code overload answers false instead of throwing when the path cannot be examined.
	// A link to a regular file passes, as the test follows links.
	std::error_code ec;
	return inPath.IsFile() && fs::is_regular_file(inPath.GetNativePath(), ec);
}

void PushOpenError(sLONG inNumber, const VFilePath& inStructure, const VFilePath* inDataFile, const VString& inDetail = VString())
{
	VRefPtr<VValueBag> parameters(new VValueBag, false);
	VString name;
	inStructure.GetFileName(name);
	parameters->SetString("database_name", name);
	if (inDataFile)
		parameters->SetString("datafile_path", inDataFile->GetPath());
	PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(inNumber), VString(), inDetail, parameters.Get()));
}

class VStandInOpenedApplication : public IOpenedApplication {
public:
	// Also cleans up after an Open that stopped halfway. After SaveAndClose it finds nothing left
	// to release, so the second Close does no harm.
	~VStandInOpenedApplication() override { Close(false); }

	// False when a step fails; the caller pushes -10509 unless one was pushed.
	bool Open(const VFilePath& inStructure, const VFilePath& inData, VString& outDetail)
	{
		// The engine lets one opener have a file, and the design resources need the structure
		// for themselves: the data file is opened over a private copy of the structure's
		// catalog, until the engine opens a data file on an open structure.
		if (!CopyCatalog(inStructure)) {
			outDetail = VString("its catalog cannot be copied");
			return false;
		}
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* opened = nullptr;
		VError err = manager->OpenDatabase(fCatalog.string(), inData.GetNativePath(), &opened);
		// The engine object is held before the error is looked at, so one handed out along with an
		// error is still closed and released by Close.
		fEngine = VRefPtr<CDBQzDatabase>(opened, false);
		if (err != VE_OK || !fEngine) {
			outDetail = VString::Printf("engine error %d", int(NATIVE_ERRCODE_FROM_VERROR(err)));
			return false;
		}
		VRefPtr<VFile> file(new VFile(inStructure), false);
		// The engine has the copied catalog open, not the structure itself, so the right to write
		// the structure has to be tested separately.
		bool readOnly = fEngine->IsReadOnly() || access(inStructure.GetNativePath().c_str(), W_OK) != 0;
		fStore = fResources.OpenDBQz(file.Get(), nullptr, readOnly);
		if (!fStore) {
			outDetail = VString("its design resources cannot be read");
			return false;
		}
		fDatabase = std::make_unique<VQzDatabase>(fEngine.Get());
		fDatabase->SetResourceContainer(fStore);
		fDatabase->SetStructureFilePath(inStructure.GetPath());
		// The structure resource's own alert says what is damaged.
		if (!fDatabase->LoadStructureResource())
			return false;
		if (!fDatabase->InitMethodList() || !fDatabase->LoadDatabaseMethodTable()) {
			outDetail = VString("its methods are damaged");
			return false;
		}
		if (!fDatabase->BuildTableProxies()) {
			outDetail = VString("its tables cannot be read");
			return false;
		}
		fRoot = VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(NewInterpretedRoot(fDatabase.get(), nullptr)), false);
		if (!fRoot) {
			outDetail = VString("no memory for its language");
			return false;
		}
		fDatabase->SetLanguageRoot(fRoot.Get());
		// Left to the end so that an opening that fails in an earlier step does not replace the
		// current host.
		VQzDatabase::SetHostDatabase(fDatabase.get());
		return true;
	}

	VQzDatabase* GetDatabase() const override { return fDatabase.get(); }
	// Every call into the engine finishes its work before it returns.
	bool IsBusy() const override { return false; }
	void SaveAndClose() override { Close(true); }

private:
	void Close(bool inSave)
	{
		// Another database may have become the host since; only this one's own registration is
		// taken back, before the object it points to goes.
		if (fDatabase && VQzDatabase::GetHostDatabase() == fDatabase.get())
			VQzDatabase::SetHostDatabase(nullptr);
		// The root goes before the database it was made for.
		fRoot = nullptr;
		// The database was given plain pointers to the store and the engine, so it is destroyed
		// before either is closed.
		fDatabase.reset();
		if (fStore)
			fStore->CloseAndDelete(inSave && !fStore->IsReadOnly());
		fStore = nullptr;
		if (fEngine)
			fEngine->Close();
		fEngine = nullptr;
		// The copy goes last, once the engine has closed it. Nothing is copied back to the
		// structure file from it.
		if (!fCatalog.empty()) {
			std::error_code ec;
			// The empty suffix stands for the copy itself, the others for files beside it. Names
			// that do not exist are passed over.
			for (const char* suffix : { "", "-wal", "-shm", "-journal" })
				fs::remove(fCatalog.string() + suffix, ec);
			fCatalog.clear();
		}
	}

	// The structure file and its write-ahead log as a file of the temporary folder only this
	// user reads.
	bool CopyCatalog(const VFilePath& inStructure)
	{
		// mkstemps replaces the six X's and needs the length of what follows them: ".QzB" is 4
		// characters, so a longer extension needs another number below.
		std::string pattern = (fs::temp_directory_path() / "qz-catalog-XXXXXX.QzB").string();
		int descriptor = mkstemps(pattern.data(), 4);
		if (descriptor < 0)
			return false;
		close(descriptor);
		// Set before the copying, so that Close removes the temporary file even when the copy
		// fails.
		fCatalog = pattern;
		std::error_code ec;
		// mkstemps has already made an empty file of this name, hence overwrite_existing.
		fs::copy_file(inStructure.GetNativePath(), fCatalog, fs::copy_options::overwrite_existing, ec);
		std::string log = inStructure.GetNativePath() + "-wal";
		// A structure without a log is no failure: exists clears ec for a path that is merely
		// absent.
		if (!ec && fs::exists(log, ec))
			fs::copy_file(log, fCatalog.string() + "-wal", fs::copy_options::overwrite_existing, ec);
		return !ec;
	}

	VRefPtr<CDBQzDatabase> fEngine;
	CPseudoResManager fResources;
	// Not owned through a smart pointer: Close ends it with CloseAndDelete.
	CPseudoResDBQz* fStore = nullptr;
	std::unique_ptr<VQzDatabase> fDatabase;
	VRefPtr<VDBLanguageRoot> fRoot;
	fs::path fCatalog;
};

class VStandInApplicationOpener : public IApplicationOpener {
public:
	std::unique_ptr<IOpenedApplication> Open(const VApplicationOpenRequest& inRequest) override
	{
		if (!FileExists(inRequest.fStructure)) {
			PushOpenError(kErrorDatabaseNotOpened, inRequest.fStructure, nullptr, VString("the structure file is missing"));
			return nullptr;
		}
		VFilePath data = ChooseDataFile(inRequest);
		if (!data.IsValid()) {
			PushOpenError(kErrorNoDataFileSet, inRequest.fStructure, nullptr);
			return nullptr;
		}
		if (!FileExists(data)) {
			PushOpenError(kErrorDataFileMissing, inRequest.fStructure, &data);
			return nullptr;
		}
		auto opened = std::make_unique<VStandInOpenedApplication>();
		VString detail;
		// On failure the return destroys the half-opened object, which closes what it had opened.
		// The detail stays empty when the structure resource is what failed.
		if (!opened->Open(inRequest.fStructure, data, detail)) {
			PushOpenError(kErrorDatabaseNotOpened, inRequest.fStructure, nullptr, detail);
			return nullptr;
		}
		return opened;
	}
};

}	// namespace

// Takes the request's file, else the path stored in the structure, read against the structure's
// own folder, else the structure's name with the data extension. Existence is not tested here; the
// opener does that afterwards.
VFilePath ChooseDataFile(const VApplicationOpenRequest& inRequest)
{
	if (inRequest.fData.IsValid())
		return inRequest.fData;
	VFilePath folder(inRequest.fStructure);
	folder.ToFolder();
	VStructureInfo info = GetStructureInfo(inRequest.fStructure, folder);
	if (info.fDataPath.IsValid())
		return info.fDataPath;
	VFilePath beside(inRequest.fStructure);
	beside.SetFileExtension(VString(kDataFileExtension));
	return beside;
}

IApplicationOpener& GetStandInApplicationOpener()
{
	static VStandInApplicationOpener sOpener;
	return sOpener;
}

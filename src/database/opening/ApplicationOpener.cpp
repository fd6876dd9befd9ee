#include "database/opening/ApplicationOpener.h"

#include "database/application/VQzDatabase_application.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/VersionChecks.h"
#include "platform/base/VFile.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzFileLock.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <filesystem>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

bool FileExists(const VFilePath& inPath)
{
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

class VOpenedApplication : public IOpenedApplication {
public:
	explicit VOpenedApplication(VQzDatabase_application_impl* inDatabase)
		: fDatabase(inDatabase)
	{}
	~VOpenedApplication() override { Close(); }

	VQzDatabase* GetDatabase() const override { return fDatabase.get(); }
	bool IsBusy() const override { return fDatabase && fDatabase->IsBusy(); }
	// The design resources are written as they change: closing flushes the engine and
	// closes the files.
	void SaveAndClose() override { Close(); }

private:
	void Close() { fDatabase.reset(); }

	std::unique_ptr<VQzDatabase_application_impl> fDatabase;
};

class VProgramApplicationOpener : public IApplicationOpener {
public:
	std::unique_ptr<IOpenedApplication> Open(const VApplicationOpenRequest& inRequest) override
	{
		if (!FileExists(inRequest.fStructure)) {
			PushOpenError(kErrorDatabaseNotOpened, inRequest.fStructure, nullptr, VString("the structure file is missing"));
			return nullptr;
		}
		if (DBQzFileLock::IsInUse(inRequest.fStructure.GetPath().ToUTF8(), false)) {
			PushOpenError(kErrorDatabaseNotOpened, inRequest.fStructure, nullptr, VString("the structure file is in use by another process: engine error 1508"));
			return nullptr;
		}
		VFilePath data = ChooseDataFile(inRequest);
		if (!data.IsValid()) {
			PushOpenError(kErrorNoDataFileSet, inRequest.fStructure, nullptr);
			return nullptr;
		}
		// The data file is made only when the request asks for a new one: a missing one is
		// reported with its path.
		if (inRequest.fCreateData == FileExists(data)) {
			PushOpenError(kErrorDataFileMissing, inRequest.fStructure, &data);
			return nullptr;
		}
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		VRefPtr<VFile> structure(new VFile(inRequest.fStructure), false);
		VRefPtr<VFile> dataFile(new VFile(data), false);
		parameters->SetStructureFile(structure.Get(), false);
		parameters->SetDataFile(dataFile.Get(), inRequest.fCreateData);
		bool quit = false;
		VQzDatabase_application_impl* database = OpenLocalOrRemote(*parameters, &quit, false, false);
		if (!database)
			return nullptr;
		return std::make_unique<VOpenedApplication>(database);
	}
};

} // namespace

VQzDatabase_application_impl* OpenLocalOrRemote(VDatabaseStartupParameters& ioParameters, bool* outQuit, bool inSkipOlderDataCheck, bool inConvert)
{
	*outQuit = false;
	(void)inSkipOlderDataCheck; // no older-format data file is recognised: nothing to convert
	if (ioParameters.IsRemote()) {
		VString server;
		ioParameters.GetServerDatabaseName(server);
		VRefPtr<VValueBag> parameters(new VValueBag, false);
		parameters->SetString("database_name", server);
		PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(kErrorDatabaseNotOpened), VString(), VString("opening a server's database is not available"), parameters.Get()));
		return nullptr;
	}
	VFile* structure = ioParameters.GetStructureFile();
	if (!structure)
		return nullptr;
	if (!CheckVersions(ioParameters, false, CDBQzDatabase::GetEngineVersion())) {
		PushOpenError(kErrorDatabaseNotOpened, structure->GetPath(), nullptr, VString("the file versions do not allow the opening"));
		return nullptr;
	}
	return OpenApplicationDatabase(&ioParameters, inConvert, false);
}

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

IApplicationOpener& GetApplicationOpener()
{
	static VProgramApplicationOpener sOpener;
	return sOpener;
}

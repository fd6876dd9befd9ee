/*
 * Fills startup parameters from a path and turns parameters into an open request. ReadDatabasePath
 * reduces a package folder to its structure file and hands the file to ReadDatabaseFile, which
 * loads a shortcut itself or passes a structure on to ReadStructureFile. A false result does not
 * mean untouched parameters, since a shortcut is loaded before its targets are checked.
 * TryDefaultDataFile and TrySameNameDataFile change the parameters only when their candidate
 * exists, whereas ResolveDataFile only reads them and returns a path.
 */
#include "database/opening/DatabaseLocation.h"

#include "database/conversion/ConvertOldStructure.h"

#include "database/opening/DatabaseShortcut.h"
#include "database/opening/MaintenanceLogNames.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/VersionChecks.h"
#include "database/opening/XMLBagFile.h"
#include "platform/engine/DBQzErrors.h"

#include <filesystem>

using namespace ulmo;

namespace fs = std::filesystem;

bool IsExistingFile(const VFilePath& inPath)
{
	std::error_code ec;
	// With an error_code, is_regular_file answers false for a missing or unreachable path instead
	// of throwing.
	return inPath.IsFile() && fs::is_regular_file(inPath.GetNativePath(), ec);
}

bool IsStructureKind(const VFilePath& inPath)
{
	return HasExtension(inPath, kStructureExtension) || HasExtension(inPath, kCompiledStructureExtension);
}

void SetDataFilePath(VDatabaseStartupParameters& ioParameters, const VFilePath& inPath)
{
	VRefPtr<VFile> file(new VFile(inPath), false);
	ioParameters.SetDataFile(file.Get(), false);
}

void SetStructureFilePath(VDatabaseStartupParameters& ioParameters, const VFilePath& inPath)
{
	VRefPtr<VFile> file(new VFile(inPath), false);
	ioParameters.SetStructureFile(file.Get(), false);
}

bool ReadStructureFile(const VFile* inFile, VDatabaseStartupParameters* ioParameters, const StructureHeaderReader& inReader)
{
	if (!ioParameters || !inFile || !IsExistingFile(inFile->GetPath()))
		return false;
	VFilePath folder(inFile->GetPath());
	folder.ToFolder();
	// A relative data path in the header is resolved against the structure's own folder.
	VStructureInfo info = GetStructureInfo(inFile->GetPath(), folder, inReader);
	// A structure of the older generation opens through its conversion.
	if (info.fError != VE_OK && IsOldStructureFile(inFile->GetPath().GetNativePath())) {
		// This branch has to precede the refusal below, which would turn the file away for its
		// header error. It sets neither an opening mode nor a data file.
		ioParameters->SetStructureVersion(kOlderFormatVersion);
		ioParameters->SetStructureFile(const_cast<VFile*>(inFile), false);
		return true;
	}
	// A file that only bears the name (a text file renamed) is nothing to open; a structure
	// another process holds is one: its opening says it is in use.
	if (info.fKind == kUnknownCode || (info.fError != VE_OK && info.fError != VE_DBQZ_FILE_IN_USE))
		return false;
	// A structure in use gets here without a header, so its version is 0, its opening mode becomes
	// 1 and no data file is set.
	ioParameters->SetStructureVersion(info.fVersion);
	ioParameters->SetStructureFile(const_cast<VFile*>(inFile), false);
	// A last mode of 1 with version 12 gives 2; the same mode with version 0 gives 1.
	ioParameters->SetStructureOpeningMode(info.fLastOpeningMode != 0 && info.fVersion != 0 ? 2 : 1);
	if (info.fDataPath.IsFile())
		SetDataFilePath(*ioParameters, info.fDataPath);
	return true;
}

bool ReadDatabaseFile(const VFile* inFile, VDatabaseStartupParameters* ioParameters, const StructureHeaderReader& inReader)
{
	if (!inFile || !ioParameters || !IsExistingFile(inFile->GetPath()))
		return false;
	if (IsStructureKind(inFile->GetPath()))
		return ReadStructureFile(inFile, ioParameters, inReader);
	if (!HasExtension(inFile->GetPath(), kShortcutExtension))
		return false;
	VRefPtr<VValueBag> bag(ReadUntrustedXMLBagFile(*inFile, VString("database_shortcut")), false);
	if (!bag)
		return false;
	ioParameters->LoadFromBag(*bag);
	// A shortcut comes from anywhere: it opens a structure of the known kinds, or a server.
	VFile* structure = ioParameters->GetStructureFile();
	// The data file is dropped together with the refused structure, and the shortcut then counts
	// only if it names a server.
	if (structure && !IsStructureKind(structure->GetPath())) {
		ioParameters->SetStructureFile(nullptr, false);
		ioParameters->SetDataFile(nullptr, false);
		return ioParameters->IsRemote();
	}
	VFile* data = ioParameters->GetDataFile();
	// A data file with another extension is dropped on its own; the structure or server stays.
	if (data && !HasExtension(data->GetPath(), kDataFileExtension))
		ioParameters->SetDataFile(nullptr, false);
	return !ioParameters->HasNoTarget();
}

bool ReadDatabasePath(const VFilePath& inPath, VDatabaseStartupParameters* ioParameters, const StructureHeaderReader& inReader)
{
	if (!ioParameters || !inPath.IsValid())
		return false;
	std::error_code ec;
	std::string native = inPath.GetNativePath();
	VFilePath path = inPath;
	// IsFile() goes by how the path is written, not by what is on disk. A package given as
	// "/db/Shop.qzbase" is therefore rewritten to "/db/Shop.qzbase/" so that it takes the folder
	// branch.
	if (inPath.IsFile() && fs::is_directory(native, ec))
		path = VFilePath(VString((native + "/").c_str()));
	if (path.IsFolder()) {
		path = FindStructureInPackage(path);
		if (!path.IsValid())
			return false;
	}
	VRefPtr<VFile> file(new VFile(path), false);
	return ReadDatabaseFile(file.Get(), ioParameters, inReader);
}

bool TryDefaultDataFile(const VFilePath& inStructure, VDatabaseStartupParameters& ioParameters)
{
	const VFilePath candidate = GetDefaultDataFilePath(inStructure);
	if (!IsExistingFile(candidate))
		return false;
	SetDataFilePath(ioParameters, candidate);
	return true;
}

bool TrySameNameDataFile(const VFilePath& inStructure, VDatabaseStartupParameters& ioParameters)
{
	VFilePath candidate(inStructure);
	// Only the extension changes, so "/db/Shop.QzB" and "/db/Shop.QzC" both lead to
	// "/db/Shop.QzD".
	candidate.SetFileExtension(VString(kDataFileExtension));
	if (!IsExistingFile(candidate))
		return false;
	SetDataFilePath(ioParameters, candidate);
	return true;
}

VFilePath ResolveDataFile(const VFilePath& inStructure, const VDatabaseStartupParameters& inParameters, bool& outCreate, const StructureHeaderReader& inReader)
{
	outCreate = false;
	VFilePath data;
	if (VFile* given = inParameters.GetDataFile()) {
		data = given->GetPath();
		outCreate = inParameters.GetCreateDataFile();
	} else {
		VFilePath folder(inStructure);
		folder.ToFolder();
		VStructureInfo info = GetStructureInfo(inStructure, folder, inReader);
		// A stored path wins even when no file is there; its existence is not checked. The
		// name-based fallback also serves when the header cannot be read or its path was refused.
		if (info.fDataPath.IsFile()) {
			data = info.fDataPath;
		} else {
			data = inStructure;
			data.SetFileExtension(VString(kDataFileExtension));
		}
	}
	// Set last, so that it overrides a false create flag from either branch above.
	if (inParameters.GetCreateStructureFile())
		outCreate = true;
	return data;
}

VApplicationOpenRequest* NewOpenRequest(const VDatabaseStartupParameters& inParameters)
{
	// The server case is tested first, so a structure file set beside it is ignored. The request
	// gets its own copy of the parameters object and does not depend on the caller's.
	if (inParameters.IsRemote()) {
		auto* request = new VApplicationOpenRequest;
		request->fServer = VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters(inParameters), false);
		return request;
	}
	VFile* structure = inParameters.GetStructureFile();
	if (!structure)
		return nullptr;
	auto* request = new VApplicationOpenRequest;
	request->fStructure = structure->GetPath();
	request->fOpenTools = inParameters.GetOpenTools();
	// Without a data file the create flag is not carried over either, even if the parameters have
	// it set.
	if (VFile* data = inParameters.GetDataFile()) {
		request->fData = data->GetPath();
		request->fCreateData = inParameters.GetCreateDataFile();
	}
	return request;
}

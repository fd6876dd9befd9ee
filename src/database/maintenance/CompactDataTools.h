#pragma once

// The compaction and the repair of a data file into a new file that takes the old one's place,
// the old file going to an archive folder; and the request that names those files.

#include "database/maintenance/GenericDataTools.h"

#include <memory>

class CompactDataTools : public GenericDataTools {
public:
	// inTargetPath: the new file the copy writes (it must not exist yet).
	CompactDataTools(const std::string& inStructurePath, const std::string& inDataPath, const std::string& inTargetPath);

	const char* GetOperationName() const override { return fRepair ? "Repair" : "Compact"; }
	ulmo::sLONG GetOperationKind() const override { return fRepair ? 3 : 2; }
	bool IsCompactOperation() const override { return true; }

	void SetRepairOption(bool inOn) { fRepair = inOn; }
	// Only the rows each table still yields are counted (GetTallies); nothing is written.
	void SetAnalysisOption(bool inOn) { fAnalysis = inOn; }
	// The new file takes the old one's place once it is complete and checked.
	void SetReplaceOption(bool inOn) { fReplace = inOn; }
	// The folder the old files go to; empty: nothing is moved.
	void SetDestinationFolder(const std::string& inFolder) { fArchiveFolder = inFolder; }
	// No copy: only the exchange of the target and the old file.
	void SetSwapOnlyOption(bool inOn) { fSwapOnly = inOn; }

	const std::vector<DataToolsTableTally>& GetTallies() const { return fTallies; }

	// Moves, each a "move" element of the log holding an empty "error" when it failed.
	ulmo::VError MoveFileLogged(const std::string& inFrom, const std::string& inTo);
	// The failure of the copy: an error element whose type and number are the error's halves,
	// its text the localized reference or, without one, the English text.
	void WriteCompactFailure(ulmo::VError inError, const char* inXliffReference, const char* inEnglish);

protected:
	ulmo::VError DoOperation() override;
	EDataToolsOpenMode GetOpenMode() const override { return EDataToolsOpenMode::kCompact; }

private:
	// The old file into the archive folder and the new one in its place.
	void Exchange();
	// Puts the new file in the old one's place, the old one kept under inArchived: the old
	// path holds the old file or the new one at every moment.
	ulmo::VError ReplaceLogged(const std::string& inOld, const std::string& inArchived, const std::string& inNew);
	void WriteMove(const std::string& inFrom, const std::string& inTo, ulmo::VError inResult);

	std::string fTargetPath;
	std::string fArchiveFolder;
	bool fRepair = false;
	bool fAnalysis = false;
	bool fReplace = false;
	bool fSwapOnly = false;
	std::vector<DataToolsTableTally> fTallies;
};

// The first of NAME.EXT, NAME_1.EXT, NAME_2.EXT ... not in the folder, NAME.EXT the file's name.
std::string FindFreeFileName(const std::string& inFolder, const std::string& inFile);

// A compaction or repair asked for by paths and an option word (0x200 repair, 0x4000 no log,
// 0x40000 a dated log name).
struct DataFileCompactRequest {
	std::string fStructurePath;
	std::string fDataPath; // a bare name is looked up beside the structure; the full path after
	// The parent of the dated archive folder: empty for the structure's folder. The dated
	// folder's full path after.
	std::string fArchivePath;
	ulmo::sLONG fOptions = 0;
	IDataToolsProgressMethod* fProgressMethod = nullptr;
	ulmo::VString fProgressMethodName;
	std::string fLogPath; // after
};

// Resolves the files, makes the dated archive folder and makes the tool, its log's path known:
// VE_FILE_NOT_FOUND for a structure or data file that is not there, VE_FOLDER_NOT_FOUND for an
// archive path that names no folder. No tool (and VE_OK) when the folder cannot be made.
ulmo::VError PrepareCompactDataFile(DataFileCompactRequest& ioRequest, std::unique_ptr<CompactDataTools>& outTool);
// PrepareCompactDataFile, then the tool's run: its result.
ulmo::VError CompactDataFile(DataFileCompactRequest& ioRequest);

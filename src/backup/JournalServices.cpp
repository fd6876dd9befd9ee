/*
 * Ties a data file to its journal and keeps that link in the data file's extra properties.
 * EnableJournal creates the file when needed, attaches it and only then records it, so a journal
 * the engine refuses is not recorded; AttachRecordedJournal resolves the record again and attaches
 * what it names.
 */
#include "backup/JournalServices.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzJournal.h"

#include <filesystem>
#include <system_error>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

constexpr const char* kJournalElement = "journal_file";
constexpr const char* kJournalEnabled = "journal_file_enabled";

// The journal as the data file's properties name it: beside the data file as "./NAME".
VError RecordJournalProperties(CDBQzDatabase* inBase, const std::string& inJournalPath)
{
	VRefPtr<VValueBag> properties(inBase->RetainDataExtraProperties(), false);
	if (!properties)
		properties = VRefPtr<VValueBag>(new VValueBag, false);
	// The element's other attributes (the next journal, the sequence number) are kept.
	VRefPtr<VValueBag> stored(properties->RetainUniqueElement(kJournalElement), false);
	// Changes go to a clone, and ReplaceElement then puts it in the old element's place.
	VRefPtr<VValueBag> journal(stored ? stored->Clone() : new VValueBag, false);
	journal->SetBool(kJournalEnabled, true);
	fs::path path(inJournalPath);
	// With the data file in /d, the journal /d/a.journal is stored as "./a.journal", which
	// survives a move of the whole folder, while /e/a.journal keeps its full path. Folders are
	// compared as paths, so another spelling of the same folder also keeps the full path.
	std::string text = path.parent_path() == fs::path(inBase->GetDataPath()).parent_path() ? "./" + path.filename().string() : inJournalPath;
	journal->SetString("filepath", VString(text.c_str()));
	journal->SetVUUID("datalink", inBase->GetDataUUID());
	properties->ReplaceElement(kJournalElement, journal.Get());
	return inBase->SetDataExtraProperties(properties.Get());
}

} // namespace

VError RecordJournalPath(CDBQzDatabase* inBase, const std::string& inJournalPath)
{
	return RecordJournalProperties(inBase, inJournalPath);
}

VError AttachRecordedJournal(CDBQzDatabase* inBase)
{
	VRefPtr<VValueBag> properties(inBase->RetainDataExtraProperties(), false);
	const VValueBag* journal = properties ? properties->GetUniqueElement(kJournalElement) : nullptr;
	// Missing properties, a missing element and a missing flag all count as journaling off.
	if (!journal || !journal->GetBoolOrDefault(kJournalEnabled, false))
		return VE_OK;
	std::string stored = journal->GetStringOrDefault("filepath", VString()).ToUTF8();
	if (stored.rfind("./", 0) == 0)
		stored = (fs::path(inBase->GetDataPath()).parent_path() / stored.substr(2)).string();
	// A record without a path leads to the default path for the data file.
	return inBase->AttachJournal(stored.empty() ? DBQzJournal::DefaultPathFor(inBase->GetDataPath()) : stored, inBase->GetDataUUID());
}

VError EnableJournal(CDBQzDatabase* inBase, const std::string& inJournalPath)
{
	if (!inBase || !inBase->HasDataFile())
		return VE_DBQZ_NO_DATA_FILE;
	if (inJournalPath.empty())
		return VE_DBQZ_INVALID_ARGUMENT;
	std::error_code ec;
	// The error_code forms report failures without throwing. A directory is not fresh, so it goes
	// to AttachJournal and is not created over.
	bool fresh = !fs::exists(inJournalPath, ec) || (fs::is_regular_file(inJournalPath, ec) && fs::file_size(inJournalPath, ec) == 0);
	VError err = VE_OK;
	if (fresh)
		err = DBQzJournal::Create(inJournalPath, inBase->GetDataUUID());
	if (err == VE_OK)
		err = inBase->AttachJournal(inJournalPath, inBase->GetDataUUID());
	if (err == VE_OK)
		err = RecordJournalProperties(inBase, inJournalPath);
	// Undoes the attachment when the recording failed. The path comparison spares a journal
	// already running under another path when this one was refused.
	if (err != VE_OK && inBase->GetJournalPath() == inJournalPath)
		inBase->StopJournal();
	return err;
}

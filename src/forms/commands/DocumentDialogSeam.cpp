// The language's document dialogs shown as the program's "FileDialog".

#include "forms/dialogs/FileDialog.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DocumentDialogs.h"

#include <vector>

using namespace ulmo;

namespace {

class VFormDocumentDialogs : public IDocumentDialogs {
public:
	bool ChooseDocument(bool inForSaving, const VString& inKinds, VFilePath& outPath) override
	{
		// Cleared first, so a false return leaves no earlier path behind.
		outPath.Clear();
		std::vector<VFilePath> paths;
		// The front() below needs an element, so success with an empty list also counts as no
		// choice.
		if (!RunFileDialog(nullptr, VString(), inKinds, VString(), inForSaving ? kFileDialogSave : 0, paths, nullptr) || paths.empty())
			return false;
		outPath = paths.front();
		return true;
	}
};

void InstallDocumentDialogs(VLegacyLanguage&)
{
	// Static, because the slot receives its address and is used after this call returns.
	static VFormDocumentDialogs sDialogs;
	// Dialogs already installed are kept.
	if (!DocumentDialogsSlot().IsInstalled())
		DocumentDialogsSlot().Install(&sDialogs);
}

} // namespace

QZ_REGISTER_COMMAND_ROWS_WITH(DocumentDialogSeam, std::span<const CommandRow>(), &InstallDocumentDialogs);

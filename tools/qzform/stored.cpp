// qzform compile and copy: stored forms read from an application's "FOQz" resources.

#include "QzForm.h"
#include "StoredResources.h"

#include "database/application/FormServices.h"
#include "database/application/VQzDatabase_application.h"
#include "forms/layout/VLayoutDocument.h"
#include "platform/base/VFile.h"
#include "forms/layout/LayoutObjectIterator.h"
#include "forms/layout/VariableChecker.h"
#include "forms/layout/VariableVisitor.h"
#include "forms/lists/FormListBlock.h"
#include "runtime/text/MacText.h"
#include "platform/base/VProcess.h"
#include "platform/paint/VImage.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "widgets/painters/VI_Manager.h"

#include <cstdio>
#include <fstream>
#include <functional>

using namespace ulmo;

namespace {

// Takes a form's layout resource out of an application and compiles it to JSON, lists its
// variables, copies it to a file or draws it as a PNG. Compiling, listing and drawing go through
// WithStoredForm, which opens the whole application and passes the container, number and data to a
// lambda; copying opens just the resource file, through OpenStored and this struct. Each command
// gives the data to a VLayoutDocument and takes its output from there. A FORM that is not a number
// throws UsageError, while the failures tested here print to stderr and return 1.
struct StoredForm : qzform::StoredResources {
	MemHandle fData = nullptr;
	sLONG fNumber = 0;
};

} // namespace

// The whole text must be consumed: "12" gives 12, while "12a" stops with used at 2 against a size
// of 3 and throws.
sLONG qzform::StoredFormNumber(const std::string& inForm)
{
	size_t used = 0;
	sLONG number = 0;
	try {
		number = sLONG(std::stol(inForm, &used));
	} catch (const std::exception&) {
		// std::stol throws on text without digits and on a value too large for long; a zero count
		// turns both into the UsageError below.
		used = 0;
	}
	if (used == 0 || used != inForm.size())
		throw qzform::UsageError("FORM is the number of the form's FOQz resource, not " + inForm);
	return number;
}

bool qzform::StoredResources::Open(const std::string& inApplication, bool inReadOnly)
{
	VRefPtr<VFile> file(new VFile(VString(inApplication.c_str())), false);
	if (file->Exists())
		fStore = fManager.OpenDBQz(file.Get(), nullptr, inReadOnly);
	// Set just when a store was really opened for writing, so a read-only or failed open asks for
	// no flush.
	fFlush = !inReadOnly && fStore;
	if (!fStore)
		std::fprintf(stderr, "qzform: cannot open the resources of %s\n", inApplication.c_str());
	return fStore != nullptr;
}

namespace {

// The number is parsed first, so a malformed FORM throws before the file is touched. On success
// outForm holds the store, the number and the data together; the data handle comes from the store
// and is not disposed by the callers.
bool OpenStored(const std::string& inApplication, const std::string& inForm, StoredForm& outForm)
{
	outForm.fNumber = qzform::StoredFormNumber(inForm);
	if (!outForm.Open(inApplication, true))
		return false;
	int16_t err = 0;
	outForm.fData = outForm.fStore->GetResource(kFormLayoutResType, outForm.fNumber, &err);
	if (!outForm.fData) {
		std::fprintf(stderr, "qzform: no stored form %s (%d)\n", inForm.c_str(), int(err));
		return false;
	}
	return true;
}

// Forms by name: a table's through the form list the opened application keeps for it,
// project forms through the project form list the structure resource names ("PRQz" 0, its
// 32-bit value at offset 16).
void LocateInheritedForms(CPseudoResContainer* store, VLayoutDocument& ioDocument)
{
	// The lambda keeps the bare store pointer, so the container has to live as long as the
	// document may look forms up. Each failed lookup answers 0, which therefore means "no such
	// form".
	ioDocument.SetInheritedFormLocator([store](int16_t inTable, const VString& inName) -> int32_t {
		if (inTable != 0) {
			const VQzDatabase* database = VQzDatabase::GetHostDatabase();
			const IFormList* list = database ? database->GetTableFormList(inTable) : nullptr;
			return list ? list->GetFormIDByName(inName) : 0;
		}
		int16_t err = 0;
		MemHandle structure = store->GetResource(MakeOsType("PRQz"), 0, &err);
		// The four bytes of the list's number must lie inside the resource: with the offset at 16,
		// a structure shorter than 20 bytes is refused before it is read.
		if (!structure || GetMemHandleSize(structure) < int32_t(kProjectFormListOffset + 4))
			return 0;
		int32_t listID = GetFormRecordLong(reinterpret_cast<const uBYTE*>(*structure), kProjectFormListOffset);
		MemHandle list = listID ? store->GetResource(kFormListResType, listID, &err) : nullptr;
		if (!list)
			return 0;
		const uBYTE* block = reinterpret_cast<const uBYTE*>(*list);
		FormListShape shape = ReadFormListShape(block, size_t(GetMemHandleSize(list)));
		for (int32_t i = 0; i < shape.fCount; ++i) {
			// Records follow the header at a fixed stride, so record 2 starts at the header size
			// plus twice the record size.
			const uBYTE* record = block + kFormListHeaderSize + size_t(i) * kFormRecordSize;
			VString name;
			// The name is a length byte followed by Mac characters. The length is capped at
			// kFormNameLength so that a bad byte can't draw the rest of the record into the name.
			CopyMacTextToString(record + 1, std::min<int32_t>(record[0], int32_t(kFormNameLength)), name);
			if (name == inName)
				return GetFormRecordLong(record, kFormRecordIDOffset);
		}
		return 0;
	});
}

// The work on the stored form's data, the application opened as the program opens it (its
// structure known: a field object names a table and field that exist or not); 1 when the
// application does not open or holds no such form.
using StoredWork = std::function<int(CPseudoResContainer* inResources, sLONG inNumber, MemHandle inData)>;
// The work's return value becomes the command's result. The data handle is lent to the work, which
// must not dispose it, and the work runs inside RunInApplication's callback, while the application
// is open.
int WithStoredForm(const std::string& inApplication, const std::string& inForm, const StoredWork& inWork)
{
	const sLONG number = qzform::StoredFormNumber(inForm);
	return qzform::RunInApplication(inApplication, std::string(), [&](VQzDatabase_application_impl* inDatabase, VDBLanguageContext*, VDBQzTableProxy*) {
		CPseudoResContainer* resources = inDatabase->GetResourceContainer();
		int16_t err = 0;
		// With no container err stays 0, so the message below then ends in "(0)".
		MemHandle data = resources ? resources->GetResource(kFormLayoutResType, number, &err) : nullptr;
		if (!data) {
			std::fprintf(stderr, "qzform: no stored form %s (%d)\n", inForm.c_str(), int(err));
			return 1;
		}
		return inWork(resources, number, data);
	});
}

} // namespace

int qzform::CompileStored(const std::string& inApplication, const std::string& inForm, std::ostream& outStream)
{
	return WithStoredForm(inApplication, inForm, [&](CPseudoResContainer* inResources, sLONG inNumber, MemHandle inData) {
		VLayoutDocument document(inResources, inNumber);
		MemHandle record = nullptr;
		if (!document.BuildRuntimeFormRecord(inData, record)) {
			std::fprintf(stderr, "qzform: the stored form %s does not compile (%d)\n", inForm.c_str(), int(document.GetLastError()));
			return 1;
		}
		// The JSON is built from the record's contents, so it has to be written before the record
		// is disposed.
		outStream << FormRecordToJSON(record).dump(1, '\t') << "\n";
		DisposeFormHeaderRecord(record);
		return 0;
	});
}

namespace {

// Each declaration as one JSON object; the field's reference in the Mac character set.
struct VariableListing : VariableVisitor, VariableChecker {
	nlohmann::ordered_json fList = nlohmann::ordered_json::array();
	// Reads a Pascal string: the bytes 3, 'A', 'b', 'c' give "Abc". The result is UTF-8 whichever
	// character set the source was in, as the JSON needs.
	static std::string Text(const uint8_t* inPascal, bool inMac)
	{
		VString text;
		if (inMac)
			CopyMacTextToString(inPascal + 1, inPascal[0], text);
		else
			text.FromUTF8(reinterpret_cast<const char*>(inPascal + 1), inPascal[0]);
		return text.ToUTF8();
	}
	void DeclareVariable(int32_t inIndex, int32_t inKind, const uint8_t* inName, int32_t inTable, int32_t inField, int32_t inCategory, int32_t inMethod, const uint8_t* inObjectName,
		int32_t inIconCode) override
	{
		// A table or field number other than 0 marks a field reference, whose name is decoded as
		// Mac text; with both 0 the name is read as UTF-8.
		const bool field = inTable != 0 || inField != 0;
		fList.push_back({ { "index", inIndex }, { "kind", inKind }, { "name", Text(inName, field) }, { "table", inTable }, { "field", inField }, { "category", inCategory },
			{ "method", inMethod }, { "object", Text(inObjectName, false) }, { "icon", inIconCode } });
	}
	// List box declarations arrive here and join the same array as the form's own, in call order;
	// the "listBox" key tells them apart.
	bool AddVariable(void*, int32_t inScope, const VString& inName, int32_t, int32_t, int32_t inType, int32_t inEntryReference, const VString& inObjectName, int32_t inKindFlags) override
	{
		fList.push_back({ { "listBox", inObjectName.ToUTF8() }, { "scope", inScope }, { "name", inName.ToUTF8() }, { "type", inType }, { "entry", inEntryReference }, { "flags", inKindFlags } });
		return true;
	}
};

} // namespace

int qzform::VariablesStored(const std::string& inApplication, const std::string& inForm, std::ostream& outStream)
{
	return WithStoredForm(inApplication, inForm, [&](CPseudoResContainer* inResources, sLONG inNumber, MemHandle inData) {
		VLayoutDocument document(inResources, inNumber);
		if (!document.ReadFormData(inData, -1)) {
			std::fprintf(stderr, "qzform: the stored form %s does not read (%d)\n", inForm.c_str(), int(document.GetLastError()));
			return 1;
		}
		VariableListing listing;
		// One object serves as both visitor and checker, which is what puts both kinds of
		// declaration into a single list. The form data must have been read before this call.
		document.DeclareVariables(listing, listing, nullptr);
		outStream << listing.fList.dump(1, '\t') << "\n";
		return 0;
	});
}

int qzform::CopyStored(const std::string& inApplication, const std::string& inForm, const std::string& inOut)
{
	// Declared first so that it is destroyed last, after the document and the opened resources.
	VProcess program;
	StoredForm form;
	if (!OpenStored(inApplication, inForm, form))
		return 1;
	VLayoutDocument document(form.fStore, form.fNumber);
	if (!document.ReadFormData(form.fData, -1)) {
		std::fprintf(stderr, "qzform: the stored form %s does not read (%d)\n", inForm.c_str(), int(document.GetLastError()));
		return 1;
	}
	MemHandle out = NewMemHandle(0);
	// The layout is built completely in memory before the output file is opened, so a form that
	// can't be written back leaves an existing file at inOut untouched.
	bool written = out && document.WriteLayoutIFF(out, true);
	if (!written) {
		std::fprintf(stderr, "qzform: the stored form %s cannot be written back (%d)\n", inForm.c_str(), int(document.GetLastError()));
		DisposeMemHandle(out);
		return 1;
	}
	std::ofstream file(inOut, std::ios::binary);
	file.write(*out, GetMemHandleSize(out));
	DisposeMemHandle(out);
	// A failed open also leaves the stream in a failed state and turns the write into a no-op, so
	// this test catches it too.
	if (!file) {
		std::fprintf(stderr, "qzform: cannot write %s\n", inOut.c_str());
		return 1;
	}
	return 0;
}

int qzform::RenderStored(const RenderOptions& inOptions)
{
	return WithStoredForm(inOptions.fApplication, inOptions.fForm, [&](CPseudoResContainer* inResources, sLONG inNumber, MemHandle inData) {
		VLayoutDocument document(inResources, inNumber);
		// The locator and the display mode are set before the data is read, so that they are
		// already in force while the form loads.
		LocateInheritedForms(inResources, document);
		document.SetDisplayMode(inOptions.fDisplayMode);
		if (!document.ReadFormData(inData, -1)) {
			std::fprintf(stderr, "qzform: the stored form %s does not read (%d)\n", inOptions.fForm.c_str(), int(document.GetLastError()));
			return 1;
		}
		// An empty selection draws the form without restricting it to selected objects.
		bool selectedOnly = !inOptions.fSelection.empty();
		for (const std::string& name : inOptions.fSelection) {
			bool found = false;
			// Page 0 is searched along with the others, and the search goes on after a match:
			// objects that share a name are all selected, on whichever pages they stand.
			for (int32_t page = 0; page < document.GetPageList()->CountPages(); ++page) {
				const LayoutObjectChain& chain = document.GetPageList()->GetPage(page);
				// front() on an empty chain is undefined, so an empty page gives the iterator a
				// null start instead.
				for (LayoutObjectIterator it(chain.empty() ? nullptr : chain.front().get(), false, true, false); it.GetCurrent(); it.Next()) {
					if (it.GetCurrent()->GetName().ToUTF8() == name) {
						it.GetCurrent()->SetSelected(true);
						found = true;
					}
				}
			}
			if (!found) {
				std::fprintf(stderr, "qzform: no object %s\n", name.c_str());
				return 1;
			}
		}
		// Variables draw as their widgets, through the screen painter.
		VI_Manager::Create();
		VRefPtr<VImage> picture = document.RenderPicture(selectedOnly, inOptions.fPage, true, true, nullptr, int16_t(inOptions.fMargin));
		// The manager is taken down before the picture is tested, so the error returns below need
		// no cleanup of their own.
		VI_Manager::Destroy();
		if (!picture) {
			std::fprintf(stderr, "qzform: the picture is empty\n");
			return 1;
		}
		if (picture->WritePNGFile(VString(inOptions.fOut.c_str())) != VE_OK) {
			std::fprintf(stderr, "qzform: cannot write %s\n", inOptions.fOut.c_str());
			return 1;
		}
		return 0;
	});
}

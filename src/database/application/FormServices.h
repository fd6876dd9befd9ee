#pragma once

// What the database object asks of the forms area: form lists (the project's and one per
// table), layout documents, and the design notifier told of deleted forms. The forms area
// installs its services at start-up; until then the slot answers with lists that hold no form.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"
#include "runtime/memory/MemHandles.h"

#include <functional>
#include <memory>
#include <vector>

class CPseudoResContainer;
class VQzDatabase;
class VQzUserLock;
namespace ulmo {
class VFolder;
}

class IFormList;
class VDBQzTableProxy;
class VJSONForm;

// What a form list entry says of a form: its name (a Pascal string), its markers (slot 0
// footer, 1 header, 2 body, 3 to 12 breaks, 13 to 22 further headers) and their counts, the
// form method's code resource, a flag, a kind value and the list option byte a list form
// context takes (1 unless a stored form gives another).
struct FormInfoRecord {
	ulmo::uBYTE fName[32];
	ulmo::sWORD fMarkers[23];
	ulmo::sWORD fBreakCount;
	ulmo::sWORD fHeaderCount;
	ulmo::sLONG fMethodID;
	ulmo::sWORD fFlag;
	ulmo::sWORD fKind;
	ulmo::uBYTE fListOption = 1;
};

// One form: its name, the id of its stored layout ("FOQz") and of its form method ("CCQz";
// 0 for none). A form described in JSON keeps its VJSONForm, which gives a new header record
// each time the form's description is needed; such a form is reference counted (a copy
// starts with a count of its own).
struct VFormInfo : public ulmo::IRefCountable {
	VFormInfo();
	// A JSON form's information (the form retained); list and table are borrowed.
	VFormInfo(IFormList* inList, VDBQzTableProxy* inTable, const FormInfoRecord& inRecord, VJSONForm* inForm);
	VFormInfo(const VFormInfo& inOther);
	VFormInfo& operator=(const VFormInfo& inOther);
	~VFormInfo() override;

	void GetName(ulmo::VString& outName) const { outName = fName; }
	VJSONForm* GetJSONForm() const;
	// A new form header record (the caller disposes of it with DisposeFormHeaderRecord);
	// null without a JSON form or without a page.
	MemHandle BuildFormHeader() const;
	// Calls inVisit with each object of the form's header record, page by page in their order:
	// its name (null when it has none) and its object method's id (0 for none), until inVisit
	// answers false. False when there is no header record.
	bool VisitObjects(const std::function<bool(const ulmo::VString* inName, ulmo::sLONG inMethodID)>& inVisit) const;
	// The form's layout as a new form record (the caller disposes of it): a JSON form's from
	// its description (the variant ignored), a stored form's through the database's
	// LoadFormLayout (the variant's layout for a variant id other than 0). With
	// inResolveInheritance the inherited forms' pages 0 and 1 are joined in front of page 0.
	// Null when it cannot be loaded.
	MemHandle LoadLayout(ulmo::sLONG inVariantID, bool inResolveInheritance) const;
	// Whether both designate one form: one stored form (one list, one identifier), or one file
	// form (its name in one folder).
	bool IsSameForm(const VFormInfo& inOther) const;
	// The database of the form's list or description; null when none.
	VQzDatabase* GetDatabase() const;
	// The stored form type (0 untyped, 1 and 3 detail forms, 2 and 4 list forms ...).
	ulmo::sWORD GetFormType() const { return fRecord.fKind; }
	// Whether the form is shown in the lists of forms offered to users.
	bool IsListed() const { return fListed; }
	// "[Table].name" for a table form, the name alone else; " (database)" follows for a form
	// of a database that is neither the host nor the current one.
	void GetDisplayName(ulmo::VString& outName) const;
	// String 1 (inFirst) or 3 of list 36, then the bracketed table name of a table form, then
	// the name.
	void GetPathText(bool inFirst, ulmo::VString& outText) const;
	// Retained: a file form's folder, else the database's forms folder (special folder 43);
	// null when neither exists.
	ulmo::VFolder* GetFolder() const;
	// Whether the current process's user may use (access group) or edit (design group) the
	// form: granted for no group, else the users and groups layer's answer, which refuses
	// until that layer is built.
	bool CheckAccess() const;
	bool CheckDesignAccess() const;
	// The form's stored page setup becomes the process-wide current print record (the
	// previous one disposed of); false, nothing changed, for a form without a stored list
	// record or when memory runs out.
	bool MakeCurrentPrintRecord() const;

	ulmo::VString fName;
	ulmo::sLONG fID = 0;
	ulmo::sLONG fMethodID = 0;
	IFormList* fFormList = nullptr;
	VDBQzTableProxy* fTable = nullptr;
	FormInfoRecord fRecord{};
	// The design and access groups as the form's information shows them (1 to 15000 in
	// magnitude moved 15000 further from zero), and whether it is listed to users.
	ulmo::sLONG fDesignGroup = 0;
	ulmo::sLONG fAccessGroup = 0;
	bool fListed = true;

private:
	VJSONForm* fJSONForm = nullptr; // retained
};

// A form's name as users see it (VFormInfo::GetDisplayName); any of database and table may be
// null.
void BuildFormDisplayName(const VQzDatabase* inDatabase, const VDBQzTableProxy* inTable, const ulmo::VString& inName, ulmo::VString& outName);

// A form list, stored under its resource id (0: held in memory only).
class IFormList {
public:
	virtual ~IFormList() = default;
	virtual ulmo::sLONG GetID() const = 0;
	// The forms in stored order.
	virtual std::vector<VFormInfo> GetForms() const = 0;
	virtual bool GetFormInfoByID(ulmo::sLONG inFormID, VFormInfo& outForm) const = 0;
	// 0 when no form has the name.
	virtual ulmo::sLONG GetFormIDByName(const ulmo::VString& inName) const = 0;
	// Adds the form (its layout and method stay where they are) under the name.
	virtual bool AddForm(const VFormInfo& inForm, const ulmo::VString& inName) = 0;
	// Removes the form's entry; the lock covers the list and the form.
	virtual bool RemoveForm(ulmo::sLONG inFormID, VQzUserLock* inLock) = 0;
	// Brings the stored list to the current format.
	virtual bool Upgrade() = 0;
};

// A form's layout as the form editor keeps it.
class IFormLayoutDocument {
public:
	virtual ~IFormLayoutDocument() = default;
	virtual bool Load() = 0;
	virtual bool SaveInCurrentFormat() = 0;
	virtual ulmo::sLONG CountPages() const = 0;
	// The object methods of page n (1-based), added to the vector.
	virtual void GetObjectMethodIDs(ulmo::sLONG inPage, std::vector<ulmo::sLONG>& ioIDs) const = 0;
	virtual void ReleasePageObjects(ulmo::sLONG inPage) = 0;
};

class IFormServices {
public:
	virtual ~IFormServices() = default;
	// The list stored under the id; null when it cannot be read.
	virtual std::unique_ptr<IFormList> LoadFormList(VQzDatabase& inDatabase, ulmo::sLONG inID) = 0;
	// A list held in memory over a stored block (the dialog database's, built from its
	// chain's forms); null when the block is damaged.
	virtual std::unique_ptr<IFormList> BuildFormList(VQzDatabase& inDatabase, const std::vector<ulmo::uBYTE>& inBlock) = 0;
	// A new empty list, stored under a new id when the structure can be written (else id 0);
	// null when it cannot be made.
	virtual std::unique_ptr<IFormList> NewFormList(VQzDatabase& inDatabase, bool inProjectList) = 0;
	// The layout of the form (table 0 for a project form), not loaded yet; null without one.
	virtual std::unique_ptr<IFormLayoutDocument> OpenLayoutDocument(VQzDatabase& inDatabase, ulmo::sWORD inTable, ulmo::sLONG inFormID) = 0;
	// A project form described in a file, named by its path from the project folder
	// ("Forms/Entry.json"); false when there is none.
	virtual bool LoadProjectForm(VQzDatabase& inDatabase, VDBQzTableProxy* inTable, const ulmo::VString& inPath, VFormInfo& outForm) = 0;
	// The form record compiled from stored layout data (resource inNumber of the container,
	// held by the caller); null when the data is not a layout that compiles.
	virtual MemHandle BuildFormLayout(VQzDatabase& inDatabase, CPseudoResContainer* inContainer, ulmo::sLONG inNumber, MemHandle inData) = 0;
};

VServiceSlot<IFormServices>& FormServicesSlot();

// Told of the design objects deleted from the database (the design tools' views).
class IDesignNotifier {
public:
	virtual ~IDesignNotifier() = default;
	virtual void FormDeleted(VQzDatabase& inDatabase, ulmo::sWORD inTable, ulmo::sLONG inFormID) = 0;
};

// Resource types of a form's stored parts.
constexpr ulmo::uLONG kFormListResType = ulmo::MakeOsType("TFQz");
constexpr ulmo::uLONG kFormLayoutResType = ulmo::MakeOsType("FOQz");
// The forms listed for an upgrade to the current format: 32-bit form ids, "FOV5" id 1.
constexpr ulmo::uLONG kFormsToUpgradeResType = ulmo::MakeOsType("FOV5");
// A stored form list: a 12-byte header (count, current input and output form), then a
// 282-byte record a form (a Pascal name of at most 31 characters first). A new list is the
// header and room for one record, zero-filled.
constexpr size_t kFormListHeaderSize = 12;
constexpr size_t kFormRecordSize = 282;
constexpr size_t kFormNameLength = 31;
constexpr size_t kNewFormListSize = kFormListHeaderSize + kFormRecordSize;
// Where the structure resource "PRQz" keeps the id of the project form list (0: none).
constexpr size_t kProjectFormListOffset = 16;

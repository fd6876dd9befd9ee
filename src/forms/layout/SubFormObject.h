#pragma once

// A subform area: the forms it shows (a list form with its detail form, or a page form), its
// table, options, double-click actions, selection mode, events, method and data source.

#include "forms/layout/LayoutObject.h"
#include "forms/records/FormRecords.h"
#include "forms/records/SubformFlags.h"

#include <memory>

class VDBQzTableProxy;
struct VFormInfo;

class SubFormObject : public LayoutObject {
public:
	// Out of line: the loaded subform's document (fSubDocument) is a complete type only there.
	explicit SubFormObject(const LayoutObjectKind& inKind);
	~SubFormObject() override;

	uint16_t GetFlags() const { return fFlags; }
	int16_t GetTableReference() const { return fTable; }
	const ulmo::VString& GetDetailForm() const { return fDetailForm; }
	const ulmo::VString& GetListForm() const { return fListForm; }
	const ulmo::VString& GetDataSource() const { return fDataSource; }
	const ulmo::VString& GetRowAction() const { return fRowAction; }
	const ulmo::VString& GetEmptyAreaAction() const { return fEmptyAction; }
	int32_t GetSelectionMode() const { return fSelectionMode; }
	const EventSet& GetEvents() const { return fEvents; }
	EventSet* GetEventMask() override { return &fEvents; }
	bool CanHaveMethod() const override { return true; }
	int32_t GetMethodNumber() const override { return fMethod; }
	// The flags and actions of a word of the older formats.
	void ConvertOldFlags(uint16_t inWord);

	// The rectangle, the name, the painter code, the border style, the flags word, the table
	// reference, the detail and list form names (Mac character set), then, while the chunk
	// has data left: the sizing, fit, level and visibility bytes; the action codes and the
	// selection mode; the hidden and extra bytes; the vertical bar byte; the method; the data
	// source (UTF-16); the event mask; the type hint.
	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override;
	// The record BuildRuntimeObject would make for the chunk's object, from the chunk's bytes
	// (CompileObjectChunk).
	[[nodiscard]] static int32_t CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord);
	void ResetForChunk() override;
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override;
	// 48 bytes: the rectangle, the older flags word, the table reference and the two names.
	int32_t ReadBinary(const uint8_t* inData, int32_t inRemaining) override;
	MemHandle BuildRuntimeObject() const override;
	// The name of the form shown: the detail form for a page subform, when asked for or when
	// the list form's name is empty; else the list form.
	const ulmo::VString& GetShownFormNameRef(bool inDetail = false) const;
	// The table the reference names in the host database: -n table n, +n the subtable of field
	// n of the document's table; null for 0 or one the structure lacks.
	VDBQzTableProxy* GetTableProxy() const;
	// The number of that table: for a negative reference its table number (whether or not the
	// structure has it), for a positive one its subtable's; 0 for none.
	int16_t GetShownTableNumber() const;
	// The document of the form shown, read the first time it is asked for: a page subform's
	// detail form (a project form without a table), a list subform's form of its table when
	// that is not the document's own; null when there is none or it would show a form inside
	// itself.
	const VLayoutDocument* LoadSubDocument() const;
	// The shown form's page 1 (with page 0) drawn from the rectangle's top-left corner and
	// clipped to it, or, without one, item 46 of list 8021 when a list subform's table is
	// missing or the form's own, item 47 when the form shown is not found; the visible scroll
	// bars along its right and bottom edges; its border, or a plain frame without a border
	// style.
	void Draw(ulmo::VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const override;
	// The list 8021 item Draw shows without a document: 0 for none.
	int32_t GetMissingFormMessage() const;
	// The host database's information of the form shown (the detail form when asked): of the
	// referenced table's forms, of the project forms for a page subform; false for none.
	bool GetShownFormInfo(VFormInfo& outForm, bool inDetail = false) const;
	// The size that fits the form shown: its height at least the detail limit d and d - h + 59
	// (h the header limit) and, for d != h, whole rows below the header; its width the right
	// edge of the shown form's objects. The rectangle's own size for what is not shown.
	void GetSize(int16_t& outWidth, int16_t& outHeight) const;
	// With the fit flag set, the rectangle takes that size from its corner.
	void SnapSize();
	// The shown forms; each forgets the sub-document and snaps the size.
	void SetListFormName(const ulmo::VString& inName);
	void SetDetailFormName(const ulmo::VString& inName);

	int32_t HasProperty(int32_t inNumber) const override;
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;

private:
	void SetActionsFromCodes();
	// The rectangle BuildRuntimeObject gives: snapped when the fit flag is set.
	MacRect GetSnappedRect() const;
	void ForgetSubDocument();
	mutable std::unique_ptr<VLayoutDocument> fSubDocument;
	mutable bool fSubDocumentLoaded = false;

	ulmo::VString fDetailForm;
	ulmo::VString fListForm;
	ulmo::VString fDataSource;
	uint8_t fTypeHint = 0;
	uint16_t fFlags = 0;
	int16_t fTable = 0;
	uint8_t fFit = 0;
	uint8_t fVisibility = 0;
	uint8_t fHidden = 0;
	uint8_t fExtraByte = 0;
	uint8_t fRowCode = 0;
	uint8_t fEmptyCode = 0;
	ulmo::VString fRowAction;
	ulmo::VString fEmptyAction;
	int32_t fSelectionMode = 0;
	EventSet fEvents;
	int32_t fMethod = 0;
};

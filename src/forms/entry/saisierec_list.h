#pragma once

// The data-entry context of a list form: at once a saisierec (focus, events, actions,
// window) and a VFormListContext (rows of records, list drawing), over one form context in
// list mode. The selection commands run it as an input over a table's current selection.

#include "forms/entry/saisierec.h"
#include "forms/lists/VFormListContext.h"

class VDBQzTableProxy;
class VQzDatabase;

class saisierec_list : public VFormListContext, public saisierec {
public:
	saisierec_list(VQzDatabase* inDatabase, VDBLanguageContext* inLanguageContext, VDBQzTableProxy* inTable);
	~saisierec_list() override;

	// The row's record becomes the current record (modifiable when inModifiable), then
	// onOpenDetail; shown again when the event moved to another record.
	bool LoadRowRecord(int32_t inRow, bool inModifiable, bool inNotify) override;
	bool ShowRow(int32_t inRow) { return LoadRowRecord(inRow, fModify, true); }
	// A new current record for the detail, then onOpenDetail.
	bool CreateRecord(bool inNotify) override;
	saisierec* GetSaisierec() const override { return const_cast<saisierec_list*>(this); }
	bool IsModify() const { return fModify; }
	bool IsEntryModifying() const override { return fModify; }
	void SetModify(bool inModify) { fModify = inModify; }

private:
	bool fModify = false;
};

// The table's current selection entered as a list of its output form (the input form
// directly for a selection of one record unless inAlwaysList); true when the input ended
// accepted. Without a window the language error -9909, false.
bool RunSelectionInput(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, bool inModify, bool inAlwaysList, bool inScrollBars, int32_t inSelectionMode, uint8_t inOption);

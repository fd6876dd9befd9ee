#pragma once

// What a list of a table's records answers to its owners (the data-entry context, the subform
// object, the list box over a table's records): its rows are positions of the table context's
// selection; a row's record may be loaded, opened in the input form or deleted.

#include <cstdint>

class VDBTableContext;
class VFormObject;
class saisierec;

class IListContext {
public:
	virtual ~IListContext() = default;

	// The row's record becomes the current record; false when the kind does not load rows.
	virtual bool LoadRowRecord(int32_t inRow, bool inModifiable, bool inNotify) = 0;
	// A new current record for the list's table; false when the kind makes none.
	virtual bool CreateRecord(bool inNotify) = 0;
	virtual saisierec* GetSaisierec() const = 0;
	virtual VDBTableContext* GetTableContext() const = 0;
	// The enclosing subform object; null when the list is not inside one.
	virtual VFormObject* GetSubformObject() const = 0;
	// The row's record shown in the input form (modifiable when openEditable is set).
	virtual bool OpenRowRecord(int32_t inRow, int32_t inExtra) = 0;
	// A new record shown in the input form, always modifiable.
	virtual bool OpenNewRecord(int32_t inExtra) = 0;
	// Follows the table context; with inRecompute the content height is computed again.
	virtual bool Refresh(bool inRecompute) = 0;
	virtual bool DeleteRowRecord(int32_t inRow) = 0;
	virtual int32_t NotifyOpenDetail() = 0;
	virtual int32_t NotifyCloseDetail() = 0;

	bool IsOpenEditable() const { return fOpenEditable != 0; }
	void SetOpenEditable(bool inEditable) { fOpenEditable = inEditable ? 1 : 0; }

protected:
	uint8_t fOpenEditable = 1;
};

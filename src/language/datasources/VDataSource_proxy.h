#pragma once

// A short-lived accessor, usually on the stack, over the value of a data source: a read works
// in the cell where the source keeps the value when it keeps one (PeekValue), else on a copy
// loaded once into the accessor's cache; a change works on the cache, loaded first, which is
// written back when the accessor is flushed or ends. The loaded cache is a copy, so anything
// changed in it (modified, or its contents changed in place) goes back whole with notify and
// hand-over (mode 3). An accessor made from a kind owns its value and is never written anywhere; one made
// over a cell its owner keeps works in that cell and writes nothing back.

#include "language/datasources/VDataSource.h"

class VDataSource_proxy {
public:
	// The same data source as the model, with an empty cache.
	VDataSource_proxy(const VDataSource_proxy& inModel);
	VDataSource_proxy& operator=(const VDataSource_proxy&) = delete;
	// A value of its own: the kind's empty value (a fixed-width text of the length).
	VDataSource_proxy(uBYTE inKind, int16_t inLength);
	// A variable of the context (flags 4).
	VDataSource_proxy(VDBLanguageContext* inContext, uint8_t inScope, const ulmo::VString& inName);
	VDataSource_proxy(VDBLanguageContext* inContext, uint8_t inScope, const uBYTE* inPascalName);
	// A parameter cell of tokenized code: a literal (a value source over the cell), a
	// variable reference, or a method parameter reference (the frame's parameter); any other
	// cell gives no data source.
	VDataSource_proxy(VDBLanguageContext* inContext, LanguageValue& ioParameterCell);
	// Retains the source (may be null).
	explicit VDataSource_proxy(VDataSource* inSource);
	// Works in the owner's cell, which outlives the accessor.
	explicit VDataSource_proxy(LanguageValue& ioOwnersCell);
	// Flushes (a failure is pushed on the task's error context), releases the source, frees a
	// value of its own.
	virtual ~VDataSource_proxy();

	// The source's value into the cache: 0, or the source's code (-1 without source).
	int32_t Load();
	// Writes a changed cache back (mode 3) and tells the source of in-place changes; the cache
	// is emptied whatever the write's outcome. 0 when nothing was written, else the write's code.
	int32_t Flush();
	// Flush, then the source's value.
	int32_t GetValue(LanguageValue& outCell);
	// Flush, then the source's write.
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode);
	// The value of its own, moved into the cell (-5 for an accessor over a source).
	int32_t TakeValue(LanguageValue& outCell);
	// The cache's kind when loaded, else the source's.
	uBYTE GetValueKind(int16_t* outLength);
	bool CanChangeKind();

	VDataSource* GetDataSource() const { return fSource; }
	bool IsLoaded() const { return fLoaded; }
	bool IsModified() const { return fModified; }
	bool IsContentsChanged() const { return fContentsChanged; }
	bool OwnsValue() const { return fOwnsValue; }

protected:
	// The cache, loaded first when it is not (kind 5 when the load fails).
	LanguageValue* Loaded();
	// The value for a read, never written: the cache when loaded; else the cell where the
	// source keeps the value, looked up for each read (no code may run between the look-up and
	// the read), so that reading an element copies no array; else the cache, loaded first.
	const LanguageValue& Read();
	// The cache without loading.
	LanguageValue& Cache() { return *fValue; }
	const LanguageValue& Cache() const { return *fValue; }
	// A change makes the cache the value, loaded or not (a value that could not be read is
	// replaced by what the change made).
	void MarkModified()
	{
		fModified = true;
		fLoaded = true;
	}
	void MarkContentsChanged()
	{
		fContentsChanged = true;
		fLoaded = true;
	}
	// The result, marking the cache modified when it is 0.
	int32_t Modified(int32_t inResult);
	int32_t ContentsChanged(int32_t inResult);

private:
	void InitCache();

	LanguageValue fCache;
	LanguageValue* fValue; // fCache, or the owner's cell
	VDataSource* fSource = nullptr; // retained
	bool fLoaded = false;
	bool fModified = false;
	bool fContentsChanged = false;
	bool fOwnsValue = false;
	bool fOwnersCell = false;
};

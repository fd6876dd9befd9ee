#pragma once

// One element of another source's value: an array element, a BLOB byte, a collection element
// or an object property. The element is given by a fixed index or, at each access, by an index
// source (a number, or for objects a property name); mode -1 designates the container's current
// element number itself, mode -2 the element at it. Collection mode reads and writes
// collections and objects; array writes are refused in it.

#include "language/datasources/VDataSource.h"

class VDataSource_element : public VDataSource {
public:
	static constexpr int32_t kModeIndex = 0;
	static constexpr int32_t kModeCurrentNumber = -1;
	static constexpr int32_t kModeCurrentElement = -2;

	// Retains the container and the index source (either may be null only as the factories
	// below allow: the container never).
	VDataSource_element(VDataSource* inContainer, int32_t inMode, int32_t inIndex, VDataSource* inIndexSource, bool inCollectionMode, uint32_t inFlags);
	VDataSource_element(const VDataSource_element& inModel);
	VDataSource_element& operator=(const VDataSource_element&) = delete;

	VDataSource* Clone() const override { return new VDataSource_element(*this); }
	// 0, the container's error, -7 out of range; a container of another kind reads undefined
	// with 0.
	int32_t GetValue(LanguageValue& outCell) override;
	// 0, -1 when the container cannot be read, -2 a kind refused, -7 out of range.
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	VDBLanguageContext* GetLanguageContext() override { return fContainer->GetLanguageContext(); }
	VDataSource* RetainParentSource() const override;
	void NotifyChanged() override { fContainer->NotifyChanged(); }
	uint32_t GetStamp() override;
	void SetExecutionFrame(calcblock* inFrame) override;
	// The container's formula with the element's index tokens.
	MemHandle MakeFormula() override;
	// With a fixed index (mode 0, not a collection): the container's pointer made into one
	// to the element; null otherwise.
	VQzPointer* MakePointer() override;

	// With an index source: its number and no name, or its text as the name and 0; without:
	// the fixed index and no name.
	int32_t GetIndexOrName(ulmo::VString& outName, bool& outHasName);
	int32_t GetMode() const { return fMode; }
	bool HasIndexSource() const { return fIndexSource != nullptr; }
	bool IsCollectionMode() const { return fCollectionMode; }

protected:
	~VDataSource_element() override;

private:
	// The element number of an array or BLOB: the current element (mode -2), the index source's
	// long, else the fixed index.
	int32_t ElementNumber(const LanguageValue& inContainer);
	// Keeps an object or pointer a read produced, so that it lives as long as the source.
	void KeepOwned(LanguageValue& ioCell);

	VDataSource* fContainer; // retained
	int32_t fMode;
	int32_t fIndex;
	VDataSource* fIndexSource; // retained, may be null
	bool fCollectionMode;
	LanguageValue fOwned;
};

// Mode 0 with a fixed index.
VDataSource_element* MakeElementSource(VDataSource* inContainer, int32_t inIndex, bool inCollectionMode, uint32_t inFlags);
VDataSource_element* MakeElementSourceByIndexSource(VDataSource* inContainer, VDataSource* inIndexSource, bool inCollectionMode, uint32_t inFlags);
// Mode -1 or -2.
VDataSource_element* MakeElementModeSource(VDataSource* inContainer, int32_t inMode, uint32_t inFlags);

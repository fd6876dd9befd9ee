#pragma once

// A web area: its variable, URL and progress variables, web engine, method access, method and
// events. Its "WEBV" chunk holds the rectangle (two longs), the name, the layout flags, the
// variable and URL variable (UTF-16), the bytes of properties 180 and 523 and the painter
// variant; a "WBVW" chunk after it holds the settings bag.

#include "forms/layout/LayoutObject.h"
#include "forms/records/FormRecords.h"

namespace ulmo {
class VValueBag;
}

constexpr int32_t kIFF_WBVW = MakeIFFID("WBVW");

class VLayoutWebView : public LayoutObject {
public:
	using LayoutObject::LayoutObject;

	const ulmo::VString& GetVariable() const { return fVariable; }
	const ulmo::VString& GetURLVariable() const { return fURLVariable; }
	const ulmo::VString& GetProgressVariable() const { return fProgressVariable; }
	int32_t GetWebEngine() const { return fEngine; }
	bool AllowsMethodAccess() const { return fMethodAccess; }
	int32_t GetMethodReference() const { return fMethod; }
	const EventSet& GetEvents() const { return fEvents; }
	// The variable, then "_progress" and "_url" after it; the system's engine, no access.
	void ApplyNewObjectDefaults();

	// The six keys ("url", "progression", "numProc", "scriptFlags", "useIntegratedWebkit",
	// "allowMethodAccess"); a missing text empties its field, a missing number or boolean
	// leaves it.
	void WriteSettings(ulmo::VValueBag& ioBag) const;
	void ReadSettings(const ulmo::VValueBag& inBag);
	// The "WBVW" chunk that follows the object's own.
	[[nodiscard]] int32_t ReadSettingsIFF(IFFContext& ioContext);

	[[nodiscard]] int32_t ReadIFF(IFFContext& ioContext) override;
	[[nodiscard]] int32_t WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const override;
	// Web areas have no older record.
	int32_t ReadBinary(const uint8_t*, int32_t) override { return -1; }
	// Its variable: kind 2 for an interprocess one, else 1; category 8, icon 16.
	void DeclareVariables(VariableVisitor& ioVisitor, int32_t inIndex) const override;
	MemHandle BuildRuntimeObject() const override;

	int32_t HasProperty(int32_t inNumber) const override;
	void GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const override;
	bool SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh) override;

private:
	ulmo::VString fURLVariable;
	ulmo::VString fProgressVariable;
	ulmo::VString fVariable;
	int32_t fEngine = 0;
	bool fMethodAccess = false;
	int32_t fMethod = 0;
	EventSet fEvents;
	uint8_t fByte523 = 0;
	int16_t fPainterVariant = 0;
};

#pragma once

// The change watches of one plug-in area: each watch (a notifier) carries the code its plug-in
// chose; checking the list reports the codes of the watches that saw a change to the
// plug-in's notification routine.

#include "plugins/entry/QzPluginAPI.h"

#include "database/access/VDBTableContext.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "language/datasources/VDataSource.h"

#include "platform/base/VRefCountable.h"

#include <cstdint>
#include <memory>
#include <vector>

class VDBLanguageContext;

class PlugInNotifier {
public:
	PlugInNotifier(int32_t inCode, int32_t inProcess)
		: fCode(inCode)
		, fProcess(inProcess)
	{}
	virtual ~PlugInNotifier() = default;
	int32_t GetCode() const { return fCode; }
	// Appends the code when the watched thing changed since the last check or refresh.
	virtual void Check(std::vector<int32_t>& ioCodes) = 0;
	// The present state counts as seen; whether it could be read.
	virtual bool Refresh() = 0;

protected:
	// Field and selection watches look only while their own process runs.
	bool IsOwnProcessRunning() const;

private:
	int32_t fCode;
	int32_t fProcess;
};

// A watch of a counter that moves with each change: a change is a counter other than the last
// one seen.
class PlugInStampNotifier : public PlugInNotifier {
public:
	using PlugInNotifier::PlugInNotifier;
	void Check(std::vector<int32_t>& ioCodes) override;
	bool Refresh() override;

protected:
	// The present counter; false when it cannot be read now (nothing is then seen).
	virtual bool ReadStamp(uint32_t& outStamp) const = 0;
	// The counter seen at creation.
	void SetStamp(uint32_t inStamp) { fStamp = inStamp; }

private:
	uint32_t fStamp = 0;
};

// A field of a table context's current record, by the record's change stamp of the field.
class PlugInFieldChangeNotifier final : public PlugInStampNotifier {
public:
	PlugInFieldChangeNotifier(int32_t inCode, int32_t inProcess, VDBTableContext* inTable, int16_t inField);

private:
	bool ReadStamp(uint32_t& outStamp) const override;
	ulmo::VRefPtr<VDBTableContext> fTable;
	int16_t fField;
};

// A table context's selection, by its selection stamp.
class PlugInSelChangeNotifier final : public PlugInStampNotifier {
public:
	PlugInSelChangeNotifier(int32_t inCode, int32_t inProcess, VDBTableContext* inTable);

private:
	bool ReadStamp(uint32_t& outStamp) const override;
	ulmo::VRefPtr<VDBTableContext> fTable;
};

// A variable found by name, by its change counter: an assignment or a new variable of that
// name counts; a variable that no longer exists reports nothing and keeps the last counter.
class PlugInVarChangeNotifier final : public PlugInStampNotifier {
public:
	PlugInVarChangeNotifier(int32_t inCode, int32_t inProcess, VDBLanguageContext* inContext, const ulmo::VString& inName, bool inInterprocess);

private:
	bool ReadStamp(uint32_t& outStamp) const override;
	ulmo::VRefPtr<VDataSource> fVariable;
};

class VPlugInNotifierList final : public IPluginAreaAttachment {
public:
	VPlugInNotifierList(QzAreaNotifyProc inRoutine, int16_t inPluginNumber)
		: fRoutine(inRoutine)
		, fPluginNumber(inPluginNumber)
	{}
	// The routine and the plug-in, not the notifiers.
	VPlugInNotifierList(const VPlugInNotifierList& inSource)
		: IPluginAreaAttachment()
		, fRoutine(inSource.fRoutine)
		, fPluginNumber(inSource.fPluginNumber)
	{}
	VPlugInNotifierList& operator=(const VPlugInNotifierList&) = delete;

	void AddNotifier(std::unique_ptr<PlugInNotifier> inNotifier) { fNotifiers.push_back(std::move(inNotifier)); }
	void SetRoutine(QzAreaNotifyProc inRoutine) { fRoutine = inRoutine; }
	QzAreaNotifyProc GetRoutine() const { return fRoutine; }
	int16_t GetPluginNumber() const { return fPluginNumber; }
	size_t CountNotifiers() const { return fNotifiers.size(); }

	// Deletes every notifier of the code, the others kept in order.
	void RemoveNotifiers(int32_t inCode);
	// Refresh on every notifier of the code; the last one's answer (false when none).
	bool RefreshNotifiers(int32_t inCode);
	// The codes of the notifiers that saw a change, in order; the routine is called with them
	// (in the plug-in's context, its faults contained) when there is any.
	std::vector<int32_t> CheckAndNotify(VDBLanguageContext* inOwner, int32_t inAreaReference);
	// CheckAndNotify for the area's list, when the object is a plug-in area that has one.
	static void CheckArea(VDBLanguageContext* inOwner, VFormObject* inObject);

private:
	QzAreaNotifyProc fRoutine;
	int16_t fPluginNumber;
	std::vector<std::unique_ptr<PlugInNotifier>> fNotifiers;
};

// The kind of running object each description gets: its row's class, or a generic object.

#include "forms/objects/VFormObject.h"
#include "language/datasources/VDataSource.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "widgets/painters/VI_Manager.h"

namespace {

// The position (percent of the track) past which a sweep starts again from the left.
constexpr ulmo::sLONG kSweepRestart = 200;

// Kinds whose behaviour comes with their own Parts: drawn by the painter of their class,
// no click and no focus.
class VFormObject_Generic final : public VFormObject {
public:
	using VFormObject::VFormObject;
	const char* GetClassName() const override { return "VFormObject"; }
	bool HitTest(int16_t, int16_t) const override { return false; }
	bool CanTakeFocus(int32_t, int32_t, const void*, bool) const override { return false; }
	// Indicators show their value on the range of their format; the other kinds their plain
	// widget.
	VIObj MakeWidgetPaintObject() const override
	{
		VIObj object = VFormObject::MakeWidgetPaintObject();
		if (object.fAppearance == kVIProgressIndicator || object.fAppearance == kVIRuler || object.fAppearance == kVIDial) {
			int32_t value = 0;
			if (fSource && fSource->GetLong(value) != 0)
				value = 0;
			(void)GetIndicatorRange(fThermo.fMinimum, fThermo.fMaximum);
			fThermo.fValue = value;
			// A progress indicator whose end is not known sweeps; an asynchronous one spins.
			const ulmo::sLONG mode = GetIndicatorMode();
			fThermo.fIndeterminate = mode >= 2;
			fThermo.fAsynchronous = mode == 3;
			object.fThermoInfo = &fThermo;
		}
		object.fScrollInfo = &fScroll;
		return object;
	}
	bool AnimateIndicator(ulmo::sLONG& outInterval) override
	{
		VI_Manager* painters = VI_Manager::Get();
		if (GetIndicatorMode() < 2 || !painters || !painters->GetScreenPainter().NextAnimationStep(fThermo, outInterval))
			return false;
		// The painter starts a sweep again once it has left the track when the object's value
		// is above 0; one at 0 goes round all the same once far past the end.
		if (fThermo.fIndeterminatePosition > kSweepRestart)
			fThermo.fIndeterminatePosition = 0;
		Invalidate();
		return true;
	}

private:
	mutable VI_ThermoRulerInfoBlock fThermo;
	mutable VI_ScrollBarInfoBlock fScroll{ 0, 100, 10, 0 };
};

} // namespace

std::unique_ptr<VFormObject> MakeGenericObject(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
{
	return std::make_unique<VFormObject_Generic>(inContext, inDescription, inPage, inSource);
}

std::unique_ptr<VFormObject> MakeFormObject(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
{
	const RecordHeader* header = GetRecordHeader(inDescription);
	const ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	const FormObjectKindRow* row = header ? FindFormObjectKind(header->fKind, record ? record->fObjectType : kNoVariableKind) : nullptr;
	return (row ? row->fMake : MakeGenericObject)(inContext, inDescription, inPage, inSource);
}

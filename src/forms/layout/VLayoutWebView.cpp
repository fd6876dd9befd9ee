/*
 * Holds one web area of a form and moves it between the chunks of a saved form, a settings bag,
 * numbered properties and the record a running form is built from. ReadIFF and WriteIFF carry the
 * placement, name, variable and URL variable; the progress variable, method, events, engine and
 * method access travel only in the bag chunk that WriteIFF puts after it and ReadSettingsIFF
 * reads. The order of fields in the two chunk methods must stay the same. SetProperty marks the
 * document as touched for the changes it makes itself.
 */
#include "forms/layout/VLayoutWebView.h"

#include "database/application/VQzDatabase.h"
#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutObjectUtilities.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/VariableVisitor.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/context/FormulaEntryPoints.h"
#include "platform/base/VValueBag.h"
#include "values/tokens/TokenFormat.h"

#include <vector>

using namespace ulmo;

void VLayoutWebView::ApplyNewObjectDefaults()
{
	// Both derived names are copied from the finished variable name before their suffix is added,
	// so an object named Web gets Web, Web_progress and Web_url. The method and the events stay as
	// they are.
	fVariable = GetName();
	fProgressVariable = fVariable;
	fProgressVariable.AppendCString("_progress");
	fURLVariable = fVariable;
	fURLVariable.AppendCString("_url");
	fEngine = 0;
	fMethodAccess = false;
}

void VLayoutWebView::WriteSettings(VValueBag& ioBag) const
{
	ioBag.SetString("url", fURLVariable);
	ioBag.SetString("progression", fProgressVariable);
	ioBag.SetLong("numProc", fMethod);
	VString flags;
	EventMaskToText(fEvents, flags);
	ioBag.SetString("scriptFlags", flags);
	ioBag.SetLong("useIntegratedWebkit", fEngine);
	ioBag.SetBool("allowMethodAccess", fMethodAccess);
}

void VLayoutWebView::ReadSettings(const VValueBag& inBag)
{
	if (!inBag.GetString("url", fURLVariable))
		fURLVariable.Clear();
	if (!inBag.GetString("progression", fProgressVariable))
		fProgressVariable.Clear();
	// One scratch number serves both keys; a field is assigned only when its own key is found, so
	// a value left from the first lookup can't reach the engine.
	sLONG number = 0;
	if (inBag.GetLong("numProc", number))
		fMethod = number;
	if (inBag.GetLong("useIntegratedWebkit", number))
		fEngine = number;
	bool access = false;
	if (inBag.GetBool("allowMethodAccess", access))
		fMethodAccess = access;
	VString flags;
	if (inBag.GetString("scriptFlags", flags))
		TextToEventMask(flags, fEvents);
}

int32_t VLayoutWebView::ReadSettingsIFF(IFFContext& ioContext)
{
	VRefPtr<VValueBag> bag;
	int32_t err = ReadBagChunk(ioContext, bag);
	// A read that gives no bag and no error leaves the current settings in place and still answers
	// 0.
	if (err == 0 && bag)
		ReadSettings(*bag);
	return err;
}

int32_t VLayoutWebView::ReadIFF(IFFContext& ioContext)
{
	// The words lie as top, left, bottom, right, two to a long. Without a swap 0x0014000A gives
	// top 10 from its low half and left 20 from its high half; with a swap the same corner arrives
	// as 0x000A0014, so the halves are taken the other way round.
	uint32_t halves[2];
	int32_t err = IFFReadLongs(ioContext, halves, 8);
	if (err == 0)
		err = ReadNameIFF(ioContext);
	uint8_t flags = 0;
	if (err == 0)
		err = IFFReadBytes(ioContext, &flags, 1);
	if (err != 0)
		return err;
	// Two longs of the rectangle's memory: their words change places in the other order.
	auto low = [](uint32_t inValue) { return int16_t(uint16_t(inValue & 0xFFFF)); };
	auto high = [](uint32_t inValue) { return int16_t(uint16_t(inValue >> 16)); };
	const bool swap = ioContext.fSwap;
	SetRect({ swap ? high(halves[0]) : low(halves[0]), swap ? low(halves[0]) : high(halves[0]), swap ? high(halves[1]) : low(halves[1]), swap ? low(halves[1]) : high(halves[1]) });
	SetResizingOptions(flags);
	// The chunk may end after the layout flags or after later members; fields that are missing
	// keep the values the object had.
	auto more = [&] { return IFFChunkBytesLeft(ioContext) > 0; };
	if (!more())
		return 0;
	if ((err = ReadIFFUnicodeString(ioContext, fVariable)) != 0 || (err = ReadIFFUnicodeString(ioContext, fURLVariable)) != 0)
		return err;
	if (more()) {
		uint8_t byte180 = 0;
		if ((err = IFFReadBytes(ioContext, &byte180, 1)) != 0)
			return err;
		// Only the middle one of the three layout bytes is stored here, so the other two are
		// fetched first and put back unchanged.
		uint8_t layout[3];
		GetLayoutBytes(layout);
		layout[1] = byte180;
		SetLayoutBytes(layout);
	}
	if (more() && (err = IFFReadBytes(ioContext, &fByte523, 1)) != 0)
		return err;
	if (more() && (err = IFFReadWords(ioContext, &fPainterVariant, 2)) != 0)
		return err;
	return 0;
}

int32_t VLayoutWebView::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	std::vector<uint8_t> data;
	const MacRect& r = GetRect();
	for (int16_t value : { r.fTop, r.fLeft, r.fBottom, r.fRight })
		AppendKindWord(data, value);
	WriteNameIFF(data);
	data.push_back(GetResizingOptions());
	WriteIFFUnicodeString(data, fVariable, false);
	WriteIFFUnicodeString(data, fURLVariable, false);
	uint8_t layout[3];
	GetLayoutBytes(layout);
	data.push_back(layout[1]);
	data.push_back(fByte523);
	AppendKindWord(data, fPainterVariant);
	int32_t err = IFFPutChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
	// The settings go in a second chunk, written only after the object's own succeeded; the
	// trailing chunks follow only when both did.
	if (err == 0) {
		VRefPtr<VValueBag> settings(new VValueBag, false);
		WriteSettings(*settings);
		err = WriteBagChunk(kIFF_WBVW, *settings, ioContext);
	}
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

MemHandle VLayoutWebView::BuildRuntimeObject() const
{
	MemHandle h = NewPlacedRecord(kRecordKindWebArea);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	record.fMethodReference = fMethod;
	record.fEvents = fEvents;
	record.fBorder = fPainterVariant;
	record.fParts->fVariableName = fVariable;
	record.fParts->SetEngineName(VString(fEngine != 0 ? "!webk" : "!webv"));
	VRefPtr<VValueBag> settings(new VValueBag, false);
	settings->SetString("progression", fProgressVariable);
	settings->SetString("url", fURLVariable);
	// The record gets the engine as 0 or 1, while WriteSettings keeps the number as it stands.
	settings->SetLong("useIntegratedWebkit", fEngine != 0 ? 1 : 0);
	settings->SetBool("allowMethodAccess", fMethodAccess);
	record.fParts->fBag = settings;
	return h;
}

int32_t VLayoutWebView::HasProperty(int32_t inNumber) const
{
	switch (inNumber) {
	case 249:
	case 250:
	case 386:
	case 391:
	case 416:
	case 534:
	case 536: return 0;
	// Method access answers 1 only with a nonzero engine, else -1; GetProperty gives its value in
	// both cases.
	case 591: return fEngine != 0 ? 1 : -1;
	default: return LayoutObject::HasProperty(inNumber);
	}
}

void VLayoutWebView::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	auto text = [&](const VString& inText) {
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = inText;
	};
	switch (inNumber) {
	case 241: text(fVariable); return;
	case 540: text(fURLVariable); return;
	case 541: text(fProgressVariable); return;
	case 563: outValue = VLayoutPropertyValue::Boolean(fEngine != 0); return;
	case 591: outValue = VLayoutPropertyValue::Boolean(fMethodAccess); return;
	default:
		// An event number that GetEventProperty refuses falls through to the base class, as do
		// numbers outside 417 to 423.
		if (inNumber >= 417 && inNumber <= 423 && GetEventProperty(fEvents, inNumber, outValue))
			return;
		LayoutObject::GetProperty(inNumber, outValue);
	}
}

bool VLayoutWebView::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	const bool on = ioValue.fKind == VLayoutPropertyValue::kBoolean ? ioValue.fBoolean : ioValue.fLong != 0;
	switch (inNumber) {
	case 241:
		fVariable = ioValue.fString;
		outRelayout = true;
		break;
	case 540: fURLVariable = ioValue.fString; break;
	case 541: fProgressVariable = ioValue.fString; break;
	case 563:
		fEngine = on ? 1 : 0;
		outRefresh = outRelayout = true;
		break;
	case 591: fMethodAccess = on; break;
	default:
		if (inNumber >= 417 && inNumber <= 423 && SetEventProperty(*this, fEvents, inNumber, ioValue, outRefresh))
			break;
		// The base class's answer is returned as it is, without the TouchDocument below.
		return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	}
	TouchDocument();
	return true;
}

void VLayoutWebView::DeclareVariables(VariableVisitor& ioVisitor, int32_t inIndex) const
{
	uint8_t name[256];
	// The token only decides the kind; the name handed on is the variable's own text.
	const uint8_t token = GetSingleTokenOfText(VQzDatabase::GetHostDatabase(), fVariable, nullptr, 0);
	StringToPascalUTF8(fVariable, name);
	uint8_t objectName[256];
	StringToPascalUTF8(GetName(), objectName);
	ioVisitor.DeclareVariable(inIndex, token == TokenInterprocessVariable ? 2 : 1, name, 0, 0, 8, fMethod, objectName, 16);
}

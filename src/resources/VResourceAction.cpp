/*
 * Turns a resource change into its stream form and back. HasDate and HasName derive the trailing
 * fields from the kind, so both directions must know the kind first and test the two in the same
 * order.
 */
#include "resources/VResourceAction.h"

#include "platform/base/VErrorCodes.h"

using namespace ulmo;

VError VResourceAction::WriteToStream(VStream& ioStream) const
{
	(void)ioStream.PutLong(fLeading);
	(void)ioStream.PutByte(uBYTE(fKind));
	(void)ioStream.PutWord(fContainer);
	(void)ioStream.PutLong(sLONG(fType));
	(void)ioStream.PutLong(fID);
	(void)ioStream.PutLong(fStamp);
	if (HasDate())
		(void)ioStream.PutValue(fDate, false);
	if (HasName())
		(void)ioStream.PutValue(fName, false);
	return ioStream.GetLastError();
}

VError VResourceAction::ReadFromStream(VStream& ioStream)
{
	fLeading = ioStream.GetLong();
	uBYTE kind = ioStream.GetByte();
	if (ioStream.GetLastError() != VE_OK)
		return ioStream.GetLastError();
	// Checked before the cast because HasDate and HasName rely on fKind. A kind of 6 leaves fKind
	// as it was, though fLeading is already replaced.
	if (kind < uBYTE(EResourceAction::kModify) || kind > uBYTE(EResourceAction::kDeleteAll))
		return VE_STREAM_BAD_DATA;
	fKind = EResourceAction(kind);
	fContainer = ioStream.GetWord();
	fType = ResType(ioStream.GetLong());
	fID = ioStream.GetLong();
	fStamp = ioStream.GetLong();
	// Fields the kind does not carry keep their former values when an action object is read into
	// again.
	if (HasDate())
		(void)ioStream.GetValue(fDate);
	if (HasName())
		(void)ioStream.GetValue(fName);
	return ioStream.GetLastError();
}

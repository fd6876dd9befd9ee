/*
 * Converts between the blob that a picture field stores and the language cell that holds the
 * picture. Both directions cast the stored value to VBlob, so they are only for fields that
 * IsPictureField accepts.
 */
#include "database/access/PictureFieldValues.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "platform/base/VBlob.h"
#include "platform/base/VErrorTry.h"
#include "platform/paint/VPictureValue.h"

#include <vector>

using namespace ulmo;

bool IsPictureField(VDBQzTableProxy* inTable, sWORD inField)
{
	sWORD length = 0;
	return inTable && GetFieldTypeAndLength(inTable, inField, &length, true) == LFT_PICTURE_VALUE;
}

void ReadPictureFieldCell(const VValueSingle& inStored, LanguageValue& outCell)
{
	VPicture picture;
	const auto& blob = static_cast<const VBlob&>(inStored);
	if (!inStored.IsNull() && blob.GetSize() > 0) {
		std::vector<uBYTE> bytes(blob.GetSize());
		if (blob.GetData(bytes.data(), bytes.size()) == VE_OK)
			picture.EncapsulateBlob(bytes.data(), bytes.size());
	}
	// A null or empty blob, or one whose bytes cannot be fetched, ends as a picture cell with a
	// null pointer.
	outCell.fKind = lkPicture;
	SetCellPointer(outCell, picture.IsEmpty() ? nullptr : new VPicture(picture));
}

VError StorePictureFieldCell(const LanguageValue& inCell, VValueSingle& ioStored)
{
	std::vector<uBYTE> bytes;
	if (const auto* picture = static_cast<const VPicture*>(GetCellPointer(inCell)))
		QZ_TRY(VPictureValue::GetStoredBytes(*picture, bytes));
	auto& blob = static_cast<VBlob&>(ioStored);
	QZ_TRY(blob.SetSize(bytes.size()));
	if (!bytes.empty())
		QZ_TRY(blob.PutData(bytes.data(), bytes.size()));
	// A cell without a picture is stored as a blob of size 0 that is not null.
	ioStored.SetNull(false);
	return VE_OK;
}

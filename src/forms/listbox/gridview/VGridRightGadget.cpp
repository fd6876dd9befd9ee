/*
 * Paints its whole area as an empty list header in its normal state.
 */
#include "forms/listbox/gridview/VGridRightGadget.h"

#include "platform/panes/VLookHelper.h"

using namespace ulmo;

void VGridRightGadget::DoDraw() { VLookHelper::DrawListHeader(*this, VRect::FromSize(0, 0, GetWidth(), GetHeight()), kPaintStatusNormal); }

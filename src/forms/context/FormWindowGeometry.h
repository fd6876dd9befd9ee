#pragma once

// A form window's memorized geometry as a whole: the file's object built from the form and
// its window, written on closing, and read back for the next opening.

#include "platform/base/VTypes.h"

class VFormContext;
class VFormGeometry;
class VQzDatabase;
struct GeometryRect;

namespace ulmo {
class VFile;
class VJSONObject;
class VWindow;
} // namespace ulmo

// A new object (the caller releases it): the objects' members (when the form memorizes its
// geometry or inForceObjects), the size rules, the window's content rectangle as "bounds"
// and the header's stamp. Without a window "bounds" is the context's form frame. A maximized
// window gives the rectangle it is restored to, "maximized", the maximized point and the
// area it was maximized in ("screen").
ulmo::VJSONObject* BuildFormGeometryJSON(const VFormContext& inContext, const ulmo::VWindow* inWindow, bool inForceObjects);
// Builds the object and writes it into the file; nothing without a file. Silent.
void SaveFormGeometry(const VFormContext& inContext, const ulmo::VWindow* inWindow, bool inForceObjects, const ulmo::VFile* inFile);
// The geometry of the file (the caller releases it) when its stamp is the one expected;
// null otherwise.
VFormGeometry* LoadFormGeometryFile(const ulmo::VFile* inFile, ulmo::uLONG inExpectedStamp);

// The opening of a form window with its geometry memorized: the context is told to save on
// closing, and the form's file is loaded with the loaded form's stamp. When it holds
// "bounds", they are the window's content rectangle to use (a fixed width or height stays
// the form's own, given in ioBounds) and the geometry is answered (the caller releases it);
// null, bounds unchanged, when nothing is to be restored.
VFormGeometry* OpenFormWindowGeometry(VFormContext& ioContext, GeometryRect& ioBounds);
// Once the window is made: the context takes the geometry when the form memorizes its
// geometry and the window's content has the restored size; whether it took it.
bool AttachFormWindowGeometry(VFormContext& ioContext, VFormGeometry* inGeometry, const ulmo::VWindow& inWindow, const GeometryRect& inBounds);
// The window closes: the geometry is saved when the context was told to (objects only for a
// form memorizing its geometry, or when forced).
void CloseFormWindowGeometry(const VFormContext& inContext, const ulmo::VWindow* inWindow, bool inForceObjects);

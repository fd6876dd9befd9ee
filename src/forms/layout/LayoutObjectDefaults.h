#pragma once

// The default objects of the form editor: for each kind one object whose attributes new
// objects of that kind take (a variable object's by its variable kind, 0 to 32; groups have
// none; a library picture shares the static picture's). They live for the process and are
// kept from one run to the next as a FORM "Tmpl" of their chunks, which the form editor
// stores in its settings.

#include "forms/layout/LayoutObject.h"
#include "forms/records/FormRecords.h"
#include "runtime/memory/MemHandles.h"

constexpr int32_t kIFF_Tmpl = MakeIFFID("Tmpl");
constexpr int32_t kObjectDefaultVariableKinds = 33;

// The kind's default object (a variable object's by its variable kind); null when it has none.
const LayoutObject* GetObjectDefault(const LayoutObject& inObject);
// The same by chunk ID (and variable kind for "VAR ").
const LayoutObject* GetObjectDefault(int32_t inChunkID, int32_t inVariableKind = 0);
// The events a new variable object of the kind reacts to (a stored object that names none takes
// them): the older set holds the event the kind is used through (a click for buttons, choices
// and areas, a data change for inputs, indicators and combo boxes, the plug-in area's own for
// plug-in areas; none for the others); the newer one adds the form's loading for every kind.
EventSet GetDefaultEventsOfKind(int32_t inKind, bool inNewer);

// A copy of the object in the slot of its kind, the one there before deleted: the copy has no
// document and no object method. False (nothing changed) for groups, a variable kind outside
// 0 to 32, or when the copy cannot be made.
bool PutObjectDefault(const LayoutObject& inObject);

// Every default object deleted, then those of the stored defaults read (null: none stored):
// 0, or the reading's error (the objects read before it stay as defaults).
[[nodiscard]] int32_t LoadObjectDefaults(MemHandle inStored);
// The default objects as stored defaults in a new handle (the caller's); null when a write
// fails (the previous stored defaults stay in force).
MemHandle SaveObjectDefaults();
// The variable table's delete and write steps.
void ClearVarObjectDefaults();
[[nodiscard]] int32_t WriteVarObjectDefaults(IFFContext& ioGroup, LayoutSpecWriter& ioSpecs);
// The form editor closed for good: the selection knobs and every default object but the list
// box's deleted.
void ReleaseLayoutEditorResources();

// A new object like this one, read back from its own chunks (no document, the same kept
// chunks); null when it cannot be written or read.
std::unique_ptr<LayoutObject> DuplicateLayoutObject(const LayoutObject& inObject);

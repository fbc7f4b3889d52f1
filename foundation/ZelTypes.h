#pragma once

// The records, enumerations and event types that travel between the reader, the engine, the writers,
// the editor and the script library, one header per theme.

#include "foundation/ZelTypesConnections.h"
#include "foundation/ZelTypesEnumerations.h"
#include "foundation/ZelTypesEvents.h"
#include "foundation/ZelTypesFields.h"
#include "foundation/ZelTypesLog.h"
#include "foundation/ZelTypesRows.h"
#include "foundation/ZelTypesValues.h"

// Everything a host needs: the form object, its record-set service, the
// bound-control service and the platform values.
#pragma once

#include "sqldb/clsSQLDB.h"
#include "sqldb/control.h"
#include "sqldb/failure.h"
#include "sqldb/recordset.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

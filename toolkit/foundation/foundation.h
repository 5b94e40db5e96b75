#pragma once
// The toolkit's non-interface helpers in one include.
#include "toolkit/foundation/collation.h"
#include "toolkit/foundation/date_extensions.h"
#include "toolkit/foundation/defaults_accessors.h"
#include "toolkit/foundation/folder_extensions.h"
#include "toolkit/foundation/safe_path.h"
#include "toolkit/foundation/string_extensions.h"
#include "toolkit/foundation/url_extensions.h"

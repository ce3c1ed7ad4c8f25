// Resource id of the allowed-imports list that the release-imports test carries.
#pragma once

#define IDR_ALLOWED_IMPORTS 900

// Resource ids of the allowed-imports lists that the release-imports test carries.
#pragma once

#define IDR_ALLOWED_IMPORTS 900
#define IDR_ALLOWED_CONSOLE_IMPORTS 901

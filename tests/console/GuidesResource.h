// Resource ids of the two guides that the guide-examples test carries.
#pragma once

#define IDR_README_GUIDE  910
#define IDR_WINDOWS_GUIDE 911

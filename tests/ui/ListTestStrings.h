// String ids of the column titles that the list wrapper tests load from their own resources.
#pragma once

#define IDS_TEST_NAME 201
#define IDS_TEST_RANK 202
#define IDS_TEST_CODE 203
#define IDS_TEST_TAG 204
// Absent from the string table on purpose.
#define IDS_TEST_MISSING 299

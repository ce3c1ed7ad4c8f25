// Copying list rows to the clipboard as fixed-width text.
#pragma once

void CopyRowsToClipboard(int first, int end);

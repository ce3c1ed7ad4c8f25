// Clipboard export: list rows as fixed-width text lines, measured first, then copied into one exact block.
#include "app/ClipboardExport.h"
#include "app/AppState.h"
#include <cstring>

namespace {
const int kLineSize = ConnectionFormat::kLineSize;

// The widths that the longest texts of the rows in the range ask of the fields.
ConnectionFormat::Widths RangeWidths(int first, int end)
{
    ConnectionFormat::Widths widths;
    for (int position = first; position < end; ++position)
        ConnectionFormat::Widen(widths, app.connectionList.RecordAt(position));
    return widths;
}

// Formats the row at a list position into the line buffer and answers the line's length.
int BuildLine(int position, const ConnectionFormat::Widths& widths, char* line)
{
    return ConnectionFormat::FormatLine(app.connectionList.RecordAt(position), widths, line);
}

// Writes the lines into the block and answers 1, or 0 when the block cannot be locked.
int FillBlock(HGLOBAL block, int first, int end, const ConnectionFormat::Widths& widths)
{
    char* text = static_cast<char*>(GlobalLock(block));
    if (!text)
        return 0;
    char line[kLineSize];
    for (int position = first; position < end; ++position) {
        int length = BuildLine(position, widths, line);
        std::memcpy(text, line, length);
        text += length;
    }
    GlobalUnlock(block);
    return 1;
}

// Replaces the clipboard's contents with the block; a clipboard that another holds open is left alone.
void HandToClipboard(HGLOBAL block)
{
    if (!OpenClipboard(app.mainWindow)) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
    CloseClipboard();
}
}

void CopyRowsToClipboard(int first, int end)
{
    if (end <= first)
        return;
    const ConnectionFormat::Widths widths = RangeWidths(first, end);
    SIZE_T total = 0;
    char line[kLineSize];
    for (int position = first; position < end; ++position)
        total += BuildLine(position, widths, line);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total + 1);
    if (!block)
        return;
    if (FillBlock(block, first, end, widths))
        HandToClipboard(block);
    else
        GlobalFree(block);
}

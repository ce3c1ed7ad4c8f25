// Clipboard export: list rows as fixed-width text lines, measured first, then copied into one exact block.
#include "app/ClipboardExport.h"
#include "app/AppState.h"
#include <algorithm>
#include <cstring>

namespace {
const int kLineSize = ConnectionFormat::kLineSize;

// The record of the row at a list position; null when the position holds no row or the index no record.
const ConnectionRecord* RecordAt(int position)
{
    return app.connections.At(app.connectionList.GetItemParam(position));
}

int NameWidth(int first, int end)
{
    int width = 0;
    for (int position = first; position < end; ++position)
        width = std::max(width, ConnectionFormat::NameWidth(RecordAt(position)));
    return width;
}

// Formats the row at a list position into the line buffer and answers the line's length.
int BuildLine(int position, int width, char* line)
{
    return ConnectionFormat::FormatLine(RecordAt(position), width, line);
}

// Writes the lines into the block and answers 1, or 0 when the block cannot be locked.
int FillBlock(HGLOBAL block, int first, int end, int width)
{
    char* text = static_cast<char*>(GlobalLock(block));
    if (!text)
        return 0;
    char line[kLineSize];
    for (int position = first; position < end; ++position) {
        int length = BuildLine(position, width, line);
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
    int width = NameWidth(first, end);
    SIZE_T total = 0;
    char line[kLineSize];
    for (int position = first; position < end; ++position)
        total += BuildLine(position, width, line);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total + 1);
    if (!block)
        return;
    if (FillBlock(block, first, end, width))
        HandToClipboard(block);
    else
        GlobalFree(block);
}

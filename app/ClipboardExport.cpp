// Clipboard export: list rows as fixed-width text lines, measured first, then copied into one exact block.
#include "app/ClipboardExport.h"
#include "app/AppState.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
const int kColumns = 8;
const int kLineSize = 1024;
// Each cell is cut to its buffer's size less one before it is laid out.
const int kCellSizes[kColumns] = {MAX_PATH, 8, 32, 16, 32, 16, 16, 32};

// Copies the cell text of a record index, or the empty text where there is none.
void CopyCell(LPARAM index, int column, char* cell)
{
    const char* text = app.connectionList.GetItemText(index, column);
    lstrcpynA(cell, text ? text : "", kCellSizes[column]);
}

int NameWidth(int first, int end)
{
    int width = 0;
    char name[MAX_PATH];
    for (int position = first; position < end; ++position) {
        CopyCell(app.connectionList.GetItemParam(position), 0, name);
        width = std::max(width, lstrlenA(name));
    }
    return width;
}

// Formats the row at a list position into the line buffer and answers the line's length.
int BuildLine(int position, int width, char* line)
{
    LPARAM index = app.connectionList.GetItemParam(position);
    char cells[kColumns][MAX_PATH];
    for (int column = 0; column < kColumns; ++column)
        CopyCell(index, column, cells[column]);
    _snprintf(line, kLineSize, "%-*s %-4s %-15s %-6s %-15s %-6s %-5s %s\r\n", width, cells[0], cells[1],
              cells[2], cells[3], cells[4], cells[5], cells[6], cells[7]);
    line[kLineSize - 1] = '\0';
    return lstrlenA(line);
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

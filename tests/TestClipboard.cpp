// TestClipboard: a bounded open, the test's own text put as CF_TEXT, and the CF_TEXT block read back whole.
#include "TestClipboard.h"
#include <algorithm>
#include <cstring>

namespace {
const DWORD kOpenTimeout = 10000;
const DWORD kPollInterval = 20;
}

bool TestClipboard::Open(HWND owner)
{
    for (DWORD waited = 0; waited <= kOpenTimeout; waited += kPollInterval) {
        // Fails while another window holds the clipboard open, hence the retries.
        if (OpenClipboard(owner))
            return true;
        Sleep(kPollInterval);
    }
    return false;
}

bool TestClipboard::Put(HWND owner, const std::string& text)
{
    if (!Open(owner))
        return false;
    EmptyClipboard();
    // One byte more for the terminator that CF_TEXT requires.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char* bytes = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (bytes) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
    }
    bool put = bytes && SetClipboardData(CF_TEXT, block);
    // Once SetClipboardData succeeds, the system owns the block and it must not be freed here;
    // only a refused block is still the test's.
    if (block && !put)
        GlobalFree(block);
    CloseClipboard();
    return put;
}

TestClipboard::Content TestClipboard::Read()
{
    Content read;
    if (!Open(nullptr))
        return read;
    // The block stays the clipboard's: it is unlocked but not freed, and its text is copied before
    // the clipboard closes.
    HANDLE block = GetClipboardData(CF_TEXT);
    const char* bytes = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
    if (bytes) {
        read.blockSize = GlobalSize(block);
        // Bounded by the block's size, as a block without a terminator would otherwise be read
        // past its end.
        size_t length = strnlen(bytes, read.blockSize);
        read.text.assign(bytes, length);
        // False without any terminator. A block "ab" followed by two zeros has length 2 and size
        // 4, and passes.
        read.zeroTail = length < read.blockSize && std::all_of(bytes + length, bytes + read.blockSize,
                                                               [](char byte) { return byte == '\0'; });
        GlobalUnlock(block);
    }
    CloseClipboard();
    return read;
}

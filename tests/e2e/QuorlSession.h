// QuorlSession: a test fixture that runs the real Quorl.exe beside the endpoints helper and drives it from outside.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <initializer_list>
#include "ChildProcess.h"
#include "e2e/ClipboardListing.h"
#include "e2e/HelperPorts.h"

class QuorlSession : public ::testing::Test {
protected:
    // Starts the helper, reads its ports, then starts Quorl and waits for its window, which shows once the first
    // refresh has ended.
    void SetUp() override;
    // Ends every session as a user does, with WM_CLOSE, and expects the program to exit with 0 once it has finished
    // what it was doing.
    void TearDown() override;

    // Posts a command to the main window, as its toolbar does.
    void Command(UINT identifier) const;
    // Posts a key to the list, as a user's key press arrives there.
    void PressKey(WPARAM key) const;
    // Types the keys as the keyboard does, to whichever window of Quorl has the keyboard: each pressed in order, then
    // released in reverse, so that a modifier holds for the keys after it.
    void TypeKeys(std::initializer_list<WORD> keys) const;
    // Types the text's characters as the keyboard gives characters it has no key for, one after another.
    void TypeText(const std::string& text) const;
    // The main window's caption once the predicate holds for it, or as it stands after ten seconds in which Quorl
    // stood idle.
    std::string WaitForCaption(const std::function<bool(const std::string&)>& holds) const;
    // The list's selected row, or -1.
    int SelectedRow() const;
    // Copies every row and reads the clipboard back into the listing; a fatal failure when it does not change.
    void CopyAll(ClipboardListing& listing);
    // The same for the copy of the current row.
    void CopyLine(ClipboardListing& listing);
    // Clicks a column's header with the left button, as a user sorts by that column.
    void ClickColumnHeader(int column) const;
    // Selects the row at that list position with the keys a user presses: Home, then Down as often as needed.
    void SelectRow(size_t position) const;
    // Closes the dialog windows that the shell opened in Quorl's process, such as a property sheet.
    void CloseShellWindows() const;
    // Waits for Quorl's message box, however long Quorl works before it, and answers its text; null window when none
    // came.
    HWND WaitForMessageBox(std::string& text) const;
    // Has the helper open one more listener; answers its port, 0 on failure.
    unsigned OpenListener();

    // Runs a copy command and reads the clipboard back into the listing.
    void Copy(UINT identifier, ClipboardListing& listing);
    // Runs the action and reads back the text it put on the clipboard; a fatal failure when it does not change.
    void ClipboardAfter(const std::function<void()>& action, std::string& text);

    ChildProcess helper;
    ChildProcess quorl;
    HWND window = nullptr;
    HelperPorts ports;
};

// MessageBoxWatcher: finds, describes and answers from a second thread the "Quorl 1.00" boxes the test thread shows.
#pragma once
#include <windows.h>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class MessageBoxWatcher {
public:
    // What the watcher saw of one box just before it acted on it.
    struct Sighting {
        HWND owner = nullptr;
        std::string title;
        std::string text;               // the text of its first label: a message box's message
        std::vector<int> buttons;       // ids of the visible push buttons, in child order
        HICON icon = nullptr;           // what the box's icon control shows
        bool closedByAction = false;    // the box went away after the action, without the watcher's rescue
    };
    // Acts on a found box; runs on the watcher's thread.
    typedef std::function<void(HWND box)> Action;

    // Watches the calling thread and expects no box: any that shows is described, then closed.
    MessageBoxWatcher();
    // Presses these buttons (IDYES, IDNO, IDOK) on the boxes that show, one button per box, in order.
    MessageBoxWatcher(std::initializer_list<int> answers);
    // Runs these actions on the boxes that show, one per box, in order.
    explicit MessageBoxWatcher(std::vector<Action> actions);
    ~MessageBoxWatcher();

    static Action Press(int button);
    // Sends a message to a window of the watched thread, giving up after a bounded wait; 0 when it gave up.
    static LRESULT SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Answers the text of a window of the watched thread, the empty text when it does not answer in time.
    static std::string WindowText(HWND window);

    // Stops watching and answers every box seen, in order of appearance.
    const std::vector<Sighting>& Finish();

private:
    static DWORD WINAPI Run(void* watcher);
    void Watch();
    HWND FindBox() const;
    void Handle(HWND box);
    void RescueStrangers();

    DWORD watchedThread;
    std::vector<HWND> windowsAtStart;
    std::vector<Action> actions;
    size_t nextAction = 0;
    std::vector<Sighting> sightings;
    HANDLE stopEvent = nullptr;
    HANDLE thread = nullptr;

    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;
};

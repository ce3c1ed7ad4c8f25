// Resource and command identifiers shared by the code and the resource script.
#pragma once

#define IDD_MAIN              101
#define IDI_APP               102
#define IDB_TOOLBAR           104
#define IDR_CONTEXT_MENU      105
#define IDD_ABOUT             107

// The toolbar's pictures drawn for the larger display scales, each strip named by its picture size; IDB_TOOLBAR holds
// the 32-pixel pictures of 100%.
#define IDB_TOOLBAR_40        140
#define IDB_TOOLBAR_48        148
#define IDB_TOOLBAR_56        156
#define IDB_TOOLBAR_64        164
#define IDB_TOOLBAR_80        180
#define IDB_TOOLBAR_96        196

#define IDC_CONNECTION_LIST   1001
#define IDC_TOOLBAR           1002
#define IDC_AUTHOR_LINK       1003
#define IDC_ICONS_LINK        1005
#define IDC_ABOUT_ICON        1007
#define IDC_FILTER_LABEL      1010
#define IDC_FILTER_EDIT       1011

#define IDS_COL_LOCAL_IP      1
#define IDS_COL_LOCAL_PORT    2
#define IDS_COL_REMOTE_IP     3
#define IDS_COL_REMOTE_PORT   4
#define IDS_COL_PID           5
#define IDS_COL_STATE         6
#define IDS_COL_PROCESS       7
#define IDS_COL_TYPE          8
#define IDS_TOOLBAR_LABELS    9
#define IDS_CONFIRM_KILL      10
#define IDS_KILL_FAILED       11
#define IDS_CONFIRM_CLOSE     12
#define IDS_CLOSE_FAILED      13
#define IDS_KILL_SYSTEM_PROCESS 14
#define IDS_CONFIRM_KILL_ID   15
#define IDS_KILL_UNLISTED     16
#define IDS_TCP_INCOMPLETE    17
#define IDS_UDP_INCOMPLETE    18
#define IDS_CLOSE_UNREAD      19
#define IDS_TCP_OWNERS_MISSING 42
#define IDS_UDP_OWNERS_MISSING 43

// What stopped a close or a kill, and the words for a system error code that has none of its own.
#define IDS_ERROR_NO_TEXT     32
#define IDS_CLOSE_GONE        33
#define IDS_CLOSE_NEEDS_ADMIN 34
#define IDS_KILL_GONE         35
#define IDS_KILL_NEEDS_ADMIN  36
#define IDS_KILL_PROTECTED    37
#define IDS_KILL_REUSED       39
#define IDS_KILL_UNVERIFIED   40
#define IDS_KILL_ENDING       41

#define CMD_REFRESH           1
#define CMD_SHOW_TCP          101
#define CMD_SHOW_UDP          102
#define CMD_SHOW_PATH         103
#define CMD_KILL_PROCESS      104
#define CMD_CLOSE_CONNECTION  105
#define CMD_PROPERTIES        106
#define CMD_ABOUT             107
#define CMD_COPY_LINE         108
#define CMD_COPY_ALL          109
#define CMD_LIVE              110
#define CMD_FIND              120

// Texts of the console program, QuorlCon.exe.
#define IDS_CONSOLE_USAGE           20
#define IDS_CONSOLE_UNKNOWN_OPTION  21
#define IDS_CONSOLE_MISSING_COLUMN  22
#define IDS_CONSOLE_UNKNOWN_COLUMN  23
#define IDS_CONSOLE_TABLE_UNREAD    24
#define IDS_CONSOLE_NO_IP_HELPER    25
#define IDS_CONSOLE_TABLE_REFUSED   26
#define IDS_CONSOLE_WRITE_FAILED    27
#define IDS_CONSOLE_TABLE_ERROR     38
#define IDS_CONSOLE_BAD_PORT        48
#define IDS_CONSOLE_BAD_PROCESS_ID  49
#define IDS_CONSOLE_EMPTY_FILTER    50
#define IDS_CONSOLE_OWNERS_MISSING  51

// Texts of the IPv6 tables: the caption's notices and QuorlCon's family options and address filters.
#define IDS_TCP6_INCOMPLETE         64
#define IDS_UDP6_INCOMPLETE         65
#define IDS_CONSOLE_BOTH_FAMILIES   66
#define IDS_CONSOLE_BAD_ADDRESS     67
#define IDS_TCP6_OWNERS_MISSING     68
#define IDS_UDP6_OWNERS_MISSING     69

// Live's notice in the caption, and QuorlCon's watch mode.
#define IDS_LIVE_NOTICE             70
#define IDS_CONSOLE_BAD_SECONDS     71
#define IDS_CONSOLE_TABLE_READS_AGAIN 72

// The services column, what Kill says of the services it stops, the filter field's count, QuorlCon's malformed
// addresses.
#define IDS_COL_SERVICES            80
#define IDS_KILL_STOPS_SERVICES     81
#define IDS_FILTER_COUNT            82
#define IDS_CONSOLE_BAD_IPV4        83
#define IDS_CONSOLE_ZONE_NOT_LINK_LOCAL 84
// Kill's sentence where only the process list's file name tells the process apart.
#define IDS_KILL_NAME_ONLY          85

// The maker's name and web addresses, shown in the caption, the About box and the version block.
#define QUORL_AUTHOR          "The Quorl team"
#define QUORL_WEB_ADDRESS     "https://quorl.example.org/"
#define QUORL_PICTURES_ADDRESS "https://quorl.example.org/art"

// Display texts of TCP state numbers.
#include "net/NetTableSource.h"
#include <gtest/gtest.h>

// Asks for the text of each state from 1 to 12 and of 0, 13 and the largest DWORD, which must give
// an empty text and not null. The source is never started, so the names need no Winsock.
TEST(NetTableStateName, NamesTheTwelveStatesAndNothingElse)
{
    struct Case {
        DWORD state;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},           {1, "Closed"},     {2, "Listening"}, {3, "SYN Sent"},   {4, "SYN Rcvd"},
        {5, "Established"}, {6, "FIN Wait1"}, {7, "FIN Wait2"}, {8, "Close Wait"}, {9, "Closing"},
        {10, "Last ACK"},  {11, "Time Wait"}, {12, "Delete TCB"}, {13, ""},        {0xFFFFFFFF, ""},
    };
    const NetTableSource source;
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, source.StateName(c.state)) << "state " << c.state;
}

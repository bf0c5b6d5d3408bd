// One delivery of the IM core inside the program: an answer to a request
// (code 200101 and up) or an event (100001 to 100032). Written once before it
// is broadcast, read-only afterwards.
#pragma once

#include <QString>

struct UIMessage {
  int m_Method = 0;
  int m_nStatus = 0;
  int m_nDialogID = 0;
  int m_nTimer = 0;
  QString m_Arg1;  // the text, decoded as UTF-8
  QString m_Arg2;  // always empty
  QString m_Arg3;  // always empty
};

// Muting or unmuting a conversation's row: the row's mark and the unread
// total, which leaves out the muted rows' counts.
#pragma once

#include <QString>

// Sets the conversation row's isMute and publishes the unread total again
// (the sum over the rows not muted). Does nothing when the account has no
// row or its mark already has that value.
void applySessionMute(const QString& account, bool isMute);

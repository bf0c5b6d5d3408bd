// Muting or unmuting a conversation's row: the row's mark and the unread
// total, which leaves out the muted rows' counts.
#pragma once

#include <QString>

// Sets the conversation row's isMute and moves the unread total by the row's
// unread count (down on mute, not below 0; up on unmute). Does nothing when
// the account has no row or its mark already has that value, so a repeated
// call never moves the total twice.
void applySessionMute(const QString& account, bool isMute);

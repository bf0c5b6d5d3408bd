// The formats of a message's "content" and "remark" by message type: the
// keys a remark adds to a message map (for stored rows and for arrivals
// alike), the choice of a local file for a download, and the extension
// object written into the remark of every message the program sends.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class TAPIInterface;

// True for the types whose content is a downloadable file (2, 3, 4, 5, 8, 17).
bool isFileMessage(int msgtype);
// The file kinds whose file goes with its message: uploaded when sent,
// downloaded into the account's media folder when received. A GIF's
// content is sent as it stands.
bool carriesOwnFile(int msgtype);

// True for the types whose remark gives keys: charts and the file types.
bool remarkGivesKeys(int msgtype);

// Adds the keys a parsed remark gives a message of msgtype to map: the file
// address, name (cleaned as safeFileName cleans it, not cut) and size text
// and the per-type extras (audio text and length, video length, picture
// size, chart values). content is the row's content. Extension keys
// ("from", "to", "atAll", "atUsers") never enter the map. Types without
// remark keys leave it unchanged. Pure: no disk, no database.
void readRemarkKeys(int msgtype, const QVariantMap& remark, const QString& content, QVariantMap* map);

// The last path segment of an address (query and fragment dropped).
QString urlFileName(const QString& url);

// A file name safe to join to a folder: no "/" or "\" and no invisible
// characters (IsInvisibleChar: they could hide the real suffix), at most
// 255 UTF-8 bytes with its suffix kept. A name that is empty, "." or ".."
// after cleaning becomes the decimal id plus the suffix of the address's
// file name.
QString safeFileName(const QString& name, int id, const QString& url);

// A free local path for message id's download in folder: the safe name,
// else name_1.suffix, name_2.suffix, ... A path is free when no file exists
// there and no other message row holds it as its local or video path (two
// rows not yet downloaded must not share a file). An empty folder (no
// account signed in yet) gives "".
QString chooseLocalPath(TAPIInterface* db, const QString& folder, const QString& name, int id, const QString& url);

// The extension object of a sent message.
struct TMsgExtension {
  QString fromLogo;
  QString fromNick;
  // The target's {"logo", "nick"}; empty when the target is not known.
  QVariantMap to;
  bool atAll = false;
  // Mentioned accounts, in the order given.
  QStringList atUsers;
  // Pictures and locations carry their pixel size.
  bool hasSize = false;
  int width = 0;
  int height = 0;
};

// The remark text of a sent message: the extension object as indented JSON.
QString writeMsgExtension(const TMsgExtension& extension);
